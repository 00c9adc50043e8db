#pragma once
// The real window on a private X server, over a clean world stepped frame by frame.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/core/assets.h"
#include "platform/core/engine.h"
#include "platform/core/scene_file.h"
#include "platform/core/log.h"
#include "platform/input/input.h"
#include "platform/render/mesh.h"
#include "platform/runtime.h"
#include "platform/sdk/dispatch.h"
#include "platform/window/window.h"
#include "tests/window/test_display.h"

namespace gearloft::testing {

struct Rgb {
    int r, g, b;
};

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        if (!startTestDisplay(why)) GTEST_SKIP() << "no display for the window: " << why;
        // The window's events go in before the input layer reads them, as in the game.
        eng::Window::installHooks();
        eng::Runtime::installHooks();
        eng::Engine::reset();
        eng::sdk::resetAll();
        eng::Input::reset();
        eng::Logger::clear();
        eng::Time::setTimeScale(1);
        window = std::make_unique<eng::Window>(options());
    }
    void TearDown() override {
        window.reset();
        eng::Engine::reset();
        eng::sdk::resetAll();
        if (!oldRoot_.empty()) eng::Assets::setRoot(oldRoot_);
    }
    // The game's own content for this test: its scenes and prefabs registered, the asset root
    // put back at TearDown.
    void useBundledContent() {
        const std::string dir = eng::Runtime::defaultContentDir();
        oldRoot_ = eng::Assets::root();
        eng::Assets::setRoot(dir);
        eng::Resources::clear();
        eng::Resources::registerFolder(dir + "/resources");
        eng::SceneManager::clearRegistry();
        eng::registerSceneFolder(dir + "/scenes");
    }
    virtual eng::WindowOptions options() const {
        eng::WindowOptions o;
        o.sound = false;
        o.vsync = false;
        o.interactive = false;
        return o;
    }
    // Two quads facing -z, left (x -2 to -0.2) and right (0.2 to 2), 2 high: one part, or two
    // once the caller sets submeshes.
    static std::shared_ptr<eng::Mesh> twoQuads(const std::string& name) {
        return eng::Mesh::Create(name,
                                 {{-2, -1, 0},
                                  {-2, 1, 0},
                                  {-0.2f, 1, 0},
                                  {-0.2f, -1, 0},
                                  {0.2f, -1, 0},
                                  {0.2f, 1, 0},
                                  {2, 1, 0},
                                  {2, -1, 0}},
                                 {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7});
    }
    static void frames(int n = 1) {
        for (int i = 0; i < n; ++i) eng::Engine::frame(1.0 / 60.0);
    }
    // A pixel of the last frame, y from the top.
    static Rgb pixel(const eng::Image8& img, int x, int y) {
        const size_t i = (size_t(y) * size_t(img.width) + size_t(x)) * 4;
        return {img.rgba[i], img.rgba[i + 1], img.rgba[i + 2]};
    }
    // How many pixels of the area (y from the top) pass the test.
    template <class F>
    static int count(const eng::Image8& img, int x0, int y0, int x1, int y1, F&& test) {
        int n = 0;
        for (int y = std::max(y0, 0); y < std::min(y1, img.height); ++y)
            for (int x = std::max(x0, 0); x < std::min(x1, img.width); ++x)
                if (test(pixel(img, x, y))) ++n;
        return n;
    }
    // Mouse events through SDL's own queue, read by the next frame, at a window pixel.
    static void click(int x, int yTop) {
        for (Uint32 type :
             {Uint32(SDL_MOUSEMOTION), Uint32(SDL_MOUSEBUTTONDOWN), Uint32(SDL_MOUSEBUTTONUP)}) {
            SDL_Event e{};
            e.type = type;
            if (type == SDL_MOUSEMOTION) {
                e.motion.x = x;
                e.motion.y = yTop;
            } else {
                e.button.button = SDL_BUTTON_LEFT;
                e.button.x = x;
                e.button.y = yTop;
            }
            SDL_PushEvent(&e);
        }
    }
    static void push(SDL_Event e) { SDL_PushEvent(&e); }
    // A gamepad button pressed and let go, and the frames that take it in.
    static void pad(Uint8 button) {
        SDL_Event e{};
        e.type = SDL_CONTROLLERBUTTONDOWN;
        e.cbutton.button = button;
        push(e);
        e.type = SDL_CONTROLLERBUTTONUP;
        push(e);
        frames(2);
    }
    // A key pressed and let go at the window, and the frames that take it in.
    static void key(SDL_Scancode sc, Uint16 mod = KMOD_NONE) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.state = SDL_PRESSED;
        e.key.keysym.scancode = sc;
        e.key.keysym.mod = mod;
        push(e);
        e.type = SDL_KEYUP;
        e.key.state = SDL_RELEASED;
        push(e);
        frames(2);
    }
    std::unique_ptr<eng::Window> window;

private:
    std::string oldRoot_;
};

}  // namespace gearloft::testing
