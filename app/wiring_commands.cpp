// Console commands that go through a scene's wiring instead of around it: `press` taps the
// button on screen whose click calls an operation, so a script also finds out when a button
// is missing, hidden or wired to the wrong handler.
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/console.h"
#include "platform/core/commands.h"
#include "platform/core/engine.h"
#include "platform/core/reflection.h"
#include "platform/ui/widgets.h"

namespace gearloft {
namespace {

using eng::CommandResult;

// The fixed argument a script asks for: a value of the operation's type, or for an operation
// that takes an object, that object's name, so a script can tell apart buttons that differ only
// in the object they hand over (a colour swatch).
struct WantedArg {
    eng::Arg value;
    std::string objectName;
    bool isObject = false;
};

// As values, not as text: a scene's 1.0 is the script's 1, 1.0 or 1e0. A float from a scene
// file went through a double on its way, so it may sit one rounding step from the script's.
bool sameArg(const eng::Arg& fixed, const WantedArg& want) {
    if (want.isObject) {
        auto* o = std::get_if<eng::Object*>(&fixed);
        return o && *o && (*o)->name == want.objectName;
    }
    if (fixed.index() != want.value.index()) return false;
    if (auto* f = std::get_if<float>(&fixed)) {
        const float w = std::get<float>(want.value);
        return std::fabs(*f - w) <=
               std::numeric_limits<float>::epsilon() * std::max(std::fabs(*f), std::fabs(w));
    }
    return fixed == want.value;
}

// Whether a click of the button calls the operation on a component of that type, with that
// fixed argument (or with none when no argument is given).
bool wiredTo(const eng::Button& button, const eng::TypeInfo& type, const eng::MethodInfo& op,
             const std::optional<WantedArg>& arg) {
    for (const auto& call : button.onClick.persistent) {
        if (call.method != &op || !call.target || call.target->type() != &type) continue;
        if (!arg ? !call.hasArg : call.hasArg && sameArg(call.arg, *arg)) return true;
    }
    return false;
}

CommandResult press(const eng::CommandArgs& a) {
    if (a.empty() || a.size() > 2) return CommandResult::usage("press TYPE.OPERATION [ARG]");
    const std::string& target = a[0];
    const auto dot = target.find('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == target.size())
        return CommandResult::error(fmt::format("expected TYPE.OPERATION, got \"{}\"", target));
    const std::string typeName = target.substr(0, dot), opName = target.substr(dot + 1);
    const eng::TypeInfo* type = eng::Registry::find(typeName);
    if (!type) return CommandResult::error(fmt::format("no component type \"{}\"", typeName));
    const eng::MethodInfo* op = type->method(opName);
    if (!op)
        return CommandResult::error(fmt::format("{} has no operation \"{}\"", typeName, opName));
    std::optional<WantedArg> arg;
    if (a.size() == 2) {
        if (op->arg == eng::ArgKind::None)
            return CommandResult::error(fmt::format("{} takes no argument", target));
        arg.emplace();
        if (op->arg == eng::ArgKind::Object) {
            arg->isObject = true;
            arg->objectName = a[1];
        } else {
            std::string why;
            auto v = argFromWord(a.word(1), op->arg, why);
            if (!v) return CommandResult::error(why);
            arg->value = *v;
        }
    }

    // The first live one in scene order; a hidden or locked one is only remembered for the
    // message, since a player could not tap it.
    bool unreachable = false;
    for (eng::Scene* scene : eng::Engine::loadedScenes())
        for (eng::GameObject* root : scene->GetRootGameObjects())
            for (eng::Button* b : root->GetComponentsInChildren<eng::Button>(true)) {
                if (!wiredTo(*b, *type, *op, arg)) continue;
                const auto failures = eng::listenerFailures();
                if (!b->Click()) {
                    unreachable = true;
                    continue;
                }
                if (eng::listenerFailures() == failures) return CommandResult::ok();
                return CommandResult::error(fmt::format(
                    "a listener of the button wired to {} failed (see the log)", target));
            }
    const std::string what = arg ? fmt::format("{} {}", target, a[1]) : target;
    return CommandResult::error(
        unreachable ? fmt::format("the button wired to {} is hidden or locked", what)
                    : fmt::format("no button is wired to {}", what));
}

}  // namespace

REGISTER_COMMAND("press", "TYPE.OPERATION [ARG]: tap the live button whose click calls it", press);

}  // namespace gearloft
