/*
 * Fades the object's image to opaque or clear black. OnEnable must fetch the image before it
 * starts the configured fade, since StartFade gives up without one. Both StartFade forms lead to
 * the Fade coroutine, which moves the colour a step each frame from where it stood at the start.
 */
#include "view/fader.h"

#include <fmt/format.h>

#include "platform/core/log.h"
#include "platform/core/reflection.h"
#include "platform/core/time.h"

namespace gearloft {
using namespace eng;

void KivexFader::OnEnable() {
    image = GetComponent<Image>();
    StartFade(fadeType);
}

void KivexFader::StartFade(FadeType type) {
    if (!image) {
        Debug::LogWarning(
            fmt::format("KivexFader on \"{}\" has no image to fade", gameObject()->path()));
        return;
    }
    StartCoroutine(Fade(type));
}

void KivexFader::StartFade(int type) {
    if (type != int(FadeType::FadeIn) && type != int(FadeType::FadeOut)) {
        Debug::LogWarning(fmt::format("KivexFader.StartFade: no fade type {}", type));
        return;
    }
    StartFade(FadeType(type));
}

Routine KivexFader::Fade(FadeType type) {
    // Colour channels go to black as well as alpha, so a fade out ends at clear black.
    const Color start = image->color;
    const Color target{0, 0, 0, type == FadeType::FadeIn ? 1.0f : 0.0f};
    float elapsed = 0;
    // A fadeDuration of zero or less skips the loop, and with it the division, and goes straight
    // to the target.
    while (elapsed < fadeDuration) {
        elapsed += Time::deltaTime();
        // The image may go away while the coroutine waits for the next frame.
        if (!image) co_return;
        image->color = Color::Lerp(start, target, elapsed / fadeDuration);
        co_await NextFrame{};
    }
    if (image) image->color = target;
}

REGISTER_ENUM(FadeType);

// The cast picks the int overload out of the two.
REGISTER(KivexFader)
    .FIELD(image)
    .FIELD(fadeDuration)
    .FIELD(fadeType)
    .method("StartFade", static_cast<void (KivexFader::*)(int)>(&KivexFader::StartFade));

}  // namespace gearloft
