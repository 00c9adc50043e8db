#pragma once
// Which gameplay camera the player sees. The world's cameras register here by role (on foot,
// the car, the bike being ridden, the helicopter, the garage's two, the drag race's view), and
// game code asks for one by role instead of showing and hiding camera objects: activate()
// draws that one (its Camera and its camera behaviours enabled, its object shown if it was
// hidden) and stops drawing the others (their Cameras and behaviours disabled; their objects
// stay as they are). A camera that is destroyed leaves the selection; if it was the one drawn,
// the one drawn before it comes back, or none.
#include <vector>

#include "platform/core/enum_names.h"
#include "platform/core/object.h"

namespace eng {
class Camera;
}

namespace gearloft {

#define GL_CAMERA_ROLES(X) \
    X(None) X(OnFoot) X(Car) X(Bike) X(Helicopter) X(GarageEnter) X(Garage) X(DragRace)
ENG_ENUM(CameraRole, GL_CAMERA_ROLES)

class GameplayCameras : public eng::Behaviour {
public:
    static inline eng::Ref<GameplayCameras> instance;

    // The director on `host`'s object, made there the first time it is asked for.
    static GameplayCameras* on(eng::GameObject* host);

    // `camera` films `role` from now on, in place of the one before (null empties the role).
    // Registering changes nothing on the screen; until the first activate(), the drawn one is
    // the first registered camera enabled on a shown object. A new camera for the drawn role
    // is drawn in its place.
    void add(CameraRole role, eng::Camera* camera);
    // The Camera on the object, or the first one under it.
    void add(CameraRole role, eng::GameObject* cameraObject);
    eng::Camera* camera(CameraRole role) const;

    // Draws the role's camera and no other of the selection; a role without one draws none.
    void activate(CameraRole role);
    // The same for a registered camera (null: none); one that is not registered changes
    // nothing and returns false.
    bool activate(eng::Camera* camera);
    eng::Camera* active() const;
    CameraRole activeRole() const;
    bool isActive(CameraRole role) const {
        return role != CameraRole::None && activeRole() == role;
    }

    void Awake() override;
    void OnDestroy() override;
    // A drawn camera destroyed since the last frame hands over to the one drawn before it.
    void LateUpdate() override;

private:
    struct Entry {
        CameraRole role;
        eng::Ref<eng::Camera> camera;
    };
    void prune();
    void draw(eng::Camera* camera);
    std::vector<Entry> entries_;
    // Cameras in the order they were last drawn, the drawn one last.
    std::vector<eng::Ref<eng::Camera>> drawnOrder_;
    bool chosen_ = false;   // activate() has been called
    bool drawing_ = false;  // since then, one of them is drawn
};

}  // namespace gearloft
