#include "app/runner.h"

#include <fmt/format.h>

#include <CLI/CLI.hpp>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <thread>

#include "app/console.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/reflection.h"
#include "platform/core/time.h"
#include "platform/runtime.h"
#include "platform/services/services.h"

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
};

volatile std::sig_atomic_t gStopSignal = 0;
extern "C" void onStopSignal(int) { gStopSignal = 1; }

// Without a window there is nothing to wait on, so the loop sleeps to about 60 frames a
// second; it catches up after a slow frame instead of drifting.
void installPacing() {
    auto next =
        std::make_shared<std::chrono::steady_clock::time_point>(std::chrono::steady_clock::now());
    eng::Engine::addHook(eng::Phase::EndOfFrame, [next] {
        using namespace std::chrono;
        auto step = duration_cast<steady_clock::duration>(duration<double>(kFrame));
        *next += step;
        auto now = steady_clock::now();
        if (*next < now - step * 4) *next = now;  // a long stall is not made up for
        std::this_thread::sleep_until(*next);
    });
}

int runLoop(const Options& o, eng::Clock& clock) {
    auto previousInt = std::signal(SIGINT, onStopSignal);
    auto previousTerm = std::signal(SIGTERM, onStopSignal);
    while (!eng::Application::quitRequested() && !gStopSignal) {
        if (o.seconds && eng::Time::realClock() + 1e-6 >= *o.seconds) break;
        eng::Engine::frame(clock.nextFrameDelta());
    }
    std::signal(SIGINT, previousInt);
    std::signal(SIGTERM, previousTerm);
    return 0;
}

// GEARLOFT_CONTENT points the game at another content folder, so a content author can
// check their files: a bad file stops the run with exit status 2.
std::string contentDir() {
    const char* dir = std::getenv("GEARLOFT_CONTENT");
    return dir && *dir ? std::string(dir) : eng::Runtime::defaultContentDir();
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
    CLI::Validator seconds(
        [](std::string& s) -> std::string {
            auto v = eng::fromText<double>(s);
            return v && *v >= 0 ? "" : "expected seconds >= 0, got " + s;
        },
        "SECONDS");
    app.add_option("--seconds", o.seconds, "stop after this many seconds of run time")
        ->check(seconds)
        ->excludes(exec);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        int code = app.exit(e);  // prints help, or the error to stderr
        return code == 0 ? 0 : 2;
    }

    // Read the script before anything touches the data folder, so a typo changes nothing.
    std::ifstream script;
    if (o.exec) {
        script.open(*o.exec);
        if (!script) {
            std::cerr << fmt::format("gearloft: cannot read the script \"{}\"\n", *o.exec);
            return 2;
        }
    }

    // Bad content (a LoadError naming the file, object and field) and an unusable data
    // folder both stop here, before anything runs.
    try {
        eng::Runtime::start({o.dataDir, contentDir(), o.fresh, o.offline});
    } catch (const std::exception& e) {
        std::cerr << fmt::format("gearloft: {}\n", e.what());
        eng::Runtime::shutdown();
        return 2;
    }

    int status = 0;
    try {
        std::unique_ptr<eng::Clock> clock;
        if (o.headless) {
            clock = std::make_unique<eng::VirtualClock>(kFrame);
        } else {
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
            status = console.runScript(script, *o.exec);
        } else {
            status = runLoop(o, *clock);
        }
    } catch (const std::exception& e) {
        eng::Debug::LogError(fmt::format("fatal: {}", e.what()));
        status = 1;
    }
    eng::Runtime::shutdown();
    return status;
}

}  // namespace gearloft
