/*
 * Runs a typed-code panel on top of the settings store. Awake reads the code words once. Update
 * then handles the key shortcut, mirrors the input field into Cheat and passes Return to
 * CheckCode, which compares the text with each code in turn. Both Update and CheckCode stop at
 * once unless the developer option is on.
 */
#include "garage/cheat_controller.h"

#include <fmt/format.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "garage/garage_wallet.h"
#include "platform/core/assets.h"
#include "platform/core/engine.h"
#include "platform/core/json_file.h"
#include "platform/core/log.h"
#include "platform/core/reflection.h"
#include "platform/input/input.h"
#include "platform/store/settings_store.h"
#include "platform/ui/widgets.h"
#include "shell/progress_keys.h"
#include "world/developer_option.h"
#include "world/world_objects.h"

namespace gearloft {
using namespace eng;
using world::show;

REGISTER(CheatController)
    .FIELD(CheatUI)
    .FIELD(Enabled)
    .FIELD(Cheat)
    .FIELD(CheatField)
    .FIELD(moneyToAdd)
    .FIELD(PlayerMoney)
    .FIELD(SceneToReload)
    .FIELD(MenuCanvas)
    .FIELD(CanvasEnabled)
    .method("CheckCode", &CheatController::CheckCode);

void CheatController::Awake() { readCodeWords(); }

// A code word left out of the file stays empty, and an empty code never matches.
void CheatController::readCodeWords() {
    const auto path = std::filesystem::path(Assets::root()) / "config" / "cheats.json";
    std::error_code ec;
    // Without the file there is no log entry, and the codes keep their empty, unmatched state.
    if (!std::filesystem::exists(path, ec)) return;
    nlohmann::json cfg;
    try {
        cfg = readJsonObject(path);
    } catch (const JsonError& e) {
        // By position only: the parser's words would quote a code word.
        Debug::LogError(e.line ? fmt::format("{}:{}:{}: not valid JSON; the cheat codes are off",
                                             e.file, e.line, e.column)
                               : fmt::format("{}; the cheat codes are off", e.what()));
        return;
    }
    // Each code is read under its own try, so a value of the wrong type turns off that code and
    // leaves the others working.
    auto take = [&](const char* key, std::string& into) {
        try {
            if (auto* v = jsonOptionalMember(cfg, key, JsonKind::String, path.string()))
                into = v->get<std::string>();
        } catch (const JsonError& e) {
            Debug::LogWarning(fmt::format("{}; that code is off", e.what()));
        }
    };
    take("CodeAddMoney", CodeAddMoney);
    take("CodeEraseMemory", CodeEraseMemory);
    take("TakeMeScreen", TakeMeScreen);
}

void CheatController::clearField() {
    if (CheatField) CheatField->setText("");
    Cheat.clear();
}

void CheatController::Update() {
    if (!DeveloperOption::enabled) return;
    const bool opened = Input::GetKey(KeyCode::LeftControl) && Input::GetKeyDown(KeyCode::Backslash);
    if (opened) Enabled = !Enabled;
    show(CheatUI, Enabled);
    // A closed panel is emptied every frame, so no half-typed text is there when it opens again.
    if (!Enabled) clearField();
    Cheat = CheatField ? CheatField->text() : std::string();
    if (Input::GetKeyDown(KeyCode::Return)) CheckCode();
    // The shortcut also brings up the menu canvas if it is off; it never hides it, which is left
    // to the TakeMeScreen code.
    if (!CanvasEnabled && opened) {
        show(MenuCanvas, true);
        CanvasEnabled = true;
    }
}

void CheatController::CheckCode() {
    // Checked again here because CheckCode is also registered by name and can be called without
    // Update.
    if (!DeveloperOption::enabled) return;
    if (CheatField) Cheat = CheatField->text();
    auto is = [&](const std::string& code) { return !code.empty() && Cheat == code; };
    auto answer = [&](const char* text) {
        if (CheatField) CheatField->setText(text);
        Cheat = text;
    };
    // Tested first, so a code word equal to the test phrase would never be reached.
    if (Cheat == kTestPhrase) {
        answer(kWorks);
    } else if (is(CodeAddMoney)) {
        // The next use adds the total this one reached.
        const int m = garage::ReadMoney();
        // With 1000 in the wallet and moneyToAdd at 5000, 6000 is stored and becomes the next
        // amount; a second use at 6000 stores 12000. PlayerMoney keeps the balance from before the
        // addition.
        moneyToAdd = m + moneyToAdd;
        PlayerMoney = m;
        Prefs().SetInt(Keys::Money, moneyToAdd);
        Enabled = false;
        clearField();
    } else if (is(CodeEraseMemory)) {
        // Clears the whole settings store, not just the garage's keys, before the scene loads, so
        // the new scene starts from defaults.
        Prefs().DeleteAll();
        Enabled = false;
        clearField();
        if (!SceneToReload.empty()) SceneManager::LoadScene(SceneToReload);
    } else if (is(TakeMeScreen)) {
        CanvasEnabled = !CanvasEnabled;
        show(MenuCanvas, CanvasEnabled);
    } else {
        answer(kNotLucky);
    }
}

}  // namespace gearloft
