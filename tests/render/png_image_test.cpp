/*
 * Writes files into a folder of its own, hands them to readPng and writePng, and checks both the
 * outcome and the reason given. Oversize pictures are made as bare headers, so a refusal costs no
 * memory and can be told from a decoding error. The write test covers what may stand under the
 * target name or under the ".part" name that is used on the way to it.
 */
#include "platform/render/png_image.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace {
namespace fs = std::filesystem;
using eng::Image8;

class PngImageTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test programs that run side by side out of each other's folder.
        dir_ = fs::temp_directory_path() / fmt::format("gearloft_png_{}", ::getpid());
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    static std::uint32_t crc32(const std::string& bytes) {
        std::uint32_t c = 0xffffffffu;
        for (unsigned char b : bytes) {
            c ^= b;
            // The subtraction turns the low bit into a mask, 0 or 0xffffffff, so the polynomial is
            // mixed in only when the bit shifted out was 1.
            for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1u)));
        }
        return ~c;
    }
    static std::string be32(std::uint32_t v) {
        return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    }
    // A well-formed signature and header chunk declaring the size, and no pixels after it.
    std::string headerOnly(const std::string& name, std::uint32_t w, std::uint32_t h) {
        // The length 5 is needed because the literal's zero bytes would otherwise end it after
        // two. Two sides of 4 bytes and these 5 make the 13 declared in front of the chunk; the
        // checksum covers the type and the data but not that length.
        std::string chunk = "IHDR" + be32(w) + be32(h) + std::string("\x08\x06\0\0\0", 5);
        std::string png = "\x89PNG\r\n\x1a\n" + be32(13) + chunk + be32(crc32(chunk));
        const fs::path p = dir_ / name;
        std::ofstream(p, std::ios::binary) << png;
        return p.string();
    }
    static Image8 pixels(int w, int h) {
        Image8 img{w, h, std::vector<std::uint8_t>(size_t(w) * size_t(h) * 4)};
        // The bytes wrap at 256, so byte 37 holds 259 - 256 = 3; neighbouring pixels differ, and a
        // shifted row or channel would show.
        for (size_t i = 0; i < img.rgba.size(); ++i) img.rgba[i] = std::uint8_t(i * 7);
        return img;
    }

    fs::path dir_;
};

TEST_F(PngImageTest, PicturesAboveTheSizeLimitAreRefusedBeforeDecoding) {
    struct Case {
        std::uint32_t w, h;
    };
    for (Case c : {Case{4097, 1}, Case{1, 4097}, Case{16384, 16384}, Case{20000, 20000},
                   Case{2147483647u, 2147483647u}}) {
        Image8 out;
        std::string why;
        EXPECT_FALSE(eng::readPng(headerOnly("big.png", c.w, c.h), out, why)) << c.w;
        // The exact text matters: the file has no pixel data either, so a reader that went on to
        // decode would fail for another reason.
        EXPECT_EQ(why, fmt::format("image size {}x{} is above the limit of 4096x4096", c.w, c.h));
        EXPECT_TRUE(out.rgba.empty()) << c.w;
    }
    // The largest taken reads back as written.
    const Image8 tall = pixels(2, 4096);
    std::string why;
    ASSERT_TRUE(eng::writePng((dir_ / "tall.png").string(), tall, why)) << why;
    Image8 back;
    ASSERT_TRUE(eng::readPng((dir_ / "tall.png").string(), back, why)) << why;
    EXPECT_EQ(back.width, 2);
    EXPECT_EQ(back.height, 4096);
    EXPECT_EQ(back.rgba, tall.rgba);
}

TEST_F(PngImageTest, WritesOnlyOverARegularFileOrANewPath) {
    const Image8 img = pixels(4, 4);
    std::string why;
    // A new path and an old picture are both fine.
    const std::string fresh = (dir_ / "shot.png").string();
    ASSERT_TRUE(eng::writePng(fresh, img, why)) << why;
    ASSERT_TRUE(eng::writePng(fresh, img, why)) << why;
    EXPECT_TRUE(fs::is_regular_file(fresh));
    EXPECT_FALSE(fs::exists(fresh + ".part"));

    // A pipe, a link to a device and a folder stay what they are.
    const fs::path pipe = dir_ / "pipe.png", link = dir_ / "null.png", folder = dir_ / "folder.png";
    // Opening a pipe for writing blocks until someone reads it, so writePng has to look at what is
    // there before it opens anything, or this test would hang.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    fs::create_symlink("/dev/null", link);
    fs::create_directory(folder);
    for (const fs::path& p : {pipe, link, folder}) {
        why.clear();
        EXPECT_FALSE(eng::writePng(p.string(), img, why)) << p;
        EXPECT_EQ(why, "is not a regular file") << p;
        EXPECT_FALSE(fs::exists(p.string() + ".part")) << p;
    }
    EXPECT_TRUE(fs::is_fifo(pipe));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    EXPECT_TRUE(fs::is_directory(folder));

    // A link left under the aside name is not written through.
    const fs::path victim = dir_ / "victim.txt";
    std::ofstream(victim) << "keep me";
    fs::create_symlink(victim, dir_ / "linked.png.part");
    EXPECT_FALSE(eng::writePng((dir_ / "linked.png").string(), img, why));
    EXPECT_NE(why.find("linked.png.part is not a regular file"), std::string::npos) << why;
    // "keep me" is 7 bytes; opening the link for writing would have cut the file to nothing or
    // filled it with picture data.
    EXPECT_EQ(fs::file_size(victim), 7u);
    EXPECT_FALSE(fs::exists(dir_ / "linked.png"));
}

}  // namespace
