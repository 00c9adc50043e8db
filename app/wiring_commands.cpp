#include "app/wiring_commands.h"

#include <fmt/format.h>

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/reflection.h"
#include "platform/ui/widgets.h"

namespace gearloft {
namespace {

using Args = std::vector<std::string>;
using Result = Console::Result;

// A listener's fixed argument as a script writes it; objects have no such spelling.
std::optional<std::string> argText(const eng::Arg& a) {
    if (auto* b = std::get_if<bool>(&a)) return *b ? "true" : "false";
    if (auto* i = std::get_if<int>(&a)) return std::to_string(*i);
    if (auto* f = std::get_if<float>(&a)) return eng::formatFloat(*f);
    if (auto* s = std::get_if<std::string>(&a)) return *s;
    return std::nullopt;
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

Result press(const Args& a) {
    if (a.empty() || a.size() > 2) return Console::error("usage: press TYPE.OPERATION [ARG]");
    const std::string& target = a[0];
    const auto dot = target.find('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == target.size())
        return Console::error(fmt::format("expected TYPE.OPERATION, got \"{}\"", target));
    const std::string typeName = target.substr(0, dot), opName = target.substr(dot + 1);
    const eng::TypeInfo* type = eng::Registry::find(typeName);
    if (!type) return Console::error(fmt::format("no component type \"{}\"", typeName));
    const eng::MethodInfo* op = type->method(opName);
    if (!op) return Console::error(fmt::format("{} has no operation \"{}\"", typeName, opName));
    std::optional<std::string> arg;
    if (a.size() == 2) arg = a[1];

    // The first live one in scene order; a hidden or locked one is only remembered for the
    // message, since a player could not tap it.
    bool unreachable = false;
    for (eng::Scene* scene : eng::Engine::loadedScenes())
        for (eng::GameObject* root : scene->GetRootGameObjects())
            for (eng::Button* b : root->GetComponentsInChildren<eng::Button>(true)) {
                if (!wiredTo(*b, *type, *op, arg)) continue;
                if (b->Click()) return Console::ok();
                unreachable = true;
            }
    const std::string what = arg ? fmt::format("{} {}", target, *arg) : target;
    return Console::error(unreachable
                              ? fmt::format("the button wired to {} is hidden or locked", what)
                              : fmt::format("no button is wired to {}", what));
}

}  // namespace

void registerWiringCommands(Console& console) {
    console.addCommand("press", press,
                       "TYPE.OPERATION [ARG]: tap the live button whose click calls it");
}

}  // namespace gearloft
