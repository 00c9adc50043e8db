/*
 * Checks two event components: a trigger zone raises enter and exit when the object with its tag
 * crosses it, and a panel handler raises one event when shown and another when hidden. Each test
 * attaches its listeners first and then drives the car or toggles the panel, since an event raised
 * earlier would go uncounted.
 */
#include "garage/garage_events.h"

#include "platform/physics/physics.h"
#include "tests/garage/garage_fixture.h"

using namespace eng;
using namespace gearloft;
using gearloft::testing::GarageTest;

namespace {

class GarageEventsTest : public GarageTest {};

TEST_F(GarageEventsTest, TriggerCountsOnlyItsTagAndShowsTheEnterButton) {
    own(0);
    arrive();
    getInto(0);
    openUi();
    // carEnter decides whether the Enter button appears; the events are raised either way.
    for (bool carEnter : {true, false}) {
        SCOPED_TRACE(carEnter);
        GameObject* zone = volume("Untagged", {0, 1, -80});
        auto* t = zone->AddComponent<Gearloft_TriggerEvent>();
        t->tag = "Player";
        t->carEnter = carEnter;
        int enters = 0, exits = 0;
        t->TriggerEnterEvent.AddListener(t, [&] { ++enters; });
        t->TriggerExitEvent.AddListener(t, [&] { ++exits; });

        // Something else coming in counts for nothing.
        GameObject* crate = Engine::createObject("Crate");
        crate->tag = "TrafficCar";
        crate->AddComponent<RigidBody>()->setIsKinematic(true);
        crate->AddComponent<BoxCollider>();
        crate->transform()->setPosition({0, 1, -80});
        steps(2);
        EXPECT_EQ(enters, 0);

        drive("Cars/Car0", {0, 0.05f, -80});
        EXPECT_EQ(enters, 1);
        EXPECT_EQ(shown("GarageEnter"), carEnter);
        drive("Cars/Car0", {0, 0.05f, -40});
        EXPECT_EQ(exits, 1);
        EXPECT_FALSE(shown("GarageEnter"));
        // The next pass puts its zone in the same place, so this one has to be gone first.
        Destroy(zone);
        Destroy(crate);
        frame();
    }
}

TEST_F(GarageEventsTest, ShownAndHiddenRaiseTheirEvents) {
    arrive();
    for (bool vl : {false, true}) {
        SCOPED_TRACE(vl);
        GameObject* panel = Engine::createObject("Panel");
        // Hidden before the handler is added, so nothing is raised until the listeners are in
        // place.
        panel->SetActive(false);
        Gearloft_OnEnableHandler* h = vl ? panel->AddComponent<Gearloft_VL_OnEnableHandler>()
                                         : panel->AddComponent<Gearloft_OnEnableHandler>();
        std::vector<std::string> seen;
        h->OnEnableEvent.AddListener(h, [&] { seen.push_back("shown"); });
        h->OnDisableEvent.AddListener(h, [&] { seen.push_back("hidden"); });
        panel->SetActive(true);
        panel->SetActive(false);
        panel->SetActive(true);
        EXPECT_EQ(seen, (std::vector<std::string>{"shown", "hidden", "shown"}));
        // The panel was last shown, so a final "hidden" can come only from destroying it while
        // active.
        Engine::destroyImmediate(panel);
        EXPECT_EQ(seen.back(), "hidden");
    }
}

}  // namespace
