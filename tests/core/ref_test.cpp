/*
 * Checks the handle type Ref at compile time and at run time. The static assertions fix which
 * conversions exist between handles, raw pointers and bool; the test then makes one object, takes
 * handles to its component and runs the same table of comparisons before and after the object is
 * destroyed. Destruction takes effect during the frame that follows the Destroy call, so that
 * frame must run before the second pass.
 */
#include <type_traits>

#include "tests/core/world_fixture.h"

using namespace eng;

namespace {

// Two unrelated behaviours: Probe converts up to Behaviour, and Other shows that a sibling type is
// refused.
struct Probe : Behaviour {};
struct Other : Behaviour {};

// A raw pointer is taken on purpose, with get(), so none outlives a call unnoticed.
static_assert(!std::is_convertible_v<Ref<GameObject>, GameObject*>);
static_assert(!std::is_convertible_v<Ref<Probe>, Behaviour*>);
// Even an explicit cast to the raw pointer is refused, not just the implicit one.
static_assert(!std::is_constructible_v<Probe*, Ref<Probe>>);
// The bool conversion is explicit: a handle works in a condition but cannot slip into arithmetic
// or a bool parameter.
static_assert(!std::is_convertible_v<Ref<Probe>, bool>);
static_assert(std::is_constructible_v<bool, Ref<Probe>>);
static_assert(std::is_convertible_v<Probe*, Ref<Probe>>);
static_assert(std::is_convertible_v<Ref<Probe>, Ref<Behaviour>>);
static_assert(!std::is_convertible_v<Ref<Behaviour>, Ref<Probe>>);
static_assert(!std::is_convertible_v<Ref<Other>, Ref<Probe>>);

class RefTest : public eng::testing::WorldTest {};

// Every comparison reads the live target: once it is gone a handle matches only null,
// never the address it was made from.
TEST_F(RefTest, ComparesByItsLiveTarget) {
    GameObject* go = Engine::createObject("a");
    Probe* p = go->AddComponent<Probe>();
    Ref<Probe> ref = p;
    Ref<Behaviour> asBase = ref;
    const Ref<Probe> empty;

    struct Case {
        const char* what;
        bool before, after;
        // The lambdas capture nothing, so they convert to this plain function pointer; each
        // ignores the arguments it has no use for.
        bool (*check)(const Ref<Probe>&, const Ref<Behaviour>&, const Probe*, const Ref<Probe>&);
    };
    // "== base" is true in both columns: the two handles share one target, and once it is gone
    // both count as null.
    const Case cases[] = {
        {"bool", true, false, [](auto& r, auto&, auto*, auto&) { return bool(r); }},
        {"== raw", true, false, [](auto& r, auto&, auto* raw, auto&) { return r == raw; }},
        {"raw ==", true, false, [](auto& r, auto&, auto* raw, auto&) { return raw == r; }},
        {"!= raw", false, true, [](auto& r, auto&, auto* raw, auto&) { return r != raw; }},
        {"== nullptr", false, true, [](auto& r, auto&, auto*, auto&) { return r == nullptr; }},
        {"nullptr !=", true, false, [](auto& r, auto&, auto*, auto&) { return nullptr != r; }},
        {"== base", true, true, [](auto& r, auto& b, auto*, auto&) { return b == r; }},
        {"== empty", false, true, [](auto& r, auto&, auto*, auto& e) { return r == e; }},
        {"get", true, false, [](auto& r, auto&, auto* raw, auto&) { return r.get() == raw; }},
        {"->", true, false,
         [](auto& r, auto&, auto*, auto&) { return r && r->gameObject() != nullptr; }},
    };
    for (const Case& c : cases) EXPECT_EQ(c.check(ref, asBase, p, empty), c.before) << c.what;
    EXPECT_EQ(&*ref, p);

    Destroy(go);
    frame();
    // p now holds the address of a destroyed component, so the checks may compare it but not
    // follow it. The "->" row tests r first for the same reason.
    for (const Case& c : cases)
        EXPECT_EQ(c.check(ref, asBase, p, empty), c.after) << c.what << " after Destroy";
}

}  // namespace
