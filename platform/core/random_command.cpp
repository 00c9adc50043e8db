// The console's `random` command: the seed of the game's random source, so a script (or a
// maintainer replaying a failed one) gets the same draws every run.
#include <fmt/format.h>

#include "platform/core/commands.h"
#include "platform/core/random.h"
#include "platform/core/reflection.h"

namespace eng {
namespace {
CommandResult randomCommand(const CommandArgs& a) {
    if (a.size() == 1 && a[0] == "seed")
        return CommandResult::ok(
            fmt::format("seed {}{}", Random::seed(), Random::seeded() ? "" : " (from the clock)"));
    if (a.size() != 2 || a[0] != "seed") return CommandResult::usage("random seed [N]");
    auto seed = fromText<int>(a[1]);
    if (!seed) return CommandResult::error(fmt::format("bad seed \"{}\"", a[1]));
    Random::InitState(*seed);
    return CommandResult::ok();
}
}  // namespace

REGISTER_COMMAND("random", "seed [N]: fix the random draws from seed N, or print the seed in use",
                 randomCommand);

}  // namespace eng
