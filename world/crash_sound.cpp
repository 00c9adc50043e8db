#include "world/crash_sound.h"

#include "platform/core/engine.h"
#include "platform/core/random.h"
#include "platform/core/reflection.h"

namespace gearloft {
using namespace eng;

namespace {
CollisionShake* findShake() {
    for (Scene* scene : Engine::loadedScenes())
        for (auto& go : scene->objects())
            if (go->alive() && go->activeInHierarchy())
                if (auto* shake = go->GetComponent<CollisionShake>()) return shake;
    return nullptr;
}
}  // namespace

void CrashSound::Start() {
    if (!source) source = GetComponent<AudioSource>();
    if (UseShake) CamShake = findShake();
}

void CrashSound::OnTriggerEnter(Collider*) {
    // No clips is a silent crash rather than a draw past the end of the list.
    if (source && !crashs.empty()) {
        source->clip = crashs[size_t(Random::Range(0, int(crashs.size())))];
        source->Play();
    }
    if (UseShake && CamShake) CamShake->CollisionAnimation();
}

REGISTER(CrashSound).FIELD(source).FIELD(crashs).FIELD(UseShake).FIELD(CamShake);

}  // namespace gearloft
