#pragma once
// A content folder of its own for each test, with helpers to put asset files in it.
#include <fmt/format.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/core/assets.h"
#include "tests/core/world_fixture.h"

namespace eng::testing {

class ContentRootTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        oldRoot_ = Assets::root();
        root_ = std::filesystem::temp_directory_path() /
                fmt::format("gearloft_render_{}_{}", ::getpid(), counter_++);
        std::filesystem::create_directories(root_);
        Assets::setRoot(root_.string());
    }
    void TearDown() override {
        Assets::setRoot(oldRoot_);
        std::filesystem::remove_all(root_);
        WorldTest::TearDown();
    }
    void write(const std::string& relative, const std::string& bytes) {
        auto path = root_ / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
    }
    // The signature and header chunk of a PNG of that size: all the loader reads.
    void writePng(const std::string& relative, std::uint32_t w, std::uint32_t h) {
        std::string png = "\x89PNG\r\n\x1a\n";
        png += std::string("\0\0\0\x0dIHDR", 8);
        for (std::uint32_t v : {w, h})
            for (int shift = 24; shift >= 0; shift -= 8) png += char((v >> shift) & 0xff);
        png += std::string("\x08\x06\0\0\0", 5);
        write(relative, png);
    }

    std::filesystem::path root_;

private:
    std::string oldRoot_;
    static inline int counter_ = 0;
};

}  // namespace eng::testing
