// The bundled open world on a first visit, seen from where the player stands once the cut
// scene is over: the first guide arrow is in the on-foot camera's view with nothing solid in
// the way, so a new player sees which way to go.
#include <gtest/gtest.h>

#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "tests/content/gameplay_arrival.h"

namespace gearloft {
namespace {
using namespace eng;

class FirstVisitSceneTest : public testing::GameplayArrivalTest {};

TEST_F(FirstVisitSceneTest, FirstGuideArrowIsInViewFromTheStart) {
    ASSERT_NO_FATAL_FAILURE(arrive(true));
    Engine::runFor(7);
    ASSERT_TRUE(gm->arrowsForFirstTime->activeInHierarchy());
    Camera* cam = gm->player_cam.get();
    ASSERT_TRUE(cam && cam->gameObject()->activeInHierarchy());
    Transform* arrows = gm->arrowsForFirstTime->transform();
    ASSERT_GT(arrows->childCount(), 0);
    const Vector3 arrow = arrows->GetChild(0)->position();
    const Vector3 v = cam->WorldToViewportPoint(arrow);
    EXPECT_GT(v.z, 0) << "behind the camera";
    EXPECT_TRUE(v.x > 0.1f && v.x < 0.9f && v.y > 0.1f && v.y < 0.9f)
        << "the first arrow is at viewport " << v.x << ", " << v.y;
    const Vector3 from = cam->transform()->position();
    RaycastHit hit;
    const Vector3 to = arrow - from;
    EXPECT_FALSE(Physics::Raycast(from, to, hit, to.magnitude() - 0.5f))
        << "the view of the first arrow is blocked by " << hit.collider->gameObject()->path();
}

}  // namespace
}  // namespace gearloft
