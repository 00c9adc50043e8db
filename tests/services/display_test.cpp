/*
 * Checks the quality levels and the screen and frame rate settings, which are shared static state.
 * Values out of range are clamped for quality levels but ignored for the screen size.
 */
#include "platform/services/display.h"

#include <gtest/gtest.h>

#include "platform/services/services.h"

using namespace eng;

namespace {

class DisplayTest : public ::testing::Test {
protected:
    // Puts the screen back so that a size or sleep setting does not carry over into the next test.
    void TearDown() override { Screen::resetForTests(); }
};

TEST_F(DisplayTest, QualityLevelsClampAndAntiAliasingWaitsForExpensiveChanges) {
    EXPECT_EQ(QualitySettings::names(),
              (std::vector<std::string>{"Low", "Medium", "High", "Ultra"}));
    // Four levels make 0 to 3 the valid range, so 9 becomes 3 and -2 becomes 0.
    QualitySettings::SetQualityLevel(9);
    EXPECT_EQ(QualitySettings::GetQualityLevel(), 3);
    QualitySettings::SetQualityLevel(-2);
    EXPECT_EQ(QualitySettings::GetQualityLevel(), 0);
    EXPECT_EQ(QualitySettings::current().antiAliasing, 0);
    EXPECT_FALSE(QualitySettings::current().shadows);

    // Without expensive changes the new level's cheap settings apply, its MSAA does not.
    QualitySettings::SetQualityLevel(3, false);
    EXPECT_EQ(QualitySettings::current().name, "Ultra");
    EXPECT_TRUE(QualitySettings::current().shadows);
    // Still the 0 of the level before, although the name and shadows are already those of Ultra.
    EXPECT_EQ(QualitySettings::current().antiAliasing, 0);
    QualitySettings::SetQualityLevel(2, true);
    EXPECT_EQ(QualitySettings::current().antiAliasing, QualitySettings::levels()[2].antiAliasing);
}

TEST_F(DisplayTest, ScreenSettingsKeepWhatTheGameChose) {
    EXPECT_EQ(Screen::sleepTimeout(), SleepTimeout::SystemSetting);
    Screen::setSleepTimeout(SleepTimeout::NeverSleep);
    EXPECT_EQ(Screen::sleepTimeout(), SleepTimeout::NeverSleep);
    EXPECT_EQ(Application::targetFrameRate(), -1);
    Application::setTargetFrameRate(60);
    EXPECT_EQ(Application::targetFrameRate(), 60);
    // One zero rejects the whole call, so the width stays at 1280 and the 300 is dropped too.
    Screen::setSize(0, 300);  // a camera divides by these
    EXPECT_EQ(Screen::width(), 1280);
    Screen::setSize(640, 360);
    EXPECT_EQ(Screen::height(), 360);
}

}  // namespace
