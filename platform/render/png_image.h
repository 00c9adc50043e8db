#pragma once
// PNG files to and from 8-bit RGBA pixels (libspng). Rows run top to bottom.
#include <cstdint>
#include <string>
#include <vector>

namespace eng {

struct Image8 {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;  // width * height * 4
};

// Reads any PNG as RGBA; false with why when the file is missing or not a usable PNG.
bool readPng(const std::string& path, Image8& out, std::string& why);
// Writes RGBA pixels; fast compression, since a screenshot is taken in the middle of a run.
bool writePng(const std::string& path, const Image8& image, std::string& why);

}  // namespace eng
