#pragma once
// Reading what a camera drew into its render texture back as plain pixels (the bake).
//
// In the window the renderer draws the camera afresh and reads its frame buffer. Without GL
// (headless runs and tests) the same picture is composed on the CPU by the same rules: the
// camera's clear, meshes with the unlit material shader ("Unlit/Color": main texture times
// colour, written whole), then sprites in drawing order (spritesInDrawOrder: tint, rotation,
// scale and flips, blended by source alpha), each texture sampled bilinearly from its full
// size and repeating, as the GL path samples them.
#include <functional>
#include <memory>
#include <string>

#include "platform/render/png_image.h"
#include "platform/render/texture.h"

namespace eng {

class Camera;

// The CPU picture of what the camera draws: its pixel size, rows top to bottom.
void composeCamera(const Camera& cam, Image8& out);

// The GL side, installed by the window while its renderer lives; null removes it.
using CameraReader = std::function<bool(const Camera& cam, Image8& out)>;
void setCameraReader(CameraReader reader);

// The pixels of the render texture as the enabled camera drawing into it makes them now;
// false with why when no enabled camera draws into it.
bool readRenderTexture(const std::shared_ptr<RenderTexture>& rt, Image8& out, std::string& why);

// The render texture baked into a plain texture registered under name; null and a warning
// naming the render texture when nothing draws into it.
std::shared_ptr<Texture> bakeRenderTexture(const std::shared_ptr<RenderTexture>& rt,
                                           const std::string& name);

}  // namespace eng
