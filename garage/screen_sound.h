#pragma once
// How the garage screens play a sound: the clip goes on the screen's own source, so a new
// sound cuts the last one off rather than piling up.
#include <memory>

#include "platform/audio/audio.h"

namespace gearloft::garage {

inline void PlayOn(const eng::Ref<eng::AudioSource>& source,
                   const std::shared_ptr<eng::AudioClip>& clip) {
    if (!source) return;
    source->clip = clip;
    source->Play();
}

}  // namespace gearloft::garage
