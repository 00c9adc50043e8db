#pragma once
// Vectors compared axis by axis within a tolerance.
#include <gtest/gtest.h>

#include "platform/core/math.h"

namespace eng::testing {

inline void expectNear(Vector3 a, Vector3 b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

}  // namespace eng::testing
