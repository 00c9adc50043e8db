/*
 * Drives a world of game objects one frame at a time: frame() moves the clocks, then runs
 * behaviours, hooks, timed sequences, delayed calls and deferred destroys in a fixed order. The
 * state sits in a single World, and callbacks may change its lists while they are being walked. So
 * the lists of behaviours, sequences and delayed calls are walked by index up to their size at the
 * start, new entries go at the end, and removed ones are marked dead or null and swept out later.
 * propagateActive is where objects wake or go dormant, and it keeps those lists in step. Scenes
 * own their objects, and a scene load is queued when requested and carried out at the start of a
 * frame.
 */
#include "platform/core/engine.h"

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <stdexcept>
#include <unordered_set>

#include "platform/core/log.h"
#include "platform/core/reflection.h"

namespace eng {
namespace {

// A delayed call waiting in World::invokes. Cancelling sets dead instead of erasing, because
// runInvokes may be walking the list at that moment.
struct Invocation {
    Ref<Behaviour> owner;
    // Compared for identity and not dereferenced, so entries can be matched to their behaviour
    // without going through the handle.
    Behaviour* ownerKey = nullptr;
    std::string name;
    std::function<void()> fn;
    double due = 0;
    double repeat = 0;
    // The frame in which the call was queued; runInvokes holds it back until a later one.
    std::uint64_t frame = 0;
    bool dead = false;
};

// A destroy asked for with a delay. The due time is on the game clock, and an emptied target marks
// the entry as finished.
struct DelayedDestroy {
    Ref<Object> target;
    double due;
};

// A requested scene switch. While framesLeft is above 0 it is counted down once a frame; an entry
// found at 0 is ready to be carried out.
struct PendingLoad {
    const SceneInfo* info = nullptr;
    std::shared_ptr<AsyncOperation> op;
    int framesLeft = 0;
};

// Everything that lasts from one frame to the next, apart from the clocks in Time and the scene
// registry.
struct World {
    std::unique_ptr<Scene> active = std::make_unique<Scene>("", -1);
    std::unique_ptr<Scene> persistent = std::make_unique<Scene>("DontDestroyOnLoad", -1);
    // The enabled behaviours, one list per phase (FixedUpdate, Update, LateUpdate), each in the
    // order they were enabled; a behaviour is only in the lists of the callbacks it overrides.
    std::vector<Behaviour*> live[3];
    // Set when disableBehaviour nulls a slot in live; frame() closes the gaps once its walks are
    // over.
    bool liveHoles = false;
    // Behaviours enabled but not yet started. One disabled and enabled again before its Start can
    // stand here twice, so frame() checks started_ before calling.
    std::vector<Ref<Behaviour>> startQueue;
    std::vector<std::shared_ptr<RoutineState>> routines;
    // Set when a sequence in routines is known to be dead, so resumePass sweeps the list only when
    // there is something to remove.
    bool routineHoles = false;
    std::vector<Invocation> invokes;
    std::vector<Ref<Object>> destroyQueue;
    std::vector<DelayedDestroy> delayedDestroys;
    std::vector<PendingLoad> loads;
    std::map<Phase, std::vector<std::function<void()>>> hooks;
    // Game time not yet spent on fixed steps. With a step of 0.02, a frame of 0.05 runs two steps
    // and carries 0.01 over.
    double fixedAccumulator = 0;
    bool inFrame = false;
};

// Built on first use, so code that runs during static initialisation can already add hooks.
World& world() {
    static World w;
    return w;
}

struct SceneRegistry {
    std::vector<SceneInfo> scenes;
};
SceneRegistry& sceneRegistry() {
    static SceneRegistry r;
    return r;
}

// Clocks are sums of many small deltas and may land a hair short of a due time; this slack keeps
// such a call from slipping a whole frame.
constexpr double kClockEpsilon = 1e-9;
// Bounds the work after a long frame. At a step of 0.02, a frame of one second owes 50 steps; 8
// run and the rest are dropped.
constexpr int kMaxFixedStepsPerFrame = 8;

// Tells resumePass which kinds of wait may end at this point of the frame.
enum PassKind { kFixedPass = 0, kFramePass = 1, kEndOfFramePass = 2 };

// The values serve twice: as an index into World::live and liveIndex_, and as the bit position in
// a behaviour's phases_. kLateList is bit 4, for example. The two uses must stay in line.
enum LiveList { kFixedList = 0, kUpdateList = 1, kLateList = 2 };

// Hooks run in the order they were added. The lookup uses find, so a phase without hooks gains no
// empty entry in the map.
void runHooks(Phase p) {
    auto it = world().hooks.find(p);
    if (it == world().hooks.end()) return;
    for (auto& fn : it->second) fn();
}

// A component's own flag says it, cheaper than a dynamic_cast on paths that visit every one.
Behaviour* asBehaviour(Component* c) {
    return c->isBehaviour() ? static_cast<Behaviour*>(c) : nullptr;
}

// A transform's children as they were, for a walk whose callbacks may re-parent them; on the
// stack for the usual few.
class ChildrenSnapshot {
public:
    // Up to 16 children are copied into the inline array and 17 or more go to the heap. begin()
    // repeats the same test to pick the right storage. Only the pointers are copied, not the
    // objects.
    explicit ChildrenSnapshot(const std::vector<Transform*>& children) : n_(children.size()) {
        if (n_ > kInline)
            heap_.assign(children.begin(), children.end());
        else
            std::copy(children.begin(), children.end(), inline_);
    }
    Transform* const* begin() const { return n_ > kInline ? heap_.data() : inline_; }
    Transform* const* end() const { return begin() + n_; }

private:
    static constexpr std::size_t kInline = 16;
    std::size_t n_;
    Transform* inline_[kInline] = {};
    std::vector<Transform*> heap_;
};

// Type and game object may be null here, so the message falls back to "component" and an empty
// name.
void logCallbackError(const char* what, Component* c, const std::exception& e) {
    Debug::LogError(fmt::format("{} of {} on \"{}\": {}", what,
                                c->type() ? c->type()->name : "component",
                                c->gameObject() ? c->gameObject()->name : "", e.what()));
}

// Callbacks are shielded: one faulty behaviour must not take the frame down.
template <class F>
void guarded(const char* what, Component* c, F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        logCallbackError(what, c, e);
    }
}

}  // namespace

// ---- routines ------------------------------------------------------------------------------

void RoutineState::destroyFrame() {
    // The flag goes up before the frame is destroyed, so a destructor of one of the sequence's
    // locals that ends up here again returns at once.
    if (dead) return;
    dead = true;
    if (root) root.destroy();
    // The state outlives its frame in the lists that hold it, so the handles are cleared and dead
    // is what others go by.
    root = {};
    resumeAt = {};
}

// Rethrowing is the way to get at the current exception's type and message.
void Routine::promise_type::unhandled_exception() {
    try {
        throw;
    } catch (const std::exception& e) {
        Debug::LogError(fmt::format("timed sequence failed: {}", e.what()));
    } catch (...) {
        Debug::LogError("timed sequence failed");
    }
    // Makes resumeState destroy the frame as soon as control comes back to it.
    if (state) state->stopped = true;
}

namespace detail {
// Only resumeAt moves to the point of suspension; root stays the frame that destroyFrame must
// destroy.
void suspendOn(RoutineState* state, std::coroutine_handle<> h, Wait w) {
    state->resumeAt = h;
    state->wait = std::move(w);
}
double gameClock() { return Time::gameClock(); }
double realClock() { return Time::realClock(); }
std::uint64_t frameCounter() { return Time::frameCount(); }
std::uint64_t fixedCounter() { return Time::fixedStepCount(); }
}  // namespace detail

// Runs one step, up to the next wait or the end. The old wait is cleared first, since the step
// sets its own. While running is set, stopRoutine only leaves a mark and resumePass skips the
// sequence; a coroutine's frame may be destroyed only while it is suspended, so that happens after
// resume() returns.
static void resumeState(RoutineState* s) {
    s->wait = Wait{};
    s->running = true;
    s->resumeAt.resume();
    s->running = false;
    if (s->done || s->stopped) s->destroyFrame();
}

// Takes over the coroutine frame and runs its first step before returning, so code ahead of the
// first wait has already run when the caller gets the handle.
Coroutine Engine::startRoutine(Behaviour* owner, Routine r) {
    auto h = r.release();
    if (!h) return {};
    if (!owner || !owner->gameObject() || !owner->gameObject()->activeInHierarchy()) {
        Debug::LogWarning(
            fmt::format("a timed sequence cannot start on inactive \"{}\"",
                        owner && owner->gameObject() ? owner->gameObject()->name : ""));
        // release() passed the frame to this function, so it has to be destroyed on this path too.
        h.destroy();
        return {};
    }
    auto s = std::make_shared<RoutineState>();
    s->root = h;
    s->resumeAt = h;
    s->owner = owner;
    // Set before the first resume, so an exception in the very first step can already mark the
    // sequence stopped.
    h.promise().state = s.get();
    auto& own = owner->routines_;
    // Finished sequences are dropped from the owner's list here, so a behaviour that keeps
    // starting new ones does not collect them.
    own.erase(std::remove_if(own.begin(), own.end(), [](auto& x) { return x->dead; }), own.end());
    own.push_back(s);
    // Listed before the first step runs, so a sequence started from within that step comes after
    // this one.
    world().routines.push_back(s);
    resumeState(s.get());
    if (s->dead) world().routineHoles = true;
    return Coroutine{s};
}

void Engine::stopRoutine(RoutineState* s) {
    if (s->dead) return;
    if (s->running) {
        s->stopped = true;  // it finishes its current step and ends at its next wait
        return;
    }
    s->destroyFrame();
    // The entry itself stays in the list, which resumePass may be walking, and is swept out there.
    world().routineHoles = true;
}

// Dead entries can linger until the next sweep, so the list's size would count too many.
size_t Engine::routineCount() {
    size_t n = 0;
    for (auto& r : world().routines)
        if (!r->dead) ++n;
    return n;
}

// Whether the wait of a sequence is over in this pass. Each kind of wait belongs to one pass, so a
// sequence waiting for a fixed step is left alone by the frame pass.
static bool ready(const RoutineState* s, int pass) {
    const Wait& w = s->wait;
    const std::uint64_t frame = Time::frameCount();
    switch (pass) {
        case kFixedPass:
            // For this kind w.frame is compared with the fixed step counter, not the frame
            // counter: a wait stamped with step 5 ends in step 6.
            return w.kind == Wait::Kind::FixedStep && Time::fixedStepCount() > w.frame;
        case kEndOfFramePass:
            // No frame check here, so a wait begun during Update ends in the same frame. One begun
            // in the end-of-frame pass itself lasts to the next frame, as the pass visits each
            // sequence once.
            return w.kind == Wait::Kind::EndOfFrame;
        default:
            break;
    }
    // A wait lasts at least until the next frame: one stamped with frame 10 cannot end before
    // frame 11, even when its time is zero.
    if (frame <= w.frame) return false;
    switch (w.kind) {
        case Wait::Kind::GameTime:
            return Time::gameClock() + kClockEpsilon >= w.until;
        case Wait::Kind::RealTime:
            return Time::realClock() + kClockEpsilon >= w.until;
        case Wait::Kind::NextFrame:
            return true;
        case Wait::Kind::Until:
            // A missing predicate counts as met, as does a missing operation below; otherwise the
            // sequence would wait forever.
            return !w.predicate || w.predicate();
        case Wait::Kind::Async:
            return !w.op || w.op->isDone;
        default:
            return false;
    }
}

// Resumes each sequence whose wait is over, at most one step per pass.
void Engine::resumePass(int pass) {
    auto& rs = world().routines;
    // Fixed up front, so sequences started during the pass are not resumed by it; their first step
    // has already run in startRoutine.
    const size_t n = rs.size();
    for (size_t i = 0; i < n; ++i) {
        // Fetched by index every time, because a step that starts a sequence may move the vector.
        // The state is allocated separately, so s stays valid through the step.
        RoutineState* s = rs[i].get();
        if (s->dead) {
            world().routineHoles = true;
            continue;
        }
        if (s->running || !ready(s, pass)) continue;
        resumeState(s);
        if (s->dead) world().routineHoles = true;
    }
    if (world().routineHoles) {
        // Erased only after the walk, since erasing inside it would shift the entries still to
        // come.
        rs.erase(std::remove_if(rs.begin(), rs.end(), [](auto& x) { return x->dead; }), rs.end());
        world().routineHoles = false;
    }
}

// ---- delayed calls -------------------------------------------------------------------------

void Engine::addInvoke(Behaviour* owner, std::string name, std::function<void()> fn, float delay,
                       float repeat) {
    Invocation inv;
    // Lets cancelInvokes skip the search of the whole queue for behaviours that never queued a
    // call.
    if (owner) owner->invoked_ = true;
    inv.owner = owner;
    inv.ownerKey = owner;
    inv.name = std::move(name);
    inv.fn = std::move(fn);
    // A negative delay counts as none.
    inv.due = Time::gameClock() + std::max(0.0f, delay);
    inv.repeat = repeat;
    // Even a delay of 0 waits a frame: queued in frame 7, the call runs in frame 8.
    inv.frame = Time::frame_;
    world().invokes.push_back(std::move(inv));
}

// Without a name, every call of the owner is cancelled. Entries are only marked, so a delayed call
// may cancel itself or others while runInvokes is at work.
void Engine::cancelInvokes(Behaviour* owner, const std::string* name) {
    // Every behaviour destroyed asks; the queue is the whole world's.
    if (owner && !owner->invoked_) return;
    for (auto& i : world().invokes)
        if (i.ownerKey == owner && (!name || i.name == *name)) i.dead = true;
}

// A one-shot call is marked dead before it runs, so asked from inside itself the answer is false,
// while a repeating one still answers true.
bool Engine::isInvoking(const Behaviour* owner, const std::string& name) {
    for (auto& i : world().invokes)
        if (!i.dead && i.ownerKey == owner && i.name == name && i.owner) return true;
    return false;
}

void Engine::runInvokes() {
    auto& list = world().invokes;
    // Calls added by the ones that run now lie beyond this count and wait for a later frame.
    const size_t n = list.size();
    for (size_t k = 0; k < n; ++k) {
        if (list[k].dead) continue;
        // The owner is gone, so its calls go with it.
        if (!list[k].owner) {
            list[k].dead = true;
            continue;
        }
        if (list[k].frame >= Time::frame_ || Time::gameClock() + kClockEpsilon < list[k].due)
            continue;
        auto fn = list[k].fn;  // the call may add invokes and move the list
        // The entry is settled before the call, so a cancel from inside it holds. The next time
        // follows from the due time, not from now, and so does not drift: due at 1.0 with a repeat
        // of 0.5, run at 1.04, it is next due at 1.5. A call that fell behind catches up by one
        // run a frame.
        if (list[k].repeat > 0)
            list[k].due += list[k].repeat;
        else
            list[k].dead = true;
        try {
            fn();
        } catch (const std::exception& e) {
            Debug::LogError(fmt::format("delayed call failed: {}", e.what()));
        }
    }
    list.erase(std::remove_if(list.begin(), list.end(), [](auto& i) { return i.dead; }),
               list.end());
}

// ---- lifecycle -----------------------------------------------------------------------------

void Engine::awaken(Component* c) {
    if (c->awoken_) return;
    // Set before the callback, so an Awake that hides and shows its own object does not run a
    // second time.
    c->awoken_ = true;
    if (auto* b = asBehaviour(c)) guarded("Awake", c, [&] { b->Awake(); });
}

void Engine::enableBehaviour(Behaviour* b) {
    if (b->enabledCalled_ || !b->alive()) return;
    // Set before the lists and the callback, so enabling again from within OnEnable does nothing.
    b->enabledCalled_ = true;
    for (int list = kFixedList; list <= kLateList; ++list)
        if (b->phases_ & (1 << list)) {
            // Remembers the slot, so disabling needs no search. During a frame's walk the new
            // entry lies past the count taken at its start and is first visited in the next one.
            b->liveIndex_[list] = int(world().live[list].size());
            world().live[list].push_back(b);
        }
    if (!b->started_) world().startQueue.push_back(b);
    // Comes last, so an OnEnable that disables its own behaviour finds the list entries in place
    // to be undone.
    guarded("OnEnable", b, [&] { b->OnEnable(); });
}

void Engine::disableBehaviour(Behaviour* b) {
    if (!b->enabledCalled_) return;
    b->enabledCalled_ = false;
    for (int list = kFixedList; list <= kLateList; ++list)
        if (int& at = b->liveIndex_[list]; at >= 0) {
            // The slot is nulled, not erased: frame() may be walking this list by index, and an
            // erase would make it skip a neighbour.
            world().live[list][size_t(at)] = nullptr;
            at = -1;
            world().liveHoles = true;
        }
    guarded("OnDisable", b, [&] { b->OnDisable(); });
}

// Brings an object and its subtree in line with the parent's state, calling the callbacks on the
// way.
void Engine::propagateActive(GameObject* go, bool parentActive) {
    bool now = parentActive && go->activeSelf_;
    // An unchanged object ends the descent, as its children already agree with it. This also keeps
    // an object hidden by its own flag, with all below it, untouched when a parent appears.
    if (now == go->activeInHierarchy_) return;
    go->activeInHierarchy_ = now;
    if (now) {
        // Awake then OnEnable, component by component, as the object comes alive.
        for (size_t i = 0; i < go->components_.size(); ++i) {
            Component* c = go->components_[i].get();
            awaken(c);
            if (!go->activeInHierarchy_) return;  // a callback hid it again
            if (auto* b = asBehaviour(c); b && b->enabled_) enableBehaviour(b);
            // OnEnable may have hidden the object as well; the nested call has then dealt with the
            // components and children.
            if (!go->activeInHierarchy_) return;
        }
    } else {
        for (size_t i = 0; i < go->components_.size(); ++i)
            if (auto* b = asBehaviour(go->components_[i].get())) {
                // Sequences end when the object is hidden. Queued delayed calls are not cancelled
                // here; destroyComponent does that.
                disableBehaviour(b);
                b->StopAllCoroutines();
            }
    }
    const ChildrenSnapshot children(go->transform_->children_);
    // The object's flag is read again for each child, since a child's callback may have changed
    // it.
    for (Transform* ch : children) propagateActive(ch->gameObject(), go->activeInHierarchy_);
}

// The scene owns the object and the caller gets a plain pointer. Without a scene it goes into the
// active one. With building set it stays inactive, so nothing wakes before finishBuilding.
GameObject* Engine::createObject(std::string name, Scene* scene, bool building) {
    Scene* s = scene ? scene : world().active.get();
    auto go = std::make_unique<GameObject>(std::move(name));
    GameObject* raw = go.get();
    raw->scene_ = s;
    raw->building_ = building;
    s->objects_.push_back(std::move(go));
    if (!building) propagateActive(raw, true);
    return raw;
}

// Lists a parent before its children.
static void collectTree(GameObject* go, std::vector<GameObject*>& out) {
    out.push_back(go);
    for (Transform* ch : go->transform()->children()) collectTree(ch->gameObject(), out);
}

// Clears the building flag in all the trees before waking the first, so an Awake that reaches into
// another tree does not find it still marked as being built.
void Engine::finishBuilding(const std::vector<GameObject*>& roots) {
    for (GameObject* r : roots) {
        std::vector<GameObject*> all;
        collectTree(r, all);
        for (GameObject* g : all) g->building_ = false;
    }
    for (GameObject* r : roots) {
        if (!r->alive()) continue;
        Transform* p = r->transform()->parent();
        // Under an inactive parent the tree stays asleep until that parent is shown.
        propagateActive(r, p ? p->gameObject()->activeInHierarchy() : true);
    }
}

// Throws away trees that were never brought to life, without calling OnDisable or OnDestroy.
void Engine::discardBuilding(const std::vector<GameObject*>& roots) {
    // Every tree first, then one pass per scene for all of them: a pass per object, or per
    // root, made throwing away a big scene quadratic.
    std::map<Scene*, std::unordered_set<GameObject*>> byScene;
    for (GameObject* r : roots) {
        std::vector<GameObject*> all;
        collectTree(r, all);
        // A parent outside the discarded tree lives on, so its child list must not keep a pointer
        // to the freed transform.
        if (Transform* p = r->transform()->parent()) {
            auto& sib = p->children_;
            sib.erase(std::remove(sib.begin(), sib.end(), r->transform()), sib.end());
            r->transform()->parent_ = nullptr;
        }
        for (GameObject* g : all) byScene[g->scene_].insert(g);
    }
    for (auto& [scene, dropped] : byScene) {
        auto& objs = scene->objects_;
        // Captured by name: clang before 16 cannot capture a structured binding.
        objs.erase(std::remove_if(objs.begin(), objs.end(),
                                  [&drop = dropped](auto& o) { return drop.count(o.get()) != 0; }),
                   objs.end());
    }
}

// Only queues the object; processDestroys does the work near the end of the frame, so it stays
// usable until then.
void Engine::destroy(Object* o, float delay) {
    if (!o || !o->alive()) return;
    if (dynamic_cast<Transform*>(o)) {
        Debug::LogWarning("a transform cannot be destroyed on its own");
        return;
    }
    if (delay > 0) {
        // Measured on the game clock, so the delay stands still while the time scale is 0.
        world().delayedDestroys.push_back({o, Time::gameClock() + delay});
        return;
    }
    if (auto* go = dynamic_cast<GameObject*>(o)) {
        if (go->destroyQueued_) return;
        go->destroyQueued_ = true;
    }
    // A component may be queued twice; the queue holds handles, and the second is empty by the
    // time it is reached.
    world().destroyQueue.push_back(o);
}

// The order matters: OnDisable first, then sequences and delayed calls are dropped, then
// OnDestroy, and handles are cut last so callbacks can still use them. A behaviour that was never
// awake gets no OnDestroy.
void Engine::destroyComponent(Component* c) {
    if (!c->alive()) return;
    if (auto* b = asBehaviour(c)) {
        disableBehaviour(b);
        b->StopAllCoroutines();
        cancelInvokes(b, nullptr);
        if (c->awoken_) guarded("OnDestroy", c, [&] { b->OnDestroy(); });
    }
    c->severHandles();
}

// Children go before their parent, and components in reverse order. Memory is not freed here: the
// objects stay in their scene until the caller removes them.
void Engine::destroyTree(GameObject* go) {
    if (!go->alive()) return;
    const ChildrenSnapshot children(go->transform_->children_);
    for (Transform* ch : children) destroyTree(ch->gameObject());
    // Counts down without going below zero in an unsigned index: three components give 2, 1, 0,
    // and none gives no turn at all.
    for (size_t i = go->components_.size(); i-- > 0;) destroyComponent(go->components_[i].get());
    go->severHandles();
}

void Engine::destroyImmediate(Object* o) {
    if (!o || !o->alive()) return;
    if (auto* go = dynamic_cast<GameObject*>(o)) {
        // Hiding the tree first makes each OnDisable in it run before the first OnDestroy.
        if (go->activeInHierarchy_) {
            go->activeSelf_ = false;
            propagateActive(go, false);
        }
        destroyTree(go);
        std::vector<GameObject*> all;
        // Collected after the callbacks, so the list shows the tree as they left it.
        collectTree(go, all);
        // Unlinked before the object is freed, or the parent would keep a pointer to a transform
        // that no longer exists.
        if (Transform* p = go->transform_->parent_) {
            auto& sib = p->children_;
            sib.erase(std::remove(sib.begin(), sib.end(), go->transform_), sib.end());
            go->transform_->parent_ = nullptr;
        }
        // Erasing the owning pointer from the scene's list is what frees each object.
        for (GameObject* g : all) {
            auto& objs = g->scene_->objects_;
            auto it = std::find_if(objs.begin(), objs.end(), [g](auto& x) { return x.get() == g; });
            if (it != objs.end()) objs.erase(it);
        }
        return;
    }
    auto* c = dynamic_cast<Component*>(o);
    if (!c || dynamic_cast<Transform*>(c)) return;
    // Read now, because the component is freed by the erase below.
    GameObject* go = c->gameObject();
    destroyComponent(c);
    auto& comps = go->components_;
    comps.erase(std::remove_if(comps.begin(), comps.end(), [c](auto& x) { return x.get() == c; }),
                comps.end());
}

void Engine::processDestroys() {
    auto& w = world();
    for (auto& d : w.delayedDestroys)
        if (d.target && Time::gameClock() + kClockEpsilon >= d.due) {
            // Due entries go through the normal queue, so they are destroyed further down in this
            // same call.
            destroy(d.target.get());
            d.target.reset();
        }
    w.delayedDestroys.erase(std::remove_if(w.delayedDestroys.begin(), w.delayedDestroys.end(),
                                           [](auto& d) { return !d.target; }),
                            w.delayedDestroys.end());
    // OnDestroy may queue more; keep going until the queue is empty.
    while (!w.destroyQueue.empty()) {
        // Taken out whole, because callbacks may add to destroyQueue while this batch is walked;
        // the loop then picks those up as the next batch.
        auto queue = std::move(w.destroyQueue);
        w.destroyQueue.clear();
        // Each handle is tested when its turn comes, since destroying a parent earlier in the
        // batch also destroys its children.
        for (auto& r : queue)
            if (r) destroyImmediate(r.get());
    }
}

// Hands the ownership of the whole tree to another scene. The objects themselves do not move, so
// pointers and handles to them stay valid.
void Engine::moveToScene(GameObject* go, Scene* s) {
    std::vector<GameObject*> all;
    collectTree(go, all);
    for (GameObject* g : all) {
        if (g->scene_ == s) continue;
        auto& from = g->scene_->objects_;
        auto it = std::find_if(from.begin(), from.end(), [g](auto& x) { return x.get() == g; });
        if (it == from.end()) continue;
        s->objects_.push_back(std::move(*it));
        from.erase(it);
        g->scene_ = s;
    }
    runHooks(Phase::SceneChange);
}

void Engine::dontDestroyOnLoad(GameObject* go) {
    if (!go) return;
    // The whole tree moves, so calling this for a child also keeps its root and siblings.
    Transform* root = go->transform()->root();
    moveToScene(root->gameObject(), world().persistent.get());
}

Scene* Engine::activeScene() { return world().active.get(); }
Scene* Engine::persistentScene() { return world().persistent.get(); }
std::vector<Scene*> Engine::loadedScenes() {
    return {world().active.get(), world().persistent.get()};
}

// Hooks of one phase run in the order added. reset() leaves them in place, so they need to be
// added only once.
void Engine::addHook(Phase phase, std::function<void()> fn) {
    world().hooks[phase].push_back(std::move(fn));
}

// ---- scenes ----------------------------------------------------------------------------------

std::vector<GameObject*> Scene::GetRootGameObjects() const {
    std::vector<GameObject*> out;
    // Skips objects already destroyed but not yet removed from the list.
    for (auto& o : objects_)
        if (o->alive() && !o->transform()->parent()) out.push_back(o.get());
    return out;
}

// Names and aliases share one space: a scene "Menu" with the alias "Start" clashes with a scene
// named "Start". The first match is returned in clash.
static bool namesClash(const SceneInfo& a, const SceneInfo& b, std::string& clash) {
    auto names = [](const SceneInfo& s) {
        std::vector<std::string_view> n{s.name};
        n.insert(n.end(), s.aliases.begin(), s.aliases.end());
        return n;
    };
    for (auto x : names(a))
        for (auto y : names(b))
            if (x == y) {
                clash = std::string(x);
                return true;
            }
    return false;
}

// All checks come before the list is touched, so a throw leaves the registry as it was.
// Registering a known name replaces its entry in place.
void SceneManager::registerScene(SceneInfo info) {
    auto& list = sceneRegistry().scenes;
    SceneInfo* same = nullptr;
    for (auto& s : list) {
        if (s.name == info.name) {
            // Two files claiming one scene: whichever came last would win unseen.
            if (!s.file.empty() && !info.file.empty() && s.file != info.file)
                throw std::invalid_argument(
                    fmt::format("scene \"{}\" is already registered from {}", s.name, s.file));
            same = &s;
            // The scene being replaced is not checked against itself, so it may keep its own build
            // index and aliases.
            continue;
        }
        // A negative index means the scene has none, so many scenes may share it.
        if (info.buildIndex >= 0 && s.buildIndex == info.buildIndex)
            throw std::invalid_argument(fmt::format(
                "build index {} is already taken by scene \"{}\"", info.buildIndex, s.name));
        if (std::string clash; namesClash(info, s, clash))
            throw std::invalid_argument(
                fmt::format("\"{}\" already names scene \"{}\"", clash, s.name));
    }
    if (same)
        *same = std::move(info);
    else
        list.push_back(std::move(info));
}

void SceneManager::clearRegistry() { sceneRegistry().scenes.clear(); }

std::vector<const SceneInfo*> SceneManager::registered() {
    std::vector<const SceneInfo*> out;
    for (auto& s : sceneRegistry().scenes) out.push_back(&s);
    return out;
}

// Matches the name or an alias. The pointer leads into the registry's vector, so it holds only
// until a new scene is added or the registry is cleared.
const SceneInfo* SceneManager::find(std::string_view n) {
    for (auto& s : sceneRegistry().scenes) {
        if (s.name == n) return &s;
        for (auto& a : s.aliases)
            if (a == n) return &s;
    }
    return nullptr;
}

const SceneInfo* SceneManager::find(int index) {
    for (auto& s : sceneRegistry().scenes)
        if (s.buildIndex == index) return &s;
    return nullptr;
}

// Only queues the switch. It takes place at the start of a frame, so the caller's code runs to its
// end in the old scene.
static std::shared_ptr<AsyncOperation> requestLoad(const SceneInfo* info, std::string_view what,
                                                   int frames) {
    auto op = std::make_shared<AsyncOperation>();
    if (!info) {
        Debug::LogError(fmt::format("scene {} is not registered", what));
        return op;
    }
    auto& loads = world().loads;
    // A later immediate request replaces earlier ones, as the last load wins.
    if (frames == 0)
        loads.erase(
            std::remove_if(loads.begin(), loads.end(), [](auto& l) { return l.framesLeft == 0; }),
            loads.end());
    loads.push_back({info, op, frames});
    return op;
}

void SceneManager::LoadScene(std::string_view name) {
    requestLoad(find(name), fmt::format("\"{}\"", name), 0);
}
void SceneManager::LoadScene(int index) { requestLoad(find(index), fmt::format("#{}", index), 0); }

// An asynchronous load reports progress over a few frames, then switches like LoadScene.
static constexpr int kAsyncLoadFrames = 3;
std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(std::string_view name) {
    return requestLoad(find(name), fmt::format("\"{}\"", name), kAsyncLoadFrames);
}

Scene& SceneManager::GetActiveScene() { return *world().active; }

void Engine::applySceneLoad() {
    auto& w = world();
    PendingLoad chosen;
    for (auto& l : w.loads) {
        if (l.framesLeft > 0) {
            --l.framesLeft;
            // From a progress of 0, a load asked for in frame 10 shows 0.3, 0.6 and 0.9 in frames
            // 11 to 13 and switches in frame 14. The value 1 is kept for the finished load.
            l.op->progress = std::min(0.9f, l.op->progress + 0.9f / float(kAsyncLoadFrames));
            continue;
        }
        if (!chosen.info)
            chosen = l;
        else
            chosen.op->isDone = true, chosen = l;  // superseded in the same frame
    }
    if (!chosen.info) return;
    // Removed before scene code runs, so a load requested by a callback of either scene stays
    // queued for a later frame. chosen is a copy and outlives the entry.
    w.loads.erase(
        std::remove_if(w.loads.begin(), w.loads.end(), [&](auto& l) { return l.framesLeft == 0; }),
        w.loads.end());
    auto next = std::make_unique<Scene>(chosen.info->name, chosen.info->buildIndex);
    std::vector<GameObject*> prepared;
    if (chosen.info->prepare) {
        try {
            // Runs while the old scene is still whole, so a failure here can leave it in place.
            prepared = chosen.info->prepare(*next);
        } catch (const std::exception& e) {
            // The player stays where they are rather than in an empty scene.
            Debug::LogError(fmt::format("scene \"{}\" failed to load, staying in \"{}\": {}",
                                        chosen.info->name, w.active->name, e.what()));
            chosen.op->isDone = true;
            return;
        }
    }
    // Unload the old scene with its callbacks, then build the new one.
    auto old = std::move(w.active);
    // The new scene is active before the old one's callbacks run, so an object they create without
    // naming a scene lands in the new one.
    w.active = std::move(next);
    for (GameObject* r : old->GetRootGameObjects())
        if (r->activeInHierarchy_) {
            // Hides every root before the first is destroyed, so each OnDisable of the old scene
            // can still find the other objects. The flag is put back afterwards, as it was only
            // changed to hide the tree.
            r->activeSelf_ = false;
            propagateActive(r, false);
            r->activeSelf_ = true;
        }
    for (GameObject* r : old->GetRootGameObjects()) destroyTree(r);
    // Frees the old objects, which destroyTree had only shut down.
    old.reset();
    runHooks(Phase::SceneChange);
    if (chosen.info->prepare) {
        // Prepared objects wake only now, with the old scene gone and the new one active.
        finishBuilding(prepared);
    } else if (chosen.info->build) {
        try {
            chosen.info->build(*w.active);
        } catch (const std::exception& e) {
            Debug::LogError(
                fmt::format("scene \"{}\" failed to load: {}", chosen.info->name, e.what()));
        }
    }
    chosen.op->progress = 1.0f;
    chosen.op->isDone = true;
    Debug::Log(fmt::format("loaded scene \"{}\"", chosen.info->name));
}

// ---- the frame -------------------------------------------------------------------------------

// One frame, in this order (tests/core/lifecycle_test.cpp holds it to this):
//  1. a requested scene load: the old scene goes, the new one is built and awake;
//  2. the clocks move on (game time scaled by the time scale);
//  3. Start of each behaviour that was waiting when this step began;
//  4. the fixed steps the game time owes, none while the time scale is 0, each with
//     FixedUpdate, the physics hooks, then the sequences waiting for a fixed step;
//  5. the input hooks;
//  6. Update;
//  7. the sequences whose wait is over, then the delayed calls that are due;
//  8. LateUpdate;
//  9. the render hooks;
// 10. the sequences waiting for the end of the frame;
// 11. deferred destroys (OnDisable, then OnDestroy);
// 12. the end-of-frame hooks (the frame's saves).
// Awake and OnEnable are not steps: they run when an object is made or shown.
void Engine::frame(double realDelta) {
    auto& w = world();
    // Comes first, so waits and delayed calls stamped in the previous frame are old enough to run
    // in this one.
    ++Time::frame_;
    applySceneLoad();

    Time::unscaledDelta_ = realDelta;
    Time::delta_ = realDelta * Time::timeScale_;
    Time::unscaledTime_ += realDelta;
    Time::time_ += Time::delta_;

    // Start, for everything enabled before this phase began. What a Start creates waits for
    // the next frame, so a prefab that spawns its own copy adds one a frame instead of
    // never letting the frame end.
    const size_t waiting = w.startQueue.size();
    for (size_t i = 0; i < waiting; ++i) {
        // Read through the handle, as an earlier Start may have destroyed this behaviour.
        Behaviour* b = w.startQueue[i].get();
        if (!b || b->started_ || !b->isActiveAndEnabled()) continue;
        // Set before the call, so a Start that fails is not tried again every frame.
        b->started_ = true;
        guarded("Start", b, [&] { b->Start(); });
    }
    // Keeps those enabled during this step, which get their Start next frame. Disabled ones are
    // dropped, since enabling them queues them again.
    w.startQueue.erase(
        std::remove_if(w.startQueue.begin(), w.startQueue.end(),
                       [](auto& r) { return !r || r->started_ || !r->enabledCalled_; }),
        w.startQueue.end());

    // Fixed steps from scaled time: none while paused.
    w.fixedAccumulator += Time::delta_;
    int steps = 0;
    const double fdt = Time::fixedDelta_;
    while (w.fixedAccumulator + kClockEpsilon >= fdt && steps < kMaxFixedStepsPerFrame) {
        w.fixedAccumulator -= fdt;
        ++steps;
        ++Time::fixedStep_;
        Time::fixedTime_ += fdt;
        // Lifted again at the end of the step, so FixedUpdate, the physics hooks and the resumed
        // sequences all run under it.
        Time::inFixed_ = true;
        auto& fixed = w.live[kFixedList];
        // Behaviours enabled during the walk are added beyond this count, and disabled ones leave
        // a null. The started_ test keeps FixedUpdate from coming before Start.
        const size_t n = fixed.size();
        for (size_t i = 0; i < n; ++i)
            if (Behaviour* b = fixed[i]; b && b->started_)
                guarded("FixedUpdate", b, [&] { b->FixedUpdate(); });
        runHooks(Phase::Physics);
        resumePass(kFixedPass);
        Time::inFixed_ = false;
    }
    if (steps == kMaxFixedStepsPerFrame) w.fixedAccumulator = 0;  // drop what cannot be caught up

    runHooks(Phase::Input);

    auto& update = w.live[kUpdateList];
    const size_t n = update.size();
    for (size_t i = 0; i < n; ++i)
        if (Behaviour* b = update[i]; b && b->started_) guarded("Update", b, [&] { b->Update(); });

    resumePass(kFramePass);
    runInvokes();

    auto& late = w.live[kLateList];
    const size_t m = late.size();
    for (size_t i = 0; i < m; ++i)
        if (Behaviour* b = late[i]; b && b->started_)
            guarded("LateUpdate", b, [&] { b->LateUpdate(); });

    runHooks(Phase::Render);
    resumePass(kEndOfFramePass);
    processDestroys();

    // Done after the destroys, which leave gaps of their own, and when none of this frame's walks
    // is under way. Closing the gaps moves entries, so each liveIndex_ is written anew.
    if (w.liveHoles) {
        for (int list = kFixedList; list <= kLateList; ++list) {
            auto& live = w.live[list];
            live.erase(std::remove(live.begin(), live.end(), nullptr), live.end());
            for (size_t i = 0; i < live.size(); ++i) live[i]->liveIndex_[list] = int(i);
        }
        w.liveHoles = false;
    }
    runHooks(Phase::EndOfFrame);
}

void Engine::runFrames(int n, double realDelta) {
    for (int i = 0; i < n; ++i) frame(realDelta);
}

// Runs whole frames until the real clock has moved on by the given seconds. The small slack avoids
// an extra frame from rounding: one second at 1/60 gives 60 frames. realDelta must be above 0, or
// the end is never reached.
void Engine::runFor(double seconds, double realDelta) {
    const double end = Time::realClock() + seconds;
    while (Time::realClock() + 1e-6 < end) frame(realDelta);
}

// Ends both scenes with their callbacks and starts over with empty ones. Hooks and registered
// scenes stay.
void Engine::reset() {
    auto& w = world();
    for (Scene* s : {w.active.get(), w.persistent.get()}) {
        for (GameObject* r : s->GetRootGameObjects())
            if (r->activeInHierarchy_) {
                r->activeSelf_ = false;
                propagateActive(r, false);
            }
        for (GameObject* r : s->GetRootGameObjects()) destroyTree(r);
    }
    w.active = std::make_unique<Scene>("", -1);
    w.persistent = std::make_unique<Scene>("DontDestroyOnLoad", -1);
    // Clears what is left only after the callbacks have run, so whatever an OnDisable or OnDestroy
    // queued is dropped too.
    for (auto& r : w.routines) r->destroyFrame();
    w.routines.clear();
    for (auto& live : w.live) live.clear();
    w.liveHoles = false;
    w.startQueue.clear();
    w.invokes.clear();
    w.destroyQueue.clear();
    w.delayedDestroys.clear();
    w.loads.clear();
    w.fixedAccumulator = 0;
    Time::reset();
}

void Engine::forEachBehaviour(GameObject* go, const char* what,
                              const std::function<void(Behaviour&)>& fn) {
    if (!go || !go->alive()) return;
    // A call may destroy the object outright; the handle says so without touching it.
    const Ref<GameObject> self(go);
    auto& comps = go->components_;
    // By index, and re-read each time: a call may add components and move the list. The
    // first is the transform, never a behaviour.
    const size_t n = comps.size();
    // self is tested before comps.size(), because comps belongs to the object and must not be read
    // once it is gone. The size is checked again since a call may remove components; those it adds
    // lie beyond n and are not visited.
    for (size_t i = 1; i < n && self && i < comps.size(); ++i) {
        Component* c = comps[i].get();
        if (!c->isBehaviour()) continue;
        auto* b = static_cast<Behaviour*>(c);
        if (b->alive() && b->isActiveAndEnabled()) guarded(what, b, [&] { fn(*b); });
    }
}

}  // namespace eng
