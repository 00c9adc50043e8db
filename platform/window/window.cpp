/*
 * Opens the game's window with its OpenGL context, and ties input, drawing and screenshots to the
 * engine's loop. Two engine hooks drive it: the input one lays out the canvas and passes each SDL
 * event to the console, the service screens or the pointer, and on to the game's input feed; the
 * render one draws scene and UI into an off-screen framebuffer and copies that to the window.
 * Reading pixels uses the same framebuffer, so it gives the last frame drawn. The GL context must
 * exist before the renderers are made and outlive them.
 */
#include "platform/window/window.h"

#include <fmt/format.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <chrono>
#include <filesystem>
#include <stdexcept>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/input/input.h"
#include "platform/render/canvas_renderer.h"
#include "platform/render/texture_bake.h"
#include "platform/services/display.h"
#include "platform/services/services.h"
#include "platform/vehicles/navigation_overlay.h"
#include "platform/window/display_watch.h"

namespace eng {
namespace {

// The window the engine hooks serve: the latest one constructed, or null once that one is
// destroyed.
Window* gCurrent = nullptr;

// The display's libraries (D-Bus, the GL driver and its compiler) keep a few blocks for the
// life of the process; they are theirs to free, so the leak checker does not count what they
// allocate while we call them.
struct SystemLibraries {
    SystemLibraries() {}  // not trivial: empty without the sanitizers, and unwarned as unused
#if defined(__SANITIZE_ADDRESS__)
    __lsan::ScopedDisabler off;
#endif
};

// Reads SDL's last error at the moment of the call, so build the exception before any clean-up:
// further SDL calls may replace the message.
std::runtime_error sdlError(const char* what) {
    return std::runtime_error(fmt::format("{}: {}", what, SDL_GetError()));
}

}  // namespace

Window* Window::current() { return gCurrent; }

void Window::installHooks() {
    // The hooks are added once per process and look up gCurrent on each run, so a window opened
    // later is served by the same pair, and with no window they do nothing.
    static bool installed = false;
    if (installed) return;
    installed = true;
    Engine::addHook(Phase::Input, [] {
        if (gCurrent) gCurrent->pumpEvents();
    });
    Engine::addHook(Phase::Render, [] {
        if (gCurrent) gCurrent->renderFrame();
    });
}

Window::Window(const WindowOptions& o) : options_(o) {
    SystemLibraries quiet;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER) != 0)
        throw sdlError("no display");
    // SDL reads these attributes when it creates the window and the context, so they have to be
    // set before both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (o.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    window_ = SDL_CreateWindow("Gearloft", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               std::max(o.width, 1), std::max(o.height, 1), flags);
    if (!window_) {
        auto e = sdlError("cannot open a window");
        // A constructor that throws gets no destructor call, so each failure from here on undoes
        // by hand what was set up before it.
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER);
        throw e;
    }
    gl_ = SDL_GL_CreateContext(window_);
    // The version can be asked only with a context current, which SDL_GL_CreateContext has just
    // seen to. It comes as major times 10 plus minor, so 33 stands for 3.3.
    if (!gl_ || epoxy_gl_version() < 33) {
        auto e = gl_ ? std::runtime_error("the display offers no OpenGL 3.3 core")
                     : sdlError("no OpenGL 3.3 core context");
        if (gl_) SDL_GL_DeleteContext(gl_);
        SDL_DestroyWindow(window_);
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER);
        throw e;
    }
    SDL_GL_SetSwapInterval(o.vsync ? 1 : 0);
    // The screen may sleep unless the game says it never should.
    if (Screen::sleepTimeout() == SleepTimeout::NeverSleep) SDL_DisableScreenSaver();
    // Sets width_ and height_ from the real drawable, which may differ from the size asked for,
    // and tells Screen before anything is drawn.
    resize();
    // The painter shares the scene renderer's textures, so the scene is made first here and freed
    // last in the destructor.
    scene_ = std::make_unique<SceneRenderer>();
    painter_ = std::make_unique<Painter>(scene_->textures());
    services_ = std::make_unique<ServiceScreens>(o.interactive);
    if (o.sound) audio_ = AudioBackend::open();
    gCurrent = this;
    // This callback and the mode sink below capture this, so the destructor has to clear them
    // before the members they use go away.
    setCameraReader(
        [this](const Camera& cam, Image8& out) { return scene_->readCamera(cam, out); });
    installHooks();
    Screen::setModeSink([this](int w, int h, bool full) { applyMode(w, h, full); }, o.fullscreen);
    watchDisplay();
}

void Window::applyMode(int w, int h, bool fullScreen) {
    SystemLibraries quiet;
    // Leave full screen first, so the size lands on the window and not on the desktop mode.
    if (!fullScreen) SDL_SetWindowFullscreen(window_, 0);
    SDL_SetWindowSize(window_, w, h);
    if (fullScreen) SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
    // The size asked for is not always the size got: in full screen the desktop decides. The
    // drawable is read back instead of trusting w and h.
    resize();
}

Window::~Window() {
    SystemLibraries quiet;
    // Only the window that holds the hooks may clear them; if a newer one has taken over, its
    // callbacks stay in place.
    if (gCurrent == this) {
        gCurrent = nullptr;
        Screen::setModeSink({});
        setCameraReader({});
    }
    // Screenshots still being encoded are waited for, so that their files are finished and
    // reportWrites can log every result.
    for (auto& w : writes_) w.wait();
    reportWrites();
    services_.reset();
    audio_.reset();
    // The painter, the scene and the framebuffer release GL objects, which needs this window's
    // context current; the context itself goes only after them.
    SDL_GL_MakeCurrent(window_, gl_);
    painter_.reset();
    scene_.reset();
    if (fbo_) glDeleteFramebuffers(1, &fbo_);
    if (color_) glDeleteRenderbuffers(1, &color_);
    if (depth_) glDeleteRenderbuffers(1, &depth_);
    SDL_GL_DeleteContext(gl_);
    SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER);
    // Only now: the display may still go while the window is taken down.
    unwatchDisplay();
}

// Works in pixels of the drawable, which on a high-DPI display can outnumber the window's own
// units. The floor of 1 keeps later divisions and buffer sizes valid when the window has no area.
void Window::resize() {
    SDL_GL_GetDrawableSize(window_, &width_, &height_);
    width_ = std::max(width_, 1);
    height_ = std::max(height_, 1);
    Screen::setSize(width_, height_);
}

// Called every frame, but it allocates only on the first one and after a size change. The GL names
// are made once and kept; just their storage is replaced.
void Window::makeFrameBuffer() {
    if (fbo_ && fboW_ == width_ && fboH_ == height_) return;
    if (!fbo_) {
        glGenFramebuffers(1, &fbo_);
        glGenRenderbuffers(1, &color_);
        glGenRenderbuffers(1, &depth_);
    }
    // The size of the storage is kept apart from width_ and height_: after a resize, readPixels
    // still reads the last frame at the size it was drawn until the next render.
    fboW_ = width_;
    fboH_ = height_;
    glBindRenderbuffer(GL_RENDERBUFFER, color_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width_, height_);
    glBindRenderbuffer(GL_RENDERBUFFER, depth_);
    // 8 stencil bits beside the depth: the outline pass marks its objects there.
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width_, height_);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth_);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

std::vector<ui::Placed> Window::layoutNow() const { return ui::layout(width_, height_); }

void Window::focusChanged(bool focused) {
    if (!focused) {
        // Held input is let go on every loss of focus, whether or not the game pauses for it.
        feed_.releaseAll();
        // A second loss while our pause is on stops here; otherwise the saved time scale would be
        // overwritten with the 0 set below, and the game would stay frozen on return.
        if (!options_.pauseOnFocusLoss || pausedScale_) return;
        pausedScale_ = Time::timeScale();
        Time::setTimeScale(0);
        if (audio_) audio_->setSuspended(true);
        return;
    }
    if (!pausedScale_) return;
    // Only our own pause is lifted: a pause the game made while away stays.
    if (Time::timeScale() == 0) Time::setTimeScale(*pausedScale_);
    pausedScale_.reset();
    if (audio_) audio_->setSuspended(false);
}

// The keyboard moves the same focus the pad does. Arrows and Space stay the game's while it
// walks or drives with them; Tab and Return always reach the focus.
void Window::keyboardFocus(const SDL_KeyboardEvent& k) {
    const bool steering = Input::movementAxesRead();
    switch (k.keysym.scancode) {
        case SDL_SCANCODE_TAB:
            pointer_.cycle((k.keysym.mod & KMOD_SHIFT) ? -1 : 1, placed_);
            break;
        case SDL_SCANCODE_UP:
            if (!steering) pointer_.navigate(0, 1, placed_);
            break;
        case SDL_SCANCODE_DOWN:
            if (!steering) pointer_.navigate(0, -1, placed_);
            break;
        case SDL_SCANCODE_LEFT:
            if (!steering) pointer_.navigate(-1, 0, placed_);
            break;
        case SDL_SCANCODE_RIGHT:
            if (!steering) pointer_.navigate(1, 0, placed_);
            break;
        case SDL_SCANCODE_RETURN:
        case SDL_SCANCODE_KP_ENTER:
            // Key repeat is ignored here, so holding Return presses a button once; Tab and the
            // arrows do repeat and walk the focus on.
            if (!k.repeat) pointer_.submit();
            break;
        case SDL_SCANCODE_SPACE:
            if (!k.repeat && !steering) pointer_.submit();
            break;
        default:
            break;
    }
}

// Each event goes to the window's own UI first and then, at the end, to the input feed. A branch
// that returns early keeps the event from the feed; one that breaks lets it through, with
// keysToGame telling the feed whether keys are meant for the game.
void Window::handle(const SDL_Event& e) {
    const float scale = ui::canvasScale(width_, height_);
    // SDL counts y down from the top, the canvas up from the bottom: at a height of 720, y = 0
    // becomes 719 and y = 719 becomes 0.
    auto point = [&](int x, int y) { return Vector2{float(x), float(height_ - 1 - y)}; };
    // Decided before the event is acted on, so the Return that ends an edit, or the Escape that
    // closes the console, is still withheld from the game although neither is open afterwards.
    bool keysToGame = !console_.isOpen() && !pointer_.editing();
    switch (e.type) {
        case SDL_QUIT:
            Application::Quit();
            break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) resize();
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) focusChanged(false);
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) focusChanged(true);
            break;
        case SDL_KEYDOWN: {
            const SDL_Scancode sc = e.key.keysym.scancode;
            if (sc == SDL_SCANCODE_F12 && !e.key.repeat) takeF12Screenshot();
            if (sc == SDL_SCANCODE_GRAVE && !e.key.repeat) {
                console_.toggle();
                // When the console was closed the flag is still true, so the key that opens it has
                // to be withheld here.
                keysToGame = false;
            } else if (console_.isOpen()) {
                if (sc == SDL_SCANCODE_BACKSPACE) console_.erase();
                if (sc == SDL_SCANCODE_RETURN || sc == SDL_SCANCODE_KP_ENTER) console_.submit();
                if (sc == SDL_SCANCODE_UP) console_.history(-1);
                if (sc == SDL_SCANCODE_DOWN) console_.history(1);
                if (sc == SDL_SCANCODE_ESCAPE) console_.toggle();
            } else if (services_->fullScreenAdShown() || services_->consentFormShown()) {
                // The ad and the form are modal: Escape closes it, and no key reaches the game behind it
                if (sc == SDL_SCANCODE_ESCAPE && !e.key.repeat) services_->closeAds();
                return;
            } else if (pointer_.editing()) {
                if (sc == SDL_SCANCODE_BACKSPACE) pointer_.erase();
                if (sc == SDL_SCANCODE_RETURN || sc == SDL_SCANCODE_KP_ENTER) pointer_.finishEdit();
            } else {
                keyboardFocus(e.key);
            }
            break;
        }
        case SDL_TEXTINPUT:
            if (console_.isOpen())
                console_.type(e.text.text);
            else if (pointer_.editing())
                pointer_.type(e.text.text);
            break;
        case SDL_MOUSEMOTION:
            pointer_.move(point(e.motion.x, e.motion.y), placed_);
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.button == SDL_BUTTON_LEFT) {
                Vector2 p = point(e.button.x, e.button.y);
                if (!services_->press(p, width_, height_, scale)) pointer_.down(p, placed_);
            }
            break;
        case SDL_MOUSEBUTTONUP:
            // Needs no check for the service screens: if they took the press, the pointer holds
            // nothing pressed and up does nothing.
            if (e.button.button == SDL_BUTTON_LEFT)
                pointer_.up(point(e.button.x, e.button.y), placed_);
            break;
        case SDL_MOUSEWHEEL: {
            // Fine-grained devices report fractions of a step in preciseY; when that is 0 the
            // whole steps in y are used. A flipped direction is turned back, so a positive dy
            // means up in both cases.
            float dy = e.wheel.preciseY != 0 ? e.wheel.preciseY : float(e.wheel.y);
            if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) dy = -dy;
            pointer_.wheel(point(e.wheel.mouseX, e.wheel.mouseY), dy, placed_, scale);
            break;
        }
        case SDL_CONTROLLERBUTTONDOWN:
            // The outside services' screens are modal: A accepts the form, B closes an ad.
            // Neither press reaches the game behind them.
            if (services_->consentFormShown()) {
                if (e.cbutton.button == SDL_CONTROLLER_BUTTON_A) services_->answer(true);
                return;
            }
            if (services_->fullScreenAdShown()) {
                if (e.cbutton.button == SDL_CONTROLLER_BUTTON_B) services_->closeAds();
                return;
            }
            switch (e.cbutton.button) {
                case SDL_CONTROLLER_BUTTON_DPAD_UP:
                    pointer_.navigate(0, 1, placed_);
                    break;
                case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
                    pointer_.navigate(0, -1, placed_);
                    break;
                case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
                    pointer_.navigate(-1, 0, placed_);
                    break;
                case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
                    pointer_.navigate(1, 0, placed_);
                    break;
                case SDL_CONTROLLER_BUTTON_A:
                    pointer_.submit();
                    break;
                default:
                    break;
            }
            break;
        default:
            break;
    }
    feed_.handle(e, height_, keysToGame);
}

void Window::pumpEvents() {
    // Laid out afresh: what the last frame drew may have been destroyed since.
    reportWrites();
    // One layout serves all the events of this pump. It is emptied afterwards because its entries
    // point at widgets that may be gone by the next frame; handle and keyboardFocus rely on it
    // being filled.
    placed_ = ui::layout(width_, height_);
    SDL_Event e;
    while (SDL_PollEvent(&e)) handle(e);
    placed_.clear();
}

void Window::renderFrame() {
    SystemLibraries quiet;
    SDL_GL_MakeCurrent(window_, gl_);
    makeFrameBuffer();
    scene_->render(fbo_, width_, height_);
    // Bound again so that the UI lands on top of the scene whatever target the scene pass left
    // behind. What is drawn later covers what came before: markers, canvas, service screens, then
    // the console.
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    const float scale = ui::canvasScale(width_, height_);
    painter_->begin(width_, height_);
    std::vector<ui::Marker> markers;
    for (const NavigationOverlay* o : NavigationOverlay::visibleMarkers())
        markers.push_back({o->markerScreenPoint(), o->markerOnScreen(), o->markerDistance()});
    ui::drawMarkers(*painter_, markers, width_, height_, scale);
    // Laid out again rather than taken from pumpEvents, since the game has run in between and may
    // have moved or destroyed widgets.
    ui::drawCanvas(*painter_, scene_->textures(), ui::layout(width_, height_),
                   pointer_.feedback(Time::realClock()), scale);
    services_->draw(*painter_, width_, height_, scale);
    console_.draw(*painter_, width_, height_);
    painter_->end();
    uiDrawCalls_ = painter_->drawCalls();
    // The frame is copied to the window, not drawn there, because the back buffer's contents are
    // undefined after a swap; fbo_ keeps the picture for screenshots.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT,
                      GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    SDL_GL_SwapWindow(window_);
    if (audio_) audio_->update();
}

Image8 Window::readPixels() const { return readFrameBuffer(fbo_, fboW_, fboH_); }

Image8 Window::readTexture(const std::shared_ptr<RenderTexture>& texture) {
    if (!texture) return {};
    SDL_GL_MakeCurrent(window_, gl_);
    return readFrameBuffer(scene_->textures().frameBuffer(texture), texture->width,
                           texture->height);
}

Image8 Window::readFrameBuffer(GLuint fbo, int w, int h) const {
    Image8 img;
    img.width = w;
    img.height = h;
    // Before the first frame there is no framebuffer: the picture keeps its size but has no
    // pixels, and the screenshot methods take empty rgba as the sign of that.
    if (!fbo) return img;
    SDL_GL_MakeCurrent(window_, gl_);
    std::vector<std::uint8_t> raw(size_t(w) * size_t(h) * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    // OpenGL's rows run bottom up; a picture's top down. The picture is opaque.
    img.rgba.resize(raw.size());
    const size_t row = size_t(w) * 4;
    // With h = 3, picture row 0 comes from raw row 2, row 1 from row 1 and row 2 from row 0.
    // Below, alpha is every fourth byte: 3, 7, 11 and so on.
    for (int y = 0; y < h; ++y)
        std::copy_n(raw.data() + size_t(h - 1 - y) * row, row, img.rgba.data() + size_t(y) * row);
    for (size_t i = 3; i < img.rgba.size(); i += 4) img.rgba[i] = 255;
    return img;
}

bool Window::screenshot(const std::string& path, std::string& why) const {
    Image8 img = readPixels();
    if (img.rgba.empty()) {
        why = "nothing has been drawn yet";
        return false;
    }
    return writePng(path, img, why);
}

// Pixels are read here, on the thread that has the GL context; only the encoding moves to another.
// Its future is kept in writes_, since dropping one returned by std::async would wait for the
// write on the spot.
void Window::takeF12Screenshot() {
    namespace fs = std::filesystem;
    Image8 img = readPixels();
    if (img.rgba.empty()) return;
    const fs::path dir = fs::path(Application::persistentDataPath()) / "screenshots";
    // Passing an error code keeps a failure to make the folder from throwing in the middle of
    // event handling; the write that follows reports its own outcome.
    std::error_code ec;
    fs::create_directories(dir, ec);
    const auto stamp = std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::system_clock::now().time_since_epoch())
                           .count();
    const std::string path = (dir / fmt::format("gearloft-{}.png", stamp)).string();
    // Encoding takes longer than a frame: it goes on beside the game, and the log hears of it
    // on the main thread once it is done.
    writes_.push_back(std::async(std::launch::async, [img = std::move(img), path] {
        std::string why;
        return writePng(path, img, why)
                   ? fmt::format("screenshot saved to {}", path)
                   : fmt::format("error: screenshot {} not saved: {}", path, why);
    }));
}

void Window::reportWrites() {
    for (auto it = writes_.begin(); it != writes_.end();) {
        // A wait of zero only asks whether the task is done, so a frame never stalls on a slow
        // write; unfinished ones are asked again at the next call.
        if (it->wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
            ++it;
            continue;
        }
        std::string msg = it->get();
        // The task marks failure only by this prefix. It is 7 characters long, so substr(7) logs
        // the bare message; change the text here and in takeF12Screenshot together.
        if (msg.rfind("error: ", 0) == 0)
            Debug::LogError(msg.substr(7));
        else
            Debug::Log(msg);
        // get() can be called once per future, so the entry is removed as soon as its message has
        // been logged.
        it = writes_.erase(it);
    }
}

}  // namespace eng
