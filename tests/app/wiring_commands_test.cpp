// `press`: a script taps the button on screen wired to an operation.
#include <fmt/format.h>
#include <gmock/gmock.h>

#include <sstream>
#include <stdexcept>
#include <string>

#include "app/console.h"
#include "platform/core/reflection.h"
#include "platform/ui/widgets.h"
#include "tests/core/world_fixture.h"

namespace gearloft {
namespace {

using namespace eng;
using ::testing::HasSubstr;

// Stands in for game code behind the buttons. A handler that runs appends its name and argument to
// log, ending with a semicolon, so one string shows which listeners ran, in what order, and what
// value reached them. Unwired is registered but no button in kScene names it, which lets a test
// tell a missing button from a missing operation.
struct WiredPanel : Behaviour {
    std::string log;
    void Open() { log += "open;"; }
    void Pick(int n) { log += "pick " + std::to_string(n) + ";"; }
    void Name(std::string s) { log += "name " + s + ";"; }
    void Close() { log += "close;"; }
    void Unwired() {}
    void Break() { throw std::runtime_error("handler broke"); }
    void Tidy() { log += "tidy;"; }
    void Hand(GameObject* go) { log += "hand " + (go ? go->name : "null") + ";"; }
    // fmt writes the shortest text that reads back as the same float, so 1.0 gives "level 1;" and
    // 0.1 gives "level 0.1;". std::to_string would give "1.000000" and break the expected strings.
    void Level(float f) { log += fmt::format("level {};", f); }
    void Flag(bool b) { log += b ? "flag on;" : "flag off;"; }
};
// The names given here are the ones that kScene's "method" entries and the press lines use, so a
// rename has to be made in all three places.
REGISTER(WiredPanel)
    .method("Open", &WiredPanel::Open)
    .method("Pick", &WiredPanel::Pick)
    .method("Name", &WiredPanel::Name)
    .method("Close", &WiredPanel::Close)
    .method("Unwired", &WiredPanel::Unwired)
    .method("Break", &WiredPanel::Break)
    .method("Tidy", &WiredPanel::Tidy)
    .method("Hand", &WiredPanel::Hand)
    .method("Level", &WiredPanel::Level)
    .method("Flag", &WiredPanel::Flag);

// Two pick buttons, one whose first handler throws, a named one, level buttons written as a
// scene writes floats, and a close button that is only shown with its dialog.
constexpr const char* kScene = R"({"objects": [
  {"name": "Panel", "components": [{"type": "WiredPanel"}]},
  {"name": "Canvas", "children": [
    {"name": "Open", "components": [{"type": "Button", "onClick": [
        {"target": "Panel", "component": "WiredPanel", "method": "Open"}]}]},
    {"name": "Pick1", "components": [{"type": "Button", "onClick": [
        {"target": "Panel", "component": "WiredPanel", "method": "Pick", "arg": 1}]}]},
    {"name": "Pick2", "components": [{"type": "Button", "onClick": [
        {"target": "Panel", "component": "WiredPanel", "method": "Pick", "arg": 2},
        {"target": "Panel", "component": "WiredPanel", "method": "Name", "arg": "x"}]}]},
    {"name": "Broken", "components": [{"type": "Button", "onClick": [
        {"target": "Panel", "component": "WiredPanel", "method": "Break"},
        {"target": "Panel", "component": "WiredPanel", "method": "Tidy"}]}]},
    {"name": "Named", "components": [{"type": "Button", "onClick": [
        {"target": "Panel", "component": "WiredPanel", "method": "Name", "arg": "two words"}]}]},
    {"name": "Swatch", "components": [{"type": "Button", "onClick": [
        {"target": "Panel", "component": "WiredPanel", "method": "Hand", "arg": {"ref": "Canvas/Swatch"}}]}]},
    {"name": "Full", "components": [{"type": "Button", "onClick": [
        {"target": "Panel", "component": "WiredPanel", "method": "Level", "arg": 1.0}]}]},
    {"name": "Tenth", "components": [{"type": "Button", "onClick": [
        {"target": "Panel", "component": "WiredPanel", "method": "Level", "arg": 0.1}]}]},
    {"name": "Half", "components": [{"type": "Button", "onClick": [
        {"target": "Panel", "component": "WiredPanel", "method": "Level", "arg": 0.5}]}]},
    {"name": "FlagOn", "components": [{"type": "Button", "onClick": [
        {"target": "Panel", "component": "WiredPanel", "method": "Flag", "arg": true}]}]},
    {"name": "Dialog", "active": false, "children": [
      {"name": "Close", "components": [{"type": "Button", "onClick": [
          {"target": "Panel", "component": "WiredPanel", "method": "Close"}]}]}]}]}]})";

class WiringCommandsTest : public eng::testing::WorldTest {
protected:
    // The base set-up comes first because the scene is loaded into the active world. The panel can
    // be looked up only once its objects exist.
    void SetUp() override {
        WorldTest::SetUp();
        loadObjects(nlohmann::json::parse(kScene), *Engine::activeScene(), "panel.scene.json");
        panel = GameObject::Find("Panel")->GetComponent<WiredPanel>();
    }
    Console::Result run(std::string_view line) { return console.execute(line); }

    // Declared before console, which is built from it: members are initialised in the order of
    // declaration and destroyed in reverse.
    std::ostringstream out;
    Console console{out};
    // Not owned: the component belongs to the scene loaded in SetUp.
    WiredPanel* panel = nullptr;
};

TEST_F(WiringCommandsTest, PressTapsTheButtonWiredToTheOperation) {
    struct Case {
        const char* line;
        const char* heard;  // every listener of the one button tapped
    };
    // The argument picks the button, then the whole button is clicked. Pick 2 matches Pick2 by its
    // first listener, and its second listener adds "name x;" although the line never mentions
    // Name. Pick 1 must reach the other button and leave Pick2 alone.
    for (auto [line, heard] :
         {Case{"press WiredPanel.Open", "open;"}, Case{"press WiredPanel.Pick 2", "pick 2;name x;"},
          Case{"press WiredPanel.Pick 1", "pick 1;"},
          Case{R"(press WiredPanel.Name "two words")", "name two words;"},
          Case{"press WiredPanel.Hand Swatch", "hand Swatch;"}}) {
        // The cases share one panel, so without this a line would also be compared with what
        // earlier lines logged.
        panel->log.clear();
        auto r = run(line);
        EXPECT_EQ(r.status, 0) << line << ": " << r.message;
        EXPECT_EQ(panel->log, heard) << line;
    }

    // kScene loads Dialog inactive, and a press on its Close button is refused until the dialog is
    // shown.
    GameObject::Find("Canvas")->transform()->Find("Dialog")->gameObject()->SetActive(true);
    panel->log.clear();
    EXPECT_EQ(run("press WiredPanel.Close").status, 0);
    EXPECT_EQ(panel->log, "close;");
}

// The script's argument is read as the operation's type and compared as a value, however
// either side writes it.
TEST_F(WiringCommandsTest, PressMatchesTheFixedArgumentByValue) {
    struct Case {
        const char* line;
        const char* heard;
    };
    // 1, 1.0, 1e0 and 1.00 are one float, the one wired to Full, while .5 and 5e-1 both find Half.
    // 0.1 has no exact binary form, so its float and double values differ and the two sides must
    // be compared at the same precision. 02 reads as the int 2 and reaches Pick2.
    for (auto [line, heard] : {Case{"press WiredPanel.Level 1", "level 1;"},
                               Case{"press WiredPanel.Level 1.0", "level 1;"},
                               Case{"press WiredPanel.Level 1e0", "level 1;"},
                               Case{"press WiredPanel.Level 1.00", "level 1;"},
                               Case{"press WiredPanel.Level 0.1", "level 0.1;"},
                               Case{"press WiredPanel.Level .5", "level 0.5;"},
                               Case{"press WiredPanel.Level 5e-1", "level 0.5;"},
                               Case{"press WiredPanel.Pick 02", "pick 2;name x;"},
                               Case{"press WiredPanel.Flag true", "flag on;"}}) {
        panel->log.clear();
        auto r = run(line);
        EXPECT_EQ(r.status, 0) << line << ": " << r.message;
        EXPECT_EQ(panel->log, heard) << line;
    }
}

// A word that is no value of the operation's type says so, rather than finding no button.
TEST_F(WiringCommandsTest, PressRefusesAnArgumentOfTheWrongType) {
    struct Case {
        const char* line;
        const char* why;
    };
    // Two kinds of refusal are mixed here. 0.2 and false are good values of their types, so they
    // fail only when no button carries them. The others fail before the search: quotes make "1" a
    // text, 1.0 is not accepted as an int even though it is whole, and 1 does not stand for true.
    for (auto [line, why] : {
             Case{"press WiredPanel.Level 0.2", "no button is wired to WiredPanel.Level 0.2"},
             Case{"press WiredPanel.Level abc", "expected a number, got \"abc\""},
             Case{R"(press WiredPanel.Level "1")", "expected a number, got the text \"1\""},
             Case{"press WiredPanel.Pick 1.0", "expected an int, got \"1.0\""},
             Case{"press WiredPanel.Flag 1", "expected true or false, got \"1\""},
             Case{"press WiredPanel.Flag false", "no button is wired to WiredPanel.Flag false"},
             Case{"press WiredPanel.Open 1", "WiredPanel.Open takes no argument"},
         }) {
        auto r = run(line);
        EXPECT_EQ(r.status, 2) << line;
        EXPECT_EQ(r.message, why) << line;
    }
    // The log is not cleared between cases, so this one check shows that none of the refused lines
    // ran a handler.
    EXPECT_EQ(panel->log, "");
}

// The rest of the wiring still runs; the line says the click went wrong.
TEST_F(WiringCommandsTest, PressReportsAHandlerThatFailed) {
    // The Broken button holds Break and then Tidy. Status 2 therefore does not mean that nothing
    // happened: Tidy has run by then. The message names the operation, and the exception's own
    // text goes to the log.
    auto r = run("press WiredPanel.Break");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.message, "a listener of the button wired to WiredPanel.Break failed (see the log)");
    EXPECT_EQ(panel->log, "tidy;");
    EXPECT_TRUE(Logger::contains("handler broke"));
}

TEST_F(WiringCommandsTest, PressRefusesWhatAPlayerCouldNotTap) {
    // Open is visible but locked, while Close sits in the inactive Dialog. The two causes share
    // one message.
    GameObject::Find("Canvas/Open")->GetComponent<Button>()->interactable = false;
    struct Case {
        const char* line;
        const char* why;
    };
    // The lines fail at successive stages: the shape of the command, the component type, the
    // operation, a matching button, and whether that button can be tapped. Pick without an
    // argument does not fall back on either of the two Pick buttons. Hand Other names an object
    // that the scene lacks, yet it ends as an unmatched button and not as a bad argument.
    for (auto [line, why] : {
             Case{"press WiredPanel.Close",
                  "the button wired to WiredPanel.Close is hidden or locked"},
             Case{"press WiredPanel.Open",
                  "the button wired to WiredPanel.Open is hidden or locked"},
             Case{"press WiredPanel.Unwired", "no button is wired to WiredPanel.Unwired"},
             Case{"press WiredPanel.Pick 3", "no button is wired to WiredPanel.Pick 3"},
             Case{"press WiredPanel.Pick", "no button is wired to WiredPanel.Pick"},
             Case{"press WiredPanel.Hand Other", "no button is wired to WiredPanel.Hand Other"},
             Case{"press WiredPanel.Missing", "WiredPanel has no operation \"Missing\""},
             Case{"press Nothing.Open", "no component type \"Nothing\""},
             Case{"press WiredPanel", "expected TYPE.OPERATION, got \"WiredPanel\""},
             Case{"press", "usage: press TYPE.OPERATION [ARG]"},
         }) {
        auto r = run(line);
        EXPECT_EQ(r.status, 2) << line;
        EXPECT_THAT(r.message, HasSubstr(why)) << line;
    }
    EXPECT_EQ(panel->log, "");
}

}  // namespace
}  // namespace gearloft
