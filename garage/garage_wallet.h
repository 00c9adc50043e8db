#pragma once
// The garage wallet "Money", shared by the catalogue and the side screens; never converted to
// or from the coins. Until anything writes it every garage screen reads the same starting
// amount, so a first purchase on any of them spends from what the catalogue shows.
#include "platform/store/settings_store.h"
#include "shell/progress_keys.h"

namespace gearloft::garage {

// The catalogue's StartMoney as the game ships it.
inline constexpr int kStartMoney = 50000;

inline int ReadMoney() { return eng::Prefs().GetInt(Keys::Money, kStartMoney); }

}  // namespace gearloft::garage
