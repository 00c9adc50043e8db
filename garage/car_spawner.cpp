/*
 * Places a copy of the stored garage choice where the spawner stands, and from then on just
 * watches the pause key.
 */
#include "garage/car_spawner.h"

#include <fmt/format.h>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/reflection.h"
#include "platform/core/scene_file.h"
#include "platform/input/input.h"
#include "platform/store/settings_store.h"
#include "shell/progress_keys.h"
#include "world/world_objects.h"

namespace gearloft {
using namespace eng;
using S = CarSpawner;

REGISTER(CarSpawner)
    .FIELD(ObjToSpawn)
    .FIELD(SpawnPoint)
    .FIELD(ObjSelected)
    .FIELD(PauseKeyCode)
    .FIELD(IsGamePaused)
    .FIELD(PauseUI)
    .method("PauseTheGame", &S::PauseTheGame)
    .method("Back", &S::Back);

REGISTER(CarContainerAnimation).FIELD(RotationIntensity);

void S::Start() {
    // Read from the store over whatever the field held; with nothing stored it is car 0.
    ObjToSpawn = Prefs().GetInt(Keys::CarSelected, 0);
    // The spawner's own transform replaces a SpawnPoint set beforehand, so placing or turning this
    // object is what places or turns the car.
    SpawnPoint = transform();
    GameObject* original = world::entry(ObjSelected, ObjToSpawn);
    // A stored choice the list no longer has spawns nothing rather than reaching past it.
    if (!original) {
        Debug::LogWarning(fmt::format("CarSpawner: no car {} among {}", ObjToSpawn,
                                      ObjSelected.size()));
        return;
    }
    Instantiate(original, SpawnPoint->position(), SpawnPoint->rotation());
}

void S::Update() {
    if (Input::GetKeyDown(PauseKeyCode)) PauseTheGame();
}

void S::PauseTheGame() {
    // The flag decides whether the panel shows, so a second call hides it again.
    IsGamePaused = !IsGamePaused;
    world::show(PauseUI, IsGamePaused);
}

void S::Back(std::string lev) { SceneManager::LoadScene(lev); }

}  // namespace gearloft
