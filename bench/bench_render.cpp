// Frames drawn at 1280x720 in the real window under Xvfb (Mesa's software renderer when no
// GPU): the menu and the open world as the game ships them, and a city-like test scene of a
// few thousand primitives with shadows. Reported: the median frame time (and the frame rate
// it makes), the renderer's median draw preparation (collecting, culling and batching, before
// any draw call) and the draw calls of a frame; for the open world also with the bloom, and the
// bloom with two outlined cars, on against off.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>

#include "platform/core/assets.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "platform/render/bloom_effect.h"
#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/render/mesh_renderer.h"
#include "platform/runtime.h"
#include "platform/services/display.h"
#include "platform/store/settings_store.h"
#include "platform/window/window.h"
#include "shell/main_menu.h"
#include "shell/progress_keys.h"
#include "tests/window/test_display.h"
#include "view/outline/kivex_outline.h"
#include "world/gameplay_hud.h"
#include "world/gameplay_manager.h"
#include "world/test_drive.h"

namespace {

using namespace eng;

std::unique_ptr<Window> openWindow(benchmark::State& state) {
    std::string why;
    if (!gearloft::testing::startTestDisplay(why)) {
        state.SkipWithError(("no display: " + why).c_str());
        return nullptr;
    }
    Window::installHooks();
    Runtime::installHooks();
    WindowOptions o;
    o.sound = false;
    o.vsync = false;
    o.interactive = false;
    return std::make_unique<Window>(o);
}

void measure(benchmark::State& state, Window& w) {
    std::vector<double> ms, prepare;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        Engine::frame(1.0 / 60.0);
        glFinish();
        ms.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                .count());
        prepare.push_back(w.stats().prepareMs);
    }
    auto median = [](std::vector<double>& v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2];
    };
    const double frame = median(ms);
    state.counters["median_ms"] = frame;
    state.counters["fps"] = frame > 0 ? 1000.0 / frame : 0;
    state.counters["prepare_ms"] = median(prepare);
    state.counters["draw_calls"] = w.stats().drawCalls + w.uiDrawCalls();
    state.counters["drawn"] = w.stats().drawn;
    state.counters["culled"] = w.stats().culled;
}

// The menu as the game ships it, then arranged as `show` wants, measured.
void menuFrames(benchmark::State& state, void (*show)()) {
    Logger::setEcho(false);
    auto w = openWindow(state);
    if (!w) return;
    const auto data = std::filesystem::temp_directory_path() / "gearloft-bench-render";
    Runtime::start({data.string(), Runtime::defaultContentDir(), true, false});
    SceneManager::LoadScene("MainMenu");
    Engine::loadPendingScene();
    Engine::runFrames(5);
    if (show) {
        show();
        Engine::runFrames(5);
    }
    measure(state, *w);
    Engine::reset();
    Runtime::shutdown();
}

// The open world as a returning player meets it (no cut scene), in the first car, driving a
// straight road through the city while the traffic drives its loops. False (and the
// benchmark skipped) when the scene did not get there.
bool driveIntoOpenWorld(benchmark::State& state) {
    const auto data = std::filesystem::temp_directory_path() / "gearloft-bench-render";
    Runtime::start({data.string(), Runtime::defaultContentDir(), true, false});
    // What the menu has stored by then: the first car, owned by every player, and a visit.
    Prefs().SetInt(gearloft::Keys::CurrentGun(0), 1);
    Prefs().SetInt(gearloft::Keys::FirstEntry, 1);
    SceneManager::LoadScene("Gameplay");
    Engine::loadPendingScene();
    Engine::runFrames(5);
    auto* gm = gearloft::Gamemanager::instance.get();
    auto* hud = gearloft::UiManager_Game::instance.get();
    GameObject* car = gm ? gm->gameManager_Player_Cars.at(0).get() : nullptr;
    auto* checkpoint = car ? car->GetComponentInChildren<gearloft::VL_Car_Checkpoint>() : nullptr;
    if (!checkpoint) {
        state.SkipWithError("the open world has no first car");
        return false;
    }
    gm->gameManager_Player->transform()->setPosition(checkpoint->transform()->position() +
                                                     Vector3{0, -0.4f, 0});
    Engine::runFrames(12);
    if (!hud->btn_sitOut->Click() || !gm->isPlayerInCar) {
        state.SkipWithError("the player did not get into the car");
        return false;
    }
    // North up the west avenue, through the middle of the city.
    car->transform()->setPosition({-53, 0.6f, -140});
    car->transform()->setRotation(Quaternion::identity());
    Engine::runFrames(30);
    Input::holdAxis("Vertical", 0.5f);
    Engine::runFrames(60);
    // after the scene's own device set-up has chosen a level
    QualitySettings::SetQualityLevel(int(state.range(0)));
    return true;
}

void leaveOpenWorld() {
    Input::reset();
    Engine::reset();
    Runtime::shutdown();
}

// At quality Low and High. Ten seconds of driving, which keeps the car within the city.
void BM_OpenWorldFrame(benchmark::State& state) {
    Logger::setEcho(false);
    auto w = openWindow(state);
    if (!w) return;
    if (driveIntoOpenWorld(state)) measure(state, *w);
    leaveOpenWorld();
}
BENCHMARK(BM_OpenWorldFrame)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(600);

// The same drive with the bloom on and off in turn, frame by frame, so both see the same
// streets: the median of each, their ratio and the difference (what it costs). Args: the
// quality level, then whether two outlined cars join the bloom: two of the player's cars kept
// beside the road a few metres ahead of the driven one, one outlined where it is seen, one
// all round, both there in either case, their outlines on with the bloom.
void BM_OpenWorldBloom(benchmark::State& state) {
    const bool outlines = state.range(1) != 0;
    Logger::setEcho(false);
    auto w = openWindow(state);
    if (!w) return;
    if (!driveIntoOpenWorld(state)) return leaveOpenWorld();
    auto* gm = gearloft::Gamemanager::instance.get();
    GameObject* driven = gm->gameManager_Player_Cars.at(0).get();
    struct Parked {
        GameObject* car;
        gearloft::Kivex_Outline* outline;
        Vector3 offset;  // in the driven car's frame: right, up, forward
    };
    std::vector<Parked> parked;
    if (outlines) {
        const std::pair<gearloft::Kivex_Outline::Mode, Vector3> looks[] = {
            {gearloft::Kivex_Outline::Mode::OutlineVisible, {-3.5f, 0, 7}},
            {gearloft::Kivex_Outline::Mode::OutlineAll, {3.5f, 0, 10}}};
        for (size_t i = 0; i < 2; ++i) {
            GameObject* car = i + 1 < gm->gameManager_Player_Cars.size()
                                  ? gm->gameManager_Player_Cars[i + 1].get()
                                  : nullptr;
            if (!car) {
                state.SkipWithError("the open world has fewer than three player cars");
                return leaveOpenWorld();
            }
            car->SetActive(true);
            // Carried along by hand, not pushed about by the traffic.
            if (auto* body = car->GetComponent<RigidBody>()) body->setIsKinematic(true);
            auto* o = car->GetComponent<gearloft::Kivex_Outline>();
            if (!o) o = car->AddComponent<gearloft::Kivex_Outline>();
            o->setOutlineMode(looks[i].first);
            o->setOutlineColor(Color{1, 0.85f, 0.2f, 1});
            o->setOutlineWidth(3);
            parked.push_back({car, o, looks[i].second});
        }
    }
    // Every camera drawing to the screen blooms; the setting too, for a scene that switches
    // its bloom from it each frame.
    std::vector<BloomEffect*> blooms;
    for (Camera* c : Camera::allCameras()) {
        if (c->targetTexture) continue;
        auto* b = c->gameObject()->GetComponent<BloomEffect>();
        blooms.push_back(b ? b : c->gameObject()->AddComponent<BloomEffect>());
    }
    auto setLook = [&](bool on) {
        Prefs().SetInt("Bloom", on ? 1 : 0);
        for (BloomEffect* b : blooms) b->setEnabled(on);
        Transform* t = driven->transform();
        for (const Parked& p : parked) {
            p.outline->setEnabled(on);
            p.car->transform()->setPosition(t->position() + t->right() * p.offset.x +
                                            t->forward() * p.offset.z);
            p.car->transform()->setRotation(t->rotation());
        }
    };
    struct Frame {
        double ms;
        int drawCalls;
    };
    auto frame = [&] {
        auto t0 = std::chrono::steady_clock::now();
        Engine::frame(1.0 / 60.0);
        glFinish();
        return Frame{std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() -
                                                               t0)
                         .count(),
                     w->stats().drawCalls + w->uiDrawCalls()};
    };
    std::vector<double> off, on;
    int offCalls = 0, onCalls = 0;
    for (auto _ : state) {
        setLook(false);
        const Frame a = frame();
        setLook(true);
        const Frame b = frame();
        off.push_back(a.ms);
        on.push_back(b.ms);
        offCalls = a.drawCalls;
        onCalls = b.drawCalls;
    }
    auto median = [](std::vector<double>& v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2];
    };
    const double offMs = median(off), onMs = median(on);
    state.counters["off_ms"] = offMs;
    state.counters["on_ms"] = onMs;
    state.counters["off_fps"] = offMs > 0 ? 1000.0 / offMs : 0;
    state.counters["on_fps"] = onMs > 0 ? 1000.0 / onMs : 0;
    state.counters["on_over_off"] = offMs > 0 ? onMs / offMs : 0;
    state.counters["added_ms"] = onMs - offMs;
    state.counters["off_draw_calls"] = offCalls;
    state.counters["on_draw_calls"] = onCalls;
    std::printf(
        "open world %dx%d, quality %d: %s off %.2f ms (%.1f fps, %d draw calls), on %.2f ms "
        "(%.1f fps, %d), ratio %.3f\n",
        w->width(), w->height(), int(state.range(0)),
        outlines ? "bloom and two outlined cars" : "bloom", offMs, 1000.0 / offMs, offCalls, onMs,
        1000.0 / onMs, onCalls, onMs / offMs);
    leaveOpenWorld();
}
BENCHMARK(BM_OpenWorldBloom)
    ->Args({2, 0})
    ->Args({2, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(300);

void BM_MenuFrame(benchmark::State& state) { menuFrames(state, nullptr); }
BENCHMARK(BM_MenuFrame)->Unit(benchmark::kMillisecond)->MinTime(3);

// The vehicle selection: the turntable with a car on it, its shadow, the panel's buttons;
// shown as the mode choice shows it, without the interstitial that comes with it.
void BM_MenuVehicleFrame(benchmark::State& state) {
    menuFrames(state, [] {
        auto* menu = gearloft::VL_MainMenuManager::Instance.get();
        menu->mainMenuManager_MainMenuPanel->SetActive(false);
        menu->mainMenuManager_GunSelectionPanel->SetActive(true);
        menu->mainMenuManager_3dGuns->SetActive(true);
        menu->mainMenuManager_Cars.at(1)->SetActive(true);
    });
}
BENCHMARK(BM_MenuVehicleFrame)->Unit(benchmark::kMillisecond)->MinTime(3);

// Blocks of buildings along streets, parked cars, lamps; the camera at a crossing. The cars'
// renderers go into cars when asked.
void buildCity(std::vector<MeshRenderer*>* cars = nullptr) {
    auto box = Mesh::Load("box"), cylinder = Mesh::Load("cylinder");
    std::vector<std::shared_ptr<Material>> facades;
    for (int i = 0; i < 4; ++i) {
        auto m = Material::Create("BenchFacade" + std::to_string(i));
        m->setColor(Color{0.6f + 0.1f * float(i), 0.6f, 0.55f, 1});
        m->SetFloat("_Glossiness", 0.3f);
        facades.push_back(m);
    }
    auto paint = Material::Create("BenchPaint"), road = Material::Create("BenchRoad");
    paint->setColor(Color{0.8f, 0.1f, 0.1f, 1});
    road->setColor(Color{0.25f, 0.25f, 0.27f, 1});
    auto add = [](const char* name, std::shared_ptr<Mesh> mesh, std::shared_ptr<Material> m,
                  Vector3 at, Vector3 size) {
        GameObject* go = Engine::createObject(name);
        go->transform()->setPosition(at);
        go->transform()->setLocalScale(size);
        auto* r = go->AddComponent<MeshRenderer>();
        r->sharedMesh = std::move(mesh);
        r->setSharedMaterial(std::move(m));
        return r;
    };
    add("Ground", box, road, {0, -0.5f, 0}, {1200, 1, 1200});
    int n = 0;
    for (int bx = -12; bx < 12; ++bx)
        for (int bz = -12; bz < 12; ++bz)
            for (int k = 0; k < 4; ++k, ++n) {
                float x = float(bx) * 40 + float(k % 2) * 16 - 8,
                      z = float(bz) * 40 + float(k / 2) * 16 - 8;
                float h = 8 + float((n * 37) % 40);
                add("Building", box, facades[size_t(n % 4)], {x, h / 2, z}, {12, h, 12});
            }
    for (int i = 0; i < 400; ++i) {
        MeshRenderer* car =
            add("Car", box, paint, {float(i % 20) * 12 - 120, 0.7f, float(i / 20) * 40 - 400 + 20},
                {1.8f, 1.4f, 4.2f});
        if (cars) cars->push_back(car);
        add("Lamp", cylinder, road, {float(i % 20) * 12 - 116, 3, float(i / 20) * 40 - 400 + 16},
            {0.3f, 3, 0.3f});
    }
    GameObject* sun = Engine::createObject("Sun");
    sun->transform()->setEulerAngles({50, 30, 0});
    auto* l = sun->AddComponent<Light>();
    l->lightType = LightType::Directional;
    l->shadows = true;
    GameObject* cam = Engine::createObject("Camera");
    cam->tag = "MainCamera";
    cam->transform()->setPosition({0, 6, -20});
    cam->transform()->LookAt({0, 4, 60});
    auto* c = cam->AddComponent<Camera>();
    c->farClipPlane = 600;
}

void BM_CityFrame(benchmark::State& state) {
    Logger::setEcho(false);
    auto w = openWindow(state);
    if (!w) return;
    Engine::reset();
    QualitySettings::SetQualityLevel(int(state.range(0)));
    buildCity();
    Engine::runFrames(3);
    measure(state, *w);
    Engine::reset();
}
// Quality 0 (Low: no shadows) and 2 (High: shadows).
BENCHMARK(BM_CityFrame)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond)->MinTime(3);

// The city at quality Low with its 400 parked cars outlined (mask and fill after their paint,
// smoothed normals in set 3, outline all, 2 pixels), against the same city without (Arg 0).
void BM_CityOutlineFrame(benchmark::State& state) {
    Logger::setEcho(false);
    auto w = openWindow(state);
    if (!w) return;
    Engine::reset();
    QualitySettings::SetQualityLevel(0);
    std::vector<MeshRenderer*> cars;
    buildCity(&cars);
    if (state.range(0)) {
        auto box = Mesh::Load("box");
        auto carBox =
            Mesh::Create("BenchCarBox", box->vertices, box->triangles, box->uv, box->normals);
        // A box's corners: its smoothed normals point out through them.
        for (const Vector3& v : carBox->vertices) carBox->uv3.push_back(v.normalized());
        Assets::setRoot(Runtime::defaultContentDir());
        auto maskSource = Material::Load("Materials/OutlineMask");
        auto fillSource = Material::Load("Materials/OutlineFill");
        if (!maskSource || !fillSource) {
            state.SkipWithError("no outline materials");
            return;
        }
        auto mask = Material::Instantiate(*maskSource), fill = Material::Instantiate(*fillSource);
        fill->SetColor("_OutlineColor", Color{1, 0.85f, 0.1f, 1});
        fill->SetFloat("_OutlineWidth", 2);
        for (MeshRenderer* r : cars) {
            r->sharedMesh = carBox;
            r->sharedMaterials.push_back(mask);
            r->sharedMaterials.push_back(fill);
        }
    }
    Engine::runFrames(3);
    measure(state, *w);
    Engine::reset();
}
BENCHMARK(BM_CityOutlineFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(3);

}  // namespace
