/*
 * Switches the scene's environment and its reflection by one index shared between two lists. The
 * index is checked against both, then all environments are hidden before the chosen one is shown.
 */
#include "view/environment_switch.h"

#include <fmt/format.h>

#include "platform/core/log.h"
#include "platform/core/reflection.h"
#include "platform/render/render_settings.h"

namespace gearloft {
using namespace eng;

void ChangeEnvironment::ChangeEnvironmentVoid(int i) {
    // Checked before anything is hidden, so a bad index cannot leave the world with none.
    if (i < 0 || size_t(i) >= environment.size() || size_t(i) >= Reflection.size()) {
        Debug::LogError(fmt::format(
            "ChangeEnvironment on \"{}\": no environment {} ({} environments, {} reflections)",
            gameObject()->path(), i, environment.size(), Reflection.size()));
        return;
    }
    // Hiding them all means the current one need not be tracked; choosing it again turns it off
    // and back on.
    for (auto& env : environment)
        if (env) env->SetActive(false);
    // An empty slot passes the index check: no environment is shown, but its reflection is still
    // applied.
    if (environment[size_t(i)]) environment[size_t(i)]->SetActive(true);
    if (auto settings = RenderSettings::instance)
        settings->customReflection = Reflection[size_t(i)];
}

REGISTER(ChangeEnvironment)
    .FIELD(environment)
    .FIELD(Reflection)
    .method("ChangeEnvironmentVoid", &ChangeEnvironment::ChangeEnvironmentVoid);

}  // namespace gearloft
