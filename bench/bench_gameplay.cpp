// The open world as the game runs it, headless: loading the "Gameplay" scene (goal: 50 ms or
// less), and one frame of 1/60 s with the player driving car 0 and all twenty traffic cars
// under way, logic and physics together (goal: a median of 0.5 ms or less).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/input/input.h"
#include "platform/runtime.h"
#include "platform/services/services.h"
#include "platform/store/settings_store.h"
#include "platform/vehicles/vehicle_controller.h"
#include "platform/vehicles/waypoint_follower.h"
#include "world/gameplay_manager.h"

using namespace eng;
using gearloft::Gamemanager;

namespace {

constexpr double kFrame = 1.0 / 60;

// Boots as the executable does, on a throwaway data folder, and runs up to the menu, so the
// ad service and the other kept objects are there when the open world loads.
bool bootToMenu() {
    static const bool ok = [] {
        const auto data = std::filesystem::temp_directory_path() / "gearloft-bench-gameplay";
        Runtime::start({data.string(), Runtime::defaultContentDir(), true, false});
        Application::setReachabilityOverride(true);
        SceneManager::LoadScene(0);
        Engine::loadPendingScene();
        for (int i = 0; i < 2000 && SceneManager::GetActiveScene().name != "MainMenu"; ++i)
            Engine::frame(kFrame);
        Prefs().SetInt("FirstEntry", 1);  // no cut scene over the frames measured
        return SceneManager::GetActiveScene().name == "MainMenu";
    }();
    return ok;
}

bool loadGameplay() {
    SceneManager::LoadScene("Gameplay");
    Engine::loadPendingScene();
    return SceneManager::GetActiveScene().name == "Gameplay";
}

int movingTraffic() {
    int n = 0;
    for (auto& o : Engine::activeScene()->objects())
        if (auto* f = o->GetComponent<WaypointFollower>(); f && o->activeInHierarchy())
            n += !f->isPaused();
    return n;
}

double msSince(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

void LoadGameplayScene(benchmark::State& state) {
    if (!bootToMenu()) return state.SkipWithError("the game did not reach its menu");
    // The first load also reads the prefabs, meshes and materials the menu did not need.
    static double firstMs = -1;
    if (firstMs < 0) {
        const auto t0 = std::chrono::steady_clock::now();
        if (!loadGameplay()) return state.SkipWithError("the open world did not load");
        firstMs = msSince(t0);
        SceneManager::LoadScene("MainMenu");
        Engine::loadPendingScene();
    }
    for (auto _ : state) {
        loadGameplay();
        state.PauseTiming();
        Engine::frame(kFrame);  // its first frame runs too, as it would in the game
        state.ResumeTiming();
    }
    state.counters["objects"] = double(Engine::activeScene()->objects().size());
    state.counters["first_ms"] = firstMs;
}
BENCHMARK(LoadGameplayScene)->Unit(benchmark::kMillisecond);

void GameplayFrameDrivingWithTraffic(benchmark::State& state) {
    if (!bootToMenu()) return state.SkipWithError("the game did not reach its menu");
    if (!loadGameplay()) return state.SkipWithError("the open world did not load");
    for (int i = 0; i < 60; ++i) Engine::frame(kFrame);
    Gamemanager* gm = Gamemanager::instance.get();
    if (!gm || gm->gameManager_Player_Cars.empty()) {
        state.SkipWithError("no gameplay manager with cars");
        return;
    }
    gm->CurrentPlayerCarId = 0;
    gm->GameManager_Get_In_Get_Out_Car();
    if (!gm->isPlayerInCar) {
        state.SkipWithError("the player did not get into car 0");
        return;
    }
    // Full lock on the open ground west of the outer loop: circles of about 10 m at 45 km/h,
    // clear of the traffic and the walls.
    gm->currentCar->transform()->setPosition({-178, 0.7f, 0});
    Input::holdAxis("Vertical", 1);
    Input::holdAxis("Horizontal", 1);
    for (int i = 0; i < 120; ++i) Engine::frame(kFrame);

    std::vector<double> us;
    us.reserve(1 << 16);
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        Engine::frame(kFrame);
        us.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0)
                         .count());
    }
    Input::reset();
    std::sort(us.begin(), us.end());
    state.counters["median_us"] = us[us.size() / 2];
    state.counters["p90_us"] = us[us.size() * 9 / 10];
    state.counters["traffic_moving"] = movingTraffic();
    state.counters["car_kmh"] = gm->currentV3Controller ? gm->currentV3Controller->speed() : 0;
}
BENCHMARK(GameplayFrameDrivingWithTraffic)->Unit(benchmark::kMicrosecond);

}  // namespace
