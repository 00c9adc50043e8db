#include "shell/shortcuts.h"

#include "platform/core/engine.h"
#include "platform/core/reflection.h"
#include "platform/input/input.h"
#include "platform/services/services.h"

namespace gearloft {
using namespace eng;

REGISTER(ChangeSceneWithReturn).field("scene", &ChangeSceneWithReturn::scene);
REGISTER(RestartScene)
    .field("RestartKey", &RestartScene::RestartKey)
    .field("Scene", &RestartScene::Scene);
REGISTER(Quit).field("esc", &Quit::esc);

void ChangeSceneWithReturn::Update() {
    if (Input::GetKeyDown(KeyCode::Return)) SceneManager::LoadScene(scene);
}

void RestartScene::Update() {
    if (Input::GetKeyDown(RestartKey)) SceneManager::LoadScene(Scene);
}

void Quit::Update() {
    if (Input::GetKeyDown(esc)) Application::Quit();
}

}  // namespace gearloft
