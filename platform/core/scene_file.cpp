#include "platform/core/scene_file.h"

#include <fmt/format.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <map>
#include <unordered_map>

#include <sys/stat.h>

#include "platform/core/json_file.h"
#include "platform/core/log.h"
#include "platform/core/object_path.h"
#include "platform/core/reflection.h"

namespace eng {
namespace fs = std::filesystem;
using nlohmann::json;

namespace {

std::string baseName(const std::string& path) { return fs::path(path).filename().string(); }

// Header values hold no references.
struct NoReferences : LoadContext {
    GameObject* resolveObject(const json&) override {
        throw FieldError("a reference is not allowed here");
    }
};

struct Header {
    std::string scene;
    int buildIndex = -1;
    std::vector<std::string> aliases;
};

// The keys a file may have beside its objects. Every load checks them, so a file edited
// since start-up is caught as well.
Header readHeader(const json& doc, const std::string& label) {
    if (!doc.is_object() || !doc.contains("objects") || !doc["objects"].is_array())
        throw LoadError(fmt::format("{}: expected an object with an \"objects\" array", label));
    Header h;
    NoReferences none;
    for (auto& [key, value] : doc.items()) {
        try {
            if (key == "objects") continue;
            if (key == "scene") {
                Codec<std::string>::read(value, h.scene, none);
            } else if (key == "buildIndex") {
                Codec<int>::read(value, h.buildIndex, none);
                if (h.buildIndex < 0) throw FieldError("expected an index of 0 or more");
            } else if (key == "aliases") {
                Codec<std::vector<std::string>>::read(value, h.aliases, none);
            } else {
                throw LoadError(fmt::format("{}: unknown key \"{}\"", label, key));
            }
        } catch (const FieldError& e) {
            throw LoadError(fmt::format("{}: {}: {}", label, key, e.what()));
        }
    }
    return h;
}

// Registered prefabs, by name; a file is read on first use.
struct PrefabEntry {
    std::string path;
    std::shared_ptr<json> doc;
    std::string label;     // the file's name, for messages
    bool checked = false;  // doc's header passed readHeader
};

// The keys of an object, an instance and an override, told apart by their length and one
// compare: a load meets tens of thousands of keys.
enum class Key : std::uint8_t {
    Other, Name, Id, Tag, Layer, Active, Position, Rotation, Scale,
    Prefab, Override, Children, Components,
};
constexpr std::uint32_t bit(Key k) { return 1u << unsigned(k); }

Key keyOf(std::string_view k) {
    auto is = [k](std::string_view word, Key key) { return k == word ? key : Key::Other; };
    switch (k.size()) {
        case 2:
            return is("id", Key::Id);
        case 3:
            return is("tag", Key::Tag);
        case 4:
            return is("name", Key::Name);
        case 5:
            return k[0] == 'l' ? is("layer", Key::Layer) : is("scale", Key::Scale);
        case 6:
            return k[0] == 'a' ? is("active", Key::Active) : is("prefab", Key::Prefab);
        case 8:
            switch (k[0]) {
                case 'p':
                    return is("position", Key::Position);
                case 'r':
                    return is("rotation", Key::Rotation);
                case 'c':
                    return is("children", Key::Children);
                case 'o':
                    return is("override", Key::Override);
                default:
                    return Key::Other;
            }
        case 10:
            return is("components", Key::Components);
        default:
            return Key::Other;
    }
}

// The member under a key the loader knows, or nullptr; one pass over the members.
const json* member(const json& o, Key key) {
    for (auto it = o.begin(); it != o.end(); ++it)
        if (keyOf(it.key()) == key) return &*it;
    return nullptr;
}
std::map<std::string, PrefabEntry>& prefabs() {
    static std::map<std::string, PrefabEntry> p;
    return p;
}

// A renamed object's components carry the new name too, as if the file had said it.
void rename(GameObject* go, const std::string& name) {
    go->name = name;
    for (auto& c : go->components()) c->name = name;
}

GameObject* buildPrefab(const std::string& name, PrefabEntry& entry, Scene& scene,
                        Transform* parent, std::vector<std::string> chain, int depth);

// One file's objects: a scene, a prefab, or one instance of a prefab inside another file.
// Each instance is a loader of its own, so its paths and ids mean what they mean in its
// prefab file, whatever the file around it holds.
class FileLoader : public LoadContext {
public:
    // `chain` names the prefabs being built around this file, outermost first; `depth` is how
    // deep in objects the file's roots sit, minus one.
    FileLoader(std::string label, Scene& scene, std::vector<std::string> chain = {}, int depth = 0)
        : label_(std::move(label)), scene_(scene), chain_(std::move(chain)), depth_(depth) {}

    // Objects made and set up, nothing awake; a failure removes them all and throws.
    std::vector<GameObject*> build(const json& doc, Transform* parent) {
        if (!headerChecked_) readHeader(doc, label_);
        parent_ = parent;
        pending_.reserve(32);  // a prefab's worth, so an instance does not grow it step by step
        try {
            for (const json& o : doc["objects"]) build(o, nullptr, depth_ + 1);
            for (auto& p : pending_) setFields(p);
        } catch (...) {
            Engine::discardBuilding(roots_);
            throw;
        }
        return roots_;
    }

    GameObject* resolveObject(const json& spec) override {
        // {"ext": i} is how a clone hands over an object; no file may.
        if (spec.contains("ext")) fieldMismatch("reference {\"ref\": \"path\"}", spec);
        if (spec.contains("id")) {
            if (!spec["id"].is_string()) fieldMismatch("id string", spec["id"]);
            auto it = ids_.find(spec["id"].get<std::string>());
            if (it == ids_.end())
                throw FieldError(
                    fmt::format("no object with id \"{}\"", spec["id"].get<std::string>()));
            return it->second;
        }
        if (!spec["ref"].is_string()) fieldMismatch("path string", spec["ref"]);
        const std::string& path = spec["ref"].get_ref<const std::string&>();
        // Every object the path names: a path that fits two would bind to one unseen.
        const std::vector<GameObject*> hits = objectsAtPath(roots_, path);
        if (hits.empty()) throw FieldError(fmt::format("no object at path \"{}\"", path));
        if (hits.size() > 1)
            throw FieldError(fmt::format("path \"{}\" names {} objects", path, hits.size()));
        return hits.front();
    }

private:
    struct PendingComponent {
        GameObject* go;
        Component* comp;
        const TypeInfo* type;
        const json* data;
        bool override;  // an override's fields: no "type" key in them
    };

    [[noreturn]] void fail(const std::string& where, const std::string& what) {
        throw LoadError(fmt::format("{}: {}: {}", label_, where, what));
    }

    // Slash-separated names from the file's root, for messages.
    std::string where(const GameObject* go) const {
        std::string out = go->name;
        for (Transform* t = go->transform()->parent(); t && t != parent_; t = t->parent())
            out = t->gameObject()->name + "/" + out;
        return out;
    }

    // The keys an object, a prefab instance and an override share; false for any other.
    bool setObjectKey(GameObject* go, Key key, const json& value) {
        switch (key) {
            case Key::Name: {
                std::string name;
                Codec<std::string>::read(value, name, *this);
                rename(go, name);
                return true;
            }
            case Key::Id: {
                std::string id;
                Codec<std::string>::read(value, id, *this);
                auto [it, fresh] = ids_.emplace(id, go);
                if (!fresh)
                    throw FieldError(
                        fmt::format("\"{}\" is already the id of {}", id, where(it->second)));
                return true;
            }
            case Key::Tag:
                Codec<std::string>::read(value, go->tag, *this);
                return true;
            case Key::Layer:
                Codec<int>::read(value, go->layer, *this);
                return true;
            case Key::Active: {
                bool active = true;
                Codec<bool>::read(value, active, *this);
                go->SetActive(active);
                return true;
            }
            case Key::Position: {
                Vector3 v;
                Codec<Vector3>::read(value, v, *this);
                go->transform()->setLocalPosition(v);
                return true;
            }
            case Key::Rotation: {
                Quaternion q;
                Codec<Quaternion>::read(value, q, *this);
                go->transform()->setLocalRotation(q);
                return true;
            }
            case Key::Scale: {
                Vector3 v;
                Codec<Vector3>::read(value, v, *this);
                go->transform()->setLocalScale(v);
                return true;
            }
            default:
                return false;
        }
    }

    // Object keys, the name first so that every message gives the name the object ends up
    // with; keys in `skip` are left to the caller, any other goes to `other`.
    template <class Other>
    void setKeys(GameObject* go, const json& o, std::uint32_t skip, Other other) {
        auto set = [&](Key key, const std::string& name, const json& value) {
            try {
                if (setObjectKey(go, key, value)) return;
            } catch (const FieldError& e) {
                fail(where(go), fmt::format("{}: {}", name, e.what()));
            }
            other(name, value);
        };
        if (!(skip & bit(Key::Name)))
            if (auto it = o.find("name"); it != o.end()) set(Key::Name, it.key(), *it);
        for (auto it = o.begin(); it != o.end(); ++it) {
            const Key key = keyOf(it.key());
            if (key != Key::Name && !(skip & bit(key))) set(key, it.key(), *it);
        }
    }
    void setKeys(GameObject* go, const json& o, std::uint32_t skip) {
        setKeys(go, o, skip, [&](const std::string& key, const json&) {
            fail(where(go), fmt::format("unknown key \"{}\"", key));
        });
    }

    GameObject* build(const json& o, GameObject* parent, int depth) {
        auto outer = [&] { return parent ? where(parent) : std::string("objects"); };
        if (!o.is_object()) fail(outer(), "expected an object, got " + jsonKind(o));
        if (depth > kMaxObjectDepth)
            fail(outer(), fmt::format("objects nest deeper than {} levels", kMaxObjectDepth));
        const json* nameValue = nullptr;
        const json* components = nullptr;
        const json* children = nullptr;
        for (auto it = o.begin(); it != o.end(); ++it) {
            switch (keyOf(it.key())) {
                case Key::Prefab:
                    return buildInstance(o, parent, depth);
                case Key::Name:
                    nameValue = &*it;
                    break;
                case Key::Components:
                    components = &*it;
                    break;
                case Key::Children:
                    children = &*it;
                    break;
                default:
                    break;
            }
        }
        std::string name = "GameObject";
        if (nameValue) {
            if (!nameValue->is_string())
                fail(outer(), "name: expected string, got " + jsonKind(*nameValue));
            name = nameValue->get<std::string>();
        }
        GameObject* go = Engine::createObject(std::move(name), &scene_, true);
        Transform* up = parent ? parent->transform() : parent_;
        if (up) go->transform()->SetParent(up, false);
        // Known at once, so a failure further down still cleans it up.
        if (!parent) roots_.push_back(go);
        setKeys(go, o, bit(Key::Name) | bit(Key::Children) | bit(Key::Components));
        if (components) {
            if (!components->is_array())
                fail(where(go), "components: expected array, got " + jsonKind(*components));
            bool transformListed = false;
            for (const json& c : *components) {
                if (!c.is_object() || !c.contains("type") || !c["type"].is_string())
                    fail(where(go), "a component needs a \"type\"");
                std::string typeName = c["type"].get<std::string>();
                const TypeInfo* type = Registry::find(typeName);
                if (!type) fail(where(go), fmt::format("unknown component type \"{}\"", typeName));
                Component* comp = nullptr;
                if (type->cpp == typeid(Transform)) {
                    // An object has one transform: a second entry would overwrite the first.
                    if (transformListed) fail(where(go), "Transform is listed twice");
                    transformListed = true;
                    comp = go->transform();
                } else {
                    comp = go->AddComponent(*type);
                }
                if (!comp) fail(where(go), fmt::format("{} cannot be added from a file", typeName));
                pending_.push_back({go, comp, type, &c, false});
            }
        }
        if (children) {
            if (!children->is_array())
                fail(where(go), "children: expected array, got " + jsonKind(*children));
            for (const json& ch : *children) build(ch, go, depth + 1);
        }
        return go;
    }

    // {"prefab": NAME, object keys..., "override": {PATH: {keys..., TYPE: {FIELD: value}}}}
    GameObject* buildInstance(const json& o, GameObject* parent, int depth) {
        const json& prefab = o["prefab"];
        if (!prefab.is_string())
            fail(parent ? where(parent) : std::string("objects"),
                 "prefab: expected string, got " + jsonKind(prefab));
        const std::string& name = prefab.get_ref<const std::string&>();
        // Where the instance goes, for what fails before its root exists.
        auto at = [&] {
            std::string own =
                o.contains("name") && o["name"].is_string() ? o["name"].get<std::string>() : name;
            return parent ? where(parent) + "/" + own : own;
        };
        auto entry = prefabs().find(name);
        if (entry == prefabs().end())
            fail(at(), fmt::format("prefab: no prefab named \"{}\"", name));
        if (std::find(chain_.begin(), chain_.end(), name) != chain_.end()) {
            std::string loop;
            for (auto& c : chain_) loop += c + " > ";
            fail(at(), fmt::format("prefab: \"{}\" contains itself ({}{})", name, loop, name));
        }
        GameObject* root = nullptr;
        try {
            root = buildPrefab(name, entry->second, scene_, parent ? parent->transform() : parent_,
                               chain_, depth - 1);
        } catch (const LoadError& e) {
            fail(at(), e.what());
        }
        if (!parent) roots_.push_back(root);
        setKeys(root, o, bit(Key::Prefab) | bit(Key::Override));
        if (const json* overrides = member(o, Key::Override)) applyOverrides(root, *overrides);
        return root;
    }

    // An override names an object by its path inside the instance ("" for the instance's
    // root) and sets its object keys and its components' fields. Field values are read as
    // this file's own, so a reference in one points into this file, not into the prefab.
    void applyOverrides(GameObject* root, const json& overrides) {
        if (!overrides.is_object())
            fail(where(root), "override: expected object, got " + jsonKind(overrides));
        // Every path is found first, so one entry may rename what another's path goes through.
        std::vector<std::pair<GameObject*, const json*>> targets;
        for (auto& [path, entry] : overrides.items()) {
            auto hits = path.empty() ? std::vector<GameObject*>{root}
                                     : objectsAtPathBelow(*root->transform(), path);
            if (hits.empty())
                fail(where(root), fmt::format("override: no object at path \"{}\"", path));
            if (hits.size() > 1)
                fail(where(root),
                     fmt::format("override: path \"{}\" names {} objects", path, hits.size()));
            if (!entry.is_object())
                fail(where(hits.front()), "override: expected object, got " + jsonKind(entry));
            targets.push_back({hits.front(), &entry});
        }
        for (auto& [go, entry] : targets)
            setKeys(go, *entry, 0, [&, go = go](const std::string& key, const json& value) {
                overrideComponent(go, key, value);
            });
    }

    void overrideComponent(GameObject* go, const std::string& typeName, const json& fields) {
        const TypeInfo* type = Registry::find(typeName);
        if (!type)
            fail(where(go),
                 fmt::format("override: unknown key or component type \"{}\"", typeName));
        // One component of the type, or the fields could land on either unseen.
        Component* comp = nullptr;
        int count = 0;
        for (auto& c : go->components())
            if (c->alive() && type->cast(c.get())) comp = count++ ? comp : c.get();
        if (count == 0) fail(where(go), fmt::format("override: the object has no {}", typeName));
        if (count > 1)
            fail(where(go),
                 fmt::format("override: the object has {} {} components", count, typeName));
        if (!fields.is_object())
            fail(fmt::format("{} > {}", where(go), typeName),
                 "expected object of fields, got " + jsonKind(fields));
        pending_.push_back({go, comp, type, &fields, true});
    }

    void setFields(const PendingComponent& p) {
        void* self = p.type->cast(p.comp);
        for (auto& [key, value] : p.data->items()) {
            if (key == "type" && !p.override) continue;
            // Built only for a message: a path per field would cost more than the field.
            auto at = [&, &field = key] {
                return fmt::format("{} > {}.{}", where(p.go), p.type->name, field);
            };
            if (key == "enabled") {
                auto* b = p.comp->isBehaviour() ? static_cast<Behaviour*>(p.comp) : nullptr;
                if (!b) fail(at(), "this component cannot be disabled");
                if (!value.is_boolean()) fail(at(), "expected bool, got " + jsonKind(value));
                b->setEnabled(value.get<bool>());
                continue;
            }
            const FieldInfo* f = p.type->field(key);
            if (!f)
                fail(fmt::format("{} > {}", where(p.go), p.type->name),
                     fmt::format("unknown field \"{}\"", key));
            try {
                f->read(self, value, *this);
            } catch (const FieldRefused& e) {
                Debug::LogWarning(
                    fmt::format("{}: {}: {}; left {}", label_, at(), e.what(),
                                f->toText ? "at " + f->toText(self) : std::string("as it was")));
            } catch (const FieldError& e) {
                fail(at(), e.what());
            } catch (const json::exception& e) {
                fail(at(), jsonLibraryMessage(e));
            } catch (const std::exception& e) {
                // A class's own setter refused the value.
                fail(at(), e.what());
            }
        }
    }

public:
    // The caller has checked the file's header already (a prefab kept parsed).
    FileLoader& headerChecked() {
        headerChecked_ = true;
        return *this;
    }

private:
    bool headerChecked_ = false;
    std::string label_;
    Scene& scene_;
    std::vector<std::string> chain_;
    int depth_ = 0;
    Transform* parent_ = nullptr;
    std::vector<GameObject*> roots_;
    std::vector<PendingComponent> pending_;
    std::unordered_map<std::string, GameObject*> ids_;
};

// A prefab is one object with its children: the copy the caller gets is all there is.
GameObject* buildPrefab(const std::string& name, PrefabEntry& entry, Scene& scene,
                        Transform* parent, std::vector<std::string> chain, int depth) {
    if (entry.label.empty()) entry.label = baseName(entry.path);
    const std::string& label = entry.label;
    if (!entry.doc) {
        entry.doc = std::make_shared<json>(readJsonFile(entry.path));
        entry.checked = false;
    }
    std::shared_ptr<json> doc = entry.doc;  // held while this copy is built
    // Each entry of "objects" is one root: a file of many (a scene read as a prefab) is
    // refused before it is built only to be thrown away. The text does not change while it
    // is kept, so once is enough.
    if (!entry.checked) readHeader(*doc, label);
    entry.checked = true;
    if (const size_t n = (*doc)["objects"].size(); n != 1)
        throw LoadError(
            fmt::format("{}: a prefab needs exactly one root object, found {}", label, n));
    chain.push_back(name);
    auto roots =
        FileLoader(label, scene, std::move(chain), depth).headerChecked().build(*doc, parent);
    return roots.front();
}

}  // namespace

std::vector<GameObject*> loadObjects(const json& doc, Scene& scene, const std::string& label,
                                     Transform* parent) {
    auto roots = FileLoader(label, scene).build(doc, parent);
    Engine::finishBuilding(roots);
    return roots;
}

std::vector<GameObject*> buildObjects(const json& doc, Scene& scene, const std::string& label,
                                      Transform* parent) {
    return FileLoader(label, scene).build(doc, parent);
}

json parseContent(std::string_view text, const std::string& label) {
    try {
        return parseJson(text, label);
    } catch (const JsonError& e) {
        throw LoadError(e.what());
    }
}

json readJsonFile(const std::string& path) {
    try {
        return readJson(path, baseName(path));
    } catch (const JsonError& e) {
        throw LoadError(e.what());
    }
}

void loadSceneFile(const std::string& path, Scene& scene) {
    loadObjects(readJsonFile(path), scene, baseName(path));
}

namespace {
// What stat() says of a file; any write changes it (the change time at least).
struct FileStamp {
    bool found = false;
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    timespec mtime{}, ctime{};
    static FileStamp of(const std::string& path) {
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0) return {};
        return {true, st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
    }
    bool operator==(const FileStamp& o) const {
        auto same = [](timespec a, timespec b) {
            return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
        };
        return found && o.found && dev == o.dev && ino == o.ino && size == o.size &&
               same(mtime, o.mtime) && same(ctime, o.ctime);
    }
};

// A scene file's parsed text, kept between loads as prefabs are and read again once the file
// changed, so an edited file still shows on the next switch.
class SceneFileCache {
public:
    explicit SceneFileCache(std::string path) : path_(std::move(path)) {}
    std::shared_ptr<const json> read() {
        const FileStamp now = FileStamp::of(path_);
        if (!doc_ || !(now == stamp_)) {
            doc_.reset();
            auto doc = std::make_shared<const json>(readJsonFile(path_));
            keep(now, std::move(doc));
        }
        return doc_;
    }
    void keep(FileStamp stamp, std::shared_ptr<const json> doc) {
        stamp_ = stamp;
        doc_ = std::move(doc);
    }

private:
    std::string path_;
    FileStamp stamp_;
    std::shared_ptr<const json> doc_;
};
}  // namespace

void registerSceneFile(const std::string& path) {
    const std::string label = baseName(path);
    // Stamped before it is read: a change while reading shows as a change at the next load.
    auto cache = std::make_shared<SceneFileCache>(path);
    const FileStamp stamp = FileStamp::of(path);
    auto doc = std::make_shared<const json>(readJsonFile(path));
    Header h = readHeader(*doc, label);
    if (h.scene.empty())
        throw LoadError(fmt::format("{}: a scene file needs a \"scene\" name", label));
    SceneInfo info;
    info.name = h.scene;
    info.buildIndex = h.buildIndex;
    info.aliases = std::move(h.aliases);
    info.file = path;
    cache->keep(stamp, std::move(doc));
    info.prepare = [cache, label](Scene& s) {
        const std::shared_ptr<const json> doc = cache->read();  // held while it is built
        return buildObjects(*doc, s, label);
    };
    try {
        SceneManager::registerScene(std::move(info));
    } catch (const std::invalid_argument& e) {
        throw LoadError(fmt::format("{}: {}", label, e.what()));
    }
}

static std::vector<std::string> filesWithSuffix(const std::string& dir, const std::string& suffix) {
    std::vector<std::string> out;
    std::error_code ec;
    for (auto& e : fs::recursive_directory_iterator(dir, ec)) {
        std::string p = e.path().string();
        if (e.is_regular_file() && p.size() > suffix.size() && p.ends_with(suffix))
            out.push_back(p);
    }
    std::sort(out.begin(), out.end());
    return out;
}

void registerSceneFolder(const std::string& dir) {
    for (auto& p : filesWithSuffix(dir, ".scene.json")) registerSceneFile(p);
}

// ---- cloning ---------------------------------------------------------------------------------

namespace {
// Copies live objects straight across: every object and component first, then their fields,
// so a reference to any part of the copy finds that part made.
class Cloner : public CloneContext, public SaveContext, public LoadContext {
public:
    explicit Cloner(Scene& scene) : scene_(scene) {}

    // The copy of `from`, hung under `into` as soon as it exists, so that whatever fails
    // later finds it under the root.
    GameObject* copyTree(GameObject* from, Transform* into) {
        GameObject* to = Engine::createObject(from->name, &scene_, true);
        if (into)
            to->transform()->SetParent(into, false);
        else
            root_ = to;
        to->tag = from->tag;
        to->layer = from->layer;
        to->SetActive(from->activeSelf());
        Transform* ft = from->transform();
        Transform* tt = to->transform();
        tt->setLocalPosition(ft->localPosition());
        tt->setLocalRotation(ft->localRotation());
        tt->setLocalScale(ft->localScale());
        copies_.emplace(from, to);
        copies_.emplace(ft, tt);
        for (auto& c : from->components()) {
            if (c.get() == ft || !c->alive()) continue;
            const TypeInfo* type = c->type();
            if (!type || !type->create) {
                Debug::LogWarning(fmt::format(
                    "\"{}\": a component that is not registered is not copied", from->name));
                continue;
            }
            Component* copy = to->AddComponent(*type);
            if (auto* b = dynamic_cast<Behaviour*>(c.get()))
                static_cast<Behaviour*>(copy)->setEnabled(b->enabled());
            copies_.emplace(c.get(), copy);
            pairs_.push_back({c.get(), copy, type});
        }
        for (Transform* ch : ft->children()) copyTree(ch->gameObject(), tt);
        return to;
    }

    void copyFields() {
        for (auto& [from, to, type] : pairs_) {
            void* dst = type->cast(to);
            const void* src = type->cast(from);
            for (auto& f : type->fields) {
                if (f.copy)
                    f.copy(dst, src, *this);
                else if (f.read && f.write)
                    f.read(dst, f.write(src, *this), *this);
            }
        }
    }

    GameObject* root() const { return root_; }

    Object* counterpart(Object* original) override {
        auto it = copies_.find(original);
        return it == copies_.end() ? original : it->second;
    }

    // Fields built by hand without a copy go through their file form; references in it name
    // objects by their place in this list.
    json refFor(const Object* target) override {
        const GameObject* go = dynamic_cast<const GameObject*>(target);
        if (!go)
            if (auto* c = dynamic_cast<const Component*>(target)) go = c->gameObject();
        if (!go) return nullptr;
        named_.push_back(static_cast<GameObject*>(counterpart(const_cast<GameObject*>(go))));
        return json{{"ext", named_.size() - 1}};
    }
    GameObject* resolveObject(const json& spec) override {
        const json& i = spec.contains("ext") ? spec["ext"] : json();
        if (!i.is_number_unsigned() || i.get<size_t>() >= named_.size())
            throw FieldError("a copied reference names no object");
        return named_[i.get<size_t>()];
    }

private:
    struct Pair {
        Component* from;
        Component* to;
        const TypeInfo* type;
    };
    Scene& scene_;
    GameObject* root_ = nullptr;
    std::unordered_map<const Object*, Object*> copies_;
    std::vector<Pair> pairs_;
    std::vector<GameObject*> named_;
};
}  // namespace

GameObject* Instantiate(GameObject* original, Transform* parent) {
    if (!original || !original->alive()) return nullptr;
    Scene* scene = parent ? parent->gameObject()->scene() : Engine::activeScene();
    Cloner cloner(*scene);
    GameObject* copy = nullptr;
    try {
        // Parented last, so a copy placed inside its original is not copied into itself.
        copy = cloner.copyTree(original, nullptr);
        if (parent) copy->transform()->SetParent(parent, false);
        cloner.copyFields();
    } catch (...) {
        if (cloner.root()) Engine::discardBuilding({cloner.root()});
        throw;
    }
    Engine::finishBuilding({copy});
    copy->name = original->name + "(Clone)";
    return copy;
}

GameObject* Instantiate(GameObject* original, Vector3 position, Quaternion rotation,
                        Transform* parent) {
    GameObject* copy = Instantiate(original, parent);
    if (copy) copy->transform()->SetPositionAndRotation(position, rotation);
    return copy;
}

// ---- resources -------------------------------------------------------------------------------

void Resources::registerPrefab(const std::string& name, const std::string& path) {
    auto it = prefabs().find(name);
    if (it != prefabs().end() && it->second.path != path)
        throw LoadError(fmt::format("{}: prefab \"{}\" is already registered from {}",
                                    baseName(path), name, it->second.path));
    prefabs()[name] = PrefabEntry{path, nullptr, {}, false};
}

void Resources::registerFolder(const std::string& dir) {
    const std::string suffix = ".prefab.json";
    for (auto& p : filesWithSuffix(dir, suffix)) {
        std::string file = baseName(p);
        registerPrefab(file.substr(0, file.size() - suffix.size()), p);
    }
}

bool Resources::has(const std::string& name) { return prefabs().count(name) > 0; }
void Resources::clear() { prefabs().clear(); }

GameObject* Resources::Instantiate(const std::string& name, Transform* parent) {
    auto it = prefabs().find(name);
    if (it == prefabs().end()) {
        Debug::LogError(fmt::format("no resource named \"{}\"", name));
        return nullptr;
    }
    try {
        Scene* scene = parent ? parent->gameObject()->scene() : Engine::activeScene();
        GameObject* copy = buildPrefab(name, it->second, *scene, parent, {}, 0);
        Engine::finishBuilding({copy});
        copy->name += "(Clone)";
        return copy;
    } catch (const LoadError& e) {
        Debug::LogError(e.what());
        return nullptr;
    }
}

void validateScene(const SceneInfo& s) {
    if (!s.prepare) return;
    Scene scratch(s.name, s.buildIndex);
    Engine::discardBuilding(s.prepare(scratch));
}

void validateScenes() {
    for (const SceneInfo* s : SceneManager::registered()) validateScene(*s);
}

void validatePrefab(const std::string& name) {
    auto it = prefabs().find(name);
    if (it == prefabs().end()) throw LoadError(name + ": no such prefab");
    Scene scratch(name, -1);
    Engine::discardBuilding({buildPrefab(name, it->second, scratch, nullptr, {}, 0)});
}

void validateContent() {
    validateScenes();
    for (auto& [name, entry] : prefabs()) validatePrefab(name);
}

}  // namespace eng
