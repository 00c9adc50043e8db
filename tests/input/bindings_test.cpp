/*
 * Checks how devices are mapped to named axes and buttons: the default bindings, the JSON file
 * that changes them, and the feed that turns SDL events into input calls. A bindings test writes a
 * temporary file, lets applyBindingsFile() edit a copy of the defaults, and either installs the
 * result with setBindings() or compares it as JSON text. Input and the log are static and are
 * reset for each test. Queued input is read only after Input::beginFrame().
 */
#include "platform/input/bindings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/core/log.h"
#include "platform/input/input.h"
#include "platform/input/sdl_feed.h"

namespace eng {
namespace {

class BindingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Input::reset();
        Logger::clear();
    }
    void TearDown() override { Input::reset(); }
    // Writes the body to one path per process, so test processes running side by side do not share
    // a file, and a second call in the same test replaces the first body. The temporary stream
    // closes at the end of its statement, so the text is on disk before the path is returned.
    std::string file(const std::string& body) {
        path_ = std::filesystem::temp_directory_path() /
                ("gearloft-bindings-" + std::to_string(getpid()) + ".json");
        std::ofstream(path_) << body;
        return path_.string();
    }
    // Tests that wrote no file get here too; remove() then finds nothing and returns false.
    ~BindingsTest() override { std::filesystem::remove(path_); }
    std::filesystem::path path_;
};

TEST_F(BindingsTest, TheGamepadDrivesTheNamedAxesAndButtonsByDefault) {
    Input::setGamepadAxis(GamepadAxis::LeftX, -0.6f);
    Input::setGamepadAxis(GamepadAxis::RightTrigger, 0.8f);
    // At 0.1 the stick adds nothing, so Vertical reads exactly the trigger's 0.8.
    Input::setGamepadAxis(GamepadAxis::LeftY, 0.1f);  // inside the dead zone
    Input::pressKey(KeyCode::GamepadA);
    Input::pressKey(KeyCode::GamepadStart);
    Input::beginFrame();
    EXPECT_FLOAT_EQ(Input::GetAxis("Horizontal"), -0.6f);
    EXPECT_FLOAT_EQ(Input::GetAxis("Vertical"), 0.8f) << "the right trigger is the throttle";
    EXPECT_TRUE(Input::GetButtonDown("Jump"));
    EXPECT_TRUE(Input::GetButtonDown("Submit"));
    EXPECT_TRUE(Input::GetButtonDown("Pause"));
    // Stick and keys add up and stay within -1 to 1.
    Input::setGamepadAxis(GamepadAxis::LeftTrigger, 1);
    // The right trigger is still at 0.8. With the left trigger and S at -1 each the sum is -1.2,
    // which is held at -1.
    Input::pressKey(KeyCode::S);
    Input::beginFrame();
    EXPECT_FLOAT_EQ(Input::GetAxis("Vertical"), -1.0f);
}

TEST_F(BindingsTest, AFileRebindsOnlyWhatItNames) {
    // The file is applied on top of these defaults. A list it names replaces the old one, as
    // "Jump" loses Space, and a list it leaves out stays, as Horizontal keeps its negative keys.
    // The minus in "-RightX" turns the stick's direction round.
    Bindings b = Input::defaultBindings();
    std::string why;
    ASSERT_TRUE(applyBindingsFile(
        file(R"({ "axes": { "Horizontal": { "positive": ["L"], "gamepad": ["-RightX"] } },
                                           "buttons": { "Jump": ["J"] } })"),
        b, why))
        << why;
    Input::setBindings(b);
    Input::pressKey(KeyCode::L);
    Input::pressKey(KeyCode::J);
    // Pressed along with J so that the same held key can show both results: it still works the
    // handbrake and no longer jumps.
    Input::pressKey(KeyCode::Space);
    Input::setGamepadAxis(GamepadAxis::RightX, 0.5f);
    Input::beginFrame();
    EXPECT_FLOAT_EQ(Input::GetAxis("Horizontal"), 0.5f)
        << "L (+1) and the turned right stick (-0.5)";
    EXPECT_TRUE(Input::GetButton("Jump"));
    EXPECT_TRUE(Input::GetButton("Handbrake")) << "Space still brakes: only Jump was rebound";
    Input::releaseKey(KeyCode::J);
    // A adds -1 to L's +1 and the stick's -0.5, which leaves -0.5.
    Input::pressKey(KeyCode::A);
    Input::beginFrame();
    Input::beginFrame();
    EXPECT_FLOAT_EQ(Input::GetAxis("Horizontal"), -0.5f) << "A still steers left, against L";
    EXPECT_FALSE(Input::GetButton("Jump")) << "with J let go, the Space still held no longer jumps";
}

TEST_F(BindingsTest, BadFilesAreRefusedWholeWithTheirReason) {
    struct Case {
        const char* body;
        const char* why;
    };
    const Case cases[] = {
        {"[1]", "expected a JSON object, got array"},
        {"{ \"axes\": ",
         "malformed JSON: parse error at line 1, column 11: syntax error while parsing value - "
         "unexpected end of input; expected '[', '{', or a literal"},
        {"{ \"buttons\": {\n  \"Jump\": [\"Space\",]\n} }",
         "malformed JSON: parse error at line 2, column 20: syntax error while parsing value - "
         "unexpected ']'; expected '[', '{', or a literal"},
        {R"({ "keys": {} })", "unknown key \"keys\" (axes, buttons)"},
        {R"({ "buttons": [] })", "\"buttons\" must be an object of names"},
        {R"({ "buttons": { "Fire": ["F"] } })", "no input button named \"Fire\""},
        {R"({ "buttons": { "Jump": ["Spacebar"] } })", "buttons.Jump: unknown key \"Spacebar\""},
        {R"({ "buttons": { "Jump": "Space" } })", "buttons.Jump: expected a list of key names"},
        {R"({ "axes": { "Sideways": {} } })", "no input axis named \"Sideways\""},
        {R"({ "axes": { "Vertical": ["W"] } })",
         "axes.Vertical: expected an object (negative, positive, gamepad)"},
        {R"({ "axes": { "Vertical": { "up": ["W"] } } })", "axes.Vertical.up: unknown key \"up\""},
        {R"({ "axes": { "Vertical": { "gamepad": ["LeftZ"] } } })",
         "axes.Vertical.gamepad: unknown gamepad axis \"LeftZ\""},
    };
    for (const Case& c : cases) {
        Bindings b = Input::defaultBindings();
        std::string why;
        EXPECT_FALSE(applyBindingsFile(file(c.body), b, why)) << c.body;
        EXPECT_EQ(why, c.why) << c.body;
        // A refused file must leave the bindings passed in exactly as they were, even where the
        // fault comes late in the file.
        EXPECT_EQ(bindingsJson(b), bindingsJson(Input::defaultBindings()))
            << "nothing of " << c.body;
    }
}

TEST_F(BindingsTest, WhatTheFileWritesReadsBackTheSame) {
    Bindings b = Input::defaultBindings();
    std::string why;
    // Each name that bindingsJson() writes has to be one that applyBindingsFile() accepts.
    ASSERT_TRUE(applyBindingsFile(file(bindingsJson(b)), b, why)) << why;
    EXPECT_EQ(bindingsJson(b), bindingsJson(Input::defaultBindings()));
}

TEST_F(BindingsTest, SdlEventsReachTheInputLayer) {
    sdl_input::Feed feed;
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.scancode = SDL_SCANCODE_W;
    feed.handle(e, 720);
    e.key.keysym.scancode = SDL_SCANCODE_GRAVE;
    feed.handle(e, 720, false);  // the console has the keys
    // SDL_Event is a union, so it is cleared between kinds of event to keep the fields of the last
    // one from being read as part of the next.
    e = {};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = 100;
    e.button.y = 20;
    feed.handle(e, 720);
    e = {};
    e.type = SDL_CONTROLLERAXISMOTION;
    e.caxis.axis = SDL_CONTROLLER_AXIS_LEFTY;
    e.caxis.value = -32768;  // pushed away: up
    feed.handle(e, 720);
    Input::beginFrame();
    EXPECT_TRUE(Input::GetKey(KeyCode::W));
    EXPECT_FALSE(Input::GetKey(KeyCode::BackQuote));
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    // SDL counts y from the top and the input layer from the bottom: 720 - 1 - 20 = 699.
    EXPECT_EQ(Input::mousePosition(), (Vector2{100, 699})) << "screen points from the bottom";
    ASSERT_EQ(Input::touchCount(), 1) << "the mouse is a finger too";
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
    EXPECT_FLOAT_EQ(Input::GetAxis("Vertical"), 1);

    // The button was never released, so the same finger moves on: x from 100 to 110 gives a delta
    // of (10, 0).
    e = {};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = 110;
    e.motion.y = 20;
    feed.handle(e, 720);
    Input::beginFrame();
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);
    EXPECT_EQ(Input::GetTouch(0).deltaPosition, (Vector2{10, 0}));
    // Lets go of the key, the mouse button and the stick together. The finger ends as Canceled,
    // not Ended, so it can be told from a real lift.
    feed.releaseAll();
    Input::beginFrame();
    EXPECT_FALSE(Input::GetKey(KeyCode::W));
    EXPECT_FALSE(Input::GetKey(KeyCode::Mouse0));
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Canceled);
    EXPECT_FLOAT_EQ(Input::GetAxis("Vertical"), 0);
}

}  // namespace
}  // namespace eng
