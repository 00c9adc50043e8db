// The console's `network` command: internet reachability as the game sees it.
#include "platform/core/commands.h"
#include "platform/services/services.h"

namespace eng {
namespace {
CommandResult networkCommand(const CommandArgs& a) {
    if (a.size() != 1 || (a[0] != "on" && a[0] != "off"))
        return CommandResult::usage("network on|off");
    Application::setReachabilityOverride(a[0] == "on");
    return CommandResult::ok();
}
}  // namespace

REGISTER_COMMAND("network", "on|off: override internet reachability", networkCommand);

}  // namespace eng
