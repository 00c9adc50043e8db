/*
 * Turns names and numbers into the text under which values are saved: constants for single values,
 * small functions for values kept per vehicle, slot, car or track. The functions pass their parts
 * to a detail::join overload in the order they appear in the key. Nothing here touches the store;
 * callers hand over the result, as the menu does with Prefs().GetInt(Keys::CurrentGun(i)).
 * Changing a string or the order of its parts cuts existing saves off from their values. Indices
 * are not range-checked.
 */
#pragma once
// The save format: every settings-store key the game reads or writes, composed in one
// place. Numbers are written in decimal without leading zeros and parts are joined without
// separators, so "CurrentGun1" and "CurrentGun10" are different keys.
#include <string>
#include <string_view>

namespace gearloft::Keys {

namespace detail {
// Number last: "CurrentGun" and 10 give "CurrentGun10". The view is copied into a string first,
// and the result is returned by value, so a pointer into it must not outlive the returned string.
inline std::string join(std::string_view a, int n) { return std::string(a) + std::to_string(n); }
// Number first: 3 and "RedMat" give "3RedMat". Argument order alone selects this overload, so
// swapping the arguments still compiles but yields a different key.
inline std::string join(int n, std::string_view b) { return std::to_string(n) + std::string(b); }
inline std::string join(std::string_view a, std::string_view b) {
    return std::string(a) + std::string(b);
}
// Adds no separator of its own, so the underscores must be part of the middle text: "Alpha",
// "_Wheels_" and 2 give "Alpha_Wheels_2".
inline std::string join(std::string_view a, std::string_view b, int n) {
    return std::string(a) + std::string(b) + std::to_string(n);
}
}  // namespace detail

// Coins and overall progress.
inline constexpr const char* TotalCoins = "TotalCoins";
// A count of open levels. The menu raises 0 to 1 when it wakes.
inline constexpr const char* TotalLevelUnlocked = "TotalLevelUnlocked";
// A zero-based vehicle index, the same one CurrentGun takes.
inline constexpr const char* SelectedGun = "SelectedGun";
// The menu writes 1 here for the showroom and 0 for its other modes.
inline constexpr const char* SelectedLevel = "SelectedLevel";
inline constexpr const char* levelselection = "levelselection";
// 0 until the menu has made its first-run grants, then 1. Clearing it makes them run again.
inline constexpr const char* ZorvanFirstTime = "ZorvanFirstTime";
inline constexpr const char* FirstEntry = "FirstEntry";
// Shares its name with a menu method, so code inside that class needs the Keys:: prefix to reach
// the text.
inline constexpr const char* RemoveAds = "RemoveAds";
inline constexpr const char* Money = "Money";

// Vehicles, by vehicle index i.
inline std::string CurrentGun(int i) { return detail::join("CurrentGun", i); }
// A running count stored beside the CurrentGun flags. Setting a flag does not change it.
inline constexpr const char* totalCarsUnlocked = "totalCarsUnlocked";
// Records that the offer was taken, which hides it in the menu. Ownership itself is in the
// CurrentGun flags.
inline constexpr const char* UnlockAllCars = "UnlockAllCars";
inline constexpr const char* UnlockAllBikes = "UnlockAllBikes";

// Open world.
inline std::string wall(int w) { return detail::join("wall", w); }
// A rewarded offer's progress is kept under the name of its object in the scene, as is:
// RewardedAdConfig::ItemName.

// Garage paint, per garage car i.
inline std::string RedMat(int i) { return detail::join(i, "RedMat"); }
inline std::string GreenMat(int i) { return detail::join(i, "GreenMat"); }
inline std::string BlueMat(int i) { return detail::join(i, "BlueMat"); }
inline std::string GlossMat(int i) { return detail::join(i, "GlossMat"); }
inline std::string MetalMat(int i) { return detail::join(i, "MetalMat"); }
inline std::string Livery(int i) { return detail::join(i, "Livery"); }
// The glass values take four keys per car, so saving or clearing them means handling all four.
inline std::string GlassR(int i) { return detail::join(i, "GlassR"); }
inline std::string GlassG(int i) { return detail::join(i, "GlassG"); }
inline std::string GlassB(int i) { return detail::join(i, "GlassB"); }
inline std::string GlassA(int i) { return detail::join(i, "GlassA"); }
// The 1 inside the text is fixed and is not the car index: car 2 gives "2wheel1R".
inline std::string wheel1R(int i) { return detail::join(i, "wheel1R"); }
inline std::string wheel1G(int i) { return detail::join(i, "wheel1G"); }
inline std::string wheel1B(int i) { return detail::join(i, "wheel1B"); }
inline std::string neonR(int i) { return detail::join(i, "neonR"); }
inline std::string neonG(int i) { return detail::join(i, "neonG"); }
inline std::string neonB(int i) { return detail::join(i, "neonB"); }
inline std::string PulseSpeed(int i) { return detail::join(i, "PulseSpeed"); }
// From here to Decals the index comes last: car 2 has "Plate2" but "2neonB".
inline std::string Plate(int i) { return detail::join("Plate", i); }
inline std::string Plate_Text(int i) { return detail::join("Plate_Text", i); }
inline std::string WindShield_Decal(int i) { return detail::join("WindShield_Decal", i); }
inline std::string RustTexture(int i) { return detail::join("RustTexture", i); }
inline std::string Decals(int i) { return detail::join("Decals", i); }

// Shops and tuning, by shop slot k, car number n or car name.
inline std::string Torque(int k) { return detail::join("Torque", k); }
inline std::string Brake(int k) { return detail::join("Brake", k); }
inline std::string TopSpeed(int k) { return detail::join("TopSpeed", k); }
inline std::string Wheel(int k) { return detail::join("Wheel", k); }
inline std::string Sticker(int k) { return detail::join("Sticker", k); }
// Not to be confused with Wheel, which has only a slot number: Wheel(2) is "Wheel2", while this
// one also starts with the car name.
inline std::string Wheels(std::string_view name, int k) {
    return detail::join(name, "_Wheels_", k);
}
inline std::string WheelSelected(int n) { return detail::join(n, "WheelSelected"); }
inline std::string FrontBumperSelected(int n) { return detail::join(n, "FrontBumperSelected"); }
inline std::string RearBumperSelected(int n) { return detail::join(n, "RearBumperSelected"); }
inline std::string SideSkirtSelected(int n) { return detail::join(n, "SideSkirtSelected"); }
inline std::string HoodSelected(int n) { return detail::join(n, "HoodSelected"); }
inline std::string RoofSelected(int n) { return detail::join(n, "RoofSelected"); }
inline std::string SpoilerSelected(int n) { return detail::join(n, "SpoilerSelected"); }
// The closing underscore belongs to the key although nothing follows it: car 4 gives
// "4_EngineLevelSelected_". The next four keys do the same.
inline std::string EngineLevelSelected(int n) { return detail::join(n, "_EngineLevelSelected_"); }
inline std::string TurboLevelSelected(int n) { return detail::join(n, "_TurboLevelSelected_"); }
inline std::string BrakeLevelSelected(int n) { return detail::join(n, "_BrakeLevelSelected_"); }
inline std::string ClutchLevelSelected(int n) { return detail::join(n, "_ClutchLevelSelected_"); }
inline std::string N2OLevelSelected(int n) { return detail::join(n, "_N2OLevelSelected_"); }
// The name goes in exactly as given, so a car that is renamed, even just in case, loses sight of
// its saved values.
inline std::string FrontHeight(std::string_view name) { return detail::join(name, "_FrontHeight"); }
inline std::string BackHeight(std::string_view name) { return detail::join(name, "_BackHeight"); }
inline std::string FrontCamber(std::string_view name) { return detail::join(name, "_FrontCamber"); }
inline std::string BackCamber(std::string_view name) { return detail::join(name, "_BackCamber"); }
inline std::string FrontOffset(std::string_view name) { return detail::join(name, "_FrontOffset"); }
inline std::string BackOffset(std::string_view name) { return detail::join(name, "_BackOffset"); }
// One key per car and value of s, so each is stored by itself: "Alpha" with 2 gives
// "Alpha_EngineUnlocked_2".
inline std::string EngineUnlocked(std::string_view name, int s) {
    return detail::join(name, "_EngineUnlocked_", s);
}
inline std::string TurboUnlocked(std::string_view name, int s) {
    return detail::join(name, "_TurboUnlocked_", s);
}
inline std::string BrakeUnlocked(std::string_view name, int s) {
    return detail::join(name, "_BrakeUnlocked_", s);
}
// Spelled so in the save data.
inline std::string ClutchUnloked(std::string_view name, int s) {
    return detail::join(name, "_ClutchUnloked_", s);
}
inline std::string N2OUnlocked(std::string_view name, int s) {
    return detail::join(name, "_N2OUnlocked_", s);
}
inline std::string EngineStats(std::string_view name) { return detail::join(name, "_EngineStats"); }
inline std::string TurboStats(std::string_view name) { return detail::join(name, "_TurboStats"); }
inline std::string BrakeStats(std::string_view name) { return detail::join(name, "_BrakeStats"); }
inline constexpr const char* CarSelected = "CarSelected";
// Separate from CurrentGun: index 0 gives "0CarUnlocked" here and "CurrentGun0" there, and writing
// one leaves the other unchanged.
inline std::string CarUnlocked(int i) { return detail::join(i, "CarUnlocked"); }
inline constexpr const char* Bloom = "Bloom";

// Garage side screens.
inline std::string Life(std::string_view name) { return detail::join(name, "_Life"); }
inline std::string TrackUnlocked(int t) { return detail::join(t, "TrackUnlocked"); }
inline std::string TrackScore(int t) { return detail::join(t, "TrackScore"); }
inline constexpr const char* Resolution = "Resolution";
inline constexpr const char* Quality = "Quality";
inline constexpr const char* FullScreen = "FullScreen";
inline constexpr const char* DPIfactor = "DPIfactor";
// The capital L is part of the saved key; changing the string would lose the stored value.
inline constexpr const char* PLayerName = "PLayerName";

// Audio.
inline constexpr const char* MusicVolume = "MusicVolume";
inline constexpr const char* TuningIndex = "TuningIndex";
inline constexpr const char* RaceIndex = "RaceIndex";

}  // namespace gearloft::Keys
