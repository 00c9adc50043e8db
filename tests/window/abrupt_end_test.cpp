// Runs in the window that end from outside the game: the X server going away, a stop signal.
// The game ends on its own terms, its progress saved, and nothing is freed twice on the way.
#include <gtest/gtest.h>
#include <spawn.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/store/settings_store.h"
#include "tests/game_binary.h"
#include "tests/window/test_display.h"

namespace gearloft::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string readAll(const fs::path& p) {
    std::ifstream in(p);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

size_t countOf(const std::string& text, const std::string& needle) {
    size_t n = 0;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
        ++n;
    return n;
}

class AbruptEndTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (gameBinary().empty()) GTEST_SKIP() << "CTest sets GEARLOFT_BIN";
        std::string why;
        server_ = startXvfb(display_, why);
        if (server_ < 0) GTEST_SKIP() << "no display for the window: " << why;
        dir_ = fs::temp_directory_path() / ("gearloft-abrupt-end-" + std::to_string(getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        if (game_ > 0) {
            kill(game_, SIGKILL);
            waitpid(game_, nullptr, 0);
        }
        stopServer();
        if (!dir_.empty()) fs::remove_all(dir_);
    }
    void stopServer() {
        if (server_ <= 0) return;
        kill(server_, SIGKILL);
        waitpid(server_, nullptr, 0);
        server_ = -1;
    }

    // Starts the game in a window on this test's own X server, running the script if there
    // is one, or as a player runs it.
    void startGame(const std::string& script) {
        std::vector<std::string> args = {
            gameBinary(), "--fresh", "--data-dir", (dir_ / "data").string(),
            "--width",    "640",     "--height",   "360"};
        if (!script.empty()) {
            std::ofstream(dir_ / "script.gl") << script;
            args.insert(args.end(), {"--exec", (dir_ / "script.gl").string()});
        }
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) env.emplace_back(*e);
        env.push_back("DISPLAY=" + display_);
        env.push_back("SDL_VIDEODRIVER=x11");
        env.push_back("SDL_AUDIODRIVER=dummy");
        env.push_back("ALSOFT_DRIVERS=null");
        std::vector<char*> argv, envp;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        const std::string err = (dir_ / "stderr.txt").string();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        int rc = posix_spawn(&game_, args[0].c_str(), &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        ASSERT_EQ(rc, 0) << "cannot start " << args[0];
    }

    // True once the file holds the text (any text when none is given), false if the game
    // ended or took too long first.
    bool waitForFile(const fs::path& p, std::chrono::seconds limit, const std::string& text = "") {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            if (fs::exists(p) && readAll(p).find(text) != std::string::npos) return true;
            if (waitpid(game_, &status_, WNOHANG) == game_) {
                game_ = -1;
                return false;
            }
            std::this_thread::sleep_for(20ms);
        }
        return false;
    }

    // The game's exit status, or -1 when it did not end in time (it is killed then).
    int waitForExit(std::chrono::seconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            if (waitpid(game_, &status_, WNOHANG) == game_) {
                game_ = -1;
                return WIFEXITED(status_) ? WEXITSTATUS(status_) : 128 + WTERMSIG(status_);
            }
            std::this_thread::sleep_for(20ms);
        }
        return -1;
    }

    pid_t server_ = -1;
    pid_t game_ = -1;
    int status_ = 0;
    std::string display_;
    fs::path dir_;
};

TEST_F(AbruptEndTest, LosingTheDisplaySavesSaysWhyOnceAndEndsWithStatusOne) {
    // Out on the street in the first car's world (cars on wheels are what a careless
    // teardown trips over), coins written, the picture taken to tell the test it may pull
    // the display, then a long wait for the display to go.
    const fs::path marker = dir_ / "ready.png";
    startGame(
        "pref set int FirstEntry 1\n"
        "network on\n"
        "wait 10.5\n"
        "press VL_MainMenuManager.Play\n"
        "press VL_MainMenuManager.SelecteMode 0\n"
        "click VL_MainMenuManager.mainMenuManager_SelectBtn\n"
        "wait 5.1\n"
        "expect scene Gameplay\n"
        "pref set int DisplayLostCoins 4321\n"
        "screenshot " +
        marker.string() +
        "\n"
        "wait 600\n");
    ASSERT_TRUE(waitForFile(marker, 120s)) << readAll(dir_ / "stderr.txt");
    stopServer();
    const int status = waitForExit(60s);
    const std::string err = readAll(dir_ / "stderr.txt");

    EXPECT_EQ(status, 1) << err;
    EXPECT_EQ(countOf(err, "lost the display"), 1u) << err;
    EXPECT_NE(err.find(display_), std::string::npos) << "names the display: " << err;
    EXPECT_EQ(err.find("AddressSanitizer"), std::string::npos) << err;
    EXPECT_EQ(err.find("runtime error:"), std::string::npos) << err;
    // Xlib's own message is not printed: the game's line replaces it.
    EXPECT_EQ(err.find("X connection to"), std::string::npos) << err;
    EXPECT_EQ(err.find("XIO:"), std::string::npos) << err;

    EXPECT_FALSE(fs::exists(dir_ / "data" / "settings.db-wal")) << "the store was closed";
    eng::SettingsStore store;
    ASSERT_TRUE(store.open((dir_ / "data" / "settings.db").string()));
    EXPECT_EQ(store.GetInt("DisplayLostCoins", 0), 4321);
    EXPECT_NE(readAll(dir_ / "data" / "gearloft.log").find("lost the display"), std::string::npos);
}

// Ctrl-C, a kill and the terminal closing all end the run through the quit path.
TEST_F(AbruptEndTest, AStopSignalEndsTheRunAsQuittingDoes) {
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(sig));
        fs::remove_all(dir_ / "data");
        startGame("");
        ASSERT_TRUE(waitForFile(dir_ / "data" / "gearloft.log", 120s, "loaded scene"))
            << readAll(dir_ / "stderr.txt");
        kill(game_, sig);
        const int status = waitForExit(60s);
        const std::string err = readAll(dir_ / "stderr.txt");
        EXPECT_EQ(status, 0) << err;
        EXPECT_EQ(err.find("AddressSanitizer"), std::string::npos) << err;
        // The store was closed, not left to the next start: its write-ahead log is folded in.
        EXPECT_FALSE(fs::exists(dir_ / "data" / "settings.db-wal")) << err;
    }
}

// A script's run stops at its next frame and leaves as a failed line does: status 2, the
// progress it wrote saved.
TEST_F(AbruptEndTest, AStopSignalEndsAScriptedRunWithItsProgressSaved) {
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(sig));
        fs::remove_all(dir_ / "data");
        const fs::path marker = dir_ / "ready.png";
        fs::remove(marker);
        startGame("pref set int StoppedCoins 77\n"
                  "frames 2\n"
                  "screenshot " +
                  marker.string() +
                  "\n"
                  "wait 600\n");
        ASSERT_TRUE(waitForFile(marker, 120s)) << readAll(dir_ / "stderr.txt");
        kill(game_, sig);
        const int status = waitForExit(60s);
        const std::string err = readAll(dir_ / "stderr.txt");
        EXPECT_EQ(status, 2) << err;
        EXPECT_EQ(err.find("AddressSanitizer"), std::string::npos) << err;
        EXPECT_FALSE(fs::exists(dir_ / "data" / "settings.db-wal")) << "the store was closed";
        eng::SettingsStore store;
        ASSERT_TRUE(store.open((dir_ / "data" / "settings.db").string()));
        EXPECT_EQ(store.GetInt("StoppedCoins", 0), 77);
    }
}

}  // namespace
}  // namespace gearloft::testing
