// Every vehicle of the shipped open world has its sounds wired: the cars, the bikes and the
// helicopter, each with its own engine loop and sources of its own under it.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/vehicles/bike_controller.h"
#include "platform/vehicles/helicopter_controller.h"
#include "platform/vehicles/vehicle_controller.h"
#include "tests/content/gameplay_arrival.h"
#include "world/vehicle_sounds.h"

namespace gearloft {
namespace {
using namespace eng;

class VehicleSoundsSceneTest : public testing::GameplayArrivalTest {};

// A missing clip becomes a readable name, so the comparison fails with a message instead of
// dereferencing null, and a helicopter's absent skid clip can be expected by name.
std::string clipName(const std::shared_ptr<AudioClip>& c) { return c ? c->name : "(none)"; }

TEST_F(VehicleSoundsSceneTest, EveryVehicleHasItsEngineSkidAndCrash) {
    // Without a successful arrival there is no scene worth walking, so the test ends here.
    ASSERT_NO_FATAL_FAILURE(arrive());
    int cars = 0, bikes = 0, helicopters = 0;
    for (auto& o : Engine::activeScene()->objects()) {
        GameObject* go = o.get();
        const char* engineClip = nullptr;
        bool wheels = true;
        if (go->GetComponent<VehicleController>()) {
            engineClip = "engine_loop";
            ++cars;
        } else if (go->GetComponent<BikeController>()) {
            engineClip = "bike_engine_loop";
            ++bikes;
        } else if (go->GetComponent<HelicopterController>()) {
            engineClip = "rotor_loop";
            wheels = false;
            ++helicopters;
        } else {
            continue;
        }
        SCOPED_TRACE(go->path());
        auto* s = go->GetComponent<VehicleSounds>();
        ASSERT_TRUE(s);
        EXPECT_EQ(clipName(s->EngineSound), engineClip);
        ASSERT_EQ(s->crashs.size(), 1u);
        EXPECT_EQ(clipName(s->crashs[0]), "crash");
        EXPECT_EQ(clipName(s->SkidSound), wheels ? "tyre_skid" : "(none)");
        std::set<const AudioSource*> sources;
        for (AudioSource* a : {s->engine.get(), s->crash.get(), wheels ? s->skid.get() : nullptr}) {
            // Only the helicopter's empty skid slot is passed over. A null source on a wheeled
            // vehicle goes on to the assertion and fails.
            if (!a && !wheels) continue;
            ASSERT_TRUE(a);
            EXPECT_TRUE(a->transform()->IsChildOf(go->transform())) << a->gameObject()->path();
            sources.insert(a);
        }
        // The set merges repeated pointers: a car using one source for both skid and crash would
        // give 2 instead of 3.
        EXPECT_EQ(sources.size(), wheels ? 3u : 2u) << "a source for each sound";
    }
    // These counts keep the test from passing on a scene where the loop matched no vehicles.
    EXPECT_GE(cars, 3);
    EXPECT_GE(bikes, 1);
    EXPECT_EQ(helicopters, 1);
}

}  // namespace
}  // namespace gearloft
