#include "platform/render/bloom_effect.h"

#include <algorithm>

#include "platform/core/reflection.h"
#include "platform/render/camera.h"

namespace eng {

// The camera names its post effects; the component only adds or removes its own name, so
// effects a scene lists itself keep their order.
void BloomEffect::OnEnable() {
    Camera* cam = gameObject()->GetComponent<Camera>();
    if (!cam) return;
    auto& fx = cam->postEffects;
    if (std::find(fx.begin(), fx.end(), kPostEffect) == fx.end()) fx.push_back(kPostEffect);
}

void BloomEffect::OnDisable() {
    Camera* cam = gameObject()->GetComponent<Camera>();
    if (!cam) return;
    auto& fx = cam->postEffects;
    fx.erase(std::remove(fx.begin(), fx.end(), kPostEffect), fx.end());
}

REGISTER(BloomEffect).FIELD(threshold).FIELD(intensity).FIELD(downsample);

}  // namespace eng
