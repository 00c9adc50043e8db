// What a plain run prints on the terminal: warnings and errors, while every line goes to
// gearloft.log; --verbose echoes the rest too.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "tests/game_binary.h"
#include "tests/window/test_display.h"

namespace fs = std::filesystem;

namespace {

std::string readAll(const fs::path& p) {
    std::ifstream in(p);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(TerminalOutputRun, TheLogFileHasEveryLineAndStderrOnlyWarningsUnlessVerbose) {
    if (gearloft::testing::gameBinary().empty()) GTEST_SKIP() << "GEARLOFT_BIN is not set";
    const fs::path dir =
        fs::temp_directory_path() / ("gearloft-terminal-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    // The window opens the sound device too: where the machine has none, ALSA and OpenAL
    // would print lines of their own.
    std::string why;
    const bool window = gearloft::testing::startTestDisplay(why);
    struct Case {
        bool verbose, window;
    };
    for (Case c : {Case{false, false}, Case{true, false}, Case{false, true}}) {
        if (c.window && !window) continue;
        SCOPED_TRACE(c.verbose ? "--verbose" : c.window ? "window" : "plain");
        const fs::path data = dir / (c.verbose ? "verbose" : c.window ? "window" : "plain");
        std::vector<std::string> args{"--fresh", "--seconds", "2", "--data-dir", data.string()};
        if (!c.window) args.push_back("--headless");
        if (c.verbose) args.push_back("--verbose");
        auto run = gearloft::testing::runGame(args, {}, (dir / "stderr.txt").string());
        ASSERT_EQ(run.status, 0) << run.stderrText;
        const std::string log = readAll(data / "gearloft.log");
        ASSERT_NE(log.find("loaded scene \"Splash\""), std::string::npos) << log;
        EXPECT_EQ(run.stderrText.find("loaded scene") != std::string::npos, c.verbose)
            << run.stderrText;
        if (!c.verbose) {
            // Nothing but warnings and errors, each as the log has it.
            std::istringstream lines(run.stderrText);
            for (std::string line; std::getline(lines, line);) {
                EXPECT_TRUE(line.starts_with("warning: ") || line.starts_with("error: ")) << line;
                EXPECT_NE(log.find(line), std::string::npos) << line;
            }
        }
    }
    fs::remove_all(dir);
}

}  // namespace
