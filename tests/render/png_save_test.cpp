/*
 * Saves images in the background and checks what reaches the disk, when the callback comes and
 * what is logged on failure. The fixture points the persistent data path at a temporary folder, so
 * resourceImagePath and the saves work there. A save is started with saveImageAsync and completed
 * either by running frames or by finishImageSaves, and both ways deliver the callback. The last
 * tests cover refused names and files that cannot be loaded.
 */
#include "platform/render/png_save.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <unistd.h>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb_image.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/services/services.h"
#include "tests/core/world_fixture.h"

using namespace eng;

namespace {
namespace fs = std::filesystem;

class PngSaveTest : public eng::testing::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        oldData_ = Application::persistentDataPath();
        dir_ = fs::temp_directory_path() / fmt::format("gearloft_pngsave_{}", ::getpid());
        fs::create_directories(dir_);
        Application::setPersistentDataPath(dir_.string());
        Logger::clear();
    }
    void TearDown() override {
        // Saves still under way must end first, or one could write into the folder while it is
        // being deleted.
        finishImageSaves();
        Application::setPersistentDataPath(oldData_);
        fs::remove_all(dir_);
        WorldTest::TearDown();
    }
    static Image8 livery(int w, int h) {
        Image8 img{w, h, std::vector<std::uint8_t>(size_t(w) * size_t(h) * 4)};
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // Position is coded into the channels so that swapped rows, columns or channels
                // show: x = 5, y = 3 gives 5, 3, 6, 250. Alpha runs from 240 to 255, so a file
                // that lost it would not match.
                std::uint8_t* p = &img.rgba[size_t((y * w + x) * 4)];
                p[0] = std::uint8_t(x);
                p[1] = std::uint8_t(y);
                p[2] = std::uint8_t(x ^ y);
                p[3] = std::uint8_t(255 - (x & 15));
            }
        return img;
    }
    // Decoded by a second reader, so the file is a PNG to anyone, not only to ours.
    static bool decodesTo(const std::string& path, const Image8& want) {
        int w = 0, h = 0, n = 0;
        stbi_uc* px = stbi_load(path.c_str(), &w, &h, &n, 4);
        if (!px) return false;
        // The sizes are compared first because the decoded buffer has w * h * 4 bytes; with
        // another size std::equal could read past its end.
        const bool same = w == want.width && h == want.height &&
                          std::equal(want.rgba.begin(), want.rgba.end(), px);
        stbi_image_free(px);
        return same;
    }
    std::string oldData_;
    fs::path dir_;
};

TEST_F(PngSaveTest, ALiveryAppearsOnlyWholeAndIsCalledBackOnTheMainThread) {
    std::string why;
    const std::string path = resourceImagePath("Livery_44", why);
    ASSERT_EQ(path, (dir_ / "Resources" / "Livery_44.png").string()) << why;
    const Image8 img = livery(1024, 1024);
    bool called = false, ok = false;
    std::thread::id on;
    // The callback writes plain locals without a lock, which works because it runs inside
    // Engine::frame on this thread; the thread id it records proves that below.
    saveImageAsync(img, path, [&](bool good, const std::string&) {
        called = true;
        ok = good;
        on = std::this_thread::get_id();
    });
    // The save counts as pending from the moment it is asked for, before any frame has run.
    EXPECT_EQ(pendingImageSaves(), 1u);
    // Frames run while it encodes; whenever the name is there, the file behind it is whole.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The deadline turns a callback that never comes into a failure instead of an endless loop.
    // The file is looked at before the frame, since it may be in place before its callback is
    // delivered.
    while (!called && std::chrono::steady_clock::now() < until) {
        if (fs::exists(path)) {
            EXPECT_TRUE(decodesTo(path, img)) << "a half-written file under the name";
        }
        Engine::frame(1.0 / 60);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(called) << "the frames call it back";
    EXPECT_TRUE(ok);
    EXPECT_EQ(on, std::this_thread::get_id());
    EXPECT_EQ(pendingImageSaves(), 0u);
    EXPECT_TRUE(decodesTo(path, img));
    EXPECT_FALSE(fs::exists(path + ".part"));

    // Read back by our reader too.
    Image8 back;
    ASSERT_TRUE(loadImageFile(path, back));
    EXPECT_EQ(back.rgba, img.rgba);
}

TEST_F(PngSaveTest, AFailedSaveSaysWhyAndLeavesNothingUnderTheName) {
    // A plain file named Resources makes it impossible to create the folder, so the save fails
    // whatever rights the test runs with.
    std::ofstream(dir_ / "Resources") << "a file where the folder goes";
    const std::string path = (dir_ / "Resources" / "Livery_11.png").string();
    bool ok = true;
    std::string said;
    saveImageAsync(livery(4, 4), path, [&](bool good, const std::string& why) {
        ok = good;
        said = why;
    });
    // No frame runs in this test: finishImageSaves waits for the save and calls back before it
    // returns, so both locals are set on the next line.
    finishImageSaves();
    EXPECT_FALSE(ok);
    EXPECT_FALSE(said.empty());
    EXPECT_TRUE(Logger::contains(path));
    EXPECT_FALSE(fs::exists(path));
}

TEST_F(PngSaveTest, NamesThatLeaveTheResourcesFolderAreRefused) {
    // Dot names and separators of both kinds could lead out of the folder; a control character is
    // refused as well.
    for (const char* bad : {"", ".", "..", "../settings", "a/b", "a\\b", "tab\there"}) {
        std::string why;
        EXPECT_EQ(resourceImagePath(bad, why), "") << bad;
        EXPECT_FALSE(why.empty()) << bad;
    }
    std::string why;
    EXPECT_EQ(resourceImagePath("Livery_1_12", why),
              (dir_ / "Resources" / "Livery_1_12.png").string());
    Application::setPersistentDataPath("");
    EXPECT_EQ(resourceImagePath("Livery_44", why), "");
}

TEST_F(PngSaveTest, ABadOrOversizeFileIsRefusedByNameAndTheImageKept) {
    // A header declaring a side past the limit, and bytes that are no PNG at all.
    auto be32 = [](std::uint32_t v) {
        return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    };
    const std::string chunk = "IHDR" + be32(100000) + be32(4) + std::string("\x08\x06\0\0\0", 5);
    const std::string huge = (dir_ / "huge.png").string(), junk = (dir_ / "junk.png").string();
    std::ofstream(huge, std::ios::binary) << "\x89PNG\r\n\x1a\n" + be32(13) + chunk + be32(0);
    std::ofstream(junk, std::ios::binary) << "not a picture";
    for (const std::string& path : {huge, junk, (dir_ / "missing.png").string()}) {
        // The output starts with a picture in it, so a loader that cleared or resized it before
        // finding the error would be caught.
        Image8 kept = livery(2, 2);
        const Image8 before = kept;
        Logger::clear();
        EXPECT_FALSE(loadImageFile(path, kept)) << path;
        EXPECT_EQ(kept.rgba, before.rgba) << path;
        EXPECT_EQ(kept.width, 2);
        EXPECT_TRUE(Logger::contains(path)) << path;
    }
}

}  // namespace
