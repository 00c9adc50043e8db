#pragma once
// A crash: anything that enters this object's trigger plays one of the crash clips, drawn at
// random, and shakes the camera.
#include <memory>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/core/assets.h"
#include "platform/core/object.h"
#include "view/cameras/collision_shake.h"

namespace gearloft {

class CrashSound : public eng::Behaviour {
public:
    eng::Ref<eng::AudioSource> source;  // its own when unset
    std::vector<std::shared_ptr<eng::AudioClip>> crashs;
    bool UseShake = true;
    eng::Ref<CollisionShake> CamShake;  // found when it starts, with UseShake

    void Start() override;
    void OnTriggerEnter(eng::Collider* other) override;
};

}  // namespace gearloft
