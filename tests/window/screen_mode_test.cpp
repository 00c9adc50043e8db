#include <SDL.h>

#include "garage/options.h"
#include "platform/services/display.h"
#include "platform/store/settings_store.h"
#include "tests/window/window_fixture.h"

using namespace eng;
using namespace gearloft;
using gearloft::testing::WindowTest;

namespace {

class ScreenModeTest : public WindowTest {
protected:
    void TearDown() override {
        Prefs().DeleteAll();
        WindowTest::TearDown();
        Screen::resetForTests();
    }
    static Options& optionsScreen() {
        return *Engine::createObject("Options")->AddComponent<Options>();
    }
};

// The options screen's size choice resizes the real window, which then reports the size it
// got to the game.
TEST_F(ScreenModeTest, AResolutionChoiceResizesTheWindow) {
    frames(2);
    ASSERT_EQ(window->width(), 1280);
    Options& o = optionsScreen();
    o.NextResolution();
    frames(2);
    EXPECT_EQ(window->width(), 1600);
    EXPECT_EQ(window->height(), 900);
    EXPECT_EQ(Screen::width(), 1600);
    EXPECT_EQ(Screen::height(), 900);
    EXPECT_EQ(window->readPixels().width, 1600);
    // The window kept its mode: the screen's own FullScreen flag starts out true.
    EXPECT_FALSE(SDL_GetWindowFlags(SDL_GL_GetCurrentWindow()) & SDL_WINDOW_FULLSCREEN);

    o.PreviousResolution();
    frames(2);
    EXPECT_EQ(window->width(), 1280);
    EXPECT_EQ(Screen::height(), 720);
}

TEST_F(ScreenModeTest, TheFullScreenChoiceReachesTheWindow) {
    Options& o = optionsScreen();
    o.FullScreen = false;
    o.ChangeFullScreen();
    frames(2);
    EXPECT_TRUE(SDL_GetWindowFlags(SDL_GL_GetCurrentWindow()) & SDL_WINDOW_FULLSCREEN);
    EXPECT_TRUE(Screen::fullScreen());
    o.ChangeFullScreen();
    frames(2);
    EXPECT_FALSE(SDL_GetWindowFlags(SDL_GL_GetCurrentWindow()) & SDL_WINDOW_FULLSCREEN);
    EXPECT_EQ(window->width(), 1280);
}

}  // namespace
