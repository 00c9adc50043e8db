#pragma once
// The object model: objects, components, behaviours, transforms and weak handles.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/core/math.h"

namespace eng {

class Object;
class GameObject;
class Component;
class Behaviour;
class Transform;
class Scene;
class Collider;
struct TypeInfo;
struct RoutineState;

// Shared by an object and every handle to it; cleared when the object is destroyed.
struct ObjectAnchor {
    Object* ptr = nullptr;
};

class Object {
public:
    Object() : anchor_(std::make_shared<ObjectAnchor>(ObjectAnchor{this})) {}
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object() { anchor_->ptr = nullptr; }

    const std::shared_ptr<ObjectAnchor>& anchor() const { return anchor_; }
    bool alive() const { return anchor_->ptr != nullptr; }

    std::string name;

private:
    friend class Engine;
    void severHandles() { anchor_->ptr = nullptr; }
    std::shared_ptr<ObjectAnchor> anchor_;
};

// A weak handle: reads as empty once its target is destroyed, as an engine object
// compares equal to null after Destroy.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) : anchor_(p ? p->anchor() : nullptr), ptr_(p) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& o) : anchor_(o.get() ? o.anchor_ : nullptr), ptr_(o.get()) {}

    T* get() const { return anchor_ && anchor_->ptr ? ptr_ : nullptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    void reset() {
        anchor_.reset();
        ptr_ = nullptr;
    }
    bool operator==(const Ref& o) const { return get() == o.get(); }
    bool operator==(std::nullptr_t) const { return get() == nullptr; }
    bool operator==(const T* p) const { return get() == p; }

private:
    template <class U>
    friend class Ref;
    std::shared_ptr<ObjectAnchor> anchor_;
    T* ptr_ = nullptr;
};

class Component : public Object {
public:
    GameObject* gameObject() const { return gameObject_; }
    Transform* transform() const;
    const TypeInfo* type() const { return type_; }
    bool CompareTag(std::string_view t) const;

    template <class T>
    T* GetComponent() const;
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    T* GetComponentInParent() const;
    // Cheaper than a dynamic_cast where every component of an object is visited.
    bool isBehaviour() const { return isBehaviour_; }

protected:
    bool isBehaviour_ = false;

private:
    friend class GameObject;
    friend class Engine;
    GameObject* gameObject_ = nullptr;
    const TypeInfo* type_ = nullptr;
    bool awoken_ = false;
};

// Routine handle returned by StartCoroutine, for StopCoroutine.
class Coroutine {
public:
    Coroutine() = default;
    explicit Coroutine(std::weak_ptr<RoutineState> s) : state_(std::move(s)) {}
    bool running() const;
    std::weak_ptr<RoutineState> state_;
};

class Routine;

class Behaviour : public Component {
public:
    Behaviour() { isBehaviour_ = true; }
    ~Behaviour() override;

    bool enabled() const { return enabled_; }
    void setEnabled(bool e);
    bool isActiveAndEnabled() const;

    // Lifecycle callbacks; override only what is needed.
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void FixedUpdate() {}
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnTriggerEnter(Collider*) {}
    virtual void OnTriggerStay(Collider*) {}
    virtual void OnTriggerExit(Collider*) {}

    // Timed sequences owned by this behaviour: they stop when its object is deactivated
    // or destroyed.
    Coroutine StartCoroutine(Routine routine);
    void StopCoroutine(const Coroutine& c);
    void StopAllCoroutines();

    // Delayed calls in game time; they survive deactivation and end with the object.
    void Invoke(const std::string& method, float delay);
    void InvokeRepeating(const std::string& method, float delay, float rate);
    void CancelInvoke(const std::string& method);
    bool IsInvoking(const std::string& method) const;

private:
    friend class Engine;
    friend class GameObject;
    bool enabled_ = true;
    bool started_ = false;
    bool enabledCalled_ = false;  // OnEnable ran without a matching OnDisable
    std::uint8_t phases_ = 0x7;   // BehaviourPhases: the frame calls it only where it has work
    bool invoked_ = false;        // has had a delayed call, so one may still be queued
    int liveIndex_[3] = {-1, -1, -1};  // its place in each phase's list, -1 when not there
    std::vector<std::shared_ptr<RoutineState>> routines_;
};

// The per-frame callbacks a behaviour class overrides, found from its type alone, so a
// behaviour costs the frame nothing in a phase where it does nothing. A callback the class
// hides from outside counts as overridden.
enum BehaviourPhases : std::uint8_t {
    kFixedUpdatePhase = 1,
    kUpdatePhase = 2,
    kLateUpdatePhase = 4,
    kEveryPhase = 7,
};
template <class T>
constexpr std::uint8_t behaviourPhases() {
    using Base = void (Behaviour::*)();
    if constexpr (!std::is_base_of_v<Behaviour, T>) {
        return 0;
    } else {
        constexpr bool fixed = !requires { requires std::is_same_v<decltype(&T::FixedUpdate), Base>; };
        constexpr bool update = !requires { requires std::is_same_v<decltype(&T::Update), Base>; };
        constexpr bool late = !requires { requires std::is_same_v<decltype(&T::LateUpdate), Base>; };
        return std::uint8_t((fixed ? kFixedUpdatePhase : 0) | (update ? kUpdatePhase : 0) |
                            (late ? kLateUpdatePhase : 0));
    }
}

// World values (the matrix, rotation and lossy scale) are cached. A change of a local value,
// of the parent or of any ancestor marks the transform and everything under it dirty; a world
// read recomputes only what is dirty, so reading an object that did not move costs a load.
//
// Change notification: every TransformListener alive is told, once per change, of each
// transform whose world pose the change moved: the transform itself first, then everything
// under it, parents before children. Re-parenting counts as a change of the subtree even when
// the world pose stays. Nothing is told when a value is set to what it already was, when only
// the sibling order changes, or when values are only read. A listener that hears watched
// transforms only is told of those alone (the ones marked with watch(), as the physics layer
// marks what it reads), in the same order. Without a listener of every transform, a change
// costs the dirty marking, which stops at a subtree already dirty, and a walk down the
// branches that hold a watched transform: a car's model parts are never visited.
// SetPositionAndRotationQuiet is for the physics write-back of a simulated body: the body's own
// transform is not told (it would echo back into physics), what hangs under it still is.
class Transform : public Component {
public:
    // Carved from blocks (see ObjectBlocks in object.cpp): a scene makes and frees thousands.
    static void* operator new(std::size_t size);
    static void operator delete(void* p, std::size_t size);

    Vector3 localPosition() const { return localPosition_; }
    void setLocalPosition(Vector3 p);
    Quaternion localRotation() const { return localRotation_; }
    void setLocalRotation(Quaternion q);
    Vector3 localScale() const { return localScale_; }
    void setLocalScale(Vector3 s);

    Transform* parent() const { return parent_; }
    void SetParent(Transform* p, bool worldPositionStays = true);
    int childCount() const { return int(children_.size()); }
    Transform* GetChild(int i) const { return children_.at(size_t(i)); }
    const std::vector<Transform*>& children() const { return children_; }
    int GetSiblingIndex() const;
    void SetSiblingIndex(int i);
    void SetAsLastSibling();
    Transform* root();
    // Child by name path, "a/b/c".
    Transform* Find(std::string_view path) const;
    bool IsChildOf(const Transform* t) const;

    const Matrix4x4& localToWorldMatrix() const {
        if (dirty_) refresh();
        return localToWorld_;
    }
    const Matrix4x4& worldToLocalMatrix() const;
    Vector3 position() const { return localToWorldMatrix().GetPosition(); }
    void setPosition(Vector3 p);
    Quaternion rotation() const {
        if (dirty_) refresh();
        return rotation_;
    }
    void setRotation(Quaternion q);
    Vector3 lossyScale() const {
        if (dirty_) refresh();
        return lossyScale_;
    }
    Vector3 eulerAngles() const { return rotation().eulerAngles(); }
    void setEulerAngles(Vector3 e) { setRotation(Quaternion::Euler(e)); }
    Vector3 localEulerAngles() const { return localRotation_.eulerAngles(); }
    void setLocalEulerAngles(Vector3 e) { setLocalRotation(Quaternion::Euler(e)); }
    Vector3 forward() const { return rotation() * Vector3::forward(); }
    Vector3 right() const { return rotation() * Vector3::right(); }
    Vector3 up() const { return rotation() * Vector3::up(); }

    Vector3 TransformPoint(Vector3 p) const { return localToWorldMatrix().MultiplyPoint3x4(p); }
    Vector3 InverseTransformPoint(Vector3 p) const {
        return worldToLocalMatrix().MultiplyPoint3x4(p);
    }
    Vector3 TransformDirection(Vector3 d) const { return rotation() * d; }
    Vector3 InverseTransformDirection(Vector3 d) const {
        return Quaternion::Inverse(rotation()) * d;
    }
    void Translate(Vector3 d, bool worldSpace = false);
    void Rotate(Vector3 eulerDegrees, bool worldSpace = false);
    void LookAt(Vector3 worldPoint, Vector3 up = Vector3::up());
    void SetPositionAndRotation(Vector3 p, Quaternion q);
    void SetPositionAndRotationQuiet(Vector3 p, Quaternion q);

    // Marks for listeners of watched transforms, counted: each watch() wants its unwatch().
    // Not part of the pose, so they may be set through a const transform.
    void watch() const { addWatched(1); }
    void unwatch() const { addWatched(-1); }
    bool watched() const { return watch_ != 0; }

private:
    friend class GameObject;
    friend class Engine;
    void refresh() const;
    // Marks this subtree dirty and tells the listeners; `self` false leaves this one untold.
    void changed(bool self = true);
    [[gnu::noinline]] void tellMoved(bool self);
    [[gnu::noinline]] void tellWatched(bool self);
    void markMoved(std::vector<Transform*>& watched);
    void addWatched(int n) const;
    void setWorldPose(Vector3 p, Quaternion q, bool tellSelf);
    Vector3 localFromWorld(Vector3 p) const;
    Quaternion localFromWorld(Quaternion q) const;

    Vector3 localPosition_;
    Quaternion localRotation_;
    Vector3 localScale_ = Vector3::one();
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;

    mutable bool dirty_ = true;
    mutable bool inverseDirty_ = true;
    mutable Matrix4x4 localToWorld_;
    mutable Matrix4x4 worldToLocal_;
    mutable Quaternion rotation_;
    mutable Vector3 lossyScale_ = Vector3::one();
    mutable std::uint32_t watch_ = 0;
    mutable std::uint32_t watchedBelow_ = 0;  // watch marks in this subtree, its own included
};

// Hears about moved transforms while it lives (see Transform); meant for the physics layer, to
// learn which kinematic bodies and static colliders to sync. It is a listener on the signal
// every transform raises (or the watched ones), and runs inside the setter that moved the
// transform, so it should note what it is told and act on it later.
class TransformListener {
public:
    enum class Hears { Every, Watched };
    explicit TransformListener(std::function<void(Transform&)> onMoved, Hears hears = Hears::Every);
    ~TransformListener();
    TransformListener(const TransformListener&) = delete;
    TransformListener& operator=(const TransformListener&) = delete;

private:
    std::uint64_t id_;
    Hears hears_;
};

class GameObject : public Object {
public:
    explicit GameObject(std::string objectName);
    ~GameObject() override;
    static void* operator new(std::size_t size);
    static void operator delete(void* p, std::size_t size);

    std::string tag = "Untagged";
    int layer = 0;

    Transform* transform() const { return transform_; }
    Scene* scene() const { return scene_; }
    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool active);
    bool CompareTag(std::string_view t) const { return tag == t; }

    template <class T>
    T* AddComponent() {
        auto c = std::make_unique<T>();
        T* raw = c.get();
        attach(std::move(c), typeFor(typeid(T)));
        return raw;
    }
    Component* AddComponent(const TypeInfo& type);

    template <class T>
    T* GetComponent() const {
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && t->alive()) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && t->alive()) out.push_back(t);
        return out;
    }
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy_) return nullptr;
        if (auto* t = GetComponent<T>()) return t;
        for (Transform* ch : transform_->children())
            if (auto* t = ch->gameObject()->GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        collectInChildren<T>(out, includeInactive);
        return out;
    }
    template <class T>
    T* GetComponentInParent() const {
        for (const Transform* t = transform_; t; t = t->parent())
            if (auto* c = t->gameObject()->GetComponent<T>()) return c;
        return nullptr;
    }
    Component* GetComponent(const TypeInfo& type) const;
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
    // Slash-separated names from the scene root, for messages and the console.
    std::string path() const;

    // Lookups across the loaded scenes (active objects only, like the engine's).
    static GameObject* Find(std::string_view path);
    static GameObject* FindWithTag(std::string_view tag);
    static std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag);

private:
    friend class Engine;
    friend class Transform;
    friend class Behaviour;
    friend class Scene;
    template <class T>
    void collectInChildren(std::vector<T*>& out, bool includeInactive) const {
        if (!includeInactive && !activeInHierarchy_) return;
        for (auto* c : GetComponents<T>()) out.push_back(c);
        for (Transform* ch : transform_->children())
            ch->gameObject()->collectInChildren<T>(out, includeInactive);
    }
    static const TypeInfo* typeFor(const std::type_info& t);
    void attach(std::unique_ptr<Component> c, const TypeInfo* type);

    Transform* transform_ = nullptr;
    Scene* scene_ = nullptr;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;
    bool building_ = false;  // created by a loader; callbacks wait until it finishes
    bool destroyQueued_ = false;
    std::vector<std::unique_ptr<Component>> components_;
};

template <class T>
T* Component::GetComponent() const {
    return gameObject_->GetComponent<T>();
}
template <class T>
T* Component::GetComponentInChildren(bool includeInactive) const {
    return gameObject_->GetComponentInChildren<T>(includeInactive);
}
template <class T>
T* Component::GetComponentInParent() const {
    return gameObject_->GetComponentInParent<T>();
}

}  // namespace eng
