/*
 * Checks which quality level a memory size gives, and that the Optimizer component sets the frame
 * rate, sleep timeout and quality level once a frame has run.
 */
#include "view/optimizer.h"

#include "platform/services/display.h"
#include "platform/services/services.h"
#include "tests/core/world_fixture.h"

using namespace eng;
using namespace gearloft;

namespace {

class OptimizerTest : public eng::testing::WorldTest {
protected:
    void TearDown() override {
        Screen::resetForTests();
        WorldTest::TearDown();
    }
};

TEST_F(OptimizerTest, MemoryPicksTheQualityLevel) {
    // The sizes sit on both sides of each threshold, which belongs to the lower level: 1500 still
    // gives 0, 1501 gives 1.
    const std::pair<int, int> cases[] = {{0, 0},    {1500, 0}, {1501, 1}, {2500, 1},
                                         {2501, 2}, {3500, 2}, {3501, 3}, {16000, 3}};
    for (auto [mb, level] : cases) EXPECT_EQ(Optimizer::QualityLevelForMemory(mb), level) << mb;
}

TEST_F(OptimizerTest, FirstFrameSetsUpTheDevice) {
    // Starting from level 0 makes a move to a higher level visible; the level expected below
    // depends on the memory of the machine running the test.
    QualitySettings::SetQualityLevel(0, true);
    Engine::createObject("Optimizer")->AddComponent<Optimizer>();
    EXPECT_EQ(Application::targetFrameRate(), -1) << "nothing before it first runs";
    frame();
    EXPECT_EQ(Screen::sleepTimeout(), SleepTimeout::NeverSleep);
    EXPECT_EQ(Application::targetFrameRate(), 60);
    const int level = Optimizer::QualityLevelForMemory(SystemInfo::systemMemorySize());
    EXPECT_EQ(QualitySettings::GetQualityLevel(), level);
    EXPECT_EQ(QualitySettings::current().antiAliasing,
              QualitySettings::levels()[size_t(level)].antiAliasing)
        << "expensive changes applied";
}

}  // namespace
