// "Is a pointer over the UI?": the mouse and each finger, against the same hit test as clicks.
#include "platform/render/ui_event_system.h"

#include <gtest/gtest.h>

#include "platform/input/input.h"
#include "platform/services/display.h"
#include "platform/ui/widgets.h"
#include "tests/core/world_fixture.h"

namespace eng {
namespace {

// Each test starts with a canvas on a 1280 x 720 screen holding a full-screen panel and a button.
// No EventSystem is made here, so each test can choose when one exists.
class UiEventSystemTest : public testing::WorldTest {
protected:
    Image* backdrop = nullptr;
    GameObject* button = nullptr;

    void SetUp() override {
        WorldTest::SetUp();
        Input::reset();
        Screen::setSize(1280, 720);
        GameObject* canvas = Engine::createObject("Canvas");
        canvas->AddComponent<Canvas>();
        // A see-through full-screen panel that lets the world take the pointer...
        GameObject* panel = Engine::createObject("Panel");
        panel->transform()->SetParent(canvas->transform());
        backdrop = panel->AddComponent<Image>();
        backdrop->rect.anchorMin = {0, 0};
        backdrop->rect.anchorMax = {1, 1};
        backdrop->rect.sizeDelta = {0, 0};
        backdrop->raycastTarget = false;
        // ... with a button in its middle (360 x 100 on the reference canvas: 240 x 66.7).
        button = Engine::createObject("Play");
        // The button is a child of the panel, so the tests also show that a panel which lets the
        // pointer through does not switch off the hit test for its children.
        button->transform()->SetParent(panel->transform());
        button->AddComponent<Image>()->rect.sizeDelta = {360, 100};
        button->AddComponent<Button>();
    }
    // Input is static, so a mouse position or finger left in it would outlive this test's world.
    void TearDown() override {
        Input::reset();
        WorldTest::TearDown();
    }
    // The new position is set before the frame begins, so the query that follows belongs to a
    // frame that started with it.
    static void mouseAt(Vector2 p) {
        Input::moveMouse(p);
        Input::beginFrame();
    }
    static void fingers(std::vector<Touch> ts) {
        Input::setTouches(std::move(ts));
        Input::beginFrame();
    }
};

TEST_F(UiEventSystemTest, TheMouseIsOverWhatWouldTakeItsClick) {
    auto* es = Engine::createObject("EventSystem")->AddComponent<EventSystem>();
    ASSERT_EQ(EventSystem::current(), es);
    struct Case {
        const char* what;
        Vector2 at;
        bool over;
    };
    // The 360 unit width scales by 2/3 to 240 pixels, centred on x = 640, so the button spans 520
    // to 760. The points 521 and 519 lie one pixel either side of its left edge.
    const Case cases[] = {
        {"the button's middle", {640, 360}, true},
        {"just inside its left edge", {521, 360}, true},
        {"just outside it", {519, 360}, false},
        {"the empty panel", {100, 100}, false},
    };
    for (const Case& c : cases) {
        mouseAt(c.at);
        EXPECT_EQ(es->IsPointerOverGameObject(), c.over) << c.what;
    }
    // A panel that takes the pointer covers the whole screen.
    backdrop->raycastTarget = true;
    mouseAt({100, 100});
    EXPECT_TRUE(es->IsPointerOverGameObject());
    // A hidden button is no longer there.
    backdrop->raycastTarget = false;
    // The panel has stopped taking the pointer by now. Otherwise it would answer true at this
    // point and hide the button's absence.
    button->SetActive(false);
    mouseAt({640, 360});
    EXPECT_FALSE(es->IsPointerOverGameObject());
}

TEST_F(UiEventSystemTest, EachFingerIsAskedByItsIdAndOnlyWhileDown) {
    auto* es = Engine::createObject("EventSystem")->AddComponent<EventSystem>();
    fingers({{0, {100, 100}, {}, TouchPhase::Moved, 0.02f},
             {1, {640, 360}, {}, TouchPhase::Began, 0.02f}});
    EXPECT_FALSE(es->IsPointerOverGameObject(0));
    EXPECT_TRUE(es->IsPointerOverGameObject(1));
    EXPECT_FALSE(es->IsPointerOverGameObject(2)) << "no such finger";
    // Finger 1 has not moved off the button since it answered true, so the Ended phase alone must
    // turn the answer to false.
    fingers({{1, {640, 360}, {}, TouchPhase::Ended, 0.02f}});
    EXPECT_FALSE(es->IsPointerOverGameObject(1)) << "a lifted finger is over nothing";
}

TEST_F(UiEventSystemTest, TheCurrentOneIsTheEnabledOne) {
    EXPECT_EQ(EventSystem::current(), nullptr);
    auto* es = Engine::createObject("EventSystem")->AddComponent<EventSystem>();
    EXPECT_EQ(EventSystem::current(), es);
    es->setEnabled(false);
    EXPECT_EQ(EventSystem::current(), nullptr);
    // Enabled again first, so that the final null comes from the destruction and not from the
    // disabled state. Destroy is followed by a frame before the check.
    es->setEnabled(true);
    Destroy(es->gameObject());
    Engine::frame(1.0 / 60);
    EXPECT_EQ(EventSystem::current(), nullptr);
}

}  // namespace
}  // namespace eng
