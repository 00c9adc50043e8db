// Where the open world puts its outlines, as the game ships them.
#include <gtest/gtest.h>

#include "platform/render/camera.h"
#include "platform/render/mesh_renderer.h"
#include "tests/content/gameplay_arrival.h"
#include "view/outline/kivex_outline.h"
#include "world/nearest_car_outline.h"

namespace gearloft {
namespace {

using namespace eng;
using Mode = Kivex_Outline::Mode;

class OutlineSceneTest : public testing::GameplayArrivalTest {
protected:
    // Whether the renderer on the object draws the outline's two slots after its own.
    static bool drawsOutline(const char* path) {
        GameObject* go = GameObject::Find(path);
        if (!go) {
            ADD_FAILURE() << "no " << path;
            return false;
        }
        const auto& m = go->GetComponent<MeshRenderer>()->sharedMaterials;
        return m.size() >= 3 && m[m.size() - 2]->name == "OutlineMask (Instance)" &&
               m.back()->name == "OutlineFill (Instance)";
    }
};

TEST_F(OutlineSceneTest, TheGateThePadsAndTheNearestCarCarryOne) {
    arrive();
    auto* gate = GameObject::Find("Garage/Gate")->GetComponent<Kivex_Outline>();
    ASSERT_TRUE(gate);
    EXPECT_EQ(gate->OutlineMode(), Mode::OutlineVisible);
    EXPECT_TRUE(drawsOutline("Garage/Gate/Door"));

    int pads = 0;
    for (GameObject* spot : GameObject::FindGameObjectsWithTag("DummyCar")) {
        auto* pad = spot->transform()->Find("Pad")->gameObject()->GetComponent<Kivex_Outline>();
        ASSERT_TRUE(pad) << spot->path();
        EXPECT_EQ(pad->OutlineMode(), Mode::OutlineHidden);
        EXPECT_TRUE(drawsOutline((spot->path() + "/Pad").c_str()));
        // Seen through buildings from the street, but not through the garage's own walls.
        const int layer = pad->gameObject()->layer;
        for (const char* cam : {"GarageCam", "EnterCam"})  // hidden until the garage
            EXPECT_FALSE(GameObject::Find("Garage")->transform()->Find(cam)->gameObject()
                             ->GetComponent<Camera>()->drawsLayer(layer))
                << cam;
        EXPECT_TRUE(GameObject::Find("Car Cam")->GetComponentInChildren<Camera>(true)->drawsLayer(layer));
        ++pads;
    }
    EXPECT_EQ(pads, 3);  // the three spots the pack shows

    // Beside the first car, which every player owns: it is outlined until they get in.
    GameObject* coupe = GameObject::Find("Player Cars/Coupe");
    ASSERT_TRUE(coupe);
    EXPECT_FALSE(drawsOutline("Player Cars/Coupe/Body"));
    gm->gameManager_Player->transform()->setPosition(coupe->transform()->position() +
                                                     Vector3{2.5f, 0, 0});
    frame();
    frame();
    EXPECT_TRUE(drawsOutline("Player Cars/Coupe/Body"));
    EXPECT_EQ(GameObject::Find("Car Outline")->GetComponent<NearestCarOutline>()->outlinedCar.get(),
              coupe);
    gm->CurrentPlayerCarId = 0;
    gm->GameManager_Get_In_Get_Out_Car();
    frame();
    EXPECT_TRUE(gm->isPlayerInCar);
    EXPECT_FALSE(drawsOutline("Player Cars/Coupe/Body"));
}

}  // namespace
}  // namespace gearloft
