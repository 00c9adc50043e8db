// The game on a content folder with a fault in it: the run stops at start-up with exit
// status 2 and one line naming the file, the object and the field, before the data folder
// is touched.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <nlohmann/json.hpp>

#include "platform/runtime.h"

extern char** environ;

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

class BadContentRun : public ::testing::Test {
protected:
    void SetUp() override {
        const char* bin = std::getenv("GEARLOFT_BIN");
        if (!bin || !*bin) GTEST_SKIP() << "GEARLOFT_BIN is not set";
        bin_ = bin;
        dir_ = fs::temp_directory_path() /
               ("gearloft-bad-content-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        fs::copy(eng::Runtime::defaultContentDir(), dir_ / "content", fs::copy_options::recursive);
    }
    void TearDown() override {
        if (!dir_.empty()) fs::remove_all(dir_);
    }

    json read(const std::string& relative) {
        std::ifstream in(dir_ / "content" / relative);
        return json::parse(in);
    }
    void write(const std::string& relative, const json& doc) {
        std::ofstream(dir_ / "content" / relative) << doc.dump(1);
    }

    struct Run {
        int status;
        std::string stderrText;
    };
    // The game on the copied content; what it printed on stderr.
    Run launch(std::vector<std::string> args) {
        args.insert(args.begin(), bin_);
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) env.emplace_back(*e);
        env.push_back("GEARLOFT_CONTENT=" + (dir_ / "content").string());
        std::vector<char*> envp;
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        const std::string err = (dir_ / "stderr.txt").string();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        pid_t pid = 0;
        int rc = posix_spawn(&pid, bin_.c_str(), &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0) {
            ADD_FAILURE() << "cannot start " << bin_;
            return {-1, ""};
        }
        int status = 0;
        waitpid(pid, &status, 0);
        std::ifstream in(err);
        return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status),
                std::string(std::istreambuf_iterator<char>(in), {})};
    }

    std::string bin_;
    fs::path dir_;
};

TEST_F(BadContentRun, FaultsAnywhereStopTheRunWithStatusTwo) {
    struct Case {
        std::string what;
        std::function<void()> spoil;
        std::string line;
    };
    const std::vector<Case> cases = {
        {"a field of the wrong type in a scene not reached yet",
         [&] {
             json d = read("scenes/MainMenu.scene.json");
             for (auto& o : d["objects"])
                 if (o["name"] == "Menu") o["components"][0]["mainMenuManager_CarsPrice"] = "cheap";
             write("scenes/MainMenu.scene.json", d);
         },
         "gearloft: MainMenu.scene.json: Menu > VL_MainMenuManager.mainMenuManager_CarsPrice: "
         "expected array of int, got string\n"},
        {"a prefab nobody has made yet",
         [&] {
             json d = read("resources/NoVideo.prefab.json");
             d["objects"][0]["components"][1]["type"] = "PopupCloserr";
             write("resources/NoVideo.prefab.json", d);
         },
         "gearloft: NoVideo.prefab.json: NoVideo: unknown component type \"PopupCloserr\"\n"},
        {"an instance of no prefab",
         [&] {
             json d = read("scenes/Gameplay.scene.json");
             d["objects"].push_back({{"prefab", "NoVidoe"}, {"name", "Popup"}});
             write("scenes/Gameplay.scene.json", d);
         },
         "gearloft: Gameplay.scene.json: Popup: prefab: no prefab named \"NoVidoe\"\n"},
        {"two scenes at one build index",
         [&] {
             json d = read("scenes/Gameplay.scene.json");
             d["buildIndex"] = 0;
             write("scenes/Gameplay.scene.json", d);
         },
         "gearloft: Splash.scene.json: build index 0 is already taken by scene \"Gameplay\"\n"},
        {"no first scene", [&] { fs::remove(dir_ / "content/scenes/Splash.scene.json"); },
         "gearloft: no scene at build index 0\n"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir_ / "content");
        fs::copy(eng::Runtime::defaultContentDir(), dir_ / "content", fs::copy_options::recursive);
        c.spoil();
        // --fresh as well: bad content must not cost the player their progress.
        const fs::path data = dir_ / "data";
        Run r = launch({"--headless", "--fresh", "--seconds", "1", "--data-dir", data.string()});
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.stderrText, c.line);
        EXPECT_FALSE(fs::exists(data)) << "the data folder was touched";
    }
}

TEST_F(BadContentRun, GoodCopyRuns) {
    Run r = launch({"--headless", "--seconds", "1", "--data-dir", (dir_ / "data").string()});
    EXPECT_EQ(r.status, 0) << r.stderrText;
}

}  // namespace
