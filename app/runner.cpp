#include "app/runner.h"

#include <fmt/format.h>

#include <CLI/CLI.hpp>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <thread>

#include "app/console.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/reflection.h"
#include "platform/core/time.h"
#include "platform/input/input.h"
#include "platform/runtime.h"
#include "platform/services/services.h"
#include "platform/window/window.h"
#include "world/developer_option.h"

namespace gearloft {
namespace {

constexpr double kFrame = 1.0 / 60.0;

struct Options {
    bool headless = false;
    std::optional<std::string> exec;
    std::optional<std::string> dataDir;
    bool fresh = false;
    bool offline = false;
    std::optional<double> seconds;
    bool dev = false;
    bool checkContent = false;
    eng::WindowOptions window;
};

volatile std::sig_atomic_t gStopSignal = 0;
extern "C" void onStopSignal(int) { gStopSignal = 1; }

// The loop sleeps to the game's target frame rate (60 when it sets none); it catches up after
// a slow frame instead of drifting.
void installPacing() {
    auto next =
        std::make_shared<std::chrono::steady_clock::time_point>(std::chrono::steady_clock::now());
    eng::Engine::addHook(eng::Phase::EndOfFrame, [next] {
        using namespace std::chrono;
        const int fps = eng::Application::targetFrameRate();
        auto step =
            duration_cast<steady_clock::duration>(duration<double>(fps > 0 ? 1.0 / fps : kFrame));
        *next += step;
        auto now = steady_clock::now();
        if (*next < now - step * 4) *next = now;  // a long stall is not made up for
        std::this_thread::sleep_until(*next);
    });
}

// Lines typed into the window's console run between frames: a `wait` runs frames itself.
void runConsoleLines() {
    if (auto* w = eng::Window::current()) w->console().runPending();
}

// Ctrl-C, a kill and the terminal closing ask the run to end between frames, so it leaves
// through the same shutdown as quitting does, scripted or not.
struct StopSignals {
    void (*previousInt)(int) = std::signal(SIGINT, onStopSignal);
    void (*previousTerm)(int) = std::signal(SIGTERM, onStopSignal);
    void (*previousHup)(int) = std::signal(SIGHUP, onStopSignal);
    ~StopSignals() {
        std::signal(SIGINT, previousInt);
        std::signal(SIGTERM, previousTerm);
        std::signal(SIGHUP, previousHup);
    }
};

int runLoop(const Options& o, eng::Clock& clock) {
    while (!eng::Application::quitRequested() && !gStopSignal) {
        if (o.seconds && eng::Time::realClock() + 1e-6 >= *o.seconds) break;
        eng::Engine::frame(clock.nextFrameDelta());
        runConsoleLines();
    }
    return 0;
}

// GEARLOFT_CONTENT points the game at another content folder, so a content author can
// check their files: a bad file stops the run with exit status 2.
std::string contentDir() {
    const char* dir = std::getenv("GEARLOFT_CONTENT");
    return dir && *dir ? std::string(dir) : eng::Runtime::defaultContentDir();
}

// bindings.json in the data folder rebinds the named axes and buttons.
void loadBindings() {
    namespace fs = std::filesystem;
    const fs::path file = fs::path(eng::Application::persistentDataPath()) / "bindings.json";
    std::error_code ec;
    if (!fs::exists(file, ec)) return;
    eng::Bindings b = eng::Input::defaultBindings();
    std::string why;
    if (eng::applyBindingsFile(file.string(), b, why))
        eng::Input::setBindings(b);
    else
        eng::Debug::LogWarning(
            fmt::format("{}: {}; the default bindings stay", file.string(), why));
}

}  // namespace

int runMain(int argc, char** argv) {
    Options o;
    CLI::App app{"Gearloft: an open-world driving game", "gearloft"};
    app.add_flag("--headless", o.headless, "no window; frames of 1/60 s as fast as the CPU allows");
    auto* exec = app.add_option("--exec", o.exec, "run a console script, then exit with its result")
                     ->type_name("FILE");
    app.add_option("--data-dir", o.dataDir, "where saves and the log go")->type_name("DIR");
    app.add_flag("--fresh", o.fresh, "erase the saved progress first");
    app.add_flag("--offline", o.offline, "report no internet whatever the machine has");
    bool verbose = false;
    app.add_flag("--verbose", verbose,
                 "every log line on stderr too, not only warnings and errors");
    app.add_flag("--dev", o.dev, "developer tools in the open world (test-mode keys)");
    app.add_option("--width", o.window.width, "window width in pixels")
        ->check(CLI::Range(320, 16384));
    app.add_option("--height", o.window.height, "window height in pixels")
        ->check(CLI::Range(240, 16384));
    app.add_flag("--fullscreen", o.window.fullscreen, "fill the screen");
    std::string vsync = "on", focusPause = "on";
    app.add_option("--vsync", vsync, "wait for the display's refresh")
        ->check(CLI::IsMember({"on", "off"}))
        ->type_name("on|off");
    app.add_option("--focus-pause", focusPause, "pause the game while the window is not in front")
        ->check(CLI::IsMember({"on", "off"}))
        ->type_name("on|off");
    CLI::Validator seconds(
        [](std::string& s) -> std::string {
            auto v = eng::fromText<double>(s);
            return v && *v >= 0 ? "" : "expected seconds >= 0, got " + s;
        },
        "SECONDS");
    app.add_option("--seconds", o.seconds, "stop after this many seconds of run time")
        ->check(seconds)
        ->excludes(exec);
    app.add_flag("--check-content", o.checkContent,
                 "read every scene and prefab as a load would, then exit: 0 good, 2 a fault")
        ->excludes(exec)
        ->excludes("--seconds");
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        int code = app.exit(e);  // prints help, or the error to stderr
        return code == 0 ? 0 : 2;
    }
    if (o.checkContent) {
        // Nothing else happens: no data folder, no window, no frame.
        try {
            eng::Runtime::checkContent(contentDir());
        } catch (const std::exception& e) {
            std::cerr << fmt::format("gearloft: {}\n", e.what());
            return 2;
        }
        std::cout << "gearloft: every scene and prefab loads\n";
        return 0;
    }
    // The game's chatter belongs in gearloft.log; the terminal gets what needs attention.
    eng::Logger::setEchoLevel(verbose ? eng::LogLevel::Log : eng::LogLevel::Warning);
    DeveloperOption::enabled = o.dev;
    o.window.vsync = vsync == "on";
    o.window.pauseOnFocusLoss = focusPause == "on";

    // Read the script before anything touches the data folder, so a typo changes nothing.
    std::ifstream script;
    if (o.exec) {
        script.open(*o.exec);
        if (!script) {
            std::cerr << fmt::format("gearloft: cannot read the script \"{}\"\n", *o.exec);
            return 2;
        }
    }

    // The window reads its events before the input layer takes them in, in the same frame.
    if (!o.headless) eng::Window::installHooks();

    // Bad content (a LoadError naming the file, object and field) and an unusable data
    // folder both stop here, before anything runs. Only the first scene is read now: the
    // others are read as they load, and --check-content reads them all.
    try {
        eng::Runtime::start({o.dataDir, contentDir(), o.fresh, o.offline});
    } catch (const std::exception& e) {
        std::cerr << fmt::format("gearloft: {}\n", e.what());
        eng::Runtime::shutdown();
        return 2;
    }

    int status = 0;
    std::unique_ptr<eng::Window> window;
    try {
        StopSignals stopSignals;
        loadBindings();
        if (!o.headless) {
            // A script answers the consent form itself and must not wait on the focus.
            o.window.interactive = !o.exec;
            if (o.exec) o.window.pauseOnFocusLoss = false;
            try {
                window = std::make_unique<eng::Window>(o.window);
            } catch (const std::exception& e) {
                std::cerr << fmt::format("gearloft: {}; running without a window\n", e.what());
            }
        }
        Console overlay;
        if (window) {
            window->console().setRunner([&overlay](const std::string& line) {
                Console::Result r = overlay.execute(line);
                return r.status == Console::kOk ? r.message
                                                : fmt::format("{}: {}", r.status, r.message);
            });
        }
        std::unique_ptr<eng::Clock> clock;
        if (o.headless) {
            clock = std::make_unique<eng::VirtualClock>(kFrame);
        } else if (!o.exec) {
            clock = std::make_unique<eng::WallClock>();
            installPacing();
        }
        // The first scene is there before the first frame (and before a script's first
        // line), but nothing in it has run yet: a script can still set the network or the
        // stand-ins first.
        const eng::SceneInfo* first = eng::SceneManager::find(0);
        eng::SceneManager::LoadScene(0);
        eng::Engine::loadPendingScene();
        if (eng::SceneManager::GetActiveScene().name != first->name) {
            // Its file went bad after the start-up check; the log names the fault.
            eng::Runtime::shutdown();
            return 2;
        }
        if (o.exec) {
            Console console;
            console.setFrameRunner([](int n) {
                for (int i = 0; i < n; ++i) {
                    // The script's line reports it and the run ends as any failed line does.
                    if (gStopSignal) throw std::runtime_error("stopped by a signal");
                    eng::Engine::frame(kFrame);
                    runConsoleLines();
                }
            });
            status = console.runScript(script, *o.exec);
        } else {
            status = runLoop(o, *clock);
        }
    } catch (const std::exception& e) {
        eng::Debug::LogError(fmt::format("fatal: {}", e.what()));
        status = 1;
    }
    window.reset();
    eng::Runtime::shutdown();
    return status;
}

}  // namespace gearloft
