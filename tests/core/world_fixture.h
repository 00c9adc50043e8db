#pragma once
// A clean world for each test, stepped on the virtual clock.
#include <gtest/gtest.h>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/scene_file.h"

namespace eng::testing {

class WorldTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::reset();
        Logger::clear();
    }
    void TearDown() override { Engine::reset(); }
    static void frame() { Engine::frame(1.0 / 60.0); }
};

}  // namespace eng::testing
