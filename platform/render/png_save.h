#pragma once
// Liveries and other pictures the game keeps: PNG files written off the main thread and read
// back with their faults refused, under the data folder's "Resources" folder.
#include <cstddef>
#include <functional>
#include <string>

#include "platform/render/png_image.h"

namespace eng {

// Encodes and writes the image on the saver's thread, creating the folder; the file appears
// under its name only whole (written aside, then renamed). onDone runs on the main thread in
// a later frame (or in finishImageSaves) with whether it was written and, if not, why; a
// failure is also logged with the path.
using ImageSaved = std::function<void(bool ok, const std::string& why)>;
void saveImageAsync(Image8 image, std::string path, ImageSaved onDone = {});
// Saves handed over and not called back yet.
std::size_t pendingImageSaves();
// Waits for every save handed over and calls their onDone now (on quitting, in tests).
void finishImageSaves();

// <data folder>/Resources/<name>.png. Empty, with why, when there is no data folder or the
// name is not a plain file name (empty, a separator, "." or "..", a control character).
std::string resourceImagePath(const std::string& name, std::string& why);

// Reads a PNG as RGBA into out. A missing file, one that is no valid PNG or one that declares
// a side over kMaxTextureSide is refused with a warning naming the file, and out is left as
// it was.
bool loadImageFile(const std::string& path, Image8& out);

}  // namespace eng
