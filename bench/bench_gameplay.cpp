// The open world as the game runs it, headless: loading the "Gameplay" scene (goal: 50 ms or
// less), and one frame of 1/60 s with the player driving car 0 and all twenty traffic cars
// under way, logic and physics together (goal: a median of 0.5 ms or less), also with 80 and
// 320 traffic cars, with Bullet's share of it; and the peak memory of a 60 s run of each.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/scene_file.h"
#include "platform/input/input.h"
#include "platform/physics/physics_world.h"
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
bool bootToMenu(const char* folder = "gearloft-bench-gameplay") {
    static const bool ok = [folder] {
        const auto data = std::filesystem::temp_directory_path() / folder;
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

// The open world with more traffic: each further twenty are copies of the twenty cars on
// copies of their two loops, a storey of 4 m higher each time, so every car keeps the company
// the first twenty have (kinematic cars float on their loops).
bool addTrafficStoreys(int cars) {
    GameObject* inner = GameObject::Find("Traffic/Inner Loop");
    GameObject* outer = GameObject::Find("Traffic/Outer Loop");
    if (!inner || !outer) return false;
    std::vector<WaypointFollower*> first;
    for (auto& o : Engine::activeScene()->objects())
        if (auto* f = o->GetComponent<WaypointFollower>(); f && o->activeInHierarchy())
            first.push_back(f);
    if (first.empty()) return false;
    for (int storey = 1; int(first.size()) * (storey + 1) <= cars; ++storey) {
        const Vector3 up{0, 4.0f * float(storey), 0};
        auto copyLoop = [&](GameObject* loop) {
            Transform* t = loop->transform();
            return Instantiate(loop, t->position() + up, t->rotation(), t->parent())
                ->GetComponent<WaypointPath>();
        };
        WaypointPath* innerCopy = copyLoop(inner);
        WaypointPath* outerCopy = copyLoop(outer);
        for (WaypointFollower* f : first) {
            Transform* t = f->transform();
            GameObject* car =
                Instantiate(t->gameObject(), t->position() + up, t->rotation(), t->parent());
            car->GetComponent<WaypointFollower>()->path =
                f->path.get() == inner->GetComponent<WaypointPath>() ? innerCopy : outerCopy;
        }
    }
    return true;
}

// Bullet's own share of the frame: the time inside its internal step, from its tick callbacks.
struct BulletClock {
    static inline std::chrono::steady_clock::time_point began;
    static inline double seconds = 0;
    static void pre(btDynamicsWorld*, btScalar) { began = std::chrono::steady_clock::now(); }
    static void post(btDynamicsWorld*, btScalar) {
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    }
    static bool hook() {
        auto* w = physics_detail::System::find(*Engine::activeScene());
        if (!w || !w->bullet()) return false;
        w->bullet()->setInternalTickCallback(&BulletClock::pre, nullptr, true);
        w->bullet()->setInternalTickCallback(&BulletClock::post, nullptr, false);
        return true;
    }
};

// Boots, loads the open world with `cars` traffic cars and puts the player in car 0 driving
// circles at full lock on the open ground west of the outer loop (about 10 m at 45 km/h, clear
// of the traffic and the walls). Empty when it is ready, else what went wrong.
std::string startDriving(int cars, const char* folder = "gearloft-bench-gameplay") {
    if (!bootToMenu(folder)) return "the game did not reach its menu";
    if (!loadGameplay()) return "the open world did not load";
    if (cars > 20 && !addTrafficStoreys(cars)) return "no traffic to copy";
    for (int i = 0; i < 60; ++i) Engine::frame(kFrame);
    Gamemanager* gm = Gamemanager::instance.get();
    if (!gm || gm->gameManager_Player_Cars.empty()) return "no gameplay manager with cars";
    gm->CurrentPlayerCarId = 0;
    gm->GameManager_Get_In_Get_Out_Car();
    if (!gm->isPlayerInCar) return "the player did not get into car 0";
    gm->currentCar->transform()->setPosition({-178, 0.7f, 0});
    Input::holdAxis("Vertical", 1);
    Input::holdAxis("Horizontal", 1);
    for (int i = 0; i < 120; ++i) Engine::frame(kFrame);
    return {};
}

// Peak resident size of a whole run in a process of its own: booted, the open world loaded
// with `cars` traffic cars and 60 s of driving. Registered first, so it forks before this
// process has booted anything itself.
void GameplayPeakRss60s(benchmark::State& state) {
    const int cars = int(state.range(0));
    for (auto _ : state) {
        const pid_t pid = ::fork();
        if (pid < 0) return state.SkipWithError("fork failed");
        if (pid == 0) {
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, STDOUT_FILENO);
            ::dup2(null, STDERR_FILENO);
            if (!startDriving(cars, "gearloft-bench-gameplay-rss").empty()) ::_exit(1);
            for (int i = 0; i < 60 * 60; ++i) Engine::frame(kFrame);
            ::_exit(0);
        }
        int status = 0;
        rusage usage{};
        ::wait4(pid, &status, 0, &usage);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            return state.SkipWithError("the run did not reach the open world");
        state.counters["peak_rss_MB"] = double(usage.ru_maxrss) / 1024;  // ru_maxrss is in KiB
    }
}
BENCHMARK(GameplayPeakRss60s)
    ->ArgName("cars")
    ->Arg(20)
    ->Arg(80)
    ->Arg(320)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(LoadGameplayScene)->Unit(benchmark::kMillisecond);

// The frame with 20 traffic cars (the game as it ships), 80 and 320. The per-car figure
// (us_per_car) is the slope from 20 to the run's count, from medians of the same run.
void GameplayFrameDrivingWithTraffic(benchmark::State& state) {
    static double medianAt20 = 0;
    const int cars = int(state.range(0));
    if (auto why = startDriving(cars); !why.empty()) return state.SkipWithError(why.c_str());
    if (!BulletClock::hook()) return state.SkipWithError("the open world has no physics");
    BulletClock::seconds = 0;
    std::vector<double> us;
    us.reserve(1 << 16);
    double total = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        Engine::frame(kFrame);
        us.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0)
                .count());
        total += us.back();
    }
    Input::reset();
    Gamemanager* gm = Gamemanager::instance.get();
    std::sort(us.begin(), us.end());
    const double median = us[us.size() / 2];
    if (cars == 20) medianAt20 = median;
    state.counters["median_us"] = median;
    state.counters["p90_us"] = us[us.size() * 9 / 10];
    state.counters["mean_us"] = total / double(us.size());
    // Bullet's step over the whole frame, both summed over the run (goal: 0.6 or more).
    state.counters["bullet_share"] = BulletClock::seconds * 1e6 / total;
    state.counters["traffic_moving"] = movingTraffic();
    state.counters["car_kmh"] =
        gm && gm->currentV3Controller ? gm->currentV3Controller->speed() : 0;
    if (cars > 20 && medianAt20 > 0)
        state.counters["us_per_car"] = (median - medianAt20) / (cars - 20);
}
BENCHMARK(GameplayFrameDrivingWithTraffic)
    ->ArgName("cars")
    ->Arg(20)
    ->Arg(80)
    ->Arg(320)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
