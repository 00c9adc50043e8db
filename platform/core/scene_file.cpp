#include "platform/core/scene_file.h"

#include <fmt/format.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <unordered_map>

#include "platform/core/log.h"
#include "platform/core/reflection.h"

namespace eng {
namespace fs = std::filesystem;
using nlohmann::json;

namespace {

struct PendingComponent {
    GameObject* go;
    Component* comp;
    const TypeInfo* type;
    const json* data;
};

std::string baseName(const std::string& path) { return fs::path(path).filename().string(); }

// The library's message without its "[json.exception...]" prefix.
std::string jsonMessage(const json::exception& e) {
    std::string_view w = e.what();
    if (w.starts_with("[json.exception."))
        if (size_t end = w.find("] "); end != std::string_view::npos) w.remove_prefix(end + 2);
    return std::string(w);
}

// Brackets are counted on the text, outside strings, so no deep tree is ever built.
void checkJsonDepth(std::string_view text, const std::string& label) {
    int depth = 0;
    bool inString = false, escaped = false;
    size_t line = 1, column = 0;
    for (char ch : text) {
        ++column;
        if (ch == '\n') {
            ++line;
            column = 0;
        }
        if (inString) {
            if (escaped)
                escaped = false;
            else if (ch == '\\')
                escaped = true;
            else if (ch == '"')
                inString = false;
        } else if (ch == '"') {
            inString = true;
        } else if (ch == '[' || ch == '{') {
            if (++depth > kMaxJsonDepth)
                throw LoadError(
                    fmt::format("{}: nested deeper than {} levels at line {}, column {}", label,
                                kMaxJsonDepth, line, column));
        } else if (ch == ']' || ch == '}') {
            --depth;
        }
    }
}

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

class FileLoader : public LoadContext {
public:
    // A clone may refer to objects outside it ({"ext": i}); a file may not.
    FileLoader(std::string label, Scene& scene, std::vector<Ref<Object>> external = {},
               bool clone = false)
        : label_(std::move(label)), scene_(scene), external_(std::move(external)), clone_(clone) {}

    std::vector<GameObject*> load(const json& doc, Transform* parent, bool wake) {
        readHeader(doc, label_);
        parent_ = parent;
        try {
            for (const json& o : doc["objects"]) build(o, nullptr, 1);
            for (auto& p : pending_) setFields(p);
        } catch (...) {
            Engine::discardBuilding(roots_);
            throw;
        }
        if (wake) Engine::finishBuilding(roots_);
        return roots_;
    }

    GameObject* resolveObject(const json& spec) override {
        if (spec.contains("ext")) {
            if (!clone_) fieldMismatch("reference {\"ref\": \"path\"}", spec);
            size_t i = spec["ext"].get<size_t>();
            Object* o = i < external_.size() ? external_[i].get() : nullptr;
            if (auto* go = dynamic_cast<GameObject*>(o)) return go;
            throw FieldError("the referenced object no longer exists");
        }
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
        std::vector<GameObject*> hits;
        std::string_view rest = path;
        size_t slash = rest.find('/');
        for (GameObject* r : roots_)
            if (r->name == rest.substr(0, slash)) hits.push_back(r);
        while (slash != std::string_view::npos && !hits.empty()) {
            rest.remove_prefix(slash + 1);
            slash = rest.find('/');
            std::vector<GameObject*> next;
            for (GameObject* h : hits)
                for (Transform* ch : h->transform()->children())
                    if (ch->gameObject()->name == rest.substr(0, slash))
                        next.push_back(ch->gameObject());
            hits = std::move(next);
        }
        if (hits.empty()) throw FieldError(fmt::format("no object at path \"{}\"", path));
        if (hits.size() > 1)
            throw FieldError(fmt::format("path \"{}\" names {} objects", path, hits.size()));
        return hits.front();
    }

private:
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

    GameObject* build(const json& o, GameObject* parent, int depth) {
        auto outer = [&] { return parent ? where(parent) : std::string("objects"); };
        if (!o.is_object()) fail(outer(), "expected an object, got " + jsonKind(o));
        if (depth > kMaxObjectDepth)
            fail(outer(), fmt::format("objects nest deeper than {} levels", kMaxObjectDepth));
        std::string name = "GameObject";
        if (o.contains("name")) {
            if (!o["name"].is_string())
                fail(outer(), "name: expected string, got " + jsonKind(o["name"]));
            name = o["name"].get<std::string>();
        }
        GameObject* go = Engine::createObject(name, &scene_, true);
        Transform* up = parent ? parent->transform() : parent_;
        if (up) go->transform()->SetParent(up, false);
        // Known at once, so a failure further down still cleans it up.
        if (!parent) roots_.push_back(go);
        for (auto& [key, value] : o.items()) {
            if (key == "name" || key == "children" || key == "components") continue;
            try {
                if (key == "id") {
                    std::string id;
                    Codec<std::string>::read(value, id, *this);
                    auto [it, fresh] = ids_.emplace(id, go);
                    if (!fresh)
                        throw FieldError(
                            fmt::format("\"{}\" is already the id of {}", id, where(it->second)));
                } else if (key == "tag") {
                    Codec<std::string>::read(value, go->tag, *this);
                } else if (key == "layer") {
                    Codec<int>::read(value, go->layer, *this);
                } else if (key == "active") {
                    bool active = true;
                    Codec<bool>::read(value, active, *this);
                    go->SetActive(active);
                } else if (key == "position") {
                    Vector3 v;
                    Codec<Vector3>::read(value, v, *this);
                    go->transform()->setLocalPosition(v);
                } else if (key == "rotation") {
                    Quaternion q;
                    Codec<Quaternion>::read(value, q, *this);
                    go->transform()->setLocalRotation(q);
                } else if (key == "scale") {
                    Vector3 v;
                    Codec<Vector3>::read(value, v, *this);
                    go->transform()->setLocalScale(v);
                } else {
                    fail(where(go), fmt::format("unknown key \"{}\"", key));
                }
            } catch (const FieldError& e) {
                fail(where(go), fmt::format("{}: {}", key, e.what()));
            }
        }
        if (o.contains("components")) {
            if (!o["components"].is_array())
                fail(where(go), "components: expected array, got " + jsonKind(o["components"]));
            bool transformListed = false;
            for (const json& c : o["components"]) {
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
                pending_.push_back({go, comp, type, &c});
            }
        }
        if (o.contains("children")) {
            if (!o["children"].is_array())
                fail(where(go), "children: expected array, got " + jsonKind(o["children"]));
            for (const json& ch : o["children"]) build(ch, go, depth + 1);
        }
        return go;
    }

    void setFields(const PendingComponent& p) {
        void* self = p.type->cast(p.comp);
        for (auto& [key, value] : p.data->items()) {
            if (key == "type") continue;
            std::string at = fmt::format("{} > {}.{}", where(p.go), p.type->name, key);
            if (key == "enabled") {
                auto* b = dynamic_cast<Behaviour*>(p.comp);
                if (!b) fail(at, "this component cannot be disabled");
                if (!value.is_boolean()) fail(at, "expected bool, got " + jsonKind(value));
                b->setEnabled(value.get<bool>());
                continue;
            }
            const FieldInfo* f = p.type->field(key);
            if (!f)
                fail(fmt::format("{} > {}", where(p.go), p.type->name),
                     fmt::format("unknown field \"{}\"", key));
            try {
                f->read(self, value, *this);
            } catch (const FieldError& e) {
                fail(at, e.what());
            } catch (const json::exception& e) {
                fail(at, jsonMessage(e));
            } catch (const std::exception& e) {
                // A class's own setter refused the value.
                fail(at, e.what());
            }
        }
    }

    std::string label_;
    Scene& scene_;
    std::vector<Ref<Object>> external_;
    bool clone_ = false;
    Transform* parent_ = nullptr;
    std::vector<GameObject*> roots_;
    std::vector<PendingComponent> pending_;
    std::unordered_map<std::string, GameObject*> ids_;
};

}  // namespace

std::vector<GameObject*> loadObjects(const json& doc, Scene& scene, const std::string& label,
                                     Transform* parent) {
    return FileLoader(label, scene).load(doc, parent, true);
}

std::vector<GameObject*> buildObjects(const json& doc, Scene& scene, const std::string& label,
                                      Transform* parent) {
    return FileLoader(label, scene).load(doc, parent, false);
}

json parseContent(std::string_view text, const std::string& label) {
    checkJsonDepth(text, label);
    try {
        return json::parse(text.begin(), text.end());
    } catch (const json::exception& e) {
        // Covers numbers too large for a double (1e400) as well as syntax errors.
        throw LoadError(fmt::format("{}: malformed JSON: {}", label, jsonMessage(e)));
    }
}

json readJsonFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw LoadError(fmt::format("{}: cannot be read", path));
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) throw LoadError(fmt::format("{}: cannot be read", path));
    return parseContent(text, baseName(path));
}

void loadSceneFile(const std::string& path, Scene& scene) {
    loadObjects(readJsonFile(path), scene, baseName(path));
}

void registerSceneFile(const std::string& path) {
    const std::string label = baseName(path);
    Header h = readHeader(readJsonFile(path), label);
    if (h.scene.empty())
        throw LoadError(fmt::format("{}: a scene file needs a \"scene\" name", label));
    SceneInfo info;
    info.name = h.scene;
    info.buildIndex = h.buildIndex;
    info.aliases = std::move(h.aliases);
    info.file = path;
    // Read again at each load, so an edited file shows on the next switch.
    info.prepare = [path](Scene& s) { return buildObjects(readJsonFile(path), s, baseName(path)); };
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
class CloneWriter : public SaveContext {
public:
    explicit CloneWriter(GameObject* root) : root_(root) {}
    json refFor(const Object* target) override {
        const GameObject* go = dynamic_cast<const GameObject*>(target);
        if (!go)
            if (auto* c = dynamic_cast<const Component*>(target)) go = c->gameObject();
        if (!go) return nullptr;
        if (go->transform()->IsChildOf(root_->transform())) {
            std::string path = root_->name;
            std::string rel;
            for (const Transform* t = go->transform(); t != root_->transform(); t = t->parent())
                rel = "/" + t->gameObject()->name + rel;
            return json{{"ref", path + rel}};
        }
        external.push_back(const_cast<GameObject*>(go));
        return json{{"ext", external.size() - 1}};
    }
    std::vector<Ref<Object>> external;

private:
    GameObject* root_;
};

json writeObject(GameObject* go, CloneWriter& ctx) {
    json o = {
        {"name", go->name}, {"tag", go->tag}, {"layer", go->layer}, {"active", go->activeSelf()}};
    Transform* t = go->transform();
    o["position"] = Codec<Vector3>::write(t->localPosition(), ctx);
    o["rotation"] = Codec<Quaternion>::write(t->localRotation(), ctx);
    o["scale"] = Codec<Vector3>::write(t->localScale(), ctx);
    json comps = json::array();
    for (auto& c : go->components()) {
        if (c.get() == t || !c->alive()) continue;
        const TypeInfo* type = c->type();
        if (!type || !type->create) {
            Debug::LogWarning(
                fmt::format("\"{}\": a component that is not registered is not copied", go->name));
            continue;
        }
        json cj = {{"type", type->name}};
        if (auto* b = dynamic_cast<Behaviour*>(c.get())) cj["enabled"] = b->enabled();
        const void* self = type->cast(c.get());
        for (auto& f : type->fields) cj[f.name] = f.write(self, ctx);
        comps.push_back(std::move(cj));
    }
    o["components"] = std::move(comps);
    json kids = json::array();
    for (Transform* ch : t->children()) kids.push_back(writeObject(ch->gameObject(), ctx));
    o["children"] = std::move(kids);
    return o;
}
}  // namespace

json serializeObject(GameObject* go) {
    CloneWriter ctx(go);
    return writeObject(go, ctx);
}

GameObject* Instantiate(GameObject* original, Transform* parent) {
    if (!original || !original->alive()) return nullptr;
    CloneWriter ctx(original);
    json doc = {{"objects", json::array({writeObject(original, ctx)})}};
    Scene* scene = parent ? parent->gameObject()->scene() : Engine::activeScene();
    FileLoader loader(original->name, *scene, std::move(ctx.external), true);
    GameObject* copy = loader.load(doc, parent, true).front();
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

namespace {
struct PrefabEntry {
    std::string path;
    std::shared_ptr<json> doc;  // parsed on first use
};
std::map<std::string, PrefabEntry>& prefabs() {
    static std::map<std::string, PrefabEntry> p;
    return p;
}

// A prefab is one object with its children: the copy the caller gets is all there is.
std::vector<GameObject*> buildPrefab(PrefabEntry& entry, Scene& scene, Transform* parent) {
    const std::string label = baseName(entry.path);
    if (!entry.doc) entry.doc = std::make_shared<json>(readJsonFile(entry.path));
    auto roots = buildObjects(*entry.doc, scene, label, parent);
    if (roots.size() != 1) {
        Engine::discardBuilding(roots);
        throw LoadError(fmt::format("{}: a prefab needs exactly one root object, found {}", label,
                                    roots.size()));
    }
    return roots;
}
}  // namespace

void Resources::registerPrefab(const std::string& name, const std::string& path) {
    auto it = prefabs().find(name);
    if (it != prefabs().end() && it->second.path != path)
        throw LoadError(fmt::format("{}: prefab \"{}\" is already registered from {}",
                                    baseName(path), name, it->second.path));
    prefabs()[name] = {path, nullptr};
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
        auto roots = buildPrefab(it->second, *scene, parent);
        Engine::finishBuilding(roots);
        roots.front()->name += "(Clone)";
        return roots.front();
    } catch (const LoadError& e) {
        Debug::LogError(e.what());
        return nullptr;
    }
}

void validateContent() {
    for (const SceneInfo* s : SceneManager::registered()) {
        if (!s->prepare) continue;
        Scene scratch(s->name, s->buildIndex);
        Engine::discardBuilding(s->prepare(scratch));
    }
    for (auto& [name, entry] : prefabs()) {
        Scene scratch(name, -1);
        Engine::discardBuilding(buildPrefab(entry, scratch, nullptr));
    }
}

}  // namespace eng
