/*
 * Checks the conversion of a material's numeric depth test into the matching GL constant, with no
 * value for numbers outside the table.
 */
#include <gtest/gtest.h>

#include <limits>

#include "platform/render/gpu.h"

namespace {

// Materials give depth tests in Direct3D 11's comparison numbering.
TEST(DepthTestNumbers, MapOntoGlAndAnythingElseIsNone) {
    const GLenum tests[] = {GL_NEVER,   GL_LESS,     GL_EQUAL,  GL_LEQUAL,
                            GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
    // Numbering starts at 1, so 4 is tests[3], GL_LEQUAL. The fallback 0 equals no entry.
    for (int n = 1; n <= 8; ++n)
        EXPECT_EQ(eng::gpu::depthTestOf(float(n)).value_or(0), tests[n - 1]) << n;
    for (float bad : {0.0f, 9.0f, 4.5f, -4.0f, 1e30f, std::numeric_limits<float>::quiet_NaN()})
        EXPECT_FALSE(eng::gpu::depthTestOf(bad).has_value()) << bad;
}

}  // namespace
