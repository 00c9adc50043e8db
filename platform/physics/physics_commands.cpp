// The console's commands for the world in space: place an object at a point or at another
// object, and expect where things are, how fast they go and which trigger volumes they are
// in. Targets are objects as the console names them (TYPE, TYPE.FIELD, tag:TAG), so a script
// needs no object names.
#include <fmt/format.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/commands.h"
#include "platform/core/object.h"
#include "platform/core/reflection.h"
#include "platform/physics/character.h"
#include "platform/physics/physics.h"

namespace eng {
namespace {

constexpr float kKmhPerMs = 3.6f;

CommandResult badNumber(std::string_view what, const std::string& text) {
    return CommandResult::error(fmt::format("bad {} \"{}\"", what, text));
}

// A distance or tolerance: a number of 0 or more.
std::optional<float> lengthFrom(const std::string& text) {
    auto v = fromText<float>(text);
    if (!v || *v < 0) return std::nullopt;
    return v;
}

// X Y Z from three words, or a line that cannot run naming them.
std::optional<Vector3> pointFrom(const CommandArgs& a, std::size_t from, CommandResult& bad) {
    auto x = fromText<float>(a[from]), y = fromText<float>(a[from + 1]),
         z = fromText<float>(a[from + 2]);
    if (x && y && z) return Vector3{*x, *y, *z};
    bad = badNumber("position", fmt::format("{} {} {}", a[from], a[from + 1], a[from + 2]));
    return std::nullopt;
}

std::string pointText(Vector3 p) {
    return fmt::format("{} {} {}", formatFloat(p.x), formatFloat(p.y), formatFloat(p.z));
}

// Units per second: the nearest rigid body at or above the object (a car's part goes at the
// car's speed), else its on-foot character. None when it has neither.
std::optional<float> speedOf(const GameObject& go) {
    if (auto* rb = go.GetComponentInParent<RigidBody>()) return rb->velocity().magnitude();
    if (auto* cc = go.GetComponent<CharacterController>()) return cc->velocity().magnitude();
    return std::nullopt;
}

std::string speedText(float ms) {
    return fmt::format("{} m/s ({} km/h)", formatFloat(ms), formatFloat(ms * kKmhPerMs));
}

// The trigger volumes that overlap the object's colliders (its own and those under it) as of
// the last physics step, each once. Null when it has no collider at all, shown or not.
std::optional<std::vector<Collider*>> triggersAround(const GameObject& go) {
    const auto own = go.GetComponentsInChildren<Collider>(true);
    if (own.empty()) return std::nullopt;
    std::vector<Collider*> out;
    for (Collider* c : own)
        for (Collider* other : Physics::TriggerOverlaps(*c)) {
            const bool mine = std::find(own.begin(), own.end(), other) != own.end();
            if (other->isTrigger() && !mine &&
                std::find(out.begin(), out.end(), other) == out.end())
                out.push_back(other);
        }
    return out;
}

// A script names a trigger volume by its object's tag or name.
bool named(const Collider& trigger, std::string_view name) {
    return trigger.gameObject()->tag == name || trigger.gameObject()->name == name;
}

std::string triggersText(const std::vector<Collider*>& triggers) {
    if (triggers.empty()) return "none";
    std::vector<std::string> parts;
    for (const Collider* t : triggers)
        parts.push_back(
            fmt::format("{} (tag {})", quotedWord(t->gameObject()->name), t->gameObject()->tag));
    return fmt::format("{}", fmt::join(parts, ", "));
}

// ---- place --------------------------------------------------------------------------------

constexpr std::string_view kPlaceUsage =
    "place TARGET at X Y Z [YAW [ROLL]] | place TARGET at TARGET2";

CommandResult placeCommand(CommandContext& console, const CommandArgs& a) {
    const std::size_t n = a.size();
    if (n < 3 || a[1] != "at" || n == 4 || n > 7) return CommandResult::usage(kPlaceUsage);
    std::string why;
    GameObject* go = console.object(a.word(0), why);
    if (!go) return CommandResult::error(why);
    Transform* t = go->transform();
    Vector3 position;
    Quaternion rotation = t->rotation();
    if (n == 3) {
        GameObject* spot = console.object(a.word(2), why);
        if (!spot) return CommandResult::error(why);
        position = spot->transform()->position();
        rotation = spot->transform()->rotation();
    } else {
        CommandResult bad;
        auto p = pointFrom(a, 2, bad);
        if (!p) return bad;
        position = *p;
        if (n >= 6) {
            auto yaw = fromText<float>(a[5]);
            if (!yaw) return badNumber("yaw", a[5]);
            // A roll lays it on its side or its roof, as a crash would.
            auto roll = n == 7 ? fromText<float>(a[6]) : std::optional<float>(0);
            if (!roll) return badNumber("roll", a[6]);
            rotation = Quaternion::Euler(0, *yaw, *roll);
        }
    }
    t->SetPositionAndRotation(position, rotation);
    // Moving a dynamic body's object teleports it; a placed one also arrives at rest, so
    // what a script reads next follows from the spot and not from how it got there.
    for (RigidBody* rb : go->GetComponentsInChildren<RigidBody>(true)) {
        rb->setVelocity(Vector3::zero());
        rb->setAngularVelocity(Vector3::zero());
    }
    return CommandResult::ok();
}

// ---- expects ------------------------------------------------------------------------------

constexpr std::string_view kPositionUsage = "expect position TARGET X Y Z [TOLERANCE]";

CommandResult expectPosition(CommandContext& console, const CommandArgs& a) {
    if (a.size() != 4 && a.size() != 5) return CommandResult::usage(kPositionUsage);
    CommandResult bad;
    auto want = pointFrom(a, 1, bad);
    if (!want) return bad;
    float tolerance = float(kExpectTolerance);
    if (a.size() == 5) {
        auto t = lengthFrom(a[4]);
        if (!t) return badNumber("tolerance", a[4]);
        tolerance = *t;
    }
    std::string why;
    GameObject* go = console.object(a.word(0), why);
    if (!go) return CommandResult::error(why);
    const Vector3 at = go->transform()->position();
    const float off = Vector3::Distance(at, *want);
    if (off <= tolerance) return CommandResult::ok();
    return CommandResult::failed(fmt::format("{}, {} away", pointText(at), formatFloat(off)));
}

CommandResult expectNear(CommandContext& console, const CommandArgs& a) {
    if (a.size() != 3) return CommandResult::usage("expect near TARGET TARGET2 DISTANCE");
    auto most = lengthFrom(a[2]);
    if (!most) return badNumber("distance", a[2]);
    std::string why;
    GameObject* one = console.object(a.word(0), why);
    if (!one) return CommandResult::error(why);
    GameObject* other = console.object(a.word(1), why);
    if (!other) return CommandResult::error(why);
    const float d = Vector3::Distance(one->transform()->position(), other->transform()->position());
    if (d <= *most) return CommandResult::ok();
    return CommandResult::failed(fmt::format("{} apart", formatFloat(d)));
}

constexpr std::string_view kSpeedUsage = "expect speed TARGET <|<=|>|>=|== VALUE m/s|km/h";

CommandResult expectSpeed(CommandContext& console, const CommandArgs& a) {
    if (a.size() != 4) return CommandResult::usage(kSpeedUsage);
    const std::string& op = a[1];
    if (op != "<" && op != "<=" && op != ">" && op != ">=" && op != "==")
        return CommandResult::usage(kSpeedUsage);
    auto want = lengthFrom(a[2]);
    if (!want) return badNumber("speed", a[2]);
    const std::string& unit = a[3];
    if (unit != "m/s" && unit != "km/h") return CommandResult::usage(kSpeedUsage);
    std::string why;
    GameObject* go = console.object(a.word(0), why);
    if (!go) return CommandResult::error(why);
    auto ms = speedOf(*go);
    if (!ms)
        return CommandResult::error(
            fmt::format("\"{}\" has no rigid body or character controller", go->path()));
    const float v = unit == "km/h" ? *ms * kKmhPerMs : *ms;
    const bool holds = op == "<"    ? v < *want
                       : op == "<=" ? v <= *want
                       : op == ">"  ? v > *want
                       : op == ">=" ? v >= *want
                                    : nearlyEqual(v, *want);
    if (holds) return CommandResult::ok();
    return CommandResult::failed(fmt::format("{} {}", formatFloat(v), unit));
}

// The trigger volumes around a target, or why the line cannot run.
std::optional<std::vector<Collider*>> triggersOf(CommandContext& console, const CommandWord& w,
                                                 std::string& why) {
    GameObject* go = console.object(w, why);
    if (!go) return std::nullopt;
    auto triggers = triggersAround(*go);
    if (!triggers) why = fmt::format("\"{}\" has no collider", go->path());
    return triggers;
}

CommandResult expectInside(CommandContext& console, const CommandArgs& a) {
    if (a.size() != 2 && a.size() != 3)
        return CommandResult::usage("expect inside TARGET \"NAME\" [true|false]");
    std::optional<bool> want = true;
    if (a.size() == 3) want = fromText<bool>(a[2]);
    if (!want) return CommandResult::error(fmt::format("expected true or false, got \"{}\"", a[2]));
    std::string why;
    auto triggers = triggersOf(console, a.word(0), why);
    if (!triggers) return CommandResult::error(why);
    const bool inside = std::any_of(triggers->begin(), triggers->end(),
                                    [&](const Collider* t) { return named(*t, a[1]); });
    if (inside == *want) return CommandResult::ok();
    return CommandResult::failed(triggersText(*triggers));
}

CommandResult expectTriggers(CommandContext& console, const CommandArgs& a) {
    if (a.empty()) return CommandResult::usage("expect triggers TARGET [\"NAME\"...]");
    std::string why;
    auto triggers = triggersOf(console, a.word(0), why);
    if (!triggers) return CommandResult::error(why);
    // Exactly these: each trigger volume bears one of the names, each name one of them.
    bool holds = std::all_of(triggers->begin(), triggers->end(), [&](const Collider* t) {
        for (std::size_t i = 1; i < a.size(); ++i)
            if (named(*t, a[i])) return true;
        return false;
    });
    for (std::size_t i = 1; holds && i < a.size(); ++i)
        holds = std::any_of(triggers->begin(), triggers->end(),
                            [&](const Collider* t) { return named(*t, a[i]); });
    if (holds) return CommandResult::ok();
    return CommandResult::failed(triggersText(*triggers));
}

// ---- print --------------------------------------------------------------------------------

CommandResult printAt(CommandContext& console, const CommandArgs& a) {
    if (a.size() != 1) return CommandResult::usage("print at TARGET");
    std::string why;
    GameObject* go = console.object(a.word(0), why);
    if (!go) return CommandResult::error(why);
    const Transform& t = *go->transform();
    // Euler degrees as `set` writes a rotation, blanks between them as place takes a point.
    std::string rotation = toText(t.rotation());
    std::replace(rotation.begin(), rotation.end(), ',', ' ');
    std::string line =
        fmt::format("{}: position {}, rotation {}", go->path(), pointText(t.position()), rotation);
    if (auto ms = speedOf(*go)) line += ", speed " + speedText(*ms);
    if (auto triggers = triggersAround(*go)) line += ", in " + triggersText(*triggers);
    return CommandResult::ok(line);
}

}  // namespace

REGISTER_COMMAND("place",
                 "TARGET at X Y Z [YAW [ROLL]] | TARGET at TARGET2: put an object at a point "
                 "(facing YAW degrees about the vertical, rolled ROLL degrees about its forward "
                 "axis) or at another object's position and rotation; its "
                 "bodies arrive at rest",
                 placeCommand);
REGISTER_COMMAND("print at",
                 "TARGET: an object's position, rotation, speed and the trigger volumes it is in",
                 printAt);
REGISTER_EXPECT("expect position",
                fmt::format("TARGET X Y Z [TOLERANCE]: the object is within TOLERANCE (default {}) "
                            "of the point",
                            kExpectTolerance),
                expectPosition);
REGISTER_EXPECT("expect near",
                "TARGET TARGET2 DISTANCE: the two objects are at most DISTANCE apart", expectNear);
REGISTER_EXPECT("expect speed",
                "TARGET <|<=|>|>=|== VALUE m/s|km/h: the speed of the object's rigid body (or "
                "on-foot character)",
                expectSpeed);
REGISTER_EXPECT("expect inside",
                "TARGET \"NAME\" [true|false]: whether a trigger volume with that tag or object "
                "name overlaps the object, as of the last physics step",
                expectInside);
REGISTER_EXPECT("expect triggers",
                "TARGET [\"NAME\"...]: exactly the trigger volumes with these tags or names "
                "overlap the object (none without names), as of the last physics step",
                expectTriggers);

}  // namespace eng
