/*
 * Pins the exact text of the composed save keys, because a value stored under one spelling can't
 * be found under another.
 */
#include "shell/progress_keys.h"

#include <gtest/gtest.h>

using namespace gearloft;

TEST(ProgressKeysTest, ComposedKeysJoinWithoutSeparators) {
    // The number leads in some keys, such as 2RedMat, and trails in others, such as wall3; both
    // orders are fixed here.
    const std::pair<std::string, std::string> cases[] = {
        {Keys::CurrentGun(0), "CurrentGun0"},
        {Keys::CurrentGun(1), "CurrentGun1"},
        {Keys::CurrentGun(10), "CurrentGun10"},
        {Keys::wall(3), "wall3"},
        {Keys::RedMat(2), "2RedMat"},
        {Keys::Plate_Text(4), "Plate_Text4"},
        {Keys::Wheels("Zonda", 5), "Zonda_Wheels_5"},
        {Keys::EngineLevelSelected(7), "7_EngineLevelSelected_"},
        {Keys::ClutchUnloked("Zonda", 2), "Zonda_ClutchUnloked_2"},
        {Keys::FrontHeight("Zonda"), "Zonda_FrontHeight"},
        {Keys::TrackUnlocked(1), "1TrackUnlocked"},
        {Keys::CarUnlocked(3), "3CarUnlocked"},
    };
    for (auto& [got, want] : cases) EXPECT_EQ(got, want);
}
