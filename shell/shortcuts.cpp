/*
 * Each behaviour polls one key per frame, and GetKeyDown acts on the press rather than the hold,
 * so one press gives one scene load or quit.
 */
#include "shell/shortcuts.h"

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
