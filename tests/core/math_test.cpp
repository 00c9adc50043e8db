/*
 * Checks the vector, quaternion and matrix conventions that other code relies on: the order of
 * Euler turns, clamped interpolation, look rotations and the order in which matrices combine.
 * Results are compared within a tolerance where rounding enters.
 */
#include "platform/core/math.h"

#include <gtest/gtest.h>

#include "tests/core/vector_near.h"

using namespace eng;
using eng::testing::expectNear;

namespace {

TEST(MathTest, EulerRotatesAboutZThenXThenY) {
    // z 90 turns x to y; x 90 then turns y to z; y 90 then turns z to x.
    expectNear(Quaternion::Euler(90, 90, 90) * Vector3{1, 0, 0}, {1, 0, 0});
    expectNear(Quaternion::Euler(0, 90, 0) * Vector3::forward(), {1, 0, 0});
    // A positive turn about x tips forward downwards.
    expectNear(Quaternion::Euler(90, 0, 0) * Vector3::forward(), {0, -1, 0});
    expectNear(Quaternion::Euler(0, 0, 90) * Vector3::right(), {0, 1, 0});
}

TEST(MathTest, EulerAnglesRoundTrip) {
    const Vector3 cases[] = {{10, 20, 30}, {0, 270, 0}, {350, 5, 180}, {45, 0, 0}, {90, 30, 0}};
    for (Vector3 e : cases) {
        Quaternion q = Quaternion::Euler(e);
        // Compares the rotations, not the angles, because different triples can describe the same
        // rotation, as at x = 90, where the y and z turns share an axis.
        EXPECT_NEAR(Quaternion::Angle(Quaternion::Euler(q.eulerAngles()), q), 0, 0.05f)
            << e.x << "," << e.y << "," << e.z;
    }
}

TEST(MathTest, LerpsClampTAndSlerpStaysOnArc) {
    EXPECT_FLOAT_EQ(Mathf::Lerp(0, 10, 1.5f), 10);
    EXPECT_FLOAT_EQ(Mathf::Lerp(0, 10, -1), 0);
    expectNear(Vector3::Lerp({0, 0, 0}, {2, 2, 2}, 0.5f), {1, 1, 1});
    EXPECT_EQ(Color::Lerp(Color::black(), Color::white(), 2), Color::white());
    Quaternion a = Quaternion::identity(), b = Quaternion::Euler(0, 90, 0);
    EXPECT_NEAR(Quaternion::Angle(Quaternion::Slerp(a, b, 0.5f), Quaternion::Euler(0, 45, 0)), 0,
                1e-2);
    // t = 3 is clamped to 1, so the result is b itself.
    EXPECT_NEAR(Quaternion::Angle(Quaternion::Nlerp(a, b, 3), b), 0, 1e-2);
}

TEST(MathTest, LookRotationFacesTheDirection) {
    // The last two are parallel to the up axis, where up gives no sideways direction to build the
    // rotation from.
    const Vector3 dirs[] = {{1, 0, 0}, {0, 0, -1}, {1, 1, 0}, {0, 1, 0}, {0, -1, 0}};
    for (Vector3 d : dirs)
        expectNear(Quaternion::LookRotation(d) * Vector3::forward(), d.normalized());
    expectNear(Quaternion::LookRotation({1, 0, 0}) * Vector3::up(), {0, 1, 0});
}

TEST(MathTest, MatricesMoveTurnAndScaleLikeTheirParts) {
    struct Case {
        Vector3 t;
        Vector3 euler;
        Vector3 s;
    };
    const Case cases[] = {{{0, 0, 0}, {0, 0, 0}, {1, 1, 1}},
                          {{1, 2, 3}, {0, 90, 0}, {2, 2, 2}},
                          {{-4, 0, 7}, {30, -60, 15}, {1, 3, 0.5f}}};
    const Vector3 p{0.5f, -2, 4};
    Matrix4x4 chain = Matrix4x4::identity();
    Vector3 chained = p;
    for (const Case& c : cases) {
        Quaternion q = Quaternion::Euler(c.euler);
        Matrix4x4 m = Matrix4x4::TRS(c.t, q, c.s);
        // Scale first, then turn, then move. In the second case p becomes (1, -4, 8), then (8, -4,
        // -1), then (9, -2, 2).
        expectNear(m.MultiplyPoint3x4(p), c.t + q * Vector3::Scale(c.s, p));
        expectNear(Matrix4x4::Rotate(q).MultiplyPoint3x4(p), q * p);
        // The right-hand matrix acts first.
        chain = m * chain;
        // Moves the point one matrix at a time; the combined matrix has to give the same point
        // after each case.
        chained = m.MultiplyPoint3x4(chained);
        expectNear(chain.MultiplyPoint3x4(p), chained);
    }
}

}  // namespace
