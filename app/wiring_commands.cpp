// Console commands that go through a scene's wiring instead of around it: `press` taps the
// button on screen whose click calls an operation, so a script also finds out when a button
// is missing, hidden or wired to the wrong handler.
#include <fmt/format.h>

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/core/commands.h"
#include "platform/core/engine.h"
#include "platform/core/reflection.h"
#include "platform/ui/widgets.h"

namespace gearloft {
namespace {

using eng::CommandResult;

// A listener's fixed argument as a script writes it; an object by its name, so a script can
// tell apart buttons that differ only in the object they hand over (a colour swatch).
std::optional<std::string> argText(const eng::Arg& a) {
    return std::visit(
        [](const auto& v) -> std::optional<std::string> {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, std::monostate>)
                return std::nullopt;
            else if constexpr (std::is_same_v<V, eng::Object*>)
                return v ? std::optional<std::string>(v->name) : std::nullopt;
            else
                return eng::toText(v);
        },
        a);
}

// Whether a click of the button calls the operation on a component of that type, with that
// fixed argument (or with none when no argument is given).
bool wiredTo(const eng::Button& button, const eng::TypeInfo& type, const eng::MethodInfo& op,
             const std::optional<std::string>& arg) {
    for (const auto& call : button.onClick.persistent) {
        if (call.method != &op || !call.target || call.target->type() != &type) continue;
        if (!arg ? !call.hasArg : call.hasArg && argText(call.arg) == *arg) return true;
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
    std::optional<std::string> arg;
    if (a.size() == 2) arg = a[1];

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
    const std::string what = arg ? fmt::format("{} {}", target, *arg) : target;
    return CommandResult::error(
        unreachable ? fmt::format("the button wired to {} is hidden or locked", what)
                    : fmt::format("no button is wired to {}", what));
}

}  // namespace

REGISTER_COMMAND("press", "TYPE.OPERATION [ARG]: tap the live button whose click calls it", press);

}  // namespace gearloft
