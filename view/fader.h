#pragma once
// The full-screen fade: the image on its own object runs to black, opaque or clear.
#include "platform/core/enum_names.h"
#include "platform/core/object.h"
#include "platform/core/routine.h"
#include "platform/ui/widgets.h"

namespace gearloft {

#define GL_FADE_TYPES(X) X(FadeIn) X(FadeOut)
ENG_ENUM(FadeType, GL_FADE_TYPES)

class KivexFader : public eng::Behaviour {
public:
    eng::Ref<eng::Image> image;
    float fadeDuration = 1;  // seconds
    FadeType fadeType = FadeType::FadeIn;

    // Another fade beside the one started on activation; both write the image each frame.
    void StartFade(FadeType type);
    // The same by number (0 FadeIn, 1 FadeOut), for buttons and the console.
    void StartFade(int type);

    void OnEnable() override;

private:
    eng::Routine Fade(FadeType type);
};

}  // namespace gearloft
