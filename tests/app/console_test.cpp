/*
 * Checks the text console from single words up to the real executable: splitting a line, running
 * each command, finding the component a target names, running scripts, and launching the game.
 * Most tests share a small world with one registered probe component, whose fields and methods the
 * command lines read, write and call. A line yields a status and a message: 0 for success, 1 for
 * an expectation that did not hold, 2 for a line that could not be run. Scripts stop at the first
 * status other than 0 and report the file and line. The last group starts the game in its own
 * process and looks at exit codes and the files left behind.
 */
#include "app/console.h"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/core/random.h"
#include "platform/core/reflection.h"
#include "platform/input/input.h"
#include "platform/render/material.h"
#include "platform/render/mesh_renderer.h"
#include "platform/runtime.h"
#include "platform/services/services.h"
#include "platform/store/settings_store.h"
#include "platform/ui/widgets.h"
#include "tests/core/world_fixture.h"
#include "tests/game_binary.h"

namespace gearloft {
namespace {

using namespace eng;
using ::testing::HasSubstr;
namespace fs = std::filesystem;

enum class ProbeGear { Park, Drive, Reverse };
// Makes the names known to the console. The values count from 0, so Drive is also 1, and 3 lies
// outside the enum.
REGISTER_ENUM(ProbeGear, "Park", "Drive", "Reverse");

// A component with one field of each kind the console treats differently: scalars, an enum, text,
// and references to an object, to widgets and to its own type. Its methods take an int, a float, a
// string, a bool or nothing, so that argument conversion can be checked per type.
struct ConsoleProbe : Behaviour {
    // Nothing in the probe sets this; tests assign it by hand to see that lookup prefers it. Being
    // static, it has to be reset between tests.
    static inline Ref<ConsoleProbe> Instance;
    int count = 0;
    ProbeGear gear = ProbeGear::Park;
    float speed = 0;
    bool flag = false;
    std::string label;
    Ref<GameObject> panel;
    Ref<Text> title;
    Ref<Button> okButton;
    // Pointed back at the probe itself to build reference chains of any length.
    Ref<ConsoleProbe> next;
    std::vector<bool> returnHeld;  // Input::GetKey(Return), one entry per Update

    void Add(int n) { count += n; }
    void Scale(float f) { speed *= f; }
    void Rename(std::string s) { label = std::move(s); }
    void SetFlag(bool b) { flag = b; }
    void Clear() { count = 0; }
    void Update() override { returnHeld.push_back(Input::GetKey(KeyCode::Return)); }
};
// The console reaches fields and methods through these registered names alone, so a new member
// must be added here before a command line can use it. The last entry tells lookup which static
// reference to try first.
REGISTER(ConsoleProbe)
    .FIELD(count)
    .FIELD(gear)
    .FIELD(speed)
    .FIELD(flag)
    .FIELD(label)
    .FIELD(panel)
    .FIELD(title)
    .FIELD(okButton)
    .FIELD(next)
    .method("Add", &ConsoleProbe::Add)
    .method("Scale", &ConsoleProbe::Scale)
    .method("Rename", &ConsoleProbe::Rename)
    .method("SetFlag", &ConsoleProbe::SetFlag)
    .method("Clear", &ConsoleProbe::Clear)
    .instance(&ConsoleProbe::Instance);

// ---- tokenizer -------------------------------------------------------------------------------

struct TokenCase {
    const char* line;
    std::vector<Token> words;
};

// The second value of a token records that it was quoted, which later decides whether a word may
// be a number or a command name. A # ends the line even right after a word, but is kept inside
// quotes. A carriage return counts as blank, so scripts with Windows line ends work.
TEST(ConsoleTokenize, SplitsQuotesEscapesAndComments) {
    const TokenCase cases[] = {
        {"", {}},
        {"   \t ", {}},
        {"# only a comment", {}},
        {"set A.b 5", {{"set"}, {"A.b"}, {"5"}}},
        {"  frames\t3\r", {{"frames"}, {"3"}}},
        {"frames 3# trailing", {{"frames"}, {"3"}}},
        {R"(expect text A.b "Hello world")",
         {{"expect"}, {"text"}, {"A.b"}, {"Hello world", true}}},
        {R"(x "a \"q\" \\ b")", {{"x"}, {R"(a "q" \ b)", true}}},
        {R"(x "# kept" # dropped)", {{"x"}, {"# kept", true}}},
        {R"(x "")", {{"x"}, {"", true}}},
        {R"(x "a"# c)", {{"x"}, {"a", true}}},
    };
    for (auto& c : cases) EXPECT_EQ(tokenize(c.line), c.words) << c.line;
}

// In order: a quote never closed, an escape other than \" or \\, a quote opening in the middle of
// a word, text stuck to a closing quote, and a backslash with nothing after it to escape.
TEST(ConsoleTokenize, RejectsMalformedQuotes) {
    for (const char* line :
         {R"(x "open)", R"(x "bad \n escape")", R"(x ab"c")", R"(x "a"b)", R"(x "ends in \)"})
        EXPECT_THROW(tokenize(line), ParseError) << line;
}

// ---- commands --------------------------------------------------------------------------------

class ConsoleTest : public eng::testing::WorldTest {
protected:
    // Clears the state that outlives a test (preferences, input, the static instance, the network
    // override), then builds the world: a probe whose references lead to a panel, a title and a
    // button. The panel carries a Text of its own, so reading text through an object reference can
    // be tested as well.
    void SetUp() override {
        WorldTest::SetUp();
        Prefs().DeleteAll();
        Input::reset();
        ConsoleProbe::Instance.reset();
        Application::setReachabilityOverride(std::nullopt);

        probe = Engine::createObject("Probe")->AddComponent<ConsoleProbe>();
        GameObject* panel = Engine::createObject("Panel");
        panelText = panel->AddComponent<Text>();
        title = Engine::createObject("Title")->AddComponent<Text>();
        button = Engine::createObject("Ok")->AddComponent<Button>();
        // Counts the presses that really reach the listeners, which a status of 0 alone does not
        // prove.
        button->onClick.AddListener([this] { ++clicks; });
        probe->panel = panel;
        probe->title = title;
        probe->okButton = button;
    }
    void TearDown() override {
        Prefs().DeleteAll();
        Input::reset();
        Application::setReachabilityOverride(std::nullopt);
        ConsoleProbe::Instance.reset();
        WorldTest::TearDown();
    }

    // Runs one line without a script around it, so the message has no file and line in front and
    // no count of passes follows.
    Console::Result run(std::string_view line) { return console.execute(line); }
    void ok(std::string_view line) {
        auto r = run(line);
        EXPECT_EQ(r.status, 0) << line << ": " << r.message;
    }
    // A script through the same path as --exec: status, and what it printed.
    std::pair<int, std::string> script(const std::string& text) {
        // Empties the stream the console prints to, so the returned text belongs to this script
        // alone.
        out.str("");
        std::istringstream in(text);
        int status = console.runScript(in, "t.gl");
        return {status, out.str()};
    }

    // Must stay declared before the console, which is constructed with this stream: members are
    // initialised in the order they are declared.
    std::ostringstream out;
    Console console{out};
    ConsoleProbe* probe = nullptr;
    Text* panelText = nullptr;
    Text* title = nullptr;
    Button* button = nullptr;
    int clicks = 0;
};

TEST_F(ConsoleTest, SetAndExpectScalarFields) {
    ok("set ConsoleProbe.count 42");
    ok("set ConsoleProbe.speed 1.5");
    ok("set ConsoleProbe.flag true");
    ok(R"(set ConsoleProbe.label "two words")");
    EXPECT_EQ(probe->count, 42);
    EXPECT_FLOAT_EQ(probe->speed, 1.5f);
    EXPECT_TRUE(probe->flag);
    EXPECT_EQ(probe->label, "two words");

    ok("expect field ConsoleProbe.count 42");
    ok("expect field ConsoleProbe.speed 1.50005");  // within 1e-4
    ok("expect field ConsoleProbe.flag true");
    ok(R"(expect field ConsoleProbe.label "two words")");

    struct Miss {
        const char* line;
        const char* message;
    };
    // A mismatch is status 1 and reports what was found, with text in quotes. The speed case is
    // off by 0.0002, just past the tolerance that accepted 1.50005 above.
    for (auto [line, message] :
         {Miss{"expect field ConsoleProbe.count 41", "found 42"},
          Miss{"expect field ConsoleProbe.speed 1.5002", "found 1.5"},
          Miss{"expect field ConsoleProbe.flag false", "found true"},
          Miss{"expect field ConsoleProbe.label two", R"(found "two words")"}}) {
        auto r = run(line);
        EXPECT_EQ(r.status, 1) << line;
        EXPECT_EQ(r.message, message) << line;
    }
}

// A field is compared as a value of its type, not as the text it prints: an enum by name or
// number, an int however its digits are written.
TEST_F(ConsoleTest, ExpectFieldComparesValuesNotText) {
    probe->count = 7;
    probe->gear = ProbeGear::Drive;
    for (const char* line :
         {"expect field ConsoleProbe.gear Drive", "expect field ConsoleProbe.gear 1",
          "expect field ConsoleProbe.count 007", "expect field ConsoleProbe.speed 0.0",
          "expect field ConsoleProbe.speed -0"})
        ok(line);
    probe->count = 0;
    ok("expect field ConsoleProbe.count -0");

    struct Case {
        const char* line;
        int status;
        const char* message;
    };
    // The first two are valid values that differ, so the expectation fails with 1. The rest cannot
    // be read as the field's type at all, which is a mistake in the line and gives 2. Enum names
    // are case-sensitive, and 1.0 is not accepted for an int.
    for (auto [line, status, message] :
         {Case{"expect field ConsoleProbe.gear 2", 1, "found Drive"},
          Case{"expect field ConsoleProbe.gear Reverse", 1, "found Drive"},
          Case{"expect field ConsoleProbe.gear 3", 2, "\"3\" is not a valid enum"},
          Case{"expect field ConsoleProbe.gear drive", 2, "\"drive\" is not a valid enum"},
          Case{"expect field ConsoleProbe.count 1.0", 2, "\"1.0\" is not an int"}}) {
        auto r = run(line);
        EXPECT_EQ(r.status, status) << line;
        EXPECT_EQ(r.message, message) << line;
    }
}

// A bool takes only true or false, a float must be finite and fit its range (1e39 does not), and a
// reference cannot be written or compared as text.
TEST_F(ConsoleTest, BadValuesAndNonScalarFieldsAreErrors) {
    for (const char* line :
         {"set ConsoleProbe.count abc", "set ConsoleProbe.count 1.5", "set ConsoleProbe.flag yes",
          "set ConsoleProbe.flag 1", "set ConsoleProbe.speed nan", "set ConsoleProbe.speed 1e39",
          "set ConsoleProbe.panel Panel", "expect field ConsoleProbe.count abc",
          "expect field ConsoleProbe.speed nan", "expect field ConsoleProbe.flag 2",
          "set ConsoleProbe.count", "expect field ConsoleProbe.title x"}) {
        EXPECT_EQ(run(line).status, 2) << line;
    }
    // A refused value must leave the field as it was, not half converted or zeroed.
    EXPECT_EQ(probe->count, 0);
    EXPECT_FALSE(probe->flag);
}

TEST_F(ConsoleTest, CallConvertsItsArgumentToWhatTheOperationTakes) {
    probe->speed = 2;
    ok("call ConsoleProbe.Add 3");
    ok("call ConsoleProbe.Scale 2");  // an int literal for a float parameter
    ok("call ConsoleProbe.Scale 0.25");
    ok(R"(call ConsoleProbe.Rename "Big Bob")");
    ok("call ConsoleProbe.Rename 7");  // a bare word for a text parameter
    ok("call ConsoleProbe.SetFlag true");
    EXPECT_EQ(probe->count, 3);
    // 2 times 2 times 0.25 is 1, so both the whole number and the fraction arrived as floats.
    EXPECT_FLOAT_EQ(probe->speed, 1.0f);
    EXPECT_EQ(probe->label, "7");
    EXPECT_TRUE(probe->flag);
    ok("call ConsoleProbe.Clear");
    EXPECT_EQ(probe->count, 0);

    // A quoted "3" is text and does not convert to an int, although a bare 7 was taken as text
    // above. Too few or too many arguments, a number beyond the int range and an unknown method
    // are refused before the method runs.
    for (const char* line :
         {"call ConsoleProbe.Add", R"(call ConsoleProbe.Add "3")", "call ConsoleProbe.Add 1.5",
          "call ConsoleProbe.Add 99999999999", "call ConsoleProbe.SetFlag 1",
          "call ConsoleProbe.Clear 1", "call ConsoleProbe.Missing", "call ConsoleProbe.Add 1 2",
          "call ConsoleProbe"}) {
        EXPECT_EQ(run(line).status, 2) << line;
    }
    EXPECT_EQ(probe->count, 0);
}

// Clicking a button that is disabled or hidden is not an error: the line returns 0 and no listener
// runs, as with a player's tap. A target that is no button, or an empty reference, gives 2.
TEST_F(ConsoleTest, ClickPressesOnlyALiveButton) {
    ok("click ConsoleProbe.okButton");
    EXPECT_EQ(clicks, 1);
    button->interactable = false;
    ok("click ConsoleProbe.okButton");
    button->interactable = true;
    button->gameObject()->SetActive(false);
    ok("click ConsoleProbe.okButton");
    EXPECT_EQ(clicks, 1);

    // A listener that throws: the others still hear the click, and the line says so.
    button->gameObject()->SetActive(true);
    // The throwing listener sits between two that count, so the total of 3 (1 from before plus 2)
    // shows that the one after it still ran.
    button->onClick.AddListener([] { throw std::runtime_error("handler broke"); });
    button->onClick.AddListener([this] { ++clicks; });
    auto r = run("click ConsoleProbe.okButton");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.message, "a listener of ConsoleProbe.okButton failed (see the log)");
    EXPECT_EQ(clicks, 3);
    EXPECT_TRUE(Logger::contains("handler broke"));

    EXPECT_EQ(run("click ConsoleProbe.title").status, 2);  // a Text, not a Button
    EXPECT_EQ(run("click ConsoleProbe.count").status, 2);
    probe->okButton.reset();
    EXPECT_EQ(run("click ConsoleProbe.okButton").status, 2);
}

TEST_F(ConsoleTest, ExpectActiveAndText) {
    ok("expect active ConsoleProbe.panel true");
    ok("expect active ConsoleProbe.title true");  // a component: its object
    // The same field is read before and after, so the answer has to come from the object's present
    // state.
    probe->panel->SetActive(false);
    ok("expect active ConsoleProbe.panel false");
    auto r = run("expect active ConsoleProbe.panel true");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.message, "found false");

    // Hidden by its parent counts as hidden.
    probe->panel->SetActive(true);
    title->transform()->SetParent(probe->panel->transform());
    probe->panel->SetActive(false);
    ok("expect active ConsoleProbe.title false");

    title->text = "Coins: 10";
    panelText->text = "Garage";
    ok(R"(expect text ConsoleProbe.title "Coins: 10")");
    ok(R"(expect text ConsoleProbe.panel "Garage")");  // an object carrying a Text
    r = run(R"(expect text ConsoleProbe.title "Coins: 11")");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.message, R"(found "Coins: 10")");
    // An object without a Text, or an empty reference, fails the expectation with 1, since the
    // target itself is well formed. Asking whether an int field is active makes no sense and gives
    // 2.
    r = run(R"(expect text ConsoleProbe.okButton "OK")");
    EXPECT_EQ(r.status, 1);
    EXPECT_THAT(r.message, HasSubstr("no Text"));
    probe->title.reset();
    EXPECT_EQ(run(R"(expect text ConsoleProbe.title "x")").status, 1);
    EXPECT_EQ(run("expect active ConsoleProbe.count true").status, 2);
    EXPECT_EQ(run("expect active ConsoleProbe.panel maybe").status, 2);
}

// What a renderer draws with, on the object a field names or on a child below it.
TEST_F(ConsoleTest, ExpectMaterialReadsTheRenderersMaterial) {
    GameObject* body = Engine::createObject("Body");
    body->transform()->SetParent(probe->panel->transform());
    auto paint = std::make_shared<Material>("TestPaint");
    paint->SetColor("_Color", {0.5f, 0.25f, 0, 1});
    paint->SetFloat("_Metallic", 0.3f);
    // Sets the property without a texture, the case that the word none stands for in the lines
    // below.
    paint->SetTexture("_DetailAlbedoMap", nullptr);
    body->AddComponent<MeshRenderer>()->sharedMaterials = {paint};

    // A colour may be given with or without its alpha, and its parts are compared with a small
    // tolerance, so 0.50005 matches 0.5.
    for (const char* line : {R"(expect material ConsoleProbe.panel "Body" _Color 0.5,0.25,0)",
                             R"(expect material ConsoleProbe.panel "Body" _Color 0.50005,0.25,0,1)",
                             R"(expect material ConsoleProbe.panel "Body" _Metallic 0.3)",
                             R"(expect material ConsoleProbe.panel "Body" _DetailAlbedoMap none)"})
        ok(line);
    struct Case {
        const char* line;
        int status;
        const char* message;
    };
    // An empty child name means the panel itself, which has no renderer. An absent child, property
    // or material fails with 1, while a colour that cannot be read is an error with 2.
    for (auto [line, status, message] : {
             Case{R"(expect material ConsoleProbe.panel "Body" _Color 0.5,0.25,0,0.5)", 1,
                  "found 0.5,0.25,0,1"},
             Case{R"(expect material ConsoleProbe.panel "Body" _Metallic 0.4)", 1, "found 0.3"},
             Case{R"(expect material ConsoleProbe.panel "Body" _Gloss 1)", 1,
                  "found TestPaint has no property _Gloss"},
             Case{R"(expect material ConsoleProbe.panel "Roof" _Color 1,1,1)", 1,
                  "found no \"Roof\" under \"Panel\""},
             Case{R"(expect material ConsoleProbe.panel "" _Color 1,1,1)", 1,
                  "found no material on \"Panel\""},
             Case{R"(expect material ConsoleProbe.panel "Body" _Color red)", 2,
                  "\"red\" is not a valid colour"}}) {
        auto r = run(line);
        EXPECT_EQ(r.status, status) << line;
        EXPECT_EQ(r.message, message) << line;
    }
}

TEST_F(ConsoleTest, KeysQueueAndTapLastsOneFrame) {
    Runtime::installHooks();  // the frame loop's input phase, as the game has it
    ok("key tap Return");
    ok("frames 1");
    // Two entries after a single "frames 1": the tap runs one frame itself with the key held, and
    // the next frame sees it released.
    EXPECT_EQ(probe->returnHeld, (std::vector<bool>{true, false}));

    probe->returnHeld.clear();
    ok("key down Return");
    // "key down" runs no frame, so the key reads as held only once the next frame has taken in the
    // queue. The same holds for "key up".
    EXPECT_FALSE(Input::GetKey(KeyCode::Return));  // only queued
    ok("frames 2");
    ok("key up Return");
    ok("frames 1");
    EXPECT_EQ(probe->returnHeld, (std::vector<bool>{true, true, false}));

    for (const char* line : {"key tap Enter", "key press Return", "key down", "key tap return"})
        EXPECT_EQ(run(line).status, 2) << line;
}

// What the game reads each frame while a drag runs: the left button, the mouse's movement,
// and the first finger.
struct PointerProbe : Behaviour {
    std::vector<bool> held;
    std::vector<float> moved;
    std::vector<TouchPhase> phases;
    std::vector<float> fingerMoved;
    // Adds one entry to each list per frame, so the same index in all four describes the same
    // frame. Canceled marks a frame without a finger.
    void Update() override {
        held.push_back(Input::GetMouseButton(0));
        moved.push_back(Input::mouseDelta().x);
        phases.push_back(Input::touchCount() ? Input::GetTouch(0).phase : TouchPhase::Canceled);
        fingerMoved.push_back(Input::touchCount() ? Input::GetTouch(0).deltaPosition.x : 0);
    }
};

// A mouse drag takes its steps plus three frames, and a touch drag its steps plus two, because a
// finger needs no frame to be placed before it presses.
TEST_F(ConsoleTest, DragPressesMovesInEvenStepsAndLetsGo) {
    Runtime::installHooks();
    auto* p = Engine::createObject("Pointer")->AddComponent<PointerProbe>();
    ok("drag mouse 100 200 200 200 4");
    // Placed, pressed, four steps of 25 px held, let go.
    EXPECT_EQ(p->held, (std::vector<bool>{false, true, true, true, true, true, false}));
    // The first entry is left out because the jump to the start point depends on where the mouse
    // was before. The rest is 100 px in 4 steps, 25 each, with no movement on the press and
    // release frames.
    EXPECT_EQ(std::vector<float>(p->moved.begin() + 1, p->moved.end()),
              (std::vector<float>{0, 25, 25, 25, 25, 0}));
    EXPECT_EQ(Input::mousePosition(), (Vector2{200, 200}));

    // Created after the mouse drag, so its lists hold the touch frames alone.
    auto* f = Engine::createObject("Finger")->AddComponent<PointerProbe>();
    ok("drag touch 300 100 300 100 2");  // held still: Moved with no movement
    ok("drag touch 0 0 60 0 3");
    using P = TouchPhase;
    EXPECT_EQ(f->phases, (std::vector<P>{P::Began, P::Moved, P::Moved, P::Ended, P::Began,
                                         P::Moved, P::Moved, P::Moved, P::Ended}));
    EXPECT_EQ(f->fingerMoved, (std::vector<float>{0, 0, 0, 0, 0, 20, 20, 20, 0}));

    // An incomplete set of coordinates, an unknown pointer, a coordinate that is no number, and
    // step counts of 0 and 3601 are all refused.
    for (const char* line : {"drag mouse 1 2 3", "drag pen 0 0 1 1", "drag mouse 0 0 x 1",
                             "drag touch 0 0 1 1 0", "drag mouse 0 0 1 1 3601"})
        EXPECT_EQ(run(line).status, 2) << line;
}

TEST_F(ConsoleTest, WaitAndFramesStepTheClock) {
    auto frames = Time::frameCount();
    ok("frames 3");
    EXPECT_EQ(Time::frameCount(), frames + 3);
    double before = Time::realClock();
    Time::setTimeScale(0);
    ok("wait 0.5");  // real time: runs while the game is paused
    EXPECT_NEAR(Time::realClock() - before, 0.5, 1e-6);
    // 3 frames from before plus 30 for half a second: the wait is turned into frames at 60 per
    // second, and the time scale of 0 does not change that.
    EXPECT_EQ(Time::frameCount(), frames + 33);
    ok("expect timescale 0");
    auto r = run("expect timescale 1");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.message, "found 0");

    for (const char* line : {"wait", "wait -1", "wait inf", "wait soon", "frames -2", "frames 1.5"})
        EXPECT_EQ(run(line).status, 2) << line;
}

// A wait or frame count past the bound would never return: refused before any frame runs,
// with the script's FILE:LINE. Up to the bound they run, counted here instead of run.
TEST_F(ConsoleTest, WaitAndFramesRefuseCountsPastTheirBound) {
    std::vector<int> asked;
    // Takes the place of the real frame loop and notes the number of frames asked for, so an hour
    // of waiting costs nothing here.
    console.setFrameRunner([&](int n) { asked.push_back(n); });
    ok("wait 3600");
    ok("frames 216000");
    ok("wait 0");
    ok("wait 0.02");  // a part of a frame is one more frame
    // 3600 seconds at 60 frames per second are 216000 frames, the same bound as for "frames". 0.02
    // seconds are 1.2 frames, rounded up to 2.
    EXPECT_EQ(asked, (std::vector<int>{216000, 216000, 0, 2}));
    asked.clear();

    for (const char* line : {"wait 1e30", "wait 3.4e38", "wait 3600.5", "wait 1e39", "wait nan",
                             "frames 2147483647", "frames 216001", "frames 99999999999"}) {
        auto [status, printed] = script(fmt::format("frames 1\n{}\n", line));
        EXPECT_EQ(status, 2) << line;
        EXPECT_THAT(printed, HasSubstr(fmt::format("t.gl:2: {}: bad ", line)));
    }
    EXPECT_EQ(asked, std::vector<int>(8, 1)) << "only the first line of each script ran";
    EXPECT_THAT(run("wait 1e30").message, HasSubstr("0 to 3600 seconds"));
    EXPECT_THAT(run("frames 216001").message, HasSubstr("0 to 216000"));
}

// A seed from a script gives the same draws every run; the seed in use can be read back.
TEST_F(ConsoleTest, RandomSeedFixesTheDraws) {
    ok("random seed 42");
    // Without a number the command reads the seed back instead of setting it.
    EXPECT_EQ(run("random seed").message, "seed 42");
    const float first = Random::value();
    ok("random seed 42");
    // Seeding again restarts the sequence, so the first draw must match exactly, with no
    // tolerance.
    EXPECT_EQ(Random::value(), first);
    Random::reset();
    EXPECT_THAT(run("random seed").message, HasSubstr("(from the clock)"));
    for (const char* line : {"random", "random seed x", "random seed 1.5", "random bark 1"})
        EXPECT_EQ(run(line).status, 2) << line;
}

TEST_F(ConsoleTest, NetworkOverride) {
    ok("network off");
    EXPECT_EQ(Application::internetReachability(), NetworkReachability::NotReachable);
    ok("network on");
    // Checks only that some connection is reported, not which kind, since "network on" does not
    // name one.
    EXPECT_NE(Application::internetReachability(), NetworkReachability::NotReachable);
    EXPECT_EQ(run("network maybe").status, 2);
}

TEST_F(ConsoleTest, PrefsSetExpectAndDeleteAll) {
    ok("pref set int TotalCoins 500");
    ok("pref set float Volume 0.75");
    ok(R"(pref set string PlayerName "Big Bob")");
    EXPECT_EQ(Prefs().GetInt("TotalCoins"), 500);
    EXPECT_FLOAT_EQ(Prefs().GetFloat("Volume"), 0.75f);
    EXPECT_EQ(Prefs().GetString("PlayerName"), "Big Bob");
    ok("expect pref int TotalCoins 500");
    ok("expect pref float Volume 0.75");
    ok(R"(expect pref string PlayerName "Big Bob")");
    ok("expect pref int PlayerName 0");  // another type's key reads as the default
    ok(R"(expect pref string Missing "")");

    auto r = run("expect pref int TotalCoins 5");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.message, "found 500");

    // The listing comes back as the message of a successful line; a script prints it.
    auto listing = run("print prefs");
    EXPECT_EQ(listing.status, 0);
    EXPECT_THAT(listing.message, HasSubstr("TotalCoins int 500"));
    EXPECT_THAT(listing.message, HasSubstr(R"(PlayerName string "Big Bob")"));

    ok("pref deleteall");
    EXPECT_FALSE(Prefs().HasKey("TotalCoins"));
    ok("expect pref int TotalCoins 0");

    // Covers a value of the wrong type, types other than int, float and string, an absent value
    // and an unknown subcommand. None of them may create the key, as the check after the loop
    // confirms.
    for (const char* line : {"pref set int K abc", "pref set bool K true", "pref set int K",
                             "pref delete K", "expect pref int K x", "expect pref double K 1"})
        EXPECT_EQ(run(line).status, 2) << line;
    EXPECT_FALSE(Prefs().HasKey("K"));
}

TEST_F(ConsoleTest, LogExpectsAndClear) {
    Debug::Log("Garage opened");
    Debug::LogWarning("Garage opened twice");
    ok(R"(expect log "Garage opened")");
    // Log checks look for a part of the message, so the warning "Garage opened twice" counts as
    // well.
    ok(R"(expect logcount "Garage opened" 2)");
    ok(R"(expect nolog "crash")");
    EXPECT_THAT(run("print log").message, HasSubstr("warning: Garage opened twice"));

    auto r = run(R"(expect nolog "twice")");
    EXPECT_EQ(r.status, 1);
    // A failed nolog quotes the whole message it met, not just the words searched for.
    EXPECT_EQ(r.message, R"(found "Garage opened twice")");
    r = run(R"(expect logcount "Garage" 1)");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.message, "found 2");

    ok("log clear");
    ok(R"(expect logcount "Garage" 0)");
    EXPECT_EQ(run(R"(expect log "Garage")").status, 1);
    EXPECT_EQ(run(R"(expect logcount "Garage" many)").status, 2);
}

TEST_F(ConsoleTest, ExpectSceneAndPrintTree) {
    // Builds its objects when the scene loads. The name and index are distinctive, so the printed
    // tree cannot be mistaken for another scene.
    SceneManager::registerScene({"ConsoleLevel", 917, {}, [](Scene& s) {
                                     GameObject* root = Engine::createObject("Root", &s);
                                     GameObject* child = Engine::createObject("Hidden", &s);
                                     child->transform()->SetParent(root->transform());
                                     child->AddComponent<Button>();
                                     child->SetActive(false);
                                 }});
    SceneManager::LoadScene("ConsoleLevel");
    // LoadScene only asks for the change; a frame has to run before the scene is active.
    ok("frames 1");
    ok("expect scene ConsoleLevel");
    auto r = run("expect scene Garage");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.message, R"(found "ConsoleLevel")");

    auto tree = run("print tree").message;
    // Two spaces of indent per level, the object's own active state in brackets, and its
    // components after a colon.
    EXPECT_THAT(tree, HasSubstr("scene ConsoleLevel (build index 917)\n  Root [active]\n"
                                "    Hidden [inactive]: Button\n"));
    EXPECT_THAT(tree, HasSubstr("scene DontDestroyOnLoad"));
    EXPECT_EQ(run("print everything").status, 2);
}

// ---- target resolution -----------------------------------------------------------------------

TEST_F(ConsoleTest, InstanceFieldFirstThenActiveSceneThenKeptObjects) {
    // Follows one type name through the lookup order: the registered instance, then a live object
    // in the active scene, then a live one in the persistent scene, and last a hidden one, which
    // serves for fields but not for calls.
    GameObject* keptGo = Engine::createObject("Kept");
    auto* kept = keptGo->AddComponent<ConsoleProbe>();
    DontDestroyOnLoad(keptGo);
    // The kept one was created last but sits in the persistent scene; the active scene wins.
    ok("call ConsoleProbe.Add 1");
    EXPECT_EQ(probe->count, 1);
    EXPECT_EQ(kept->count, 0);

    ConsoleProbe::Instance = kept;
    ok("call ConsoleProbe.Add 10");
    // The instance wins even though the active scene still holds a live probe.
    EXPECT_EQ(kept->count, 10);

    // Without an instance, a hidden one gives way to a live one.
    ConsoleProbe::Instance.reset();
    probe->gameObject()->SetActive(false);
    ok("call ConsoleProbe.Add 100");
    // 10 from before plus 100: with the first probe hidden, the live kept one takes the call.
    EXPECT_EQ(kept->count, 110);

    // With none live, operations refuse but fields still read and write the first one.
    keptGo->SetActive(false);
    // A method must not run on a hidden component, but looking at or preparing its fields is
    // allowed.
    EXPECT_EQ(run("call ConsoleProbe.Add 1").status, 2);
    ok("set ConsoleProbe.count 7");
    EXPECT_EQ(probe->count, 7);
    ok("expect field ConsoleProbe.count 7");

    // A destroyed instance reads as empty, so lookup falls back.
    ConsoleProbe::Instance = kept;
    // The reference still names the destroyed object. Lookup has to treat it as empty and go on to
    // the first probe, whose count was set to 7 above.
    Destroy(keptGo);
    ok("frames 1");
    ok("expect field ConsoleProbe.count 7");
}

TEST_F(ConsoleTest, MissingTargetsAndUnknownCommandsAreErrors) {
    // Removes the one button of the world, so that the last case names a known type with no object
    // to act on, unlike the unknown type above it.
    Engine::destroyImmediate(button->gameObject());
    struct Case {
        const char* line;
        const char* why;
    };
    for (auto [line, why] :
         {Case{"launch rocket", R"(unknown command "launch")"},
          Case{"expect weather sunny", R"(unknown expect "weather")"},
          Case{"set NoSuchType.count 1", R"(no component type "NoSuchType")"},
          Case{"set ConsoleProbe.nope 1", R"(ConsoleProbe has no field "nope")"},
          Case{"call ConsoleProbe.Nope", R"(ConsoleProbe has no operation "Nope")"},
          Case{"set count 1", R"(expected TYPE.NAME, got "count")"},
          Case{"set Button.interactable false", "no Button"}}) {
        auto r = run(line);
        EXPECT_EQ(r.status, 2) << line;
        EXPECT_THAT(r.message, HasSubstr(why)) << line;
    }
}

// Reference chains resolve step by step; a target past the length limit is refused before
// any lookup.
TEST_F(ConsoleTest, LongReferenceChainsUpToTheLengthLimit) {
    // A probe that points at itself lets a chain grow without more objects, and every hop ends at
    // the same count.
    probe->next = probe;
    auto chain = [](int hops, const char* field) {
        std::string t = "ConsoleProbe.";
        for (int i = 0; i < hops; ++i) t += "next.";
        return t + field;
    };
    // "ConsoleProbe." and "count" take 18 characters and each hop takes 5. With a limit of 256
    // that allows 47 hops, which makes 253 characters.
    const std::string longest = chain((Console::kMaxTargetLength - 18) / 5, "count");
    ASSERT_LE(longest.size(), Console::kMaxTargetLength);
    ok("set " + longest + " 12");
    EXPECT_EQ(probe->count, 12);
    ok("expect field " + longest + " 12");

    // 51 hops make 273 characters, over the limit. The four commands that take a target must
    // refuse it alike.
    const std::string tooLong = chain(Console::kMaxTargetLength / 5, "count");
    for (const std::string& line : {"set " + tooLong + " 13", "expect field " + tooLong + " 13",
                                    "call " + tooLong, "click " + tooLong}) {
        auto r = run(line);
        EXPECT_EQ(r.status, 2) << line;
        EXPECT_THAT(r.message, HasSubstr("a target is at most 256 characters"));
    }
    EXPECT_EQ(probe->count, 12);
    // The panel is an object and not a component, so a chain cannot go on through it; the message
    // names the step that broke.
    EXPECT_THAT(run("set ConsoleProbe.next.next.panel.x 1").message,
                HasSubstr("ConsoleProbe.panel does not point at a component"));
}

// ---- scripts ---------------------------------------------------------------------------------

TEST_F(ConsoleTest, ScriptCountsExpectsAndPrints) {
    // Mixes a comment line, an empty line, a trailing comment and a Windows line end, none of
    // which may count or disturb a command.
    auto [status, printed] = script(
        "# a comment line\n"
        "\n"
        "pref set int Coins 5   # inline comment\n"
        "frames 2\r\n"
        "expect pref int Coins 5\n"
        "call ConsoleProbe.Add 4\n"
        "expect field ConsoleProbe.count 4\n"
        "print prefs\n");
    EXPECT_EQ(status, 0);
    // Commands that succeed print nothing, so the output is the requested listing and then the
    // tally, in which the two expects count and the other lines do not.
    EXPECT_EQ(printed, "Coins int 5\n2 passed, 0 failed\n");
}

TEST_F(ConsoleTest, FailedExpectStopsWithLineAndFinding) {
    auto [status, printed] = script(
        "call ConsoleProbe.Add 4\n"
        "expect field ConsoleProbe.count 4\n"
        "  expect field ConsoleProbe.count 5  \n"
        "set ConsoleProbe.count 99\n");
    EXPECT_EQ(status, 1);
    // The line is quoted without the blanks around it, and its number counts every line of the
    // file from 1.
    EXPECT_EQ(printed, "t.gl:3: expect field ConsoleProbe.count 5: found 4\n1 passed, 1 failed\n");
    EXPECT_EQ(probe->count, 4);  // nothing after the failure ran
}

TEST_F(ConsoleTest, UnrunnableLineStopsWithStatusTwo) {
    struct Case {
        const char* line;
        const char* why;
    };
    for (auto [line, why] :
         {Case{"bogus 1", R"(unknown command "bogus")"},
          Case{R"(expect text ConsoleProbe.title "open)", "unterminated quote"},
          Case{"set Nope.count 1", R"(no component type "Nope")"},
          Case{"expect field ConsoleProbe.nope 1", R"(ConsoleProbe has no field "nope")"}}) {
        probe->count = 0;
        // The bad line stands between a good one and a write. Its number must be 2, and the count
        // must still be 0 because the script stopped before the third line.
        auto [status, printed] =
            script(fmt::format("frames 1\n{}\nset ConsoleProbe.count 9\n", line));
        EXPECT_EQ(status, 2) << line;
        EXPECT_THAT(printed, HasSubstr(fmt::format("t.gl:2: {}: {}", line, why)));
        EXPECT_EQ(probe->count, 0) << line;
    }
    // A script file that cannot be opened ends with the same status as a line that cannot be run.
    EXPECT_EQ(console.runScript("/nonexistent/dir/script.gl"), 2);
}

// A subsystem's own command and expects, registered beside it as the stand-ins' are.
std::vector<std::string> probeWords;
// Keeps the arguments of the latest call. They start after the command's own name, and the list is
// cleared first so that earlier calls leave nothing behind.
Console::Result probeCommand(const CommandArgs& a) {
    probeWords.clear();
    for (size_t i = 0; i < a.size(); ++i) probeWords.push_back(a[i]);
    return Console::ok();
}
// Holds for exactly one argument, "yes"; anything else is a failed expectation and not an error.
Console::Result probeExpect(const CommandArgs& a) {
    return a.size() == 1 && a[0] == "yes" ? Console::ok() : Console::failed("no");
}
// Registered while the program starts, before a test runs. The names overlap on purpose: "probecmd
// expect" must win over "probecmd" when both words are bare.
REGISTER_COMMAND("probecmd", "the console test's own command", probeCommand);
REGISTER_EXPECT("probecmd expect", "yes: holds", probeExpect);
REGISTER_EXPECT("expect probe", "yes: holds", probeExpect);

TEST_F(ConsoleTest, RegisteredCommandsAndExpectsJoinTheTableAndExpectsCount) {
    auto [status, printed] = script(
        "probecmd fill \"two words\"\n"
        "probecmd expect yes\n"
        "expect probe yes\n"
        "probecmd \"expect\" no\n"  // a quoted word names no command: only probecmd's words
        "expect probe no\n");
    EXPECT_EQ(probeWords, (std::vector<std::string>{"expect", "no"}));
    EXPECT_EQ(status, 1);
    EXPECT_EQ(printed, "t.gl:5: expect probe no: found no\n2 passed, 1 failed\n");
    EXPECT_THAT(Console::help(), HasSubstr("the console test's own command"));

    // Refused as plain commands: names already taken, an empty name, three words, a leading blank,
    // and names that begin with expect, which are kept for expectations.
    for (const char* name : {"probecmd", "frames", "", "a b c", " x", "expect", "expect x"})
        EXPECT_THROW(Commands::add({name, "", commandHandler(probeCommand)}), std::logic_error)
            << name;
    // The final true registers an expectation. Its name has to contain the word expect in its
    // place and be free: "expect field" is taken, and the other two lack the word.
    for (const char* name : {"expect field", "check", "probecmd check"})
        EXPECT_THROW(Commands::add({name, "", commandHandler(probeExpect), true}), std::logic_error)
            << name;
    EXPECT_THAT(run("expect").message, HasSubstr("expect what? one of: active, field"));
}

// ---- the executable --------------------------------------------------------------------------

class GearloftBinary : public ::testing::Test {
protected:
    // Without a game binary the tests are skipped and dir_ stays empty, which tells TearDown there
    // is nothing to delete.
    void SetUp() override {
        if (gearloft::testing::gameBinary().empty()) GTEST_SKIP() << "GEARLOFT_BIN is not set";
        // The process id keeps test processes running side by side apart, and the counter does the
        // same for tests within one process.
        dir_ = fs::temp_directory_path() / fmt::format("gearloft-bin-{}-{}", getpid(), counter_++);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        if (!dir_.empty()) fs::remove_all(dir_);
    }
    // Exit status of the game with these arguments, its output discarded.
    int launch(std::vector<std::string> args) {
        return gearloft::testing::runGame(std::move(args)).status;
    }
    std::string write(const std::string& name, const std::string& text) {
        auto p = dir_ / name;
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before the game is started on it.
        std::ofstream(p) << text;
        return p.string();
    }

    fs::path dir_;
    // Static because the test framework makes a new fixture object for every test; an ordinary
    // member would start at 0 each time.
    static inline int counter_ = 0;
};

TEST_F(GearloftBinary, BadCommandLinesExitTwo) {
    std::string data = (dir_ / "data").string();
    // A plain file where the last case needs a folder, so creating the data folder below it must
    // fail.
    std::string blocker = write("not-a-folder", "x");
    std::vector<std::vector<std::string>> cases = {
        {"--bogus"},
        {"--seconds", "abc"},
        {"--seconds", "-1"},
        {"--seconds", "nan"},
        {"--headless", "--exec"},
        {"--headless", "--data-dir", data, "--exec", (dir_ / "missing.gl").string()},
        {"--headless", "--seconds", "0.1", "--data-dir", blocker + "/sub"},
    };
    for (auto& args : cases) EXPECT_EQ(launch(args), 2) << fmt::format("{}", fmt::join(args, " "));
    EXPECT_FALSE(fs::exists(dir_ / "data" / "settings.db"));  // a rejected run touches nothing
}

TEST_F(GearloftBinary, RunsForSecondsAndKeepsScriptWritesAcrossRuns) {
    std::string data = (dir_ / "data").string();
    EXPECT_EQ(launch({"--headless", "--seconds", "1", "--data-dir", data}), 0);
    EXPECT_TRUE(fs::exists(dir_ / "data" / "settings.db"));
    EXPECT_TRUE(fs::exists(dir_ / "data" / "gearloft.log"));

    // A script that fails still saves what it wrote before quitting.
    std::string first = write("first.gl", "pref set int Coins 7\nexpect scene Nowhere\n");
    std::string second = write("second.gl", "expect scene Splash\nexpect pref int Coins 7\n");
    EXPECT_EQ(launch({"--headless", "--data-dir", data, "--exec", first}), 1);
    EXPECT_EQ(launch({"--headless", "--data-dir", data, "--exec", second}), 0);
    // The same script that just passed must fail with --fresh, because the saved coins are not
    // carried into such a run.
    EXPECT_EQ(launch({"--headless", "--fresh", "--data-dir", data, "--exec", second}), 1);
}

}  // namespace
}  // namespace gearloft
