// The game itself in its window: the real executable on a private X server, steered by a
// console script, checked by the pictures it takes.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/render/png_image.h"
#include "tests/window/test_display.h"

namespace gearloft::testing {
namespace {

namespace fs = std::filesystem;

class GameWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        if (!startTestDisplay(why)) GTEST_SKIP() << "no display for the window: " << why;
        const char* bin = std::getenv("GEARLOFT_BIN");
        ASSERT_NE(bin, nullptr) << "CTest sets GEARLOFT_BIN";
        bin_ = bin;
        dir_ = fs::temp_directory_path() /
               ("gearloft-window-" + std::to_string(getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        if (!dir_.empty()) fs::remove_all(dir_);
    }
    // Runs the script in the window (no --headless); the exit status.
    int run(const std::string& script, const std::string& extra = "") {
        std::ofstream(dir_ / "script.gl") << script;
        std::string cmd = "ALSOFT_DRIVERS=null '" + bin_ + "' --fresh --data-dir '" +
                          (dir_ / "data").string() + "' --exec '" + (dir_ / "script.gl").string() +
                          "' " + extra + " > '" + (dir_ / "out.txt").string() + "' 2>&1";
        int status = std::system(cmd.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string output() const {
        std::ifstream in(dir_ / "out.txt");
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    eng::Image8 picture(const char* name) const {
        eng::Image8 img;
        std::string why;
        EXPECT_TRUE(eng::readPng((dir_ / name).string(), img, why)) << name << ": " << why;
        return img;
    }
    std::string path(const char* name) const { return (dir_ / name).string(); }
    static int count(const eng::Image8& img, int x0, int y0, int x1, int y1,
                     bool (*test)(int, int, int)) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const size_t i = (size_t(y) * size_t(img.width) + size_t(x)) * 4;
                if (test(img.rgba[i], img.rgba[i + 1], img.rgba[i + 2])) ++n;
            }
        return n;
    }
    std::string bin_;
    fs::path dir_;
};

// Strict enough that white text anti-aliased over an orange button does not pass.
bool coinYellow(int r, int g, int b) { return r > 220 && g > 185 && b < 80; }

// One run past the splash for both menu checks: the boot to the menu is most of each.
TEST_F(GameWindowTest, TheMenuIsDrawnAClickAtPlayReachesItsHandlerAndTheTurntableShowsTheCar) {
    // Past the splash and the menu's app-open ad; the banner stays at the bottom.
    const std::string script =
        "wait 18\n"
        "expect scene MainMenu\n"
        "call VL_MainMenuManager.Play\n"
        "call VL_MainMenuManager.ReturntoMenu\n"
        "frames 2\n"
        "screenshot " +
        path("menu.png") +
        "\n"
        // Play: (0, 120) on the 1920 x 1080 canvas is (640, 280) here
        "pointer click 640 280\n"
        "frames 2\n"
        "expect active VL_MainMenuManager.mainMenuManager_ModeSelectionPanel true\n"
        "expect active VL_MainMenuManager.mainMenuManager_MainMenuPanel false\n"
        "screenshot " +
        path("modes.png") +
        "\n"
        // The mode's interstitial comes 0.8 s after the choice and stays up 2 s.
        "call VL_MainMenuManager.Play\n"
        "call VL_MainMenuManager.SelecteMode 0\n"
        "wait 3.5\n"
        "screenshot " +
        path("first.png") +
        "\n"
        "call VL_MainMenuManager.Left_Right true\n"
        "frames 2\n"
        "screenshot " +
        path("second.png") + "\n";
    ASSERT_EQ(run(script), 0) << output();
    {
        SCOPED_TRACE("the menu");
        eng::Image8 menu = picture("menu.png");
        ASSERT_EQ(menu.width, 1280);
        ASSERT_EQ(menu.height, 720);
        // The coin label: (780, 470), 260 x 60 on the canvas.
        EXPECT_GT(count(menu, 1073, 27, 1247, 67, coinYellow), 30);
        EXPECT_EQ(count(menu, 0, 0, 1280, 720, coinYellow),
                  count(menu, 1073, 27, 1247, 67, coinYellow));
        // The Play button's blue is there before the click and gone with its panel after it.
        auto playBlue = [](int r, int g, int b) { return r < 70 && g > 130 && g < 170 && b > 230; };
        EXPECT_GT(count(menu, 530, 250, 750, 310, playBlue), 5000);
        eng::Image8 modes = picture("modes.png");
        EXPECT_LT(count(modes, 0, 0, 1280, 100, coinYellow), 5)
            << "the main panel's coins are hidden";
    }
    {
        SCOPED_TRACE("the vehicle selection");
        // Vehicle 0 is painted red, vehicle 1 blue; between the arrows, under the horizon. The
        // rust the garage keeps until it is washed off streaks the paint, so not every body
        // pixel counts.
        auto red = [](int r, int g, int b) { return r > 110 && g < 50 && b < 50; };
        auto blue = [](int r, int g, int b) { return b > 110 && r < 60 && g < 100; };
        eng::Image8 first = picture("first.png"), second = picture("second.png");
        EXPECT_GT(count(first, 300, 230, 980, 500, red), 15000) << "the first car";
        EXPECT_EQ(count(first, 300, 230, 980, 500, blue), 0);
        EXPECT_GT(count(second, 300, 230, 980, 500, blue), 15000) << "the next one";
        EXPECT_EQ(count(second, 300, 230, 980, 500, red), 0);
    }
}

TEST_F(GameWindowTest, TheSplashBarAndScreenshotErrors) {
    const std::string script =
        "wait 1.5\n"
        "screenshot " +
        path("splash.png") + "\n";
    ASSERT_EQ(run(script), 0) << output();
    eng::Image8 s = picture("splash.png");
    // The bar fills from the left over 3 s: half way along is still the frame's grey.
    auto orange = [](int r, int g, int b) { return r > 230 && g > 110 && g < 170 && b < 60; };
    EXPECT_GT(count(s, 373, 500, 500, 514, orange), 1000);
    EXPECT_EQ(count(s, 700, 500, 905, 514, orange), 0);

    EXPECT_EQ(run("screenshot " + path("early.png") + "\n"), 2);
    EXPECT_NE(output().find("nothing has been drawn yet"), std::string::npos) << output();
    EXPECT_EQ(run("frames 1\nscreenshot " + path("none/of/this.png") + "\n"), 2);
    EXPECT_NE(output().find("cannot be written"), std::string::npos) << output();
    EXPECT_EQ(run("screenshot\n"), 2);
    EXPECT_NE(output().find("usage: screenshot FILE"), std::string::npos) << output();
}

TEST_F(GameWindowTest, WindowOptionsAndAGamepadFreeRun) {
    // No gamepad is attached here: the run goes as with one.
    const std::string script = "wait 0.5\nscreenshot " + path("small.png") + "\n";
    ASSERT_EQ(run(script, "--width 800 --height 600 --vsync off"), 0) << output();
    eng::Image8 img = picture("small.png");
    EXPECT_EQ(img.width, 800);
    EXPECT_EQ(img.height, 600);
    EXPECT_EQ(run("", "--width 10"), 2);
}

TEST_F(GameWindowTest, WithoutADisplayItSaysSoOnceAndRunsOn) {
    const std::string script = "wait 0.5\nexpect scene Splash\n";
    std::ofstream(dir_ / "script.gl") << script;
    const std::string cmd = "DISPLAY= WAYLAND_DISPLAY= SDL_VIDEODRIVER=x11 '" + bin_ +
                            "' --fresh --data-dir '" + (dir_ / "data").string() + "' --exec '" +
                            (dir_ / "script.gl").string() + "' > '" + (dir_ / "out.txt").string() +
                            "' 2>&1";
    int status = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << output();
    const std::string out = output();
    EXPECT_NE(out.find("running without a window"), std::string::npos) << out;
    EXPECT_EQ(out.find("running without a window"), out.rfind("running without a window"));
}

}  // namespace
}  // namespace gearloft::testing
