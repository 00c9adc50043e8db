#include "world/drag_race.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "platform/audio/audio.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/time.h"
#include "platform/physics/physics.h"
#include "platform/render/particle_system.h"
#include "platform/ui/widgets.h"
#include "view/cameras/gameplay_cameras.h"
#include "view/countdown_timer.h"
#include "view/rotators.h"
#include "world/gameplay_hud.h"
#include "world/gameplay_manager.h"
#include "world/player_triggers.h"
#include "world/world_objects.h"

namespace gearloft {
using namespace eng;
using namespace gearloft::world;
using R = DragRaceManager;
using A = DragRaceMovementAi;

REGISTER_RECORD(DragRaceLevels)
    .FIELD(lvlObject)
    .FIELD(playerSpawnPosition)
    .FIELD(aiCarSpawnPosition)
    .FIELD(finishPoint)
    .FIELD(arrows);

REGISTER(DragRaceLevelId).FIELD(LevelId);

REGISTER(DragRaceManager)
    .instance(&R::instance)
    .FIELD(ary_cars)
    .FIELD(ary_dragRaceLevels)
    .FIELD(currentDragRaceLevel)
    .FIELD(randomAiCarNum)
    .FIELD(isRaceFail)
    .method("Init", &R::Init)
    .method("go", &R::go)
    .method("FinishResult", &R::FinishResult)
    .method("FailResult", &R::FailResult);

REGISTER(DragRaceMovementAi)
    .FIELD(acceleration)
    .FIELD(maxSpeed)
    .FIELD(currentSpeed)
    .FIELD(ary_wheels)
    .FIELD(isStop)
    .method("StartRace", &A::StartRace)
    .method("StartDragRaceAi", &A::StartDragRaceAi)
    .method("StopCar", &A::StopCar)
    .method("StartCar", &A::StartCar)
    .method("StopWheelsRotate", &A::StopWheelsRotate)
    .method("StartWheelsRotate", &A::StartWheelsRotate);

REGISTER(FailTriggerForAiCar);

REGISTER(RaceStartLights)
    .FIELD(countdown)
    .FIELD(seconds)
    .FIELD(goSeconds)
    .FIELD(display)
    .FIELD(label)
    .FIELD(lights)
    .FIELD(beep)
    .FIELD(goBeep);

REGISTER(DragRaceBoard).FIELD(board).FIELD(distance).FIELD(gap);

namespace {
constexpr float kStartDelay = 5;
constexpr float kRaceSeconds = 30;
// The car is put back this far beside the race point's child 0.
const Vector3 kBesidePoint{5, 1, 0};

// Gives null for an unset object or a child index past the end; callers pass that result straight
// on.
GameObject* child(const Ref<GameObject>& o, int i) {
    if (!o || i >= o->transform()->childCount()) return nullptr;
    return o->transform()->GetChild(i)->gameObject();
}
}  // namespace

// ---- the manager -----------------------------------------------------------------------------

GameObject* DragRaceManager::opponent() const { return entry(ary_cars, randomAiCarNum); }

DragRaceMovementAi* DragRaceManager::opponentAi() const {
    GameObject* car = opponent();
    return car ? car->GetComponent<DragRaceMovementAi>() : nullptr;
}

void DragRaceManager::MeetRacePoint(GameObject* point) {
    auto* id = point->GetComponent<DragRaceLevelId>();
    // Tested before anything is recorded, so a refused point leaves the earlier point and track in
    // place. With three tracks, a LevelId of 0 to 2 passes.
    if (!id || id->LevelId < 0 || size_t(id->LevelId) >= ary_dragRaceLevels.size()) {
        Debug::LogWarning(fmt::format("drag-race point \"{}\" names no race track", point->path()));
        return;
    }
    if (auto hud = UiManager_Game::instance) hud->OnTriggerDragRacePoint();
    if (auto gm = Gamemanager::instance) gm->dragRacePickupPosition = point;
    // This copies the track's references, so Init and the result sequences keep using this track
    // until another point is met.
    currentDragRaceLevel = ary_dragRaceLevels[size_t(id->LevelId)];
}

void DragRaceManager::Init() {
    randomAiCarNum = Random::Range(0, int(ary_cars.size()));
    auto gm = Gamemanager::instance;
    if (!gm || !shown(gm->gameManager_Player_Car_UI)) return;
    auto hud = UiManager_Game::instance;
    const DragRaceLevels& level = currentDragRaceLevel;
    GameObject* ai = opponent();

    show(gm->gameManager_Player_Car_UI, false);
    if (hud) {
        show(hud->btn_sitOut, false);
        show(hud->pnl_123, true);
    }
    // The countdown is filmed from the opponent's race view; its end gives the car camera back.
    gm->cameras()->add(CameraRole::DragRace, child(ai, 0));
    gm->cameras()->activate(CameraRole::DragRace);

    show(gm->currentCar, false);
    show(level.lvlObject, true);
    gm->SetCarPositionAndRotation_Kivex(level.playerSpawnPosition.get());

    if (ai && level.aiCarSpawnPosition) {
        const Transform* spawn = level.aiCarSpawnPosition->transform();
        Vector3 at = spawn->position();
        at.y = ai->transform()->position().y;
        ai->transform()->SetPositionAndRotation(at, spawn->rotation());
    }
    show(ai, true);
    show(gm->currentCar, true);
    gm->SetCarRunnigStatus(RunnigStatus::CanGoNow);

    if (hud) show(hud->pnl_dragRace, false);
    gm->setNavigationCanvas(false);
    if (hud) show(hud->pnl_timer, true);
    show(gm->DragRacePickupsPack, false);
    isRaceFail = false;
    StartCoroutine(go());
}

Routine DragRaceManager::go() {
    // The race time and the opponent's drive are set up only after this wait, so the timer gets
    // its 30 seconds here and not in Init.
    co_await WaitSeconds{kStartDelay};
    if (auto hud = UiManager_Game::instance)
        if (auto* timer = findOn<Timer_Kivex>(hud->pnl_timer)) timer->timeLeft = kRaceSeconds;
    if (DragRaceMovementAi* ai = opponentAi()) {
        ai->setEnabled(true);
        ai->StartDragRaceAi();
    }
}

// Raising isStop ends the StartRace loop when it next resumes. The loop leaves the wheels and the
// speed as they are, so both are reset here.
void DragRaceManager::HaltOpponent() {
    if (DragRaceMovementAi* ai = opponentAi()) {
        ai->isStop = true;
        ai->StopWheelsRotate();
        ai->currentSpeed = 0;
    }
}

Routine DragRaceManager::FinishResult() {
    auto gm = Gamemanager::instance;
    auto hud = UiManager_Game::instance;
    if (!gm || !hud || !shown(gm->gameManager_Player_Car_UI) || isRaceFail) co_return;
    StopPlayerCar();
    show(child(currentDragRaceLevel.finishPoint, 0), false);
    if (auto* effect = findOn<ParticleSystem>(child(currentDragRaceLevel.finishPoint, 1)))
        effect->Play();
    show(hud->pnl_timer, false);
    show(hud->pnl_dragRaceFinish, true);
    HaltOpponent();
    hud->InitFakeLoading("");
    auto closed = [hud] { return !hud || !shown(hud->pnl_dragRaceFinish); };
    co_await WaitUntil{closed};
    ReturnToWorld(true);
}

Routine DragRaceManager::FailResult() {
    auto gm = Gamemanager::instance;
    auto hud = UiManager_Game::instance;
    if (!gm || !hud || !shown(gm->gameManager_Player_Car_UI)) co_return;
    isRaceFail = true;
    StopPlayerCar();
    show(hud->pnl_timer, false);
    hud->InitFakeLoading("");
    show(hud->pnl_dragRaceFail, true);
    HaltOpponent();
    auto closed = [hud] { return !hud || !shown(hud->pnl_dragRaceFail); };
    co_await WaitUntil{closed};
    ReturnToWorld(false);
}

void DragRaceManager::StopPlayerCar() {
    auto gm = Gamemanager::instance;
    if (!gm) return;
    gm->SetCarRunnigStatus(RunnigStatus::Stop);
    StopCoroutine(braking_);
    braking_ = StartCoroutine(BrakeToRest(gm->currentCar));
}

Routine DragRaceManager::BrakeToRest(Ref<GameObject> car) {
    constexpr float kStopDrag = 100;  // the stopped car's drag
    constexpr float kStill = 0.3f;    // m/s: slow enough to hold outright
    RigidBody* body = car ? bodyOf(car.get()) : nullptr;
    if (!body) co_return;
    // Along the ground: the body still bobs on its springs once it has stopped rolling.
    auto speedOf = [body] {
        const Vector3 v = body->velocity();
        return std::sqrt(v.x * v.x + v.z * v.z);
    };
    // The braking alone would have it still by then; a body that settles with some speed left
    // on it (asleep, or nosed into its springs) is held outright then all the same.
    float timeLeft = speedOf() / kFinishBraking + 0.5f;
    float mine = kStopDrag;
    for (;;) {
        // Anyone else setting the drag (the car let go again, another stop) takes over.
        if (!car || !car->activeInHierarchy() || body->drag() != mine) co_return;
        const float speed = speedOf();
        if (speed < kStill || timeLeft <= 0) break;
        // Drag takes that share of the speed per second: this share is a steady deceleration.
        mine = kFinishBraking / speed;
        body->setDrag(mine);
        co_await NextFrame{};
        timeLeft -= Time::deltaTime();
    }
    // What the full drag would do within a step, done here too: a body that has fallen asleep
    // keeps its last velocity, and would take it away with it when the car is moved.
    body->setVelocity({});
    body->setDrag(kStopDrag);
}

void DragRaceManager::ReturnToWorld(bool won) {
    auto gm = Gamemanager::instance;
    auto hud = UiManager_Game::instance;
    if (!gm) return;
    const DragRaceLevels& level = currentDragRaceLevel;
    GameObject* ai = opponent();
    gm->Show_Intertial_Ad();
    gm->Hide_MREC_Ad();
    if (hud) show(hud->fade_kivex, true);
    show(ai, false);
    show(level.lvlObject, false);
    // Closed before the car had braked to rest: it arrives still all the same.
    StopCoroutine(braking_);
    if (RigidBody* body = bodyOf(gm->currentCar.get())) body->setVelocity({});
    gm->SetCarPositionAndRotation_Kivex(gm->dragRacePickupPosition.get());
    if (GameObject* car = gm->currentCar.get()) {
        car->SetActive(false);
        if (GameObject* mark = child(gm->dragRacePickupPosition, 0))
            car->transform()->SetPositionAndRotation(mark->transform()->position() + kBesidePoint,
                                                     mark->transform()->rotation());
        car->SetActive(true);
    }
    gm->SetCarRunnigStatus(RunnigStatus::CanGoNow);
    if (won && hud) hud->AddPlayerCoins(kWinCoins);
    show(gm->DummyBikesPack, true);
    show(gm->DummyCarsPack, true);
    show(gm->DragRacePickupsPack, true);
    gm->setNavigationCanvas(true);
    // The race view goes with the race, should the countdown not have handed back the car's.
    if (gm->cameras()->isActive(CameraRole::DragRace)) gm->cameras()->activate(CameraRole::None);
    show(level.arrows, false);
    if (hud) show(hud->btn_sitOut, true);
    show(child(level.finishPoint, 0), true);
}

// ---- the opponent -----------------------------------------------------------------------------

void DragRaceMovementAi::OnEnable() {
    // HaltOpponent leaves isStop raised after a race. Lowering it when the car is shown again lets
    // the next StartRace loop run.
    isStop = false;
    currentSpeed = 0;
    StopWheelsRotate();
}

Routine DragRaceMovementAi::StartRace() {
    // The countdown's end gives the player the car camera back: only then does it go.
    auto playerReady = [] {
        auto gm = Gamemanager::instance;
        return gm && gm->cameras()->isActive(CameraRole::Car);
    };
    co_await WaitUntil{playerReady};
    StartWheelsRotate();
    if (auto race = DragRaceManager::instance) show(race->currentDragRaceLevel.arrows, true);
    while (!isStop) {
        // Capped before this frame's gain, so a move may be a frame's acceleration over.
        if (currentSpeed > maxSpeed) currentSpeed = maxSpeed;
        const float dt = Time::deltaTime();
        currentSpeed += acceleration * dt;
        Transform* t = transform();
        t->setPosition(t->position() + t->forward() * (currentSpeed * dt));
        co_await NextFrame{};
    }
}

// One drive at a time: a hold and release between two of its frames would otherwise leave
// the old drive running beside the new one.
void DragRaceMovementAi::StartDragRaceAi() {
    StopCoroutine(race_);
    race_ = StartCoroutine(StartRace());
}

void DragRaceMovementAi::StopWheelsRotate() {
    for (auto& w : ary_wheels)
        if (w) w->setEnabled(false);
}

void DragRaceMovementAi::StartWheelsRotate() {
    for (auto& w : ary_wheels)
        if (w) w->setEnabled(true);
}

// With a manager present the halt goes to the race's opponent, whichever car this is called on,
// and nothing happens if there is no opponent. Without a manager it acts on this car.
void DragRaceMovementAi::StopCar() {
    auto race = DragRaceManager::instance;
    DragRaceMovementAi* ai = race ? race->opponentAi() : this;
    if (!ai) return;
    ai->StopWheelsRotate();
    ai->isStop = true;
}

void DragRaceMovementAi::StartCar() {
    auto race = DragRaceManager::instance;
    DragRaceMovementAi* ai = race ? race->opponentAi() : this;
    if (!ai) return;
    ai->StartWheelsRotate();
    // Has to be lowered before the drive starts, or the StartRace loop would end at its first
    // test.
    ai->isStop = false;
    ai->currentSpeed = 0;
    ai->StartDragRaceAi();
}

void DragRaceMovementAi::OnTriggerStay(Collider* other) {
    // The halt repeats for as long as the player stays in the trigger; StopCar just sets the same
    // state again.
    if (other->gameObject()->tag == tags::Player) StopCar();
}

void DragRaceMovementAi::OnTriggerExit(Collider* other) {
    if (other->gameObject()->tag == tags::Player) StartCar();
}

// ---- the opponent's finish ----------------------------------------------------------------------

void FailTriggerForAiCar::OnTriggerEnter(Collider* other) {
    if (other->gameObject()->tag != tags::AiCar) return;
    // The sequence is started on this trigger and not on the manager, so it lasts only while this
    // object is shown.
    if (auto race = DragRaceManager::instance) StartCoroutine(race->FailResult());
}

// ---- the start lights ----------------------------------------------------------------------------

namespace {
const Color kLightOff{0.2f, 0.2f, 0.22f, 1};
const Color kLightRed{0.9f, 0.1f, 0.1f, 1};
const Color kLightGreen{0.1f, 0.85f, 0.2f, 1};
}  // namespace

void RaceStartLights::Update() {
    const bool up = shown(countdown);
    if (up && !running_) {
        running_ = true;
        elapsed_ = 0;
        ShowStep(0);
        return;
    }
    elapsed_ += Time::deltaTime();
    if (running_ && !up) {
        // The panel's end is the start, whatever our own clock says.
        running_ = false;
        elapsed_ = 0;
        ShowStep(4);
        return;
    }
    if (running_) {
        const float intoLast3 = elapsed_ - (seconds - 3);
        const int step = intoLast3 < 0 ? 0 : std::min(3, 1 + int(intoLast3));
        if (step != step_) ShowStep(step);
    } else if (step_ == 4 && elapsed_ >= goSeconds) {
        ShowStep(-1);
    }
}

void RaceStartLights::ShowStep(int step) {
    step_ = step;
    show(display, step >= 1);
    if (label) label->text = step == 4 ? "GO" : step >= 1 ? std::to_string(4 - step) : "";
    for (size_t i = 0; i < lights.size(); ++i)
        if (lights[i])
            lights[i]->color = step == 4 ? kLightGreen
                               : int(i) < step ? kLightRed
                                               : kLightOff;
    AudioSource* sound = step == 4 ? goBeep.get() : step >= 1 ? beep.get() : nullptr;
    if (sound) sound->Play();
}

// ---- the race board -------------------------------------------------------------------------------

void DragRaceBoard::LateUpdate() {
    auto race = DragRaceManager::instance;
    auto gm = Gamemanager::instance;
    auto hud = UiManager_Game::instance;
    const DragRaceLevels* level = race ? &race->currentDragRaceLevel : nullptr;
    GameObject* car = gm ? gm->currentCar.get() : nullptr;
    const bool racing = level && hud && car && shown(level->lvlObject) && shown(hud->pnl_timer) &&
                        level->finishPoint && level->playerSpawnPosition;
    show(board, racing);
    if (!racing) return;
    // Along the strip, so a car off to one side is not counted as nearer.
    const Vector3 ahead = level->playerSpawnPosition->transform()->forward();
    const Vector3 finish = level->finishPoint->transform()->position();
    auto toGo = [&](const GameObject* o) {
        return std::max(0.0f, Vector3::Dot(finish - o->transform()->position(), ahead));
    };
    const float mine = toGo(car);
    if (distance) distance->text = fmt::format("Finish {} m", int(std::lround(mine)));
    if (!gap) return;
    GameObject* ai = race->opponent();
    if (!shown(ai)) {
        gap->text = "";
        return;
    }
    const long lead = std::lround(toGo(ai) - mine);
    gap->text = lead == 0  ? "Level"
                : lead > 0 ? fmt::format("Ahead {} m", lead)
                           : fmt::format("Behind {} m", -lead);
}

}  // namespace gearloft
