/*
 * After each frame's updates this searches the manager's cars for the closest one the player may
 * board and passes it to outline(), which moves the highlight over from the car that held it.
 * outlinedCar is the only state kept between frames. Disabling the component passes null, which
 * takes the highlight off.
 */
#include "world/nearest_car_outline.h"

#include "platform/core/reflection.h"
#include "world/gameplay_manager.h"

namespace gearloft {
using namespace eng;

GameObject* NearestCarOutline::nearestCar() const {
    Gamemanager* gm = Gamemanager::instance.get();
    if (!gm || gm->isPlayerInCar || gm->isPlayerInBike) return nullptr;
    GameObject* player = gm->gameManager_Player.get();
    if (!player || !player->activeInHierarchy()) return nullptr;
    const Vector3 at = player->transform()->position();
    GameObject* best = nullptr;
    // Distances are compared squared: a radius of 6 gives a limit of 36, so a car 5 away (25)
    // qualifies and one 7 away (49) does not.
    float bestSq = radius * radius;
    for (size_t i = 0; i < gm->gameManager_Player_Cars.size(); ++i) {
        GameObject* car = gm->gameManager_Player_Cars[i].get();
        if (!car || !car->activeInHierarchy()) continue;
        if (!Gamemanager::owned(int(i)) && !gm->carcheck(int(i))) continue;
        const float d = (car->transform()->position() - at).sqrMagnitude();
        // With <=, a car exactly on the radius counts, and of two equally near cars the later in
        // the list wins.
        if (d <= bestSq) {
            bestSq = d;
            best = car;
        }
    }
    return best;
}

void NearestCarOutline::outline(GameObject* car) {
    if (car == outlinedCar.get()) return;
    if (GameObject* old = outlinedCar.get())
        if (auto* o = old->GetComponent<Kivex_Outline>()) o->setEnabled(false);
    // Stored before the null check, so passing null also forgets the old car.
    outlinedCar = car;
    if (!car) return;
    if (auto* o = car->GetComponent<Kivex_Outline>()) {
        o->setEnabled(true);
        return;
    }
    auto* o = car->AddComponent<Kivex_Outline>();
    o->setOutlineMode(outlineMode);
    o->setOutlineColor(outlineColor);
    o->setOutlineWidth(outlineWidth);
}

void NearestCarOutline::LateUpdate() { outline(nearestCar()); }

void NearestCarOutline::OnDisable() { outline(nullptr); }

REGISTER(NearestCarOutline)
    .FIELD(radius)
    .FIELD(outlineMode)
    .FIELD(outlineColor)
    .FIELD(outlineWidth)
    .FIELD(outlinedCar);

}  // namespace gearloft
