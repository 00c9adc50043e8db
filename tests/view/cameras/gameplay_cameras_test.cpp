#include "view/cameras/gameplay_cameras.h"

#include "platform/core/engine.h"
#include "platform/render/camera.h"
#include "tests/core/world_fixture.h"
#include "view/cameras/camera_behaviour.h"

using namespace eng;
using namespace gearloft;

namespace {

struct TestRig : CameraBehaviour {};

class GameplayCamerasTest : public eng::testing::WorldTest {
protected:
    static Camera* camera(const char* name, bool shown) {
        GameObject* go = Engine::createObject(name);
        go->tag = Camera::kMainCameraTag;
        go->SetActive(shown);
        go->AddComponent<TestRig>();
        return go->AddComponent<Camera>();
    }
    static bool drawn(const Camera* c) {
        return c->enabled() && c->gameObject()->activeInHierarchy() &&
               c->GetComponent<TestRig>()->enabled();
    }
};

// The world's cameras by role: one drawn at a time, the others' objects left shown; a
// destroyed camera hands the screen back to the one drawn before it, and at last to none.
TEST_F(GameplayCamerasTest, OneRoleIsDrawnAndADestroyedOneHandsBack) {
    GameplayCameras* cams = GameplayCameras::on(Engine::createObject("World"));
    EXPECT_EQ(GameplayCameras::instance.get(), cams);
    EXPECT_EQ(GameplayCameras::on(cams->gameObject()), cams) << "one director per host";
    // As a scene loads: the manager registers its cameras before their objects are shown.
    Camera* walk = camera("Walk", false);
    Camera* car = camera("Car", false);
    Camera* heli = camera("Heli", true);
    heli->setEnabled(false);
    cams->add(CameraRole::OnFoot, walk);
    cams->add(CameraRole::Car, car->gameObject());
    cams->add(CameraRole::Helicopter, heli);
    EXPECT_EQ(cams->active(), nullptr);
    walk->gameObject()->SetActive(true);
    EXPECT_EQ(cams->active(), walk) << "the one on the screen";
    EXPECT_EQ(cams->activeRole(), CameraRole::OnFoot);
    EXPECT_FALSE(car->gameObject()->activeSelf()) << "registering changes nothing";

    struct Step {
        CameraRole role;
        Camera* drawn;
    };
    for (const Step& s : {Step{CameraRole::Car, car}, Step{CameraRole::Helicopter, heli},
                          Step{CameraRole::None, nullptr}, Step{CameraRole::Bike, nullptr},
                          Step{CameraRole::OnFoot, walk}, Step{CameraRole::Car, car},
                          Step{CameraRole::Helicopter, heli}}) {
        SCOPED_TRACE(enumName(s.role));
        cams->activate(s.role);
        EXPECT_EQ(cams->active(), s.drawn);
        EXPECT_EQ(Camera::main(), s.drawn);
        EXPECT_EQ(cams->activeRole(), s.drawn ? s.role : CameraRole::None);
        for (Camera* c : {walk, car, heli}) {
            EXPECT_EQ(drawn(c), c == s.drawn) << c->gameObject()->name;
            EXPECT_EQ(c->GetComponent<TestRig>()->enabled(), c == s.drawn) << "its rig follows";
            EXPECT_TRUE(c == car || c->gameObject()->activeSelf()) << "never hidden";
        }
    }
    EXPECT_TRUE(car->gameObject()->activeSelf()) << "shown when it was first drawn";
    EXPECT_FALSE(cams->activate(camera("Stranger", false))) << "not one of the world's";
    EXPECT_EQ(cams->active(), heli);

    // The drawn one's object goes (at the end of a frame): the next frame draws the one drawn
    // before it, and so on back.
    for (Camera* back : {car, walk}) {
        Destroy(cams->active()->gameObject());
        frame();
        frame();
        EXPECT_EQ(cams->active(), back);
        EXPECT_TRUE(drawn(back));
        EXPECT_EQ(Camera::main(), back);
    }
    EXPECT_EQ(cams->camera(CameraRole::Helicopter), nullptr) << "left the selection";
    Destroy(walk->gameObject());
    frame();
    frame();
    EXPECT_EQ(cams->active(), nullptr);
    EXPECT_EQ(cams->activeRole(), CameraRole::None);
    EXPECT_EQ(Camera::main(), nullptr);
}

// A new camera for the role drawn (another bike ridden) takes the screen from the old one,
// which leaves the selection.
TEST_F(GameplayCamerasTest, ANewCameraForTheDrawnRoleTakesOver) {
    GameplayCameras* cams = GameplayCameras::on(Engine::createObject("World"));
    Camera* first = camera("Bike0", false);
    Camera* second = camera("Bike1", false);
    cams->add(CameraRole::Bike, first);
    cams->activate(CameraRole::Bike);
    cams->add(CameraRole::Bike, second);
    EXPECT_EQ(cams->active(), second);
    EXPECT_TRUE(drawn(second));
    EXPECT_FALSE(drawn(first));
    EXPECT_FALSE(cams->activate(first));
}

}  // namespace
