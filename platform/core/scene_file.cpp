#include "platform/core/scene_file.h"

#include <fmt/format.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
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

class FileLoader : public LoadContext {
public:
    FileLoader(std::string label, Scene& scene, std::vector<Ref<Object>> external)
        : label_(std::move(label)), scene_(scene), external_(std::move(external)) {}

    std::vector<GameObject*> load(const json& doc, Transform* parent) {
        if (!doc.is_object() || !doc.contains("objects") || !doc["objects"].is_array())
            throw LoadError(
                fmt::format("{}: expected an object with an \"objects\" array", label_));
        try {
            for (const json& o : doc["objects"]) build(o, parent, "");
            for (auto& p : pending_) setFields(p);
        } catch (...) {
            Engine::discardBuilding(roots_);
            throw;
        }
        Engine::finishBuilding(roots_);
        return roots_;
    }

    GameObject* resolveObject(const json& spec) override {
        if (spec.contains("ext")) {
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
        std::string path = spec["ref"].get<std::string>();
        std::string_view p = path;
        size_t slash = p.find('/');
        std::string_view first = p.substr(0, slash);
        for (GameObject* r : roots_) {
            if (r->name != first) continue;
            if (slash == std::string_view::npos) return r;
            if (Transform* t = r->transform()->Find(p.substr(slash + 1))) return t->gameObject();
        }
        throw FieldError(fmt::format("no object at path \"{}\"", path));
    }

private:
    [[noreturn]] void fail(const std::string& where, const std::string& what) {
        throw LoadError(fmt::format("{}: {}: {}", label_, where, what));
    }

    GameObject* build(const json& o, Transform* parent, const std::string& parentPath) {
        if (!o.is_object())
            fail(parentPath.empty() ? "objects" : parentPath,
                 "expected an object, got " + jsonKind(o));
        std::string name = o.value("name", "GameObject");
        std::string path = parentPath.empty() ? name : parentPath + "/" + name;
        GameObject* go = Engine::createObject(name, &scene_, true);
        if (parent) go->transform()->SetParent(parent, false);
        // Known at once, so a failure further down still cleans it up.
        if (parentPath.empty()) roots_.push_back(go);
        try {
            for (auto& [key, value] : o.items()) {
                if (key == "name" || key == "children" || key == "components") continue;
                if (key == "id") {
                    if (!value.is_string())
                        throw FieldError("expected string, got " + jsonKind(value));
                    ids_[value.get<std::string>()] = go;
                } else if (key == "tag") {
                    if (!value.is_string())
                        throw FieldError("expected string, got " + jsonKind(value));
                    go->tag = value.get<std::string>();
                } else if (key == "layer") {
                    if (!value.is_number_integer())
                        throw FieldError("expected int, got " + jsonKind(value));
                    go->layer = value.get<int>();
                } else if (key == "active") {
                    if (!value.is_boolean())
                        throw FieldError("expected bool, got " + jsonKind(value));
                    go->SetActive(value.get<bool>());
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
                    throw FieldError(fmt::format("unknown key \"{}\"", key));
                }
            }
        } catch (const FieldError& e) {
            fail(path, e.what());
        }
        if (o.contains("components")) {
            if (!o["components"].is_array())
                fail(path, "components: expected array, got " + jsonKind(o["components"]));
            for (const json& c : o["components"]) {
                if (!c.is_object() || !c.contains("type") || !c["type"].is_string())
                    fail(path, "a component needs a \"type\"");
                std::string typeName = c["type"].get<std::string>();
                const TypeInfo* type = Registry::find(typeName);
                if (!type) fail(path, fmt::format("unknown component type \"{}\"", typeName));
                Component* comp =
                    typeName == "Transform" ? go->transform() : go->AddComponent(*type);
                if (!comp) fail(path, fmt::format("{} cannot be added from a file", typeName));
                pending_.push_back({go, comp, type, &c});
            }
        }
        if (o.contains("children")) {
            if (!o["children"].is_array())
                fail(path, "children: expected array, got " + jsonKind(o["children"]));
            for (const json& ch : o["children"]) build(ch, go->transform(), path);
        }
        return go;
    }

    void setFields(const PendingComponent& p) {
        void* self = p.type->cast(p.comp);
        for (auto& [key, value] : p.data->items()) {
            if (key == "type") continue;
            std::string where = fmt::format("{} > {}.{}", p.go->path(), p.type->name, key);
            if (key == "enabled") {
                auto* b = dynamic_cast<Behaviour*>(p.comp);
                if (!b) fail(where, "this component cannot be disabled");
                if (!value.is_boolean()) fail(where, "expected bool, got " + jsonKind(value));
                b->setEnabled(value.get<bool>());
                continue;
            }
            const FieldInfo* f = p.type->field(key);
            if (!f)
                fail(fmt::format("{} > {}", p.go->path(), p.type->name),
                     fmt::format("unknown field \"{}\"", key));
            try {
                f->read(self, value, *this);
            } catch (const FieldError& e) {
                fail(where, e.what());
            } catch (const json::exception& e) {
                fail(where, e.what());
            }
        }
    }

    std::string label_;
    Scene& scene_;
    std::vector<Ref<Object>> external_;
    std::vector<GameObject*> roots_;
    std::vector<PendingComponent> pending_;
    std::unordered_map<std::string, GameObject*> ids_;
};

std::string baseName(const std::string& path) { return fs::path(path).filename().string(); }

}  // namespace

std::vector<GameObject*> loadObjects(const json& doc, Scene& scene, const std::string& label,
                                     Transform* parent) {
    FileLoader loader(label, scene, {});
    return loader.load(doc, parent);
}

json readJsonFile(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw LoadError(fmt::format("{}: cannot be read", path));
    try {
        return json::parse(in);
    } catch (const json::parse_error& e) {
        throw LoadError(fmt::format("{}: malformed JSON: {}", baseName(path), e.what()));
    }
}

void loadSceneFile(const std::string& path, Scene& scene) {
    loadObjects(readJsonFile(path), scene, baseName(path));
}

void registerSceneFile(const std::string& path) {
    json doc = readJsonFile(path);
    if (!doc.contains("scene") || !doc["scene"].is_string())
        throw LoadError(fmt::format("{}: a scene file needs a \"scene\" name", baseName(path)));
    SceneInfo info;
    info.name = doc["scene"].get<std::string>();
    info.buildIndex = doc.value("buildIndex", -1);
    if (doc.contains("aliases"))
        for (auto& a : doc["aliases"]) info.aliases.push_back(a.get<std::string>());
    // Read again at each load, so an edited file shows on the next switch.
    info.build = [path](Scene& s) { loadSceneFile(path, s); };
    SceneManager::registerScene(std::move(info));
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
    FileLoader loader(original->name, *scene, std::move(ctx.external));
    GameObject* copy = loader.load(doc, parent).front();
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
}  // namespace

void Resources::registerPrefab(const std::string& name, const std::string& path) {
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
        if (!it->second.doc) it->second.doc = std::make_shared<json>(readJsonFile(it->second.path));
        Scene* scene = parent ? parent->gameObject()->scene() : Engine::activeScene();
        auto roots = loadObjects(*it->second.doc, *scene, baseName(it->second.path), parent);
        if (roots.empty()) return nullptr;
        roots.front()->name += "(Clone)";
        return roots.front();
    } catch (const LoadError& e) {
        Debug::LogError(e.what());
        return nullptr;
    }
}

}  // namespace eng
