#include "world/crash_sound.h"

#include "platform/core/random.h"
#include "platform/core/reflection.h"

namespace gearloft {
using namespace eng;

void CrashSound::Start() {
    if (!source) source = GetComponent<AudioSource>();
    if (UseShake) CamShake = CollisionShake::first();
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
