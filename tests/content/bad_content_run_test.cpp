// The game on a content folder with a fault in it: the run stops at start-up with exit
// status 2 and one line naming the file, the object and the field, before the data folder
// is touched.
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

TEST_F(BadContentRun, FaultsAnywhereStopTheRunWithStatusTwo) {
    // spoil damages the fresh copy, and line is the entire stderr expected, final newline
    // included.
    struct Case {
        std::string what;
        std::function<void()> spoil;
        std::string line;
    };
    const std::vector<Case> cases = {
        {"a field of the wrong type in a scene not reached yet",
         [&] {
             // Objects are taken by reference, so the edit lands in d before it is written back.
             // The string replaces an array of int.
             json d = read("scenes/MainMenu.scene.json");
             for (auto& o : d["objects"])
                 if (o["name"] == "Menu") o["components"][0]["mainMenuManager_CarsPrice"] = "cheap";
             write("scenes/MainMenu.scene.json", d);
         },
         "gearloft: MainMenu.scene.json: Menu > VL_MainMenuManager.mainMenuManager_CarsPrice: "
         "expected array of int, got string\n"},
        {"a prefab nobody has made yet",
         [&] {
             // Chosen by position: the second component of the first object. Reordering the prefab
             // would make this spoil something else.
             json d = read("resources/NoVideo.prefab.json");
             d["objects"][0]["components"][1]["type"] = "PopupCloserr";
             write("resources/NoVideo.prefab.json", d);
         },
         "gearloft: NoVideo.prefab.json: NoVideo: unknown component type \"PopupCloserr\"\n"},
        {"an instance of no prefab",
         [&] {
             // Appends an object that refers to a misspelt prefab. The message names the object as
             // "Popup", from its own name field.
             json d = read("scenes/Gameplay.scene.json");
             d["objects"].push_back({{"prefab", "NoVidoe"}, {"name", "Popup"}});
             write("scenes/Gameplay.scene.json", d);
         },
         "gearloft: Gameplay.scene.json: Popup: prefab: no prefab named \"NoVidoe\"\n"},
        {"two scenes at one build index",
         [&] {
             // Index 0 belongs to Splash. The error names Splash and not the edited file because
             // Gameplay already holds the index when Splash is registered.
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
        // Copied again for each case so that faults do not pile up and an earlier one cannot hide
        // the one under test.
        fs::remove_all(dir_ / "content");
        fs::copy(eng::Runtime::defaultContentDir(), dir_ / "content", fs::copy_options::recursive);
        c.spoil();
        // --fresh as well: bad content must not cost the player their progress.
        const fs::path data = dir_ / "data";
        // The test only names this data folder and does not create it, so if it exists afterwards
        // the game made it.
        Run r = launch({"--headless", "--fresh", "--seconds", "1", "--data-dir", data.string()});
        EXPECT_EQ(r.status, 2);
        // Compared whole and not by substring, so an extra line on stderr fails as well.
        EXPECT_EQ(r.stderrText, c.line);
        EXPECT_FALSE(fs::exists(data)) << "the data folder was touched";
    }
}

// The control for the cases above: an undamaged copy runs with status 0, so their failures come
// from the fault and not from copying.
TEST_F(BadContentRun, GoodCopyRuns) {
    Run r = launch({"--headless", "--seconds", "1", "--data-dir", (dir_ / "data").string()});
    EXPECT_EQ(r.status, 0) << r.stderrText;
}

}  // namespace
