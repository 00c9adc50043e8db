/*
 * Runs the wheel shop of the tuning garage: it steps through the wheel sets of one car, shows the
 * chosen one on the model, sells it and fits it. Opening the shop or changing car leads to Load,
 * which binds the models, reads the bought flags and the fitted index from the settings store,
 * then shows that set. Browsing changes WheelSelected in memory alone, while fitting writes it to
 * the store, so a reload drops a set that was merely looked at. Money is a copy of the stored
 * wallet and is read again before a purchase is judged.
 */
#include "garage/tuning_controller.h"

#include <fmt/format.h>

#include "garage/car_selector.h"
#include "garage/garage_wallet.h"
#include "garage/modification_manager.h"
#include "platform/audio/audio.h"
#include "platform/core/log.h"
#include "platform/store/settings_store.h"
#include "platform/ui/widgets.h"
#include "shell/progress_keys.h"
#include "view/cameras/garage_camera_pivot.h"
#include "world/world_objects.h"

namespace gearloft {
using namespace eng;
using world::show;
using T = TuningController;

// The body part records differ in the name of their model member alone, so the macro takes that
// name; wheel sets hold four models and are registered separately below.
#define PART_RECORD(R, part) REGISTER_RECORD(R).FIELD(part).FIELD(Price).FIELD(unlocked)
PART_RECORD(FrontBumperParts, FrontBumper);
PART_RECORD(RearBumperParts, RearBumper);
PART_RECORD(SideSkirtParts, SideSkirt);
PART_RECORD(HoodsParts, Hood);
PART_RECORD(RoofsParts, Roof);
PART_RECORD(SpoilersParts, Spoiler);
#undef PART_RECORD

REGISTER_RECORD(WheelsParts)
    .FIELD(WheelFR)
    .FIELD(WheelRR)
    .FIELD(WheelFL)
    .FIELD(WheelRL)
    .FIELD(Price)
    .FIELD(unlocked);

REGISTER_RECORD(TuningCars)
    .FIELD(CarName)
    .FIELD(FrontBumpers)
    .FIELD(RearBumpers)
    .FIELD(SideSkirts)
    .FIELD(Hoods)
    .FIELD(Roofs)
    .FIELD(spoilers)
    .FIELD(Wheels);

// Method names are given as separate strings, so renaming a C++ method leaves its registered name
// as it was.
REGISTER(TuningController)
    .base<GarageTuningController>()
    .FIELD(MoveCameraPos)
    .FIELD(wheelParent)
    .FIELD(TuningCar)
    .FIELD(CarSelectorScript)
    .FIELD(TuningCarSelected)
    .FIELD(PreviousTuningCarSelected)
    .FIELD(CategorySelected)
    .FIELD(CategoryImage)
    .FIELD(CategoryImageUI)
    .FIELD(FrontBumperSelected)
    .FIELD(RearBumperSelected)
    .FIELD(SideSkirtSelected)
    .FIELD(HoodSelected)
    .FIELD(RoofSelected)
    .FIELD(SpoilerSelected)
    .FIELD(WheelSelected)
    .FIELD(Money)
    .FIELD(MoneyText)
    .FIELD(Locked)
    .FIELD(PartPrice)
    .FIELD(Buy)
    .FIELD(Fit)
    .FIELD(NotMoney)
    .FIELD(AuSource)
    .FIELD(ButtonSound)
    .FIELD(BuySound)
    .FIELD(NotMoneySound)
    .FIELD(FitSound)
    .FIELD(FSTP)
    .FIELD(AutoInstallParts)
    .FIELD(start)
    .FIELD(wheel)
    .method("SetCarSelected", &T::SetCarSelected)
    .method("Load", &T::Load)
    .method("ShowParts", &T::ShowParts)
    .method("UpdateAllValues", &T::UpdateAllValues)
    .method("AssignWheel", &T::AssignWheel)
    .method("NextTuningCategory", &T::NextTuningCategory)
    .method("PreviousTuningCategory", &T::PreviousTuningCategory)
    .method("NextTuningPart", &T::NextTuningPart)
    .method("PreviousTuningPart", &T::PreviousTuningPart)
    .method("SelectTunningPart", &T::SelectTunningPart)
    .method("CategorypartSelected", &T::CategorypartSelected)
    .method("BuyPart", &T::BuyPart)
    .method("SelectTuningPart", &T::SelectTuningPart)
    .method("Back", &T::Back)
    .method("NotMoneyBack", &T::NotMoneyBack);

// The pointer goes straight into TuningCar, so writes through it change the catalogue itself;
// don't keep it across a change to that vector's size.
TuningCars* TuningController::car() {
    if (TuningCarSelected < 0 || size_t(TuningCarSelected) >= TuningCar.size()) return nullptr;
    return &TuningCar[size_t(TuningCarSelected)];
}

int TuningController::wheelSets() {
    auto* c = car();
    return c ? int(c->Wheels.size()) : 0;
}

// The sounds share one source, so each call replaces the clip set by the call before. A missing
// source or clip means silence, not an error.
void TuningController::play(const std::shared_ptr<AudioClip>& clip) {
    if (!AuSource || !clip) return;
    AuSource->clip = clip;
    AuSource->Play();
}

void TuningController::Start() {
    CarSelectorScript = gameObject()->GetComponent<CarSelector>();
    AuSource = gameObject()->GetComponent<AudioSource>();
    // Must be noted before Load: takeHolders fills wheelParent, after which an empty list could no
    // longer tell that the holders have to follow the car.
    holdersFromCar_ = wheelParent.empty();
    started_ = true;
    auto m = Gearloft_Manager::Instance;
    if (m) TuningCarSelected = PreviousTuningCarSelected = m->SelectedCar;
    if (m && m->bike) {
        CategorySelected = 0;
        return;
    }
    Load();
    ShowParts();
    CategorySelected = kWheelCategory;
}

// Does nothing until Start has run, because holdersFromCar_ is not yet decided and Load would skip
// binding the holders. After that, a changed car goes through SetCarSelected, while the same car
// is just reloaded.
void TuningController::OnEnable() {
    auto m = Gearloft_Manager::Instance;
    if (!started_ || !m || m->bike) return;
    if (m->SelectedCar != TuningCarSelected) SetCarSelected(m->SelectedCar);
    else Load();
}

void TuningController::takeHolders() {
    auto m = Gearloft_Manager::Instance;
    wheelParent.clear();
    if (!m || TuningCarSelected < 0 || size_t(TuningCarSelected) >= m->driveCars.size()) return;
    GameObject* carObj = m->driveCars[size_t(TuningCarSelected)].get();
    if (!carObj) return;
    // The order gives the holder indices that AssignWheel relies on. A missing holder is kept as
    // null so that those after it don't move down an index.
    for (const char* w : {"Wheel FR", "Wheel RR", "Wheel FL", "Wheel RL"}) {
        Transform* t = carObj->transform()->Find(std::string(w) + "/Model/Sets");
        wheelParent.push_back(t ? t->gameObject() : nullptr);
    }
    AssignWheel();
}

// WheelSelected is not reset with the others because Load replaces it with the index stored for
// the new car.
void TuningController::SetCarSelected(int c) {
    TuningCarSelected = c;
    FrontBumperSelected = RearBumperSelected = SideSkirtSelected = 0;
    HoodSelected = RoofSelected = SpoilerSelected = 0;
    Load();
}

void TuningController::Load() {
    // Binding comes first, since ShowParts below switches on the models that AssignWheel has put
    // into the sets.
    if (holdersFromCar_) takeHolders();
    if (auto* c = car()) {
        for (size_t i = 0; i < c->Wheels.size(); ++i)
            c->Wheels[i].unlocked = Prefs().GetInt(Keys::Wheels(c->CarName, int(i)), 0) == 1;
    }
    WheelSelected = Prefs().GetInt(Keys::WheelSelected(TuningCarSelected), 0);
    ShowParts();
    UpdateAllValues();
}

void TuningController::hideAllWheels() {
    auto* c = car();
    if (!c) return;
    for (auto& w : c->Wheels) show(w.WheelFL, false);
    for (auto& w : c->Wheels) show(w.WheelFR, false);
    for (auto& w : c->Wheels) show(w.WheelRL, false);
    for (auto& w : c->Wheels) show(w.WheelRR, false);
}

// Switches models on without hiding others, so callers run hideAllWheels first. An index outside
// the list, such as 4 with four sets, logs a warning and shows nothing.
void TuningController::showWheelSet(int i) {
    auto* c = car();
    if (!c) return;
    if (i < 0 || i >= int(c->Wheels.size())) {
        Debug::LogWarning(
            fmt::format("{}: {} has no wheel set {}", gameObject()->name, c->CarName, i));
        return;
    }
    auto& w = c->Wheels[size_t(i)];
    show(w.WheelFR, true);
    show(w.WheelRR, true);
    show(w.WheelFL, true);
    show(w.WheelRL, true);
}

void TuningController::ShowParts() {
    hideAllWheels();
    showWheelSet(WheelSelected);
    UpdateAllValues();
}

// The garage screens share one wallet and one starting amount (garage_wallet.h).
void TuningController::UpdateAllValues() {
    Money = garage::ReadMoney();
}

void TuningController::AssignWheel() {
    auto* c = car();
    const int sets = wheelSets();
    if (!c || sets == 0 || wheelParent.size() < 4) return;
    // Holder k's models go to this member of each set.
    Ref<GameObject> WheelsParts::*const member[4] = {&WheelsParts::WheelFR, &WheelsParts::WheelRR,
                                                   &WheelsParts::WheelFL, &WheelsParts::WheelRL};
    for (int k : {2, 0, 1, 3}) {
        if (!wheelParent[size_t(k)]) continue;
        Transform* holder = wheelParent[size_t(k)]->transform();
        // Block by block: a later block overwrites an earlier one.
        for (int child = 0; child < holder->childCount(); ++child)
            c->Wheels[size_t(child % sets)].*member[k] = holder->GetChild(child)->gameObject();
    }
}

void TuningController::NextTuningCategory() {
    play(ButtonSound);
    const int n = int(CategoryImage.size());
    if (n > 0) CategorySelected = (CategorySelected + 1) % n;
    UpdateAllValues();
}

void TuningController::PreviousTuningCategory() {
    play(ButtonSound);
    const int n = int(CategoryImage.size());
    // Adding n keeps the left side from going negative, as C++ would then give a negative
    // remainder: with 7 categories, 0 steps back to (0 - 1 + 7) % 7 = 6. The test for n also
    // avoids dividing by zero.
    if (n > 0) CategorySelected = (CategorySelected - 1 + n) % n;
    UpdateAllValues();
}

void TuningController::moveToWheels() {
    GarageCameraPivot* pivot = MoveCameraPos.get();
    if (!pivot && Gearloft_Manager::Instance) pivot = Gearloft_Manager::Instance->cameraPivot.get();
    if (pivot) pivot->MoveCamPivot(kWheelView);
}

void TuningController::NextTuningPart() {
    play(ButtonSound);
    if (CategorySelected == kWheelCategory) {
        ++WheelSelected;
        moveToWheels();
        // Wraps past the last set: with 4 sets, 3 goes to 4 and then to 0.
        if (WheelSelected >= wheelSets()) WheelSelected = 0;
    }
    hideAllWheels();
    showWheelSet(WheelSelected);
    UpdateAllValues();
}

void TuningController::PreviousTuningPart() {
    play(ButtonSound);
    if (CategorySelected == kWheelCategory) {
        --WheelSelected;
        if (WheelSelected < 0) WheelSelected = wheelSets() - 1;
    }
    hideAllWheels();
    showWheelSet(WheelSelected);
    UpdateAllValues();
}

void TuningController::SelectTunningPart(int Wheelid) {
    if (CategorySelected == kWheelCategory) {
        WheelSelected = Wheelid;
        moveToWheels();
        if (WheelSelected >= wheelSets()) WheelSelected = 0;
    }
    hideAllWheels();
    showWheelSet(WheelSelected);
    UpdateAllValues();
}

void TuningController::CategorypartSelected(int /*id*/) { CategorySelected = kWheelCategory; }

void TuningController::BuyPart() {
    if (CategorySelected == kWheelCategory) {
        auto* c = car();
        if (!c || WheelSelected < 0 || WheelSelected >= int(c->Wheels.size())) {
            Debug::LogWarning(fmt::format("{}: no wheel set {} to buy", gameObject()->name,
                                          WheelSelected));
            return;
        }
        auto& set = c->Wheels[size_t(WheelSelected)];
        UpdateAllValues();  // the wallet as stored now, whatever screen spent from it last
        // A wallet equal to the price is enough: 1200 buys a set at 1200 and leaves 0. Too little
        // money returns before anything is stored or fitted.
        if (Money < set.Price) {
            show(NotMoney, true);
            play(NotMoneySound);
            UpdateAllValues();
            return;
        }
        Money -= set.Price;
        // Stored before the refresh further down, which reads the wallet again and would otherwise
        // bring back the old amount.
        Prefs().SetInt(Keys::Money, Money);
        set.unlocked = true;
        Prefs().SetInt(Keys::Wheels(c->CarName, WheelSelected), 1);
        show(Buy, false);
        show(Fit, true);
        play(BuySound);
    }
    UpdateAllValues();
    // The bought flag is already set here, so the ownership check in SelectTuningPart lets the new
    // set through.
    if (AutoInstallParts) SelectTuningPart();
}

void TuningController::SelectTuningPart() {
    // A set with a price is fitted only once bought: the fit button is no way round the wallet.
    if (CategorySelected == kWheelCategory) {
        auto* c = car();
        const bool known = c && WheelSelected >= 0 && WheelSelected < int(c->Wheels.size());
        // A set priced at 0 passes without being bought.
        if (known && !c->Wheels[size_t(WheelSelected)].unlocked &&
            c->Wheels[size_t(WheelSelected)].Price > 0) {
            Debug::Log(fmt::format("{}: wheel set {} is not bought", c->CarName, WheelSelected));
            play(NotMoneySound);
            return;
        }
    }
    if (!FitSound.empty()) {
        // FSTP is a registered field and may hold an index that doesn't suit the list, so it is
        // brought back to 0 before use. With 3 clips the turns run 0, 1, 2, 0.
        if (FSTP < 0 || size_t(FSTP) >= FitSound.size()) FSTP = 0;
        play(FitSound[size_t(FSTP)]);
        if (++FSTP >= int(FitSound.size())) FSTP = 0;
    }
    if (CategorySelected == kWheelCategory)
        Prefs().SetInt(Keys::WheelSelected(TuningCarSelected), WheelSelected);
    UpdateAllValues();
}

// Returns to the fitted set: with set 1 stored and set 3 on view, Load reads 1 again and shows it.
void TuningController::Back() {
    play(ButtonSound);
    Load();
    showWheelSet(WheelSelected);
    UpdateAllValues();
}

void TuningController::NotMoneyBack() { play(ButtonSound); }

}  // namespace gearloft
