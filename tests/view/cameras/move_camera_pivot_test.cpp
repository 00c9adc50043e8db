// The garage camera's pivot: the glide onto a marker and back to the start, the click of the
// garage's own mover, a view index the list does not have, and the hand-over to an orbit rig.
#include <cmath>

#include "platform/core/log.h"
#include "platform/render/camera.h"
#include "shell/sound.h"
#include "tests/physics/physics_fixture.h"
#include "view/cameras/move_camera_pivot.h"

namespace eng::testing {
namespace {
using gearloft::GarageViewGlide;
using gearloft::MoveCameraPivot;
using gearloft::VL_GarageCam_Move;
using gearloft::VL_SoundManager;

class MoveCameraPivotTest : public PhysicsTest {
protected:
    int clicks = 0;
    Transform* cam = nullptr;
    GameObject* building = nullptr;

    void SetUp() override {
        PhysicsTest::SetUp();
        VL_SoundManager::vfxClick.RemoveAllListeners();
        VL_SoundManager::vfxClick.AddListener([this] { ++clicks; });
    }
    void TearDown() override {
        VL_SoundManager::vfxClick.RemoveAllListeners();
        PhysicsTest::TearDown();
    }

    // A building at `at`, turned by `yaw`, holding the camera and three view markers; the
    // pivot mover sits on the camera.
    template <class Mover>
    Mover* garage(Vector3 at = {}, float yaw = 0) {
        building = object("Building", at);
        building->transform()->setRotation(Quaternion::Euler(0, yaw, 0));
        GameObject* c = Engine::createObject("Cam");
        c->transform()->SetParent(building->transform(), false);
        c->transform()->setLocalPosition({3, 2, -8});
        c->transform()->setLocalRotation(Quaternion::Euler(14, -166, 0));
        c->AddComponent<Camera>();
        cam = c->transform();
        auto* m = c->AddComponent<Mover>();
        for (int i = 0; i < 3; ++i) {
            GameObject* mark = Engine::createObject("View" + std::to_string(i));
            mark->transform()->SetParent(building->transform(), false);
            mark->transform()->setLocalPosition({float(i) - 1, 1, -12});
            mark->transform()->setLocalRotation(Quaternion::Euler(10, 30.0f * float(i), 0));
            m->CamPositions.push_back(mark->transform());
        }
        return m;
    }
    static float angle(Quaternion a, Quaternion b) { return Quaternion::Angle(a, b); }
};

// One physics step eases by t = step x Smooth, and the pivot ends on the marker's world pose,
// with the building at the origin and with it placed and turned elsewhere.
TEST_F(MoveCameraPivotTest, GlidesOntoTheMarkerWhereverTheBuildingStands) {
    struct Case {
        Vector3 at;
        float yaw;
    };
    for (Case c : {Case{{}, 0}, Case{{0, 0, -120}, 180}, Case{{40, 3, 7}, 73}}) {
        SCOPED_TRACE(c.yaw);
        Engine::reset();
        auto* m = garage<MoveCameraPivot>(c.at, c.yaw);
        m->Smooth = 2;
        steps(1);  // first run: the start is where the pivot stands
        expectNear(m->InitialPosition, (Vector3{3, 2, -8}), 1e-5f);

        const Vector3 before = cam->localPosition();
        m->MoveCamPivot(1);
        steps(1);
        const Vector3 goal = building->transform()->InverseTransformPoint(
            m->CamPositions[1]->position());
        expectNear(cam->localPosition(), before + (goal - before) * (0.02f * 2), 1e-4f);

        seconds(8);
        expectNear(cam->position(), m->CamPositions[1]->position(), 1e-3f);
        EXPECT_LT(angle(cam->rotation(), m->CamPositions[1]->rotation()), 0.05f);
    }
}

// Back to the start position and to the scene's start orientation, whatever views came
// between; left unset, the start orientation is the pivot's own.
TEST_F(MoveCameraPivotTest, InitialReturnsToTheStartAfterSeveralMoves) {
    auto* m = garage<MoveCameraPivot>({5, 0, -50}, 90);
    const Quaternion start = Quaternion::Euler(20, -150, 0);
    m->InitialRotation = start;
    m->Smooth = 2;
    steps(1);
    for (int i : {2, 0, 1}) {
        m->MoveCamPivot(i);
        seconds(1);
    }
    m->MoveCamPivotInizial();
    seconds(12);
    expectNear(cam->localPosition(), (Vector3{3, 2, -8}), 1e-3f);
    EXPECT_LT(angle(cam->localRotation(), start), 0.05f);

    Engine::reset();
    auto* unset = garage<VL_GarageCam_Move>();
    unset->Smooth = 2;
    steps(5);  // nothing asked: the camera stays as placed
    EXPECT_LT(angle(cam->localRotation(), Quaternion::Euler(14, -166, 0)), 1e-3f);
    unset->MoveCamPivot(2);
    seconds(2);
    unset->MoveCamPivotInizial();
    seconds(12);
    EXPECT_LT(angle(cam->localRotation(), Quaternion::Euler(14, -166, 0)), 0.05f);
}

// Only the garage's own mover clicks, once per move; the way back is silent for both.
TEST_F(MoveCameraPivotTest, OnlyMoveCameraPivotClicks) {
    auto* loud = garage<MoveCameraPivot>();
    steps(1);
    loud->MoveCamPivot(0);
    loud->MoveCamPivot(2);
    loud->MoveCamPivotInizial();
    EXPECT_EQ(clicks, 2);

    Engine::reset();
    clicks = 0;
    auto* quiet = garage<VL_GarageCam_Move>();
    steps(1);
    quiet->MoveCamPivot(0);
    quiet->MoveCamPivotInizial();
    EXPECT_EQ(clicks, 0);
}

// A view the list does not have is the caller's fault: said in the log with the object and
// the index, and the camera keeps its course.
TEST_F(MoveCameraPivotTest, AViewOutsideTheListIsLoggedAndIgnored) {
    auto* m = garage<MoveCameraPivot>();
    steps(1);
    m->MoveCamPivot(1);
    const Vector3 goal = m->_Position;
    for (int bad : {3, -1, 99}) {
        Logger::clear();
        m->MoveCamPivot(bad);
        expectNear(m->_Position, goal, 0);
        ASSERT_FALSE(Logger::captured().empty());
        const LogLine& line = Logger::captured().back();
        EXPECT_EQ(line.level, LogLevel::Error);
        EXPECT_NE(line.text.find("Building/Cam"), std::string::npos) << line.text;
        EXPECT_NE(line.text.find(std::to_string(bad)), std::string::npos) << line.text;
    }
    EXPECT_EQ(clicks, 1);
}

// The orbit view: the glide arrives, then hands the pivot to the rig, which circles the target
// from there without a jump while the glide lets it be; the next move takes it back and glides
// on from where the rig left it. Other views never wake the rig.
TEST_F(MoveCameraPivotTest, HandsTheOrbitViewToTheOrbitRigAndTakesItBack) {
    auto* m = garage<MoveCameraPivot>({0, 0, -120}, 180);
    m->Smooth = 2;
    GameObject* focus = object("Focus", building->transform()->TransformPoint({1, 0.5f, -16}));
    Transform* mark = m->CamPositions[2].get();
    mark->setRotation(Quaternion::LookRotation(focus->transform()->position() - mark->position()));
    auto* orbit = cam->gameObject()->AddComponent<gearloft::SmoothOrbitCam_Kivex>();
    orbit->target = focus;
    orbit->EnableGroundHovering = false;
    orbit->distanceMin = 1;
    m->Orbit = orbit;
    m->OrbitView = 2;
    steps(1);
    EXPECT_FALSE(orbit->engaged);  // released as the pivot first runs

    m->MoveCamPivot(0);
    seconds(8);
    EXPECT_FALSE(orbit->engaged);
    expectNear(cam->position(), m->CamPositions[0]->position(), 1e-3f);

    m->MoveCamPivot(2);
    steps(1);
    EXPECT_FALSE(orbit->engaged);  // still on its way
    seconds(8);
    ASSERT_TRUE(orbit->engaged);
    const float reach = Vector3::Distance(mark->position(), focus->transform()->position());
    EXPECT_LT(Vector3::Distance(cam->position(), mark->position()), 0.03f);
    EXPECT_NEAR(orbit->distance, reach, 0.03f);
    EXPECT_LT(angle(cam->rotation(), mark->rotation()), 1.0f);

    // A turn: the rig moves the pivot round the target, and the glide does not pull it back.
    const float yaw = orbit->rotationYAxis;
    orbit->velocityX = 3;
    seconds(2);
    EXPECT_GT(orbit->rotationYAxis, yaw + 3);
    EXPECT_NEAR(Vector3::Distance(cam->position(), focus->transform()->position()), reach, 0.03f);
    EXPECT_GT(Vector3::Distance(cam->position(), mark->position()), 0.2f);

    // Back to the start: released, and the first step eases from the orbit's pose.
    const Vector3 left = cam->localPosition();
    m->MoveCamPivotInizial();
    EXPECT_FALSE(orbit->engaged);
    steps(1);
    expectNear(cam->localPosition(), left + (m->InitialPosition - left) * (0.02f * 2), 1e-4f);
    seconds(12);
    expectNear(cam->localPosition(), m->InitialPosition, 1e-3f);
    EXPECT_FALSE(orbit->engaged);
}

}  // namespace
}  // namespace eng::testing
