#pragma once
// The HUD's seam with the rewarded offers: the offers raise it and sit below the HUD, so it is
// theirs (ads/hud_rewards.h).
#include "ads/hud_rewards.h"
