#include <gtest/gtest.h>
#include <limits>

#include "platform/render/gpu.h"

namespace {

// Materials give depth tests in Direct3D 11's comparison numbering.
TEST(DepthTestNumbers, MapOntoGlAndAnythingElseIsNone) {
    struct Case {
        float number;
        GLenum test;  // 0: none
    };
    const Case cases[] = {{1, GL_NEVER},    {2, GL_LESS},     {3, GL_EQUAL},  {4, GL_LEQUAL},
                          {5, GL_GREATER},  {6, GL_NOTEQUAL}, {7, GL_GEQUAL}, {8, GL_ALWAYS},
                          {0, 0},           {9, 0},           {4.5f, 0},      {-4, 0},
                          {1e30f, 0},       {std::numeric_limits<float>::quiet_NaN(), 0}};
    for (const Case& c : cases) {
        const auto got = eng::gpu::depthTestOf(c.number);
        EXPECT_EQ(got.value_or(0), c.test) << c.number;
    }
}

}  // namespace
