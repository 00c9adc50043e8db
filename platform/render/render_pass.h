#pragma once
// The passes a camera draws, in order: opaque surfaces, transparent ones back to front, the
// outline over them, the overlay, then the camera's post effects over the finished picture.
// A material's shader says which passes it draws in (shader_file.h).
#include <array>
#include <optional>
#include <string_view>

#include "platform/core/enum_names.h"

namespace eng {

// Each pass with the word shader files use for it.
// clang-format off
#define ENG_RENDER_PASSES(X)          \
    X(Opaque, "opaque")               \
    X(Transparent, "transparent")     \
    X(Outline, "outline")             \
    X(Overlay, "overlay")             \
    X(PostEffects, "post")
// clang-format on
ENG_ENUM(RenderPass, ENG_RENDER_PASSES)

inline constexpr std::array<RenderPass, 5> kPassOrder = {
    RenderPass::Opaque, RenderPass::Transparent, RenderPass::Outline, RenderPass::Overlay,
    RenderPass::PostEffects};

// The names shader files use: "opaque", "transparent", "outline", "overlay", "post".
std::string_view passName(RenderPass p);
std::optional<RenderPass> passFromName(std::string_view name);

}  // namespace eng
