// The game on a content folder with a fault in it: --check-content finds a fault in any file,
// a plain start one in the first scene; either stops with exit status 2 and one line naming
// the file, the object and the field, before the data folder is touched.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>

#include "platform/runtime.h"
#include "tests/game_binary.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Runs the real game binary on a private copy of the shipped content, which a test may damage
// freely.
class BadContentRun : public ::testing::Test {
protected:
    void SetUp() override {
        // Leaves before dir_ is set. TearDown still runs after a skip, which is why it checks for
        // an empty path.
        if (gearloft::testing::gameBinary().empty()) GTEST_SKIP() << "GEARLOFT_BIN is not set";
        // The process id and the test name together keep parallel runs and neighbouring tests out
        // of each other's folders.
        dir_ = fs::temp_directory_path() /
               ("gearloft-bad-content-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what a crashed run with the same id may have left behind, since copying onto
        // existing files would fail.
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

    using Run = gearloft::testing::GameRun;
    // The game on the copied content; what it printed on stderr.
    Run launch(std::vector<std::string> args) {
        // The environment variable sends the game to the copy; stderr goes to a file beside it, so
        // the content folder holds nothing extra.
        return gearloft::testing::runGame(std::move(args),
                                          {"GEARLOFT_CONTENT=" + (dir_ / "content").string()},
                                          (dir_ / "stderr.txt").string());
    }

    fs::path dir_;
};

TEST_F(BadContentRun, FaultsStopTheCheckAndTheFirstSceneStopsTheStart) {
    struct Case {
        std::string what;
        std::function<void()> spoil;
        std::string line;
        bool stopsStart;  // a plain start reads the first scene and the registration only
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
         "expected array of int, got string\n",
         false},
        {"a field of the wrong type in the first scene",
         [&] {
             json d = read("scenes/Splash.scene.json");
             for (auto& o : d["objects"])
                 if (o["name"] == "Splash") o["components"][0]["splash_Wait_Timer"] = "soon";
             write("scenes/Splash.scene.json", d);
         },
         "gearloft: Splash.scene.json: Splash > Gearloft_Splash.splash_Wait_Timer: expected "
         "float, got string\n",
         true},
        {"a prefab nobody has made yet",
         [&] {
             json d = read("resources/NoVideo.prefab.json");
             d["objects"][0]["components"][1]["type"] = "PopupCloserr";
             write("resources/NoVideo.prefab.json", d);
         },
         "gearloft: NoVideo.prefab.json: NoVideo: unknown component type \"PopupCloserr\"\n",
         false},
        {"an instance of no prefab",
         [&] {
             json d = read("scenes/Gameplay.scene.json");
             d["objects"].push_back({{"prefab", "NoVidoe"}, {"name", "Popup"}});
             write("scenes/Gameplay.scene.json", d);
         },
         "gearloft: Gameplay.scene.json: Popup: prefab: no prefab named \"NoVidoe\"\n",
         false},
        {"two scenes at one build index",
         [&] {
             json d = read("scenes/Gameplay.scene.json");
             d["buildIndex"] = 0;
             write("scenes/Gameplay.scene.json", d);
         },
         "gearloft: Splash.scene.json: build index 0 is already taken by scene \"Gameplay\"\n",
         true},
        {"no first scene", [&] { fs::remove(dir_ / "content/scenes/Splash.scene.json"); },
         "gearloft: no scene at build index 0\n", true},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir_ / "content");
        fs::copy(eng::Runtime::defaultContentDir(), dir_ / "content", fs::copy_options::recursive);
        c.spoil();
        // --fresh as well: bad content must not cost the player their progress.
        const fs::path data = dir_ / "data";
        Run check = launch({"--check-content", "--fresh", "--data-dir", data.string()});
        EXPECT_EQ(check.status, 2);
        EXPECT_EQ(check.stderrText, c.line);
        EXPECT_FALSE(fs::exists(data)) << "the check touched the data folder";
        Run start = launch({"--headless", "--fresh", "--seconds", "1", "--data-dir", data.string()});
        if (c.stopsStart) {
            EXPECT_EQ(start.status, 2);
            EXPECT_EQ(start.stderrText, c.line);
            EXPECT_FALSE(fs::exists(data)) << "the data folder was touched";
        } else {
            // The splash runs; the bad file is refused when the game gets to it.
            EXPECT_EQ(start.status, 0) << start.stderrText;
        }
        fs::remove_all(data);
    }
}

TEST_F(BadContentRun, GoodCopyRunsAndPassesTheCheck) {
    Run r = launch({"--headless", "--seconds", "1", "--data-dir", (dir_ / "data").string()});
    EXPECT_EQ(r.status, 0) << r.stderrText;
    Run check = launch({"--check-content"});
    EXPECT_EQ(check.status, 0) << check.stderrText;
    EXPECT_EQ(check.stderrText, "");
    // A check runs nothing, so a script or a run time with it is a mistake.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--check-content", "--exec", "none.gl"},
          std::vector<std::string>{"--check-content", "--seconds", "1"}}) {
        Run bad = launch(args);
        EXPECT_EQ(bad.status, 2) << args[1];
        EXPECT_NE(bad.stderrText.find("excludes"), std::string::npos) << bad.stderrText;
    }
}

}  // namespace
