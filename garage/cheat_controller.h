#pragma once
// The garage's hidden developer panel: Left Control + Backslash opens it, and a typed code
// adds wallet money, erases all saved data or toggles a menu canvas. It answers only in a
// developer's build (--dev). The code words are settings, read from content/config/cheats.json;
// they are not registered fields, so no console line or dump shows them.
#include <string>

#include "platform/core/object.h"

namespace eng {
class InputField;
}

namespace gearloft {

class CheatController : public eng::Behaviour {
public:
    // Answers the test phrase, to show that the panel reads what is typed.
    static constexpr const char* kTestPhrase = "test";
    static constexpr const char* kWorks = "Ok, This Works.";
    static constexpr const char* kNotLucky = "Not Lucky :(";

    eng::Ref<eng::GameObject> CheatUI;  // the panel
    bool Enabled = false;
    std::string Cheat;  // the text typed so far
    eng::Ref<eng::InputField> CheatField;
    std::string CodeAddMoney;
    int moneyToAdd = 5000;
    int PlayerMoney = 0;
    std::string CodeEraseMemory;
    // What erase-all loads; "TuningScene" is the boot scene's alias, so the next start is a
    // first run.
    std::string SceneToReload = "TuningScene";
    std::string TakeMeScreen;
    eng::Ref<eng::GameObject> MenuCanvas;
    bool CanvasEnabled = false;

    void Awake() override;
    void Update() override;
    // The typed code, as Return does.
    void CheckCode();

private:
    void readCodeWords();
    void clearField();
};

}  // namespace gearloft
