/*
 * Carries out the object tree: behaviours pass their callbacks and timed work to Engine,
 * transforms keep a lazily computed world pose, and game objects own their components. A transform
 * setter stores the local value and calls changed(), which marks the subtree dirty and tells
 * listeners; a later world read calls refresh(), which cleans dirty parents first. Hence the rule
 * the caches rest on: below a dirty transform everything is dirty. SetParent, SetActive and
 * attach() call Engine once their own state is stored, except on an object still being built.
 * Memory for objects and transforms comes from pools shared by slot size.
 */
#include "platform/core/object.h"

#include <algorithm>
#include <cstddef>
#if __has_include(<sanitizer/asan_interface.h>)
#include <sanitizer/asan_interface.h>
#endif
#ifndef ASAN_POISON_MEMORY_REGION
#define ASAN_POISON_MEMORY_REGION(addr, size) ((void)(addr), (void)(size))
#define ASAN_UNPOISON_MEMORY_REGION(addr, size) ((void)(addr), (void)(size))
#endif

#include "platform/core/engine.h"
#include "platform/core/events.h"
#include "platform/core/log.h"
#include "platform/core/object_path.h"
#include "platform/core/reflection.h"

namespace eng {

// ---- Component ---------------------------------------------------------------------------

Transform* Component::transform() const { return gameObject_->transform(); }
bool Component::CompareTag(std::string_view t) const { return gameObject_->tag == t; }

// The handle holds the state weakly, so a sequence whose state is already gone reads as not
// running.
bool Coroutine::running() const {
    auto s = state_.lock();
    return s && !s->dead && !s->done;
}

// ---- Behaviour ---------------------------------------------------------------------------

Behaviour::~Behaviour() {
    // A running sequence cannot be torn down under itself; it ends at its next wait.
    for (auto& r : routines_) {
        if (r->running)
            r->stopped = true;
        else
            r->destroyFrame();
    }
}

bool Behaviour::isActiveAndEnabled() const {
    return enabled_ && gameObject() && gameObject()->activeInHierarchy();
}

void Behaviour::setEnabled(bool e) {
    if (enabled_ == e) return;
    enabled_ = e;
    GameObject* go = gameObject();
    // On an inactive or still building object only the flag changes; no callback runs from here.
    if (!go || !go->activeInHierarchy() || go->building_) return;
    if (e) {
        // Awaken comes before enable, the same order as in attach(), for a behaviour that was
        // added disabled and has not woken yet.
        Engine::awaken(this);
        Engine::enableBehaviour(this);
    } else {
        Engine::disableBehaviour(this);
    }
}

Coroutine Behaviour::StartCoroutine(Routine routine) {
    return Engine::startRoutine(this, std::move(routine));
}

void Behaviour::StopCoroutine(const Coroutine& c) {
    // A handle that has expired or belongs to another behaviour is ignored.
    if (auto s = c.state_.lock(); s && s->owner == this) Engine::stopRoutine(s.get());
}

void Behaviour::StopAllCoroutines() {
    // The copy shares ownership of the states, so the loop stays valid even if stopping one
    // changes routines_.
    auto copy = routines_;
    for (auto& r : copy) Engine::stopRoutine(r.get());
}

void Behaviour::Invoke(const std::string& method, float delay) {
    InvokeRepeating(method, delay, 0);
}

void Behaviour::InvokeRepeating(const std::string& method, float delay, float rate) {
    // Looked up now rather than when the delay ends, so a misspelt name is warned about at the
    // call that holds it.
    const MethodInfo* m = type() ? type()->method(method) : nullptr;
    if (!m) {
        Debug::LogWarning(fmt::format("Invoke: no operation \"{}\" on {}", method,
                                      type() ? type()->name : std::string("this object")));
        return;
    }
    // The queued call keeps plain pointers to this behaviour and its method record, so both must
    // still exist when it fires.
    Engine::addInvoke(
        this, method, [this, m] { m->call(this, Arg{}); }, delay, rate);
}

void Behaviour::CancelInvoke(const std::string& method) { Engine::cancelInvokes(this, &method); }
bool Behaviour::IsInvoking(const std::string& method) const {
    return Engine::isInvoking(this, method);
}

// ---- Transform ---------------------------------------------------------------------------

namespace {
Signal<Transform&>& transformMoved() {
    static Signal<Transform&> moved;
    return moved;
}

// Raised only for transforms whose own watch_ count is not zero.
Signal<Transform&>& watchedMoved() {
    static Signal<Transform&> moved;
    return moved;
}

// Dividing by a zero scale leaves the value as it is, so a flattened object stays usable.
float inverseScale(float s) { return s != 0 ? 1 / s : 1; }

// Undoes translation, then rotation, then scale, the reverse of how TRS applies them. With t.x =
// 10, no rotation and scale 2, the x row becomes 0.5 and the offset -5, so world 14 maps to 0.5 *
// 14 - 5 = 2, and 2 * 2 + 10 is 14 again.
Matrix4x4 inverseTRS(Vector3 t, Quaternion q, Vector3 s) {
    Matrix4x4 m = Matrix4x4::Rotate(Quaternion::Inverse(q));
    const float k[3] = {inverseScale(s.x), inverseScale(s.y), inverseScale(s.z)};
    // Scaling the rows, not the columns, applies the inverse scale after the inverse rotation.
    for (int c = 0; c < 3; ++c)
        for (int row = 0; row < 3; ++row) m.m[c][row] *= k[row];
    // The matrix has no translation yet, so this yields the turned and scaled offset alone; it
    // must come before the last column is filled.
    Vector3 back = m.MultiplyPoint3x4(-t);
    m.m[3][0] = back.x;
    m.m[3][1] = back.y;
    m.m[3][2] = back.z;
    return m;
}

// Every transform of the subtree, parents before children.
void collectMoved(Transform* t, std::vector<Transform*>& out) {
    out.push_back(t);
    for (Transform* c : t->children()) collectMoved(c, out);
}
}  // namespace

TransformListener::TransformListener(std::function<void(Transform&)> onMoved, Hears hears)
    : id_((hears == Hears::Every ? transformMoved() : watchedMoved())
              .AddListener(std::move(onMoved))),
      hears_(hears) {}

// An id means something only to the signal that issued it, so hears_ is kept to pick the same one
// again.
TransformListener::~TransformListener() {
    (hears_ == Hears::Every ? transformMoved() : watchedMoved()).RemoveListener(id_);
}

// For n = -1 the cast gives 4294967295, and unsigned addition wraps round: 3 becomes 2. The count
// is carried up to the root so that changed() can tell from a single number whether a subtree
// holds a watched transform.
void Transform::addWatched(int n) const {
    watch_ += std::uint32_t(n);
    for (const Transform* t = this; t; t = t->parent_) t->watchedBelow_ += std::uint32_t(n);
}

void Transform::refresh() const {
    const Transform* p = parent_;
    // Climbing can stop at the first clean parent, since a clean transform has only clean
    // ancestors.
    if (p && p->dirty_) p->refresh();
    Matrix4x4 local = Matrix4x4::TRS(localPosition_, localRotation_, localScale_);
    if (p) {
        localToWorld_ = p->localToWorld_ * local;
        rotation_ = p->rotation_ * localRotation_;
        // Multiplied axis by axis, so skew from a turned child under an unevenly scaled parent
        // shows in the matrix but not here.
        lossyScale_ = Vector3::Scale(p->lossyScale_, localScale_);
    } else {
        localToWorld_ = local;
        rotation_ = localRotation_;
        lossyScale_ = localScale_;
    }
    // inverseDirty_ stays set; the inverse is worked out only when worldToLocalMatrix() is asked
    // for it.
    dirty_ = false;
}

const Matrix4x4& Transform::worldToLocalMatrix() const {
    // Needed even though the inverse does not use localToWorld_. If dirty_ stayed set while
    // inverseDirty_ was cleared, the next changed() would stop at its dirty check and leave a
    // stale inverse behind.
    if (dirty_) refresh();
    if (inverseDirty_) {
        // Built level by level rather than by inverting the world matrix, so a zero scale
        // somewhere up the chain does not make the whole inverse singular.
        Matrix4x4 local = inverseTRS(localPosition_, localRotation_, localScale_);
        // A world point passes through the parent's inverse first and then through this level's
        // own.
        worldToLocal_ = parent_ ? local * parent_->worldToLocalMatrix() : local;
        inverseDirty_ = false;
    }
    return worldToLocal_;
}

void Transform::changed(bool self) {
    if (!transformMoved().empty()) return tellMoved(self);
    // Tested ahead of the dirty check, because watched transforms must be told of each change even
    // if nobody has read the pose since the last one.
    if (watchedBelow_ && !watchedMoved().empty()) return tellWatched(self);
    // A dirty transform's subtree is dirty already: a read cleans the parents first.
    if (dirty_) return;
    dirty_ = inverseDirty_ = true;
    // A child's watchedBelow_ is never above its parent's, so the recursion stays on this plain
    // marking path.
    for (Transform* c : children_) c->changed();
}

// Out of line, so the setters stay lean while nobody listens.
void Transform::tellMoved(bool self) {
    // Gathered in full before anyone is told, so a listener that re-parents something does not
    // disturb the walk.
    std::vector<Transform*> moved;
    collectMoved(this, moved);
    for (Transform* t : moved) t->dirty_ = t->inverseDirty_ = true;
    // Told after the whole subtree is marked, so a listener reads consistent values.
    const auto& every = transformMoved();
    const auto& watching = watchedMoved();
    // collectMoved puts this transform at index 0, so starting from 1 leaves just it untold.
    for (size_t i = self ? 0 : 1; i < moved.size(); ++i) {
        every.Invoke(*moved[i]);
        if (moved[i]->watch_ && !watching.empty()) watching.Invoke(*moved[i]);
    }
}

// Marks the subtree dirty where it is not already and gathers its watched transforms, parents
// first. Below a dirty transform everything is dirty, so only branches holding a watched one go
// on from there.
void Transform::markMoved(std::vector<Transform*>& watched) {
    dirty_ = inverseDirty_ = true;
    // Added before the children are visited, which gives the parents-first order.
    if (watch_) watched.push_back(this);
    for (Transform* c : children_)
        if (!c->dirty_ || c->watchedBelow_) c->markMoved(watched);
}

void Transform::tellWatched(bool self) {
    // One list for every call, nested ones (a listener that moves something) past the end.
    static std::vector<Transform*> watched;
    // If an outer call holds entries 0 to 2, a nested one starts at 3 and its closing resize(3)
    // drops only its own entries.
    const size_t from = watched.size();
    markMoved(watched);
    size_t i = from;
    // This transform is in the list only if it is watched itself, so it is compared rather than
    // skipped blindly.
    if (!self && i < watched.size() && watched[i] == this) ++i;
    const auto& listeners = watchedMoved();
    // Goes by index because a nested call may grow the vector and move its storage; the end is
    // fixed before the first listener runs.
    for (const size_t end = watched.size(); i < end; ++i) listeners.Invoke(*watched[i]);
    watched.resize(from);
}

void Transform::setLocalPosition(Vector3 p) {
    if (p == localPosition_) return;
    localPosition_ = p;
    changed();
}

void Transform::setLocalRotation(Quaternion q) {
    if (q == localRotation_) return;
    localRotation_ = q;
    changed();
}

void Transform::setLocalScale(Vector3 s) {
    if (s == localScale_) return;
    localScale_ = s;
    changed();
}

void Transform::SetParent(Transform* p, bool worldPositionStays) {
    if (p == parent_ || p == this) return;
    if (p && p->IsChildOf(this)) return;  // would make a loop
    // Read before the links change: afterwards a refresh would combine the old local values with
    // the new parent.
    Vector3 wp = position();
    Quaternion wr = rotation();
    Vector3 ws = lossyScale();
    if (parent_) {
        auto& sib = parent_->children_;
        sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
        // Each old ancestor counted this subtree's marks, so they are taken off here and added
        // along the new chain below. A root at 5 losing a subtree with 2 drops to 3.
        for (Transform* t = parent_; t; t = t->parent_) t->watchedBelow_ -= watchedBelow_;
    }
    parent_ = p;
    if (p) p->children_.push_back(this);
    for (Transform* t = p; t; t = t->parent_) t->watchedBelow_ += watchedBelow_;
    // Runs after parent_ is set, as localFromWorld() converts against the new parent. A world
    // scale of 6 under a parent scale of 3 becomes 2; under a zero scale it stays 6.
    if (worldPositionStays) {
        Vector3 ps = p ? p->lossyScale() : Vector3::one();
        auto div = [](float a, float b) { return b != 0 ? a / b : a; };
        localPosition_ = localFromWorld(wp);
        localRotation_ = localFromWorld(wr);
        localScale_ = {div(ws.x, ps.x), div(ws.y, ps.y), div(ws.z, ps.z)};
    }
    // Called even if the local values are unchanged, since the cached world values came from the
    // old parent.
    changed();
    GameObject* go = gameObject();
    if (p && p->gameObject()->scene() != go->scene())
        Engine::moveToScene(go, p->gameObject()->scene());
    // A root has no parent to hold it inactive, so true is passed for it.
    if (!go->building_)
        Engine::propagateActive(go, p ? p->gameObject()->activeInHierarchy() : true);
}

int Transform::GetSiblingIndex() const {
    if (!parent_) return 0;
    auto& s = parent_->children_;
    return int(std::find(s.begin(), s.end(), this) - s.begin());
}

void Transform::SetSiblingIndex(int i) {
    if (!parent_) return;
    auto& s = parent_->children_;
    // Taken out first, so i counts places among the other siblings: moving A to 1 in A, B, C gives
    // B, A, C. The clamp also lets SetAsLastSibling pass the full count.
    s.erase(std::remove(s.begin(), s.end(), this), s.end());
    i = std::clamp(i, 0, int(s.size()));
    s.insert(s.begin() + i, this);
}

void Transform::SetAsLastSibling() {
    if (parent_) SetSiblingIndex(int(parent_->children_.size()));
}

Transform* Transform::root() {
    Transform* t = this;
    while (t->parent_) t = t->parent_;
    return t;
}

// Takes the first match without asking whether it is active, unlike GameObject::Find.
Transform* Transform::Find(std::string_view path) const {
    Transform* hit = nullptr;
    walkPathBelow(*this, path, [&](GameObject* go) {
        hit = go->transform();
        return true;
    });
    return hit;
}

// A transform counts as a child of itself, and a null argument gives false.
bool Transform::IsChildOf(const Transform* t) const {
    for (const Transform* c = this; c; c = c->parent_)
        if (c == t) return true;
    return false;
}

Vector3 Transform::localFromWorld(Vector3 p) const {
    return parent_ ? parent_->InverseTransformPoint(p) : p;
}

Quaternion Transform::localFromWorld(Quaternion q) const {
    // Normalised, or the rounding of each turn back piles up over many re-parentings into a
    // rotation that also scales.
    return parent_ ? (Quaternion::Inverse(parent_->rotation()) * q).normalized() : q;
}

void Transform::setPosition(Vector3 p) { setLocalPosition(localFromWorld(p)); }
void Transform::setRotation(Quaternion q) { setLocalRotation(localFromWorld(q)); }

// Both parts are converted and stored before the single changed(), so listeners hear of one move
// and never see the new position with the old rotation.
void Transform::setWorldPose(Vector3 p, Quaternion q, bool tellSelf) {
    Vector3 lp = localFromWorld(p);
    Quaternion lq = localFromWorld(q);
    if (lp == localPosition_ && lq == localRotation_) return;
    localPosition_ = lp;
    localRotation_ = lq;
    changed(tellSelf);
}

void Transform::SetPositionAndRotation(Vector3 p, Quaternion q) { setWorldPose(p, q, true); }
void Transform::SetPositionAndRotationQuiet(Vector3 p, Quaternion q) { setWorldPose(p, q, false); }

void Transform::Translate(Vector3 d, bool worldSpace) {
    // TransformDirection only rotates, so a local step of 1 moves one world unit whatever the
    // object's scale.
    setPosition(position() + (worldSpace ? d : TransformDirection(d)));
}

void Transform::Rotate(Vector3 e, bool worldSpace) {
    Quaternion q = Quaternion::Euler(e);
    // Multiplying on the left turns about the world axes, on the right about the object's own.
    if (worldSpace)
        setRotation(q * rotation());
    else
        setLocalRotation(localRotation_ * q);
}

void Transform::LookAt(Vector3 p, Vector3 up) {
    setRotation(Quaternion::LookRotation(p - position(), up));
}

// ---- blocks --------------------------------------------------------------------------------

namespace {
// Objects and transforms come and go by the thousand with each scene: they are carved from
// blocks, and a freed one is kept for the next, instead of asking the allocator for each. Main
// thread only, as the object world is. A freed slot is poisoned for the address sanitizer, so
// a use after free is still caught.
template <std::size_t Size>
class ObjectBlocks {
public:
    static ObjectBlocks& get() {
        static auto* pool = new ObjectBlocks;  // never destroyed: objects may outlive statics
        return *pool;
    }
    void* take() {
        if (free_.empty()) grow();
        void* p = free_.back();
        free_.pop_back();
        // Lifted before the slot is handed out, as the constructor is about to write into it.
        ASAN_UNPOISON_MEMORY_REGION(p, kSlot);
        return p;
    }
    void give(void* p) {
        ASAN_POISON_MEMORY_REGION(p, kSlot);
        // Free slots are listed in a separate vector rather than linked through their own memory,
        // which is poisoned and must not be touched.
        free_.push_back(p);
    }

private:
    static constexpr std::size_t kAlign = alignof(std::max_align_t);
    // Rounded up so that each slot in a block starts aligned: with an alignment of 16, a Size of
    // 100 takes (100 + 15) / 16 * 16 = 112 bytes.
    static constexpr std::size_t kSlot = (Size + kAlign - 1) / kAlign * kAlign;
    static constexpr std::size_t kPerBlock = 256;
    void grow() {
        auto* block = static_cast<std::byte*>(::operator new(kSlot * kPerBlock));
        free_.reserve(free_.size() + kPerBlock);
        // Pushed from the last slot to the first; take() pops from the back, so a new block is
        // used in rising address order.
        for (std::size_t i = kPerBlock; i-- > 0;) give(block + i * kSlot);
    }
    std::vector<void*> free_;
};

template <class T>
void* takeSlot(std::size_t size) {
    // A derived class of another size does not fit the slots and goes to the general allocator.
    return size == sizeof(T) ? ObjectBlocks<sizeof(T)>::get().take() : ::operator new(size);
}
template <class T>
void giveSlot(void* p, std::size_t size) {
    if (!p) return;
    // Must be the same test as in takeSlot, so that memory returns to where it came from. The size
    // is right when deleting through a base pointer because Object's destructor is virtual.
    if (size == sizeof(T))
        ObjectBlocks<sizeof(T)>::get().give(p);
    else
        ::operator delete(p);
}
}  // namespace

void* Transform::operator new(std::size_t size) { return takeSlot<Transform>(size); }
void Transform::operator delete(void* p, std::size_t size) { giveSlot<Transform>(p, size); }
void* GameObject::operator new(std::size_t size) { return takeSlot<GameObject>(size); }
void GameObject::operator delete(void* p, std::size_t size) { giveSlot<GameObject>(p, size); }

// ---- GameObject --------------------------------------------------------------------------

GameObject::GameObject(std::string objectName) {
    name = std::move(objectName);
    auto t = std::make_unique<Transform>();
    // components_ owns the transform; transform_ is a plain pointer to its first entry.
    transform_ = t.get();
    t->gameObject_ = this;
    t->type_ = typeFor(typeid(Transform));
    t->name = name;
    components_.reserve(4);  // the transform and the usual few, without growing step by step
    components_.push_back(std::move(t));
}

GameObject::~GameObject() = default;

const TypeInfo* GameObject::typeFor(const std::type_info& t) {
    return Registry::find(std::type_index(t));
}

void GameObject::attach(std::unique_ptr<Component> c, const TypeInfo* type) {
    Component* raw = c.get();
    raw->gameObject_ = this;
    raw->type_ = type;
    // A copy taken now: renaming the object later does not rename its components.
    raw->name = name;
    // Without a type record phases_ keeps its default of all three, so no per-frame callback is
    // left out.
    if (raw->isBehaviour() && type) static_cast<Behaviour*>(raw)->phases_ = type->phases;
    // Listed before any callback runs, so Awake can already find the component through its object.
    components_.push_back(std::move(c));
    if (building_ || !activeInHierarchy_) return;
    Engine::awaken(raw);
    // Enabled and active are checked again here, because Awake may have switched either off.
    if (auto* b = raw->isBehaviour() ? static_cast<Behaviour*>(raw) : nullptr;
        b && b->enabled() && activeInHierarchy_)
        Engine::enableBehaviour(b);
}

// Gives nullptr for a type that has no create function. On an active object the new component's
// Awake and OnEnable come before the return.
Component* GameObject::AddComponent(const TypeInfo& type) {
    if (!type.create) return nullptr;
    auto c = type.create();
    Component* raw = c.get();
    attach(std::move(c), &type);
    return raw;
}

Component* GameObject::GetComponent(const TypeInfo& type) const {
    // A component whose handles were severed may still be in the list; alive() passes over it.
    for (auto& c : components_)
        if (c->alive() && type.cast(c.get())) return c.get();
    return nullptr;
}

void GameObject::SetActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    // While building, only the flag is kept.
    if (building_) return;
    Transform* p = transform_->parent();
    Engine::propagateActive(this, p ? p->gameObject()->activeInHierarchy() : true);
}

// Built from the object upwards, each parent's name put in front: "wheel", "body/wheel",
// "car/body/wheel".
std::string GameObject::path() const {
    std::string out = name;
    for (Transform* t = transform_->parent(); t; t = t->parent())
        out = t->gameObject()->name + "/" + out;
    return out;
}

GameObject* GameObject::Find(std::string_view path) {
    // A leading slash says "from a scene's roots", which every path here starts from anyway.
    if (path.starts_with('/')) path.remove_prefix(1);
    GameObject* hit = nullptr;
    for (Scene* s : Engine::loadedScenes()) {
        const auto roots = s->GetRootGameObjects();
        if (walkPath(roots, path, [&](GameObject* go) {
                // An inactive match is answered with false, so the search goes on and a later
                // active object with the same path can still be found.
                hit = go->activeInHierarchy() ? go : nullptr;
                return hit != nullptr;
            }))
            return hit;
    }
    // A bare name matches any active object of that name.
    if (!path.empty() && path.find('/') == std::string_view::npos)
        for (Scene* s : Engine::loadedScenes())
            for (auto& o : s->objects())
                if (o->alive() && o->name == path && o->activeInHierarchy()) return o.get();
    return nullptr;
}

// The first match in scene order, then in each scene's object order, wins; nullptr when no active
// object has the tag.
GameObject* GameObject::FindWithTag(std::string_view tag) {
    for (Scene* s : Engine::loadedScenes())
        for (auto& o : s->objects())
            if (o->alive() && o->activeInHierarchy() && o->tag == tag) return o.get();
    return nullptr;
}

std::vector<GameObject*> GameObject::FindGameObjectsWithTag(std::string_view tag) {
    std::vector<GameObject*> out;
    for (Scene* s : Engine::loadedScenes())
        for (auto& o : s->objects())
            if (o->alive() && o->activeInHierarchy() && o->tag == tag) out.push_back(o.get());
    return out;
}

}  // namespace eng
