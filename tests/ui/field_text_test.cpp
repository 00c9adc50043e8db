/*
 * Checks a label component that follows a path such as items[shown].name into another object's
 * component and writes the value it finds into the Text beside it. load builds the scene through
 * the engine's loader, frame() lets the label update, and the tests then read the text, the
 * objects on show or the captured warnings. Between frames a test changes the shop directly, so
 * the next frame has to pick up the new value. The loops over cases reset the engine before each
 * load, since every load creates objects of the same names.
 */
#include "platform/ui/field_text.h"

#include <string>
#include <vector>

#include "platform/ui/panel_switch.h"
#include "platform/ui/widgets.h"
#include "tests/core/world_fixture.h"

using namespace eng;
using nlohmann::json;

namespace {

// A screen with a wallet and a list of items, one of them on show.
struct ShopItem : Record {
    std::string name;
    int price = 0;
    // The scene gives no owned key for Jet, so this default makes it the item that is not owned.
    bool owned = false;
};
// These names are what the scene keys and the label paths go by.
REGISTER_RECORD(ShopItem).FIELD(name).FIELD(price).FIELD(owned);

struct ShopScreen : Behaviour {
    int Money = 0;
    // A fraction, so it also serves as an index that must be refused.
    float Rating = 0;
    std::vector<ShopItem> items;
    // Paths use this as an index: items[shown] is Rover while it is 0 and Jet once a test sets it
    // to 1.
    int shown = 0;
    Ref<GameObject> nothing;
};
REGISTER(ShopScreen).FIELD(Money).FIELD(Rating).FIELD(items).FIELD(shown).FIELD(nothing);

class FieldTextTest : public eng::testing::WorldTest {
protected:
    // The shop, and one label on it reading the path.
    void load(json label) {
        // The label is a copy, so filling it in leaves the caller's case as it was.
        label["type"] = "FieldText";
        // Defaults only: a case that names its own component, such as "Nothing", keeps it.
        if (!label.contains("source")) label["source"] = {{"ref", "Shop"}};
        if (!label.contains("component")) label["component"] = "ShopScreen";
        // In these braces a list of pairs that each start with a string becomes a JSON object, and
        // other lists become arrays. The text starts as "before", so a label that was left alone
        // can be told from one that was written.
        json doc = {{"objects",
                     {{{"name", "Shop"},
                       {"components",
                        {{{"type", "ShopScreen"},
                          {"Money", 120},
                          {"Rating", 0.1},
                          {"items",
                           {{{"name", "Rover"}, {"price", 500}, {"owned", true}},
                            {{"name", "Jet"}, {"price", 900}}}}}}}},
                      {{"name", "Label"},
                       {"components", {{{"type", "Text"}, {"text", "before"}}, label}}},
                      {{"name", "Buy"}},
                      {{"name", "Select"}}}}};
        loadObjects(doc, *Engine::activeScene(), "shop.scene.json");
    }
    // Looked up anew on each call, so no pointer is carried from one case into the next. The
    // object and its component must exist, as neither result is checked.
    static ShopScreen& shop() { return *GameObject::Find("Shop")->GetComponent<ShopScreen>(); }
    static std::string text() { return GameObject::Find("Label")->GetComponent<Text>()->text; }
    static std::vector<std::string> warnings() {
        std::vector<std::string> out;
        // Other log levels are passed over, so ordinary messages do not upset the counts.
        for (const LogLine& l : Logger::captured())
            if (l.level == LogLevel::Warning) out.push_back(l.text);
        return out;
    }
};

TEST_F(FieldTextTest, ShowsTheFieldItNamesEachFrame) {
    struct Case {
        json label;
        std::string before, after;  // as loaded, and once shown = 1 and Money = 7
    };
    // A format puts the value in place of {}, and one without {} shows as it stands. With choices
    // the number picks an entry: shown 0 gives "first" and 1 gives "second". Money at 120 or 7 is
    // past its single choice, so the plain number shows.
    const std::vector<Case> cases = {
        {{{"field", "Money"}, {"format", "Wallet {} $"}}, "Wallet 120 $", "Wallet 7 $"},
        {{{"field", "Rating"}}, "0.1", "0.1"},
        {{{"field", "items[shown].name"}}, "Rover", "Jet"},
        {{{"field", "items[1].price"}, {"format", "{} $"}}, "900 $", "900 $"},
        {{{"field", "items[shown].owned"}, {"whenTrue", "Owned"}, {"whenFalse", "Locked"}},
         "Owned", "Locked"},
        {{{"field", "Money"}, {"format", "no value here"}}, "no value here", "no value here"},
        {{{"field", "shown"}, {"choices", {"first", "second"}}}, "first", "second"},
        {{{"field", "Money"}, {"choices", {"none"}}}, "120", "7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label.dump());
        Engine::reset();
        load(c.label);
        frame();
        EXPECT_EQ(text(), c.before);
        shop().shown = 1;
        shop().Money = 7;
        frame();
        EXPECT_EQ(text(), c.after);
        // A number beyond its choices is no reason to warn either.
        EXPECT_EQ(warnings(), std::vector<std::string>{});
    }
}

// A flag also shows one set of objects and hides the other: the buy button for what is not
// owned, the select button for what is.
TEST_F(FieldTextTest, AFlagShowsAndHidesItsObjects) {
    // Rover is at index 0 and owned, so Select has to stay and Buy has to go.
    load({{"field", "items[shown].owned"},
          {"shownWhenTrue", {{{"ref", "Select"}}}},
          {"shownWhenFalse", {{{"ref", "Buy"}}}}});
    frame();
    EXPECT_TRUE(GameObject::Find("Select"));
    // Find gives nothing for a hidden object, which makes it the test for being on show. Buy still
    // exists and is found again below.
    EXPECT_FALSE(GameObject::Find("Buy"));
    shop().shown = 1;
    frame();
    EXPECT_FALSE(GameObject::Find("Select"));
    EXPECT_TRUE(GameObject::Find("Buy"));
}

// Asked only: the label keeps what it showed until Refresh, which a button calls after the
// operation it checks.
TEST_F(FieldTextTest, WithoutEveryFrameItWaitsToBeAsked) {
    load({{"field", "items[shown].owned"}, {"everyFrame", false},
          {"shownWhenFalse", {{{"ref", "Buy"}}}}});
    frame();
    EXPECT_EQ(text(), "before");
    // Rover is owned, so an update would have hidden Buy by now: the objects wait as well as the
    // text.
    EXPECT_TRUE(GameObject::Find("Buy"));
    GameObject::Find("Label")->GetComponent<FieldText>()->Refresh();
    // With no whenTrue given, the flag shows as the plain word.
    EXPECT_EQ(text(), "true");
    EXPECT_FALSE(GameObject::Find("Buy"));
}

// A path that misses says where and why, once, and leaves the label as it was; it shows the
// value again once the path reaches one.
TEST_F(FieldTextTest, APathThatMissesWarnsOnceAndLeavesTheLabel) {
    // An index is a number or the name of a field on the component. Empty brackets and a number
    // with too many digits are therefore reported as missing fields, and a field used as an index
    // must hold a whole number.
    const std::vector<std::pair<json, std::string>> cases = {
        {{{"field", "Cash"}}, "ShopScreen has no field \"Cash\""},
        {{{"field", "items[shown].colour"}}, "no \"colour\" in"},
        {{{"field", "items[5].name"}}, "items[5] is past its 2 entries"},
        {{{"field", "items[page].name"}}, "ShopScreen has no field \"page\""},
        {{{"field", "items[].name"}}, "ShopScreen has no field \"\""},
        {{{"field", "items[99999999999999999999].name"}}, "ShopScreen has no field \"99999999999999999999\""},
        {{{"field", "items[Rating].name"}}, "items[Rating]: the index is 0.1"},
        {{{"field", "Money[0]"}}, "Money is not a list"},
        {{{"field", "items[shown"}}, "\"items[shown\" is not NAME or NAME[INDEX]"},
        {{{"field", "Money"}, {"component", "Nothing"}}, "no component type \"Nothing\""},
        {{{"field", "Money"}, {"component", "Text"}}, "no Text on Shop"},
    };
    for (auto& [label, why] : cases) {
        SCOPED_TRACE(label.dump());
        Engine::reset();
        // Drops the earlier cases' warnings, so the count below is for this case alone.
        Logger::clear();
        load(label);
        frame();
        // A second miss on the same path, which must add no second warning.
        frame();
        EXPECT_EQ(text(), "before");
        const auto w = warnings();
        // Stops here on a wrong count, because w[0] is read next.
        ASSERT_EQ(w.size(), 1u);
        // Looks for a part of the message, so the text may go on after the reason given in the
        // case.
        EXPECT_NE(w[0].find("FieldText on Label: " + why), std::string::npos) << w[0];
    }
    // the list grows to reach the entry
    Engine::reset();
    Logger::clear();
    load({{"field", "items[shown].name"}});
    // The list has entries 0 and 1, so index 2 misses until a third item is added.
    shop().shown = 2;
    frame();
    EXPECT_EQ(text(), "before");
    shop().items.push_back({});
    shop().items.back().name = "Kart";
    frame();
    EXPECT_EQ(text(), "Kart");
}

// A button opens one panel and closes another.
TEST_F(FieldTextTest, PanelSwitchShowsAndHidesItsObject) {
    // Cars starts inactive, so the button's event has to reach a component on a hidden object for
    // Show to work.
    json doc = json::parse(R"({ "objects": [
        { "name": "Menu", "components": [ { "type": "PanelSwitch" } ] },
        { "name": "Cars", "active": false, "components": [ { "type": "PanelSwitch" } ] },
        { "name": "Open", "components": [ { "type": "Button", "onClick": [
            { "target": "Menu", "component": "PanelSwitch", "method": "Hide" },
            { "target": "Cars", "component": "PanelSwitch", "method": "Show" } ] } ] } ] })");
    loadObjects(doc, *Engine::activeScene(), "panels.scene.json");
    ASSERT_TRUE(GameObject::Find("Open")->GetComponent<Button>()->Click());
    EXPECT_FALSE(GameObject::Find("Menu"));
    EXPECT_TRUE(GameObject::Find("Cars"));
}

}  // namespace
