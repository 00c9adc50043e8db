/*
 * Checks a clock component that formats the local time as a full stamp, a date and an hour, and
 * copies the full stamp to its label. One test formats a fixed time in the classic locale; the
 * other compares a live frame with stamps taken around it.
 */
#include "view/date_label.h"

#include "tests/core/world_fixture.h"

using namespace eng;
using namespace gearloft;

namespace {

class DateLabelTest : public eng::testing::WorldTest {};

// Month counts from 0, so 5 is June, and the year counts from 1900. The weekday is set by hand
// because formatting reads it rather than working it out from the date.
TEST_F(DateLabelTest, PatternsAreTheLocalesStandardOnes) {
    std::tm t{};
    t.tm_year = 2009 - 1900;
    t.tm_mon = 5;
    t.tm_mday = 15;
    t.tm_wday = 1;
    t.tm_hour = 13;
    t.tm_min = 45;
    t.tm_sec = 30;
    DateHour::Stamps s = DateHour::Format(t, std::locale::classic());
    EXPECT_EQ(s.complete, "Mon Jun 15 13:45:30 2009");
    EXPECT_EQ(s.date, "06/15/09");
    EXPECT_EQ(s.hour, "13:45:30");
}

TEST_F(DateLabelTest, LabelShowsTheFullStampOfNow) {
    GameObject* go = Engine::createObject("Clock");
    auto* label = go->AddComponent<Text>();
    auto* clock = go->AddComponent<DateHour>();
    clock->Stamp = label;
    // Formats with the same function and culture as the component, so the comparison holds under
    // whatever locale the device has.
    auto stampAt = [](std::time_t when) {
        std::tm local{};
        localtime_r(&when, &local);
        return DateHour::Format(local, DateHour::deviceCulture());
    };
    const std::time_t before = std::time(nullptr);
    frame();
    const std::time_t after = std::time(nullptr);
    // The second may tick over during the frame.
    const auto a = stampAt(before), b = stampAt(after);
    EXPECT_TRUE(clock->Complete == a.complete || clock->Complete == b.complete) << clock->Complete;
    EXPECT_TRUE(clock->Date == a.date || clock->Date == b.date) << clock->Date;
    EXPECT_TRUE(clock->Hour == a.hour || clock->Hour == b.hour) << clock->Hour;
    EXPECT_EQ(label->text, clock->Complete);
    EXPECT_FALSE(clock->Complete.empty());
}

}  // namespace
