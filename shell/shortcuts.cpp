#include "shell/shortcuts.h"

#include "ads/popup_closer.h"
#include "platform/core/engine.h"
#include "platform/core/reflection.h"
#include "platform/input/input.h"
#include "platform/services/services.h"

namespace gearloft {
using namespace eng;

REGISTER(ChangeSceneWithReturn).FIELD(scene);
REGISTER(RestartScene).FIELD(RestartKey).FIELD(Scene);
REGISTER(Quit).FIELD(esc);

void ChangeSceneWithReturn::Update() {
    // Return on a pop-up is the pop-up's, not a way out of the world
    if (PopupCloser::anyOpen()) return;
    if (Input::GetKeyDown(KeyCode::Return)) SceneManager::LoadScene(scene);
}

void RestartScene::Update() {
    if (Input::GetKeyDown(RestartKey)) SceneManager::LoadScene(Scene);
}

// esc starts as KeyCode::None, so the quitting key comes from whoever fills this field.
void Quit::Update() {
    if (Input::GetKeyDown(esc)) Application::Quit();
}

}  // namespace gearloft
