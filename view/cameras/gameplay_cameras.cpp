/*
 * Keeps one camera per role and switches which of them is drawn. entries_ holds the pairs in the
 * order they were registered, and drawnOrder_ holds the history a fallback needs. Until a first
 * choice is made, the drawn camera is read from the cameras' own enabled flags; from then on it is
 * the last of drawnOrder_ while drawing_ is true. add, activate and LateUpdate call prune to drop
 * destroyed cameras before they change the lists or draw.
 */
#include "view/cameras/gameplay_cameras.h"

#include <algorithm>

#include "platform/core/read_only_field.h"
#include "platform/core/reflection.h"
#include "platform/render/camera.h"
#include "view/cameras/camera_behaviour.h"

namespace gearloft {
using namespace eng;

namespace {
// A camera is drawn when it is enabled on a shown object; its controllers run only then.
void setDrawn(Camera* camera, bool on) {
    camera->setEnabled(on);
    // Only behaviours on the camera's own object are switched; a rig on a parent keeps its state.
    for (auto* rig : camera->gameObject()->GetComponents<CameraBehaviour>()) rig->setEnabled(on);
    if (on && !camera->gameObject()->activeSelf()) camera->gameObject()->SetActive(true);
}
}  // namespace

GameplayCameras* GameplayCameras::on(GameObject* host) {
    if (auto* own = host->GetComponent<GameplayCameras>()) return own;
    return host->AddComponent<GameplayCameras>();
}

void GameplayCameras::Awake() { instance = this; }

void GameplayCameras::OnDestroy() {
    // A later director may have taken the slot, and it must stay there when this one goes.
    if (instance.get() == this) instance.reset();
}

void GameplayCameras::prune() {
    std::erase_if(entries_, [](const Entry& e) { return !e.camera; });
    std::erase_if(drawnOrder_, [](const Ref<Camera>& c) { return !c; });
}

void GameplayCameras::add(CameraRole role, Camera* cam) {
    prune();
    auto it = std::find_if(entries_.begin(), entries_.end(),
                           [role](const Entry& e) { return e.role == role; });
    Camera* before = it != entries_.end() ? it->camera.get() : nullptr;
    if (before == cam) return;
    // Asked before the lists change, since active() reads them: with its entry erased, the old
    // camera could no longer be recognised as the drawn one.
    const bool handOver = before && active() == before;
    if (it != entries_.end()) entries_.erase(it);
    std::erase_if(drawnOrder_, [before](const Ref<Camera>& c) { return c.get() == before; });
    if (cam) entries_.push_back({role, cam});
    if (!handOver) return;
    // draw() switches off only cameras in entries_, and the old one has just left it.
    setDrawn(before, false);
    activate(cam);
}

void GameplayCameras::add(CameraRole role, GameObject* cameraObject) {
    Camera* cam = nullptr;
    if (cameraObject) {
        cam = cameraObject->GetComponent<Camera>();
        if (!cam) cam = cameraObject->GetComponentInChildren<Camera>(true);
    }
    add(role, cam);
}

Camera* GameplayCameras::camera(CameraRole role) const {
    for (const Entry& e : entries_)
        if (e.role == role && e.camera) return e.camera.get();
    return nullptr;
}

void GameplayCameras::draw(Camera* cam) {
    for (const Entry& e : entries_)
        if (e.camera && e.camera.get() != cam) setDrawn(e.camera.get(), false);
    if (cam) setDrawn(cam, true);
}

bool GameplayCameras::activate(Camera* cam) {
    prune();
    if (cam && std::none_of(entries_.begin(), entries_.end(),
                            [cam](const Entry& e) { return e.camera.get() == cam; }))
        return false;
    // Has to come before draw(), which changes the enabled flags that active() still reads here.
    if (!chosen_) {
        // The camera on the screen before the first choice is the one to come back to.
        if (Camera* was = active()) drawnOrder_.push_back(was);
        chosen_ = true;
    }
    draw(cam);
    // Moved to the end, not added twice: drawing A, B, then A leaves B, A, so losing A brings back
    // B.
    std::erase_if(drawnOrder_, [cam](const Ref<Camera>& c) { return c.get() == cam; });
    if (cam) drawnOrder_.push_back(cam);
    drawing_ = cam != nullptr;
    return true;
}

void GameplayCameras::activate(CameraRole role) { activate(camera(role)); }

Camera* GameplayCameras::active() const {
    if (!chosen_) {
        for (const Entry& e : entries_)
            if (e.camera && e.camera->enabled() && e.camera->gameObject()->activeInHierarchy())
                return e.camera.get();
        return nullptr;
    }
    if (!drawing_ || drawnOrder_.empty()) return nullptr;
    return drawnOrder_.back().get();
}

CameraRole GameplayCameras::activeRole() const {
    const Camera* cam = active();
    if (!cam) return CameraRole::None;
    for (const Entry& e : entries_)
        if (e.camera.get() == cam) return e.role;
    return CameraRole::None;
}

void GameplayCameras::LateUpdate() {
    // A choice of none stays none. Otherwise a destroyed camera shows as an empty Ref at the end
    // of the list.
    if (!drawing_ || (!drawnOrder_.empty() && drawnOrder_.back())) return;
    prune();
    // The drawn one has gone: the one drawn before it, if it is still there.
    if (drawnOrder_.empty()) {
        drawing_ = false;
        return;
    }
    draw(drawnOrder_.back().get());
}

REGISTER_ENUM(CameraRole);

REGISTER(GameplayCameras)
    .instance(&GameplayCameras::instance)
    .field(readOnlyField("activeRole", &GameplayCameras::activeRole,
                         "follows from the camera drawn"));

}  // namespace gearloft
