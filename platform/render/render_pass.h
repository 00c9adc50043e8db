#pragma once
// The passes a camera draws, in order: opaque surfaces, transparent ones back to front, the
// outline over them, the overlay, then the camera's post effects over the finished picture.
// A material's shader says which passes it draws in (shader_file.h).
#include <array>
#include <optional>
#include <string_view>

namespace eng {

enum class RenderPass { Opaque = 0, Transparent = 1, Outline = 2, Overlay = 3, PostEffects = 4 };

inline constexpr std::array<RenderPass, 5> kPassOrder = {
    RenderPass::Opaque, RenderPass::Transparent, RenderPass::Outline, RenderPass::Overlay,
    RenderPass::PostEffects};

// The names shader files use: "opaque", "transparent", "outline", "overlay", "post".
std::string_view passName(RenderPass p);
std::optional<RenderPass> passFromName(std::string_view name);

}  // namespace eng
