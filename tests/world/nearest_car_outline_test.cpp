// The outline that marks the car the player on foot can get into.
#include "world/nearest_car_outline.h"

#include <gtest/gtest.h>

#include "platform/render/mesh_renderer.h"
#include "platform/store/settings_store.h"
#include "shell/progress_keys.h"
#include "tests/sdk/sdk_fixture.h"
#include "world/gameplay_manager.h"

namespace gearloft {
namespace {

using namespace eng;

// Each test gets three box cars on the x axis at 0, 10 and 4, a player, and a manager whose fields
// are filled by hand, so the outline's choice depends only on positions, the saved ownership and
// carchecks.
class NearestCarOutlineTest : public eng::testing::SdkTest {
protected:
    void SetUp() override {
        SdkTest::SetUp();
        // The outline needs both its materials to exist by name; one that is already loaded is
        // kept.
        for (const char* name : {Kivex_Outline::kMaskMaterial, Kivex_Outline::kFillMaterial})
            if (!Material::Load(name)) Material::Create(name);
        gm = Engine::createObject("Manager")->AddComponent<Gamemanager>();
        gm->setEnabled(false);  // its start-up chores are not what is tested here
        player = Engine::createObject("Player");
        gm->gameManager_Player = player;
        // Owned, granted one ride, locked: only the first two can be boarded.
        const float xs[] = {0, 10, 4};
        for (int i = 0; i < 3; ++i) {
            GameObject* car = Engine::createObject("Car " + std::to_string(i));
            car->transform()->setPosition({xs[i], 0, 0});
            auto* body = car->AddComponent<MeshRenderer>();
            body->sharedMesh = Mesh::Load("box");
            body->sharedMaterials = {std::make_shared<Material>("paint")};
            cars.push_back(car);
            gm->gameManager_Player_Cars.emplace_back(car);
        }
        // Index 0 becomes owned through the settings store and index 1 gets its ride through
        // carchecks; index 2 has neither.
        Prefs().SetInt(Keys::CurrentGun(0), 1);
        gm->carchecks = {false, true, false};
        near = Engine::createObject("Outline")->AddComponent<NearestCarOutline>();
    }
    static Kivex_Outline* outlineOf(GameObject* car) { return car->GetComponent<Kivex_Outline>(); }
    // Which cars show an outline now, as their renderers draw it.
    std::vector<bool> shown() const {
        std::vector<bool> out;
        // A car starts with one paint material and an outline adds its mask and fill, so 1 + 2 = 3
        // means outlined.
        for (GameObject* car : cars)
            out.push_back(car->GetComponent<MeshRenderer>()->sharedMaterials.size() == 3);
        return out;
    }

    Gamemanager* gm = nullptr;
    GameObject* player = nullptr;
    std::vector<GameObject*> cars;
    NearestCarOutline* near = nullptr;
};

TEST_F(NearestCarOutlineTest, OutlinesOnlyTheNearestCarThePlayerCanBoard) {
    struct Case {
        const char* what;
        float x;
        bool inCar;
        std::vector<bool> want;
    };
    const Case cases[] = {
        {"beside the owned car", -1, false, {true, false, false}},
        {"nearer the locked car: the owned one still", 3.5f, false, {true, false, false}},
        {"nearer the granted ride", 7, false, {false, true, false}},
        {"out of reach of all", 30, false, {false, false, false}},
        {"at the wheel", 9, true, {false, false, false}},
        {"out again beside it", 9, false, {false, true, false}},
    };
    // The cases share one scene and run in order, so each also proves that the previous outline
    // was cleared. At x = 3.5 the locked car is 0.5 away and the owned one 3.5, yet the owned one
    // is wanted.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        player->transform()->setPosition({c.x, 0, 0});
        gm->isPlayerInCar = c.inCar;
        frame();
        EXPECT_EQ(shown(), c.want);
        GameObject* marked = nullptr;
        // At most one entry of want is true; with none, marked stays null and outlinedCar must be
        // null too.
        for (size_t i = 0; i < cars.size(); ++i)
            if (c.want[i]) marked = cars[i];
        EXPECT_EQ(near->outlinedCar.get(), marked);
    }
    // Each outline is the car's own component, switched, never a second one.
    for (GameObject* car : {cars[0], cars[1]}) {
        EXPECT_EQ(car->GetComponents<Kivex_Outline>().size(), 1u);
        EXPECT_EQ(outlineOf(car)->OutlineMode(), near->outlineMode);
    }
    // The locked car was nearest at x = 3.5 and still never received the component.
    EXPECT_EQ(outlineOf(cars[2]), nullptr);

    // A hidden player (in the helicopter) outlines nothing either.
    player->SetActive(false);
    frame();
    EXPECT_EQ(shown(), (std::vector<bool>{false, false, false}));
}

TEST_F(NearestCarOutlineTest, GoingAwayTakesTheOutlineWithIt) {
    player->transform()->setPosition({1, 0, 0});
    frame();
    // Fatal on purpose: without a lit outline first, the checks below would prove nothing.
    ASSERT_TRUE(outlineOf(cars[0])->enabled());
    near->setEnabled(false);
    // No frame runs after the disabling, so the outline has to be removed at once, not at the next
    // update.
    EXPECT_FALSE(outlineOf(cars[0])->enabled());
    EXPECT_EQ(shown(), (std::vector<bool>{false, false, false}));
}

}  // namespace
}  // namespace gearloft
