/*
 * Shows, sells and fits upgrade levels for the garage's current car, keeping the results in the
 * preferences store. The five level fields do double duty: LoadPurchasedTuning fills them with the
 * fitted levels, browsing moves them, and fitting stores the one on show. Browsing, buying and
 * fitting reach that level through shownLevel, whose pointers lead into the car list, so a changed
 * Bought flag counts at once. The stats after fitting are written to the catalogue's entry, and
 * the sliders read them back from there. A change of car goes through refreshAll, because levels,
 * ownership and stats all depend on the car index.
 */
#include "garage/performance_tuning.h"

#include <fmt/format.h>

#include <string>

#include "garage/car_selector.h"
#include "garage/garage_wallet.h"
#include "garage/screen_sound.h"
#include "platform/core/log.h"
#include "platform/store/settings_store.h"
#include "shell/progress_keys.h"
#include "world/performances_loader.h"
#include "world/world_objects.h"

namespace gearloft {
using namespace eng;
using world::show;
using P = PerformanceTuning;

// These variables exist for their initialisers, which register the records; nothing reads them
// afterwards, hence maybe_unused.
[[maybe_unused]] static auto gEngine =
    registerRecord<P::Engine>("Engine").FIELD(price).FIELD(HP).FIELD(Bought);
[[maybe_unused]] static auto gTurbo =
    registerRecord<P::Turbo>("Turbo").FIELD(price).FIELD(NM).FIELD(Bought);
[[maybe_unused]] static auto gBrake =
    registerRecord<P::Brake>("Brake").FIELD(price).FIELD(BNM).FIELD(Bought);
[[maybe_unused]] static auto gN2O =
    registerRecord<P::N2O>("N2O").FIELD(price).FIELD(NM).FIELD(Bought);
[[maybe_unused]] static auto gClutch =
    registerRecord<P::Clutch>("Clutch").FIELD(price).FIELD(NM).FIELD(Bought);
[[maybe_unused]] static auto gCars = registerRecord<P::Cars>("Cars")
                                         .FIELD(CarName)
                                         .FIELD(CarEngine)
                                         .FIELD(CarTurbo)
                                         .FIELD(CarBrake)
                                         .FIELD(CarN2O)
                                         .FIELD(CarClutch)
                                         .FIELD(Torque)
                                         .FIELD(HorsePower)
                                         .FIELD(BrakeTorque);

REGISTER(PerformanceTuning)
    .base<GaragePerformanceTuning>()
    .FIELD(car)
    .FIELD(LevelText)
    .FIELD(PerformancePrice)
    .FIELD(Buy)
    .FIELD(Fit)
    .FIELD(NotMoney)
    .FIELD(CarTorqueUI)
    .FIELD(CarHpUI)
    .FIELD(CarBrakeUI)
    .FIELD(CategorySelected)
    .FIELD(CategoryImage)
    .FIELD(CategoryImageUI)
    .FIELD(NextCategoryImageUI)
    .FIELD(PreviuosCategoryImageUI)
    .FIELD(AuSource)
    .FIELD(ButtonSound)
    .FIELD(BuySound)
    .FIELD(NotMoneySound)
    .FIELD(FitSound)
    .FIELD(FSTP)
    .FIELD(CarSelectorScript)
    .FIELD(CarSelected)
    .FIELD(PreviousCarSelected)
    .FIELD(EngineLevelSelected)
    .FIELD(TurboLevelSelected)
    .FIELD(BrakeLevelSelected)
    .FIELD(ClutchLevelSelected)
    .FIELD(N2OLevelSelected)
    .FIELD(Money)
    .FIELD(MoneyText)
    .FIELD(AutoInstallParts)
    .method("SetCarSelected", &P::SetCarSelected)
    .method("LoadPurchasedTuning", &P::LoadPurchasedTuning)
    .method("UpdateAllValues", &P::UpdateAllValues)
    .method("Load", &P::Load)
    .method("UpdateCarStatsSlider", &P::UpdateCarStatsSlider)
    .method("NextCategory", &P::NextCategory)
    .method("PreviousCategory", &P::PreviousCategory)
    .method("NextLevel", &P::NextLevel)
    .method("PreviousLevel", &P::PreviousLevel)
    .method("BuyPerformance", &P::BuyPerformance)
    .method("FitPerformance", &P::FitPerformance)
    .method("NotMoneyBack", &P::NotMoneyBack);

// The row order is the meaning of CategorySelected and must match the case numbers in levelOf,
// levelCount and level. The key words are part of stored progress: changing one leaves what
// players saved under the old word unread.
const std::array<P::Category, P::kCategories>& P::categories() {
    // Turbo, clutch and N2O share the torque stat: the last one fitted is what shows.
    static const std::array<Category, kCategories> rows{{
        {"engine", kEngineLevelKey, "_EngineUnlocked_", "_EngineStats", Stat::HorsePower},
        {"turbo", kTurboLevelKey, "_TurboUnlocked_", "_TurboStats", Stat::Torque},
        {"brake", kBrakeLevelKey, "_BrakeUnlocked_", "_BrakeStats", Stat::BrakeTorque},
        // The store has always spelled this one without the c.
        {"clutch", "_ClutchLevelSelected_", "_ClutchUnloked_", "_TurboStats", Stat::Torque},
        {"N2O", "_N2OLevelSelected_", "_N2OUnlocked_", "_TurboStats", Stat::Torque},
    }};
    return rows;
}

namespace {
std::string stage(int level) { return "Stage " + std::to_string(level); }
// C++ keeps the sign in a remainder, so n is added before the second one: wrap(-1, 5) gives (-1 +
// 5) % 5 = 4, and wrap(5, 5) gives 0. An empty list gives 0 rather than a division by zero, so
// callers must still check that index 0 exists.
int wrap(int i, int n) { return n <= 0 ? 0 : ((i % n) + n) % n; }
}  // namespace

// Returns a reference because loading and browsing write through it. A category outside 1 to 4
// lands on the engine field, so callers wrap the index first.
int& P::levelOf(int category) {
    switch (category) {
        case 1: return TurboLevelSelected;
        case 2: return BrakeLevelSelected;
        case 3: return ClutchLevelSelected;
        case 4: return N2OLevelSelected;
        default: return EngineLevelSelected;
    }
}

P::Cars* P::current() {
    // The sign is tested before the cast, since a negative index turned into size_t would become a
    // huge number.
    if (CarSelected >= 0 && size_t(CarSelected) < car.size()) return &car[size_t(CarSelected)];
    Debug::LogWarning(fmt::format("PerformanceTuning: no car {} among {}", CarSelected, car.size()));
    return nullptr;
}

int P::levelCount(const Cars& c, int category) const {
    switch (category) {
        case 0: return int(c.CarEngine.size());
        case 1: return int(c.CarTurbo.size());
        case 2: return int(c.CarBrake.size());
        case 3: return int(c.CarClutch.size());
        case 4: return int(c.CarN2O.size());
        default: return 0;
    }
}

// An empty view means there is no such level, and callers test price to find out; the three
// pointers are set together or not at all. They point into the car's vectors, so a view must not
// be kept across a change to those lists.
P::LevelView P::level(Cars& c, int category, int i) {
    if (i < 0 || i >= levelCount(c, category)) return {};
    const auto at = size_t(i);
    switch (category) {
        case 0: return {&c.CarEngine[at].price, &c.CarEngine[at].HP, &c.CarEngine[at].Bought};
        case 1: return {&c.CarTurbo[at].price, &c.CarTurbo[at].NM, &c.CarTurbo[at].Bought};
        case 2: return {&c.CarBrake[at].price, &c.CarBrake[at].BNM, &c.CarBrake[at].Bought};
        case 3: return {&c.CarClutch[at].price, &c.CarClutch[at].NM, &c.CarClutch[at].Bought};
        case 4: return {&c.CarN2O[at].price, &c.CarN2O[at].NM, &c.CarN2O[at].Bought};
        default: return {};
    }
}

P::LevelView P::shownLevel(Cars** out) {
    Cars* c = current();
    // The car is handed out even when the level is missing, so a caller may use it without a check
    // only once price is known to be set.
    if (out) *out = c;
    if (!c) return {};
    const int cat = wrap(CategorySelected, kCategories);
    LevelView v = level(*c, cat, levelOf(cat));
    // A stored level the car's list lacks is passed over rather than read past the list.
    if (!v.price)
        Debug::LogWarning(fmt::format("PerformanceTuning: {} has no {} level {}", c->CarName,
                                      categories()[size_t(cat)].name, levelOf(cat)));
    return v;
}

// Picks the car by the catalogue's own selection, not by CarSelected here. The two indexes have to
// agree, or one car's numbers would be written onto another.
float* P::catalogueStat(Stat s) {
    if (!CarSelectorScript) return nullptr;
    auto& list = CarSelectorScript->car;
    const int i = CarSelectorScript->CarSelected;
    if (i < 0 || size_t(i) >= list.size()) return nullptr;
    // Inside this class plain Cars means the shop's nested record, so the catalogue's type needs
    // the namespace in front.
    gearloft::Cars& c = list[size_t(i)];
    switch (s) {
        case Stat::HorsePower: return &c.HorsePower;
        case Stat::Torque: return &c.Torque;
        case Stat::BrakeTorque: return &c.BrakeTorque;
    }
    return nullptr;
}

void P::Start() {
    // A selector on the same object replaces the linked one; without it the link set beforehand
    // stays in use.
    if (auto* selector = gameObject()->GetComponent<CarSelector>()) CarSelectorScript = selector;
    // The index must be taken before refreshAll, which builds the level keys from it.
    if (CarSelectorScript) CarSelected = PreviousCarSelected = CarSelectorScript->CarSelected;
    // The catalogue hands its car changes to the shop that came with it.
    if (CarSelectorScript && !CarSelectorScript->PerformanceScript) CarSelectorScript->PerformanceScript = this;
    if (auto* source = gameObject()->GetComponent<AudioSource>()) AuSource = source;
    refreshAll();
}

void P::SetCarSelected(int carIndex) {
    CarSelected = carIndex;
    refreshAll();
}

void P::refreshAll() {
    LoadPurchasedTuning();
    UpdateAllValues();
    Load();
    UpdateCarStatsSlider();
}

// Despite the name this reads the fitted levels, not ownership. The key begins with the car's
// index, so car 2's clutch is under "2_ClutchLevelSelected_", and reordering the car list would
// hand stored levels to other cars. A car with nothing stored gets level 0.
void P::LoadPurchasedTuning() {
    for (int cat = 0; cat < kCategories; ++cat)
        levelOf(cat) =
            Prefs().GetInt(std::to_string(CarSelected) + categories()[size_t(cat)].levelKey, 0);
}

void P::UpdateAllValues() {
    // The wallet is read afresh at each refresh, so money spent or earned elsewhere shows up here.
    Money = garage::ReadMoney();
    if (MoneyText) MoneyText->text = std::to_string(Money) + " $";
    const int L = levelOf(wrap(CategorySelected, kCategories));
    const LevelView v = shownLevel();
    // Level 0 is stock and is not for sale whatever its flag says. The price test comes before
    // Bought is followed, because both pointers are null when the car lacks the level.
    const bool forSale = L != 0 && v.price && !*v.Bought;
    if (PerformancePrice) PerformancePrice->text = forSale ? std::to_string(*v.price) + " $" : "";
    show(Buy, forSale);
    show(Fit, !forSale);
}

void P::Load() {
    if (LevelText) LevelText->text = stage(levelOf(wrap(CategorySelected, kCategories)));
    Cars* c = current();
    if (!c) return;
    // The store overrides the Bought flags set in the car list: a level without a stored 1 becomes
    // unbought. The loop bounds keep level() from returning an empty view, so its pointer is
    // followed unchecked.
    for (int cat = 0; cat < kCategories; ++cat)
        for (int i = 0; i < levelCount(*c, cat); ++i)
            *level(*c, cat, i).Bought =
                Prefs().GetInt(c->CarName + categories()[size_t(cat)].boughtKey + std::to_string(i),
                               0) == 1;
    // The three key words repeat the statsKey column of the category table and must be changed
    // along with it. With nothing stored, the catalogue's present value is the default and so
    // stays as it was.
    for (Stat s : {Stat::HorsePower, Stat::Torque, Stat::BrakeTorque}) {
        float* stat = catalogueStat(s);
        if (!stat) continue;
        const char* key = s == Stat::HorsePower ? "_EngineStats"
                          : s == Stat::Torque   ? "_TurboStats"
                                                : "_BrakeStats";
        *stat = Prefs().GetFloat(c->CarName + key, *stat);
    }
}

// Reads the catalogue only, so it has to run after Load or FitPerformance has put the new numbers
// there. A missing slider or catalogue car is passed over.
void P::UpdateCarStatsSlider() {
    const std::pair<Ref<Slider>*, Stat> sliders[] = {
        {&CarTorqueUI, Stat::Torque}, {&CarHpUI, Stat::HorsePower}, {&CarBrakeUI, Stat::BrakeTorque}};
    for (auto& [slider, s] : sliders)
        if (*slider)
            if (const float* stat = catalogueStat(s)) (*slider)->setValue(*stat);
}

void P::showCategory() {
    const int n = int(CategoryImage.size());
    // The number of icons decides how far browsing goes: with five, a step on from 4 returns to 0.
    // Without icons the selection stays at 0 and the images get a null sprite.
    CategorySelected = wrap(CategorySelected, n);
    auto icon = [&](int i) { return n > 0 ? CategoryImage[size_t(wrap(i, n))] : nullptr; };
    if (CategoryImageUI) CategoryImageUI->sprite = icon(CategorySelected);
    if (NextCategoryImageUI) NextCategoryImageUI->sprite = icon(CategorySelected + 1);
    if (PreviuosCategoryImageUI) PreviuosCategoryImageUI->sprite = icon(CategorySelected - 1);
    if (LevelText) LevelText->text = stage(levelOf(wrap(CategorySelected, kCategories)));
    UpdateAllValues();
}

void P::NextCategory() {
    garage::PlayOn(AuSource, ButtonSound);
    ++CategorySelected;
    showCategory();
}

void P::PreviousCategory() {
    garage::PlayOn(AuSource, ButtonSound);
    --CategorySelected;
    showCategory();
}

void P::stepLevel(int by) {
    garage::PlayOn(AuSource, ButtonSound);
    const int cat = wrap(CategorySelected, kCategories);
    // Only the field moves here; the store keeps the fitted level until FitPerformance, so
    // reloading the car undoes the browsing. With four levels, a step back from 0 shows level 3.
    if (Cars* c = current()) levelOf(cat) = wrap(levelOf(cat) + by, levelCount(*c, cat));
    if (LevelText) LevelText->text = stage(levelOf(cat));
    UpdateAllValues();
}

void P::NextLevel() { stepLevel(+1); }
void P::PreviousLevel() { stepLevel(-1); }

void P::BuyPerformance() {
    Cars* c = nullptr;
    const LevelView v = shownLevel(&c);
    if (!v.price) return;
    // The price is compared with the wallet as it is now, not with the figure last shown. Having
    // exactly the price is enough.
    Money = garage::ReadMoney();
    if (Money < *v.price) {
        show(NotMoney, true);
        garage::PlayOn(AuSource, NotMoneySound);
        UpdateAllValues();
        return;
    }
    const int cat = wrap(CategorySelected, kCategories);
    const int L = levelOf(cat);
    Money -= *v.price;
    Prefs().SetInt(Keys::Money, Money);
    *v.Bought = true;
    // Ownership is keyed by the car's name and the level number, in the same form that Load reads.
    // The flag in memory is set as well, so the refresh below already sees the level as bought.
    Prefs().SetInt(c->CarName + categories()[size_t(cat)].boughtKey + std::to_string(L), 1);
    show(Buy, false);
    show(Fit, true);
    garage::PlayOn(AuSource, BuySound);
    UpdateAllValues();
    // FitPerformance looks up the shown level again, and nothing since the purchase has moved it,
    // so the level just bought is the one fitted.
    if (AutoInstallParts) FitPerformance();
}

void P::FitPerformance() {
    if (!FitSound.empty()) {
        // FSTP can be set from outside, so it is brought into range before use; the fit sounds
        // then play in turn, starting over after the last.
        FSTP = wrap(FSTP, int(FitSound.size()));
        garage::PlayOn(AuSource, FitSound[size_t(FSTP)]);
        FSTP = (FSTP + 1) % int(FitSound.size());
    }
    Cars* c = nullptr;
    const LevelView v = shownLevel(&c);
    if (v.price) {
        const int cat = wrap(CategorySelected, kCategories);
        const Category& row = categories()[size_t(cat)];
        Prefs().SetInt(std::to_string(CarSelected) + row.levelKey, levelOf(cat));
        const float stock = row.stat == Stat::HorsePower ? c->HorsePower
                            : row.stat == Stat::Torque   ? c->Torque
                                                         : c->BrakeTorque;
        // The bonus is added to the stock figure, not to the current one, so fitting again does
        // not pile up. With a stock torque of 300, a turbo of 40 gives 340, and a clutch of 20
        // fitted next gives 320, not 360.
        const float value = stock + *v.bonus;
        if (float* stat = catalogueStat(row.stat)) *stat = value;
        Prefs().SetFloat(c->CarName + row.statsKey, value);
    }
    UpdateAllValues();
    UpdateCarStatsSlider();
}

void P::NotMoneyBack() {
    garage::PlayOn(AuSource, ButtonSound);
    UpdateAllValues();
}

}  // namespace gearloft
