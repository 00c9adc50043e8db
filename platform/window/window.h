#pragma once
// The desktop window: an SDL2 window with an OpenGL 3.3 core context, hooked into the frame
// loop. Each frame's input phase reads SDL's events into the input layer and the UI pointer;
// its render phase draws the cameras, the UI canvas, the outside services' screens and the
// console overlay, plays the sound, and shows the picture. The game never calls it.
#include <SDL.h>
#include <epoxy/gl.h>

#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/audio/openal_backend.h"
#include "platform/input/sdl_feed.h"
#include "platform/render/painter.h"
#include "platform/render/png_image.h"
#include "platform/render/scene_renderer.h"
#include "platform/window/console_overlay.h"
#include "platform/window/service_screens.h"
#include "platform/window/ui_pointer.h"

namespace eng {

struct WindowOptions {
    int width = 1280, height = 720;
    bool fullscreen = false;
    bool vsync = true;
    bool sound = true;
    // Losing focus pauses the game (time scale 0) until the window has it back.
    bool pauseOnFocusLoss = true;
    // A person at the keys: the consent form waits for their answer. Off for scripts, which
    // answer it with the console's consent commands.
    bool interactive = true;
};

class Window {
public:
    // Throws std::runtime_error with SDL's reason when no window can be had (no display).
    explicit Window(const WindowOptions& options);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // The window that the frame hooks serve; hooks are added once and do nothing without one.
    static Window* current();
    static void installHooks();

    void pumpEvents();
    void renderFrame();

    // The last frame drawn, rows top to bottom.
    Image8 readPixels() const;
    // What the last frame drew into a camera's render texture, rows top to bottom.
    Image8 readTexture(const std::shared_ptr<RenderTexture>& texture);
    // Writes the last frame as a PNG; false with why.
    bool screenshot(const std::string& path, std::string& why) const;
    int width() const { return width_; }
    int height() const { return height_; }
    const RenderStats& stats() const { return scene_->stats(); }
    const DrawList& drawList() const { return scene_->drawList(); }
    int uiDrawCalls() const { return uiDrawCalls_; }
    // The UI as last laid out, for scripts and tests that aim the pointer at a widget.
    std::vector<ui::Placed> layoutNow() const;

    ConsoleOverlay& console() { return console_; }
    ServiceScreens& services() { return *services_; }
    const ui::Pointer& pointer() const { return pointer_; }
    bool hasSound() const { return audio_ != nullptr; }
    const WindowOptions& options() const { return options_; }

private:
    void handle(const SDL_Event& e);
    void keyboardFocus(const SDL_KeyboardEvent& k);
    void resize();
    // The game's choice of size and mode (Screen::SetResolution).
    void applyMode(int w, int h, bool fullScreen);
    void focusChanged(bool focused);
    void takeF12Screenshot();
    void reportWrites();
    void makeFrameBuffer();
    Image8 readFrameBuffer(GLuint fbo, int w, int h) const;

    WindowOptions options_;
    SDL_Window* window_ = nullptr;
    SDL_GLContext gl_ = nullptr;
    int width_ = 0, height_ = 0;
    GLuint fbo_ = 0, color_ = 0, depth_ = 0;
    int fboW_ = 0, fboH_ = 0;
    std::unique_ptr<SceneRenderer> scene_;
    std::unique_ptr<Painter> painter_;
    std::unique_ptr<AudioBackend> audio_;
    std::unique_ptr<ServiceScreens> services_;
    sdl_input::Feed feed_;
    ui::Pointer pointer_;
    ConsoleOverlay console_;
    std::vector<ui::Placed> placed_;
    std::optional<float> pausedScale_;  // the time scale to give back when focus returns
    std::vector<std::future<std::string>> writes_;
    int uiDrawCalls_ = 0;
    int padRepeat_ = 0;
};

}  // namespace eng
