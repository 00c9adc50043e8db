#include "platform/core/object.h"

#include <algorithm>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/reflection.h"

namespace eng {

// ---- Component ---------------------------------------------------------------------------

Transform* Component::transform() const { return gameObject_->transform(); }
const std::string& Component::tag() const { return gameObject_->tag; }
bool Component::CompareTag(std::string_view t) const { return gameObject_->tag == t; }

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
    if (!go || !go->activeInHierarchy() || go->building_) return;
    if (e) {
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
    if (auto s = c.state_.lock(); s && s->owner == this) Engine::stopRoutine(s.get());
}

void Behaviour::StopAllCoroutines() {
    auto copy = routines_;
    for (auto& r : copy) Engine::stopRoutine(r.get());
}

void Behaviour::Invoke(const std::string& method, float delay) {
    InvokeRepeating(method, delay, 0);
}

void Behaviour::InvokeRepeating(const std::string& method, float delay, float rate) {
    const MethodInfo* m = type() ? type()->method(method) : nullptr;
    if (!m) {
        Debug::LogWarning(fmt::format("Invoke: no operation \"{}\" on {}", method,
                                      type() ? type()->name : std::string("this object")));
        return;
    }
    Engine::addInvoke(
        this, method, [this, m] { m->call(this, Arg{}); }, delay, rate);
}

void Behaviour::CancelInvoke() { Engine::cancelInvokes(this, nullptr); }
void Behaviour::CancelInvoke(const std::string& method) { Engine::cancelInvokes(this, &method); }
bool Behaviour::IsInvoking(const std::string& method) const {
    return Engine::isInvoking(this, method);
}

// ---- Transform ---------------------------------------------------------------------------

void Transform::SetParent(Transform* p, bool worldPositionStays) {
    if (p == parent_ || p == this) return;
    if (p && p->IsChildOf(this)) return;  // would make a loop
    Vector3 wp = position();
    Quaternion wr = rotation();
    Vector3 ws = lossyScale();
    if (parent_) {
        auto& sib = parent_->children_;
        sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
    }
    parent_ = p;
    if (p) p->children_.push_back(this);
    if (worldPositionStays) {
        setPosition(wp);
        setRotation(wr);
        Vector3 ps = p ? p->lossyScale() : Vector3::one();
        auto div = [](float a, float b) { return b != 0 ? a / b : a; };
        localScale = {div(ws.x, ps.x), div(ws.y, ps.y), div(ws.z, ps.z)};
    }
    GameObject* go = gameObject();
    if (p && p->gameObject()->scene() != go->scene())
        Engine::moveToScene(go, p->gameObject()->scene());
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

Transform* Transform::Find(std::string_view path) const {
    const Transform* cur = this;
    while (!path.empty() && cur) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        const Transform* next = nullptr;
        for (Transform* c : cur->children_)
            if (c->gameObject()->name == part) {
                next = c;
                break;
            }
        cur = next;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return const_cast<Transform*>(cur == this ? nullptr : cur);
}

bool Transform::IsChildOf(const Transform* t) const {
    for (const Transform* c = this; c; c = c->parent_)
        if (c == t) return true;
    return false;
}

Vector3 Transform::position() const {
    return parent_ ? parent_->TransformPoint(localPosition) : localPosition;
}

void Transform::setPosition(Vector3 p) {
    localPosition = parent_ ? parent_->InverseTransformPoint(p) : p;
}

Quaternion Transform::rotation() const {
    return parent_ ? parent_->rotation() * localRotation : localRotation;
}

void Transform::setRotation(Quaternion q) {
    localRotation = parent_ ? Quaternion::Inverse(parent_->rotation()) * q : q;
}

Vector3 Transform::lossyScale() const {
    return parent_ ? Vector3::Scale(parent_->lossyScale(), localScale) : localScale;
}

Vector3 Transform::TransformPoint(Vector3 p) const {
    Vector3 local = localPosition + localRotation * Vector3::Scale(localScale, p);
    return parent_ ? parent_->TransformPoint(local) : local;
}

Vector3 Transform::InverseTransformPoint(Vector3 p) const {
    Vector3 local = parent_ ? parent_->InverseTransformPoint(p) : p;
    Vector3 v = Quaternion::Inverse(localRotation) * (local - localPosition);
    auto div = [](float a, float b) { return b != 0 ? a / b : a; };
    return {div(v.x, localScale.x), div(v.y, localScale.y), div(v.z, localScale.z)};
}

void Transform::Translate(Vector3 d, bool worldSpace) {
    setPosition(position() + (worldSpace ? d : TransformDirection(d)));
}

void Transform::Rotate(Vector3 e, bool worldSpace) {
    Quaternion q = Quaternion::Euler(e);
    if (worldSpace)
        setRotation(q * rotation());
    else
        localRotation = localRotation * q;
}

void Transform::LookAt(Vector3 p, Vector3 up) {
    setRotation(Quaternion::LookRotation(p - position(), up));
}

// ---- GameObject --------------------------------------------------------------------------

GameObject::GameObject(std::string objectName) {
    name = std::move(objectName);
    auto t = std::make_unique<Transform>();
    transform_ = t.get();
    t->gameObject_ = this;
    t->type_ = typeFor(typeid(Transform));
    t->name = name;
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
    raw->name = name;
    components_.push_back(std::move(c));
    if (building_ || !activeInHierarchy_) return;
    Engine::awaken(raw);
    if (auto* b = dynamic_cast<Behaviour*>(raw); b && b->enabled() && activeInHierarchy_)
        Engine::enableBehaviour(b);
}

Component* GameObject::AddComponent(const TypeInfo& type) {
    if (!type.create) return nullptr;
    auto c = type.create();
    Component* raw = c.get();
    attach(std::move(c), &type);
    return raw;
}

Component* GameObject::GetComponent(const TypeInfo& type) const {
    for (auto& c : components_)
        if (c->alive() && type.cast(c.get())) return c.get();
    return nullptr;
}

void GameObject::SetActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    if (building_) return;
    Transform* p = transform_->parent();
    Engine::propagateActive(this, p ? p->gameObject()->activeInHierarchy() : true);
}

std::string GameObject::path() const {
    std::string out = name;
    for (Transform* t = transform_->parent(); t; t = t->parent())
        out = t->gameObject()->name + "/" + out;
    return out;
}

GameObject* GameObject::Find(std::string_view path) {
    if (!path.empty() && path[0] == '/') path.remove_prefix(1);
    size_t slash = path.find('/');
    std::string_view first = path.substr(0, slash);
    std::string_view rest =
        slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    for (Scene* s : Engine::loadedScenes())
        for (GameObject* root : s->GetRootGameObjects()) {
            if (root->name != first) continue;
            GameObject* hit = root;
            if (!rest.empty()) {
                Transform* t = root->transform()->Find(rest);
                hit = t ? t->gameObject() : nullptr;
            }
            if (hit && hit->activeInHierarchy()) return hit;
        }
    // A bare name matches any active object of that name.
    if (slash == std::string_view::npos)
        for (Scene* s : Engine::loadedScenes())
            for (auto& o : s->objects())
                if (o->alive() && o->name == path && o->activeInHierarchy()) return o.get();
    return nullptr;
}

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
