// A bounded, fixed-seed mutation run over the bundled scenes and prefabs, through the same
// checks as the loader's fuzz target: every mutant loads, or fails with one LoadError naming
// its file and leaves nothing behind. Mutations no file may contain must fail, and for the
// mutation itself rather than something else.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>

#include "platform/core/reflection.h"
#include "platform/runtime.h"
#include "tests/content/load_check.h"

using namespace eng;
using nlohmann::json;
namespace fs = std::filesystem;

namespace {

struct Bundled {
    std::string name;  // file name without its suffix
    bool scene;
    json doc;
};

struct BundledPath {
    std::string name;
    bool scene;
    fs::path path;
};

std::vector<BundledPath> bundledPaths() {
    std::vector<BundledPath> out;
    for (auto& e : fs::recursive_directory_iterator(Runtime::defaultContentDir())) {
        std::string file = e.path().filename().string();
        for (const std::string suffix : {".scene.json", ".prefab.json"})
            if (file.ends_with(suffix))
                out.push_back({file.substr(0, file.size() - suffix.size()), suffix == ".scene.json",
                               e.path()});
    }
    std::sort(out.begin(), out.end(), [](auto& a, auto& b) { return a.name < b.name; });
    return out;
}

std::vector<Bundled> bundledFiles() {
    std::vector<Bundled> out;
    for (auto& f : bundledPaths())
        out.push_back({f.name, f.scene, readJsonFile(f.path.string())});
    return out;
}

// Where things are in a document, found once per file.
struct Map {
    // These are JSON pointers, not addresses, so the same position can be looked up in each copy
    // of the document that a mutation changes.
    std::vector<json::json_pointer> objects;     // game objects
    std::vector<json::json_pointer> components;  // their components
    std::vector<json::json_pointer> fields;      // component field values
    std::vector<json::json_pointer> enumFields;  // ... of registered enum fields
    // Unlike the lists above, these are gathered from the whole document, so they also cover
    // values inside instances and their overrides.
    std::vector<json::json_pointer> jsonObjects, numbers, refPaths, targets;
};

// Makes two walks, each with an explicit stack instead of recursion. The first follows the object
// tree and knows what components and fields are; the second visits each JSON value whatever it
// means. A map fits only the document it was made from.
Map mapOf(const json& doc) {
    Map m;
    std::vector<json::json_pointer> stack;
    for (size_t i = 0; i < doc["objects"].size(); ++i)
        stack.push_back(json::json_pointer("/objects") / i);
    while (!stack.empty()) {
        auto at = stack.back();
        stack.pop_back();
        const json& o = doc[at];
        // Leaving instances out of the object list means whoever picks from it gets a plain
        // object, one that can take children or an id.
        if (o.contains("prefab")) continue;  // an instance: its keys are reached below
        m.objects.push_back(at);
        if (o.contains("components"))
            for (size_t i = 0; i < o["components"].size(); ++i) {
                auto c = at / "components" / i;
                m.components.push_back(c);
                const TypeInfo* type = Registry::find(doc[c]["type"].get<std::string>());
                for (auto& [key, value] : doc[c].items()) {
                    if (key == "type") continue;
                    m.fields.push_back(c / key);
                    // A type or field the registry does not know still counts as a field above; it
                    // is just not listed as an enum.
                    if (const FieldInfo* f = type ? type->field(key) : nullptr;
                        f && f->kind == "enum")
                        m.enumFields.push_back(c / key);
                }
            }
        if (o.contains("children"))
            for (size_t i = 0; i < o["children"].size(); ++i) stack.push_back(at / "children" / i);
    }
    // Every JSON value, for the kinds that do not care what the value means.
    std::vector<std::pair<json::json_pointer, const json*>> all{{json::json_pointer(), &doc}};
    // Starts from the empty pointer, which names the document root. The root object is therefore
    // in jsonObjects, and picking from that list always finds something. The raw addresses hold
    // because the document is not changed during the walk.
    while (!all.empty()) {
        auto [at, v] = all.back();
        all.pop_back();
        if (v->is_number()) m.numbers.push_back(at);
        if (v->is_object()) {
            m.jsonObjects.push_back(at);
            if (v->contains("ref") && (*v)["ref"].is_string()) m.refPaths.push_back(at / "ref");
            if (v->contains("target") && (*v)["target"].is_string())
                m.targets.push_back(at / "target");
            for (auto& [key, value] : v->items()) all.push_back({at / key, &value});
        } else if (v->is_array()) {
            for (size_t i = 0; i < v->size(); ++i) all.push_back({at / i, &(*v)[i]});
        }
    }
    return m;
}

// A prefab's plain objects by their path inside it ("" for its root): the component types
// found once on each, and the scalar values the file gives their fields.
struct Part {
    std::string path;
    // An override addresses a component by its type name alone, so a type present twice on one
    // object would not say which one is meant.
    std::vector<std::string> types;
    std::vector<std::tuple<std::string, std::string, json>> values;  // type, field, value
};
struct Shape {
    std::string name;
    std::vector<Part> parts;
};

// Takes the first object of each prefab as its root and walks down through plain children. Every
// shape ends up with at least one part, the root with path "", which pickPart relies on.
std::vector<Shape> shapesOf(const std::vector<gearloft::testing::PrefabFile>& library) {
    std::vector<Shape> out;
    for (auto& file : library) {
        Shape shape{file.name, {}};
        std::vector<std::pair<std::string, const json*>> stack;
        // The stack holds addresses inside this document, so it has to outlive the loop below and
        // stay unmodified.
        json doc = json::parse(file.text);
        stack.push_back({"", &doc["objects"][0]});
        while (!stack.empty()) {
            auto [path, o] = stack.back();
            stack.pop_back();
            Part part{path, {}, {}};
            // Having a named empty array lets both arms of the choices below be references to
            // existing values. A temporary would force a copy, and the child addresses pushed on
            // the stack would then dangle.
            static const json kNone = json::array();
            const json& components = o->contains("components") ? (*o)["components"] : kNone;
            const json& children = o->contains("children") ? (*o)["children"] : kNone;
            // Counting comes before collecting because a type's first occurrence cannot tell
            // whether another follows. With two components of one type the count is 2 and both are
            // skipped.
            std::map<std::string, int> seen;
            for (auto& c : components) seen[c["type"]]++;
            for (auto& c : components) {
                std::string type = c["type"];
                if (seen[type] != 1) continue;
                part.types.push_back(type);
                for (auto& [key, value] : c.items())
                    if (key != "type" && key != "enabled" &&
                        (value.is_number() || value.is_string() || value.is_boolean()))
                        part.values.emplace_back(type, key, value);
            }
            shape.parts.push_back(std::move(part));
            // Nested instances are left out, as their objects belong to another prefab file. Paths
            // grow by name: a root's child is "Body", and its child "Wheel" becomes "Body/Wheel",
            // with no leading slash.
            for (auto& ch : children)
                if (!ch.contains("prefab"))
                    stack.push_back({path.empty() ? ch["name"].get<std::string>()
                                                  : path + "/" + ch["name"].get<std::string>(),
                                     &ch});
        }
        out.push_back(std::move(shape));
    }
    return out;
}

// A changed document with the outcome it must have. When neither mustFailWith nor mustLoad is set,
// loading and failing are both accepted, as long as the general checks hold.
struct Mutant {
    std::string text;
    std::optional<std::string> mustFailWith;  // a part of the message, for kinds never valid
    bool mustLoad = false;                    // for kinds always valid
    // Handed to the load check along with the text, so a mutant can refer to prefabs that are not
    // among the bundled ones.
    std::vector<gearloft::testing::PrefabFile> library = {};  // prefabs it needs besides
};

// The prefabs each library file instances, directly.
const std::map<std::string, std::set<std::string>>& libraryUses() {
    // Built on the first call and kept, so the library is parsed for this only once per process.
    static const auto uses = [] {
        std::map<std::string, std::set<std::string>> out;
        // A lambda cannot name itself, so it receives itself as an argument in order to recurse.
        // It looks under every key, which finds instances at any depth.
        auto walk = [](auto& self, const json& j, std::set<std::string>& into) -> void {
            if (j.is_object()) {
                if (auto it = j.find("prefab"); it != j.end() && it->is_string()) into.insert(*it);
                for (auto& [k, v] : j.items()) self(self, v, into);
            } else if (j.is_array()) {
                for (auto& v : j) self(self, v, into);
            }
        };
        // With exceptions off, text that does not parse gives a discarded value, neither object
        // nor array, so that file gets an entry with no uses.
        for (const auto& f : gearloft::testing::prefabLibrary())
            walk(walk, json::parse(f.text, nullptr, false), out[f.name]);
        return out;
    }();
    return uses;
}

// The library prefabs that instance `name`, directly or through others, and `name` itself.
std::set<std::string> dependentsOf(const std::string& name) {
    // Repeats whole passes until one adds nothing. If C instances A and B instances C, the first
    // pass for A visits B too early and adds only C, the second adds B, and the third finds
    // nothing new and ends the loop.
    std::set<std::string> dependents{name};
    for (bool grew = true; grew;) {
        grew = false;
        for (const auto& [file, used] : libraryUses()) {
            if (dependents.count(file)) continue;
            for (const std::string& u : used)
                if (dependents.count(u)) {
                    dependents.insert(file);
                    grew = true;
                    break;
                }
        }
    }
    return dependents;
}

// All choices come from one generator taken modulo a size, not from the standard distributions,
// whose results differ between libraries. The same seed and content thus give the same mutants,
// but adding or reordering kinds shifts every later draw.
class Mutator {
public:
    explicit Mutator(std::uint32_t seed)
        : rng_(seed), shapes_(shapesOf(gearloft::testing::prefabLibrary())) {}

    // One mutant of each kind, or none where the file has nothing of that kind.
    std::vector<std::pair<std::string, Mutant>> all(const Bundled& file, const json& doc,
                                                    const Map& m) {
        // Each kind takes the document by value and edits its own copy, so one mutation does not
        // leak into the next. The valid instance has to stay first: the test reads entry 0 to
        // build its document with an instance.
        std::vector<std::pair<std::string, Mutant>> out;
        auto add = [&](const char* kind, std::optional<Mutant> mu) {
            if (mu) out.emplace_back(kind, std::move(*mu));
        };
        add("instance", goodInstance(file, doc, m));
        add("unknown prefab", unknownPrefab(doc, m));
        add("bad override path", badOverridePath(file, doc, m));
        add("bad override field", badOverrideField(file, doc, m));
        add("bad override type", badOverrideType(file, doc, m));
        add("instance of itself", selfInstance(file, doc, m));
        add("prefab cycle", prefabCycle(file, doc, m));
        add("wrong type", wrongType(doc, m));
        add("missing key", missingKey(doc, m));
        add("unknown key", unknownKey(doc, m));
        add("duplicate id", duplicateId(doc, m));
        add("duplicate name", duplicateName(doc, m));
        add("huge number", hugeNumber(doc, m));
        add("number beyond a double", beyondDouble(doc, m));
        add("enum out of range", enumOutOfRange(doc, m));
        add("deep value", deepValue(doc, m));
        add("deep children", deepChildren(doc, m));
        add("broken reference", brokenReference(doc, m));
        return out;
    }

private:
    // Returns a pointer into the container, or null when it is empty, without drawing a number in
    // that case. The container must outlive the pointer.
    template <class V>
    const typename V::value_type* pick(const V& v) {
        return v.empty() ? nullptr : &v[rng_() % v.size()];
    }
    static std::string text(const json& d) { return d.dump(1); }

    std::optional<Mutant> wrongType(json d, const Map& m) {
        auto at = pick(m.fields);
        if (!at) return {};
        // The seven samples all have different JSON types, so at most one matches the current
        // value and the loop below ends. Signed, unsigned and floating numbers count as different
        // types: a field read as 5 is unsigned and may become the signed 0, which can still load,
        // so no outcome is demanded.
        static const json kinds[] = {0, 2.5, "text", true, nullptr, json::array(), json::object()};
        json v;
        do v = kinds[rng_() % std::size(kinds)];
        while (v.type() == d[*at].type());
        d[*at] = v;
        return Mutant{text(d), {}};
    }
    std::optional<Mutant> missingKey(json d, const Map& m) {
        auto at = pick(m.jsonObjects);
        // An empty object has no key to remove, and the modulo below would divide by zero.
        if (!at || d[*at].empty()) return {};
        auto it = d[*at].begin();
        std::advance(it, rng_() % d[*at].size());
        d[*at].erase(it.key());
        return Mutant{text(d), {}};
    }
    std::optional<Mutant> unknownKey(json d, const Map& m) {
        auto at = pick(m.jsonObjects);
        // Needs no null check, because the document root is always in the list. The odd key
        // doubles as the text the error must contain.
        d[*at]["zzUnknown"] = 1;
        return Mutant{text(d), "zzUnknown"};
    }
    std::optional<Mutant> duplicateId(json d, const Map& m) {
        // Two different objects are required; with only one, the redraw loop below would not end.
        if (m.objects.size() < 2) return {};
        auto a = pick(m.objects), b = pick(m.objects);
        while (a == b) b = pick(m.objects);
        d[*a]["id"] = d[*b]["id"] = "twice";
        return Mutant{text(d), "is already the id of"};
    }
    std::optional<Mutant> duplicateName(json d, const Map& m) {
        auto a = pick(m.objects), b = pick(m.objects);
        // Both picks use the same list, so checking one for null covers both. They may land on the
        // same object, which changes nothing, so this kind demands no particular outcome.
        if (!a || !d[*b].contains("name")) return {};
        d[*a]["name"] = d[*b]["name"];
        return Mutant{text(d), {}};
    }
    std::optional<Mutant> hugeNumber(json d, const Map& m) {
        auto at = pick(m.numbers);
        if (!at) return {};
        // Values just past common limits: 1e39 is beyond a float, 4294967296 is 2^32, -2147483649
        // is one below the smallest 32-bit integer, and the last is the largest unsigned 64-bit
        // one. Some fields can hold some of them, so either outcome is accepted.
        static const json huge[] = {1e300,        -1e300,        1e39,
                                    4294967296LL, -2147483649LL, 18446744073709551615ULL};
        d[*at] = huge[rng_() % std::size(huge)];
        return Mutant{text(d), {}};
    }
    // JSON text can spell a number no double holds; the library would read it as infinity.
    std::optional<Mutant> beyondDouble(json d, const Map& m) {
        auto at = pick(m.numbers);
        if (!at) return {};
        // A marker to find again in the text. It is exact in binary, so it prints as the same nine
        // characters, which the replacement then swaps out. Storing infinity in the document would
        // not do, because the JSON library writes it as null.
        d[*at] = 123456.75;
        std::string t = text(d);
        t.replace(t.find("123456.75"), 9, rng_() % 2 ? "1e400" : "-1e400");
        return Mutant{t, "number overflow"};
    }
    std::optional<Mutant> enumOutOfRange(json d, const Map& m) {
        auto at = pick(m.enumFields);
        if (!at) return {};
        d[*at] = rng_() % 2 ? 100000 : -1;
        return Mutant{text(d), "unknown enum value"};
    }
    std::optional<Mutant> deepValue(json d, const Map& m) {
        auto at = pick(m.fields);
        if (!at) return {};
        d[*at] = 123456.75;
        std::string t = text(d);
        // Gives 300 to 5299 levels. The brackets are spliced into the text, so no deeply nested
        // value has to be built and written out here; three levels would read [[[0]]].
        const size_t n = 300 + rng_() % 5000;
        t.replace(t.find("123456.75"), 9, std::string(n, '[') + "0" + std::string(n, ']'));
        return Mutant{t, "nested deeper than"};
    }
    std::optional<Mutant> deepChildren(json d, const Map& m) {
        auto at = pick(m.objects);
        json chain = {{"name", "Deep"}};
        // Starting from one object and wrapping it kMaxObjectDepth times makes a chain one longer
        // than the limit, so it is too deep wherever it is attached.
        for (int i = 0; i < kMaxObjectDepth; ++i) chain = {{"name", "Deep"}, {"children", {chain}}};
        // Replaces whatever children the object had.
        d[*at]["children"] = json::array({chain});
        return Mutant{text(d), "objects nest deeper than"};
    }
    // Instances go into a plain object's children, so a prefab keeps its one root.
    static constexpr const char* kInstance = "zzInstance";
    // Edits the caller's document in place. The host can be any plain object at any depth.
    void insert(json& d, const Map& m, json instance) {
        auto at = pick(m.objects);
        if (!d[*at].contains("children")) d[*at]["children"] = json::array();
        d[*at]["children"].push_back(std::move(instance));
    }
    // A prefab of the library that neither is the file nor holds it, and one of its parts.
    std::pair<const Shape*, const Part*> pickPart(const Bundled& file) {
        // A prefab that already holds the file would close a cycle if placed in it, and even a
        // valid instance would be refused. If Car instances Wheel, then for the file Wheel both
        // names are ruled out.
        const std::set<std::string> holders = dependentsOf(file.name);
        std::vector<const Shape*> others;
        for (auto& s : shapes_)
            if (!holders.count(s.name)) others.push_back(&s);
        // Copies the pointer out of the local list, so it still refers to an element of shapes_
        // after the return. This relies on the library having at least one prefab outside the
        // holders.
        const Shape* shape = *pick(others);
        return {shape, pick(shape->parts)};
    }
    // The overrides map a part's path to its changes, with "" standing for the prefab's root.
    json instanceOf(const Shape& shape, json overrides) {
        return {{"prefab", shape.name}, {"name", kInstance}, {"override", std::move(overrides)}};
    }

    std::optional<Mutant> goodInstance(const Bundled& file, json d, const Map& m) {
        auto [shape, part] = pickPart(file);
        json entry = {{"active", false}};
        // Writes back a value the prefab's own file gives that field, so its type is right by
        // construction. A part without such values is overridden by its active flag alone.
        if (auto* v = pick(part->values)) entry[std::get<0>(*v)][std::get<1>(*v)] = std::get<2>(*v);
        insert(d, m, instanceOf(*shape, {{part->path, entry}}));
        return Mutant{text(d), {}, true};
    }
    std::optional<Mutant> unknownPrefab(json d, const Map& m) {
        insert(d, m, {{"prefab", "zzNoSuchPrefab"}, {"name", kInstance}});
        return Mutant{text(d), "no prefab named \"zzNoSuchPrefab\""};
    }
    std::optional<Mutant> badOverridePath(const Bundled& file, json d, const Map& m) {
        auto [shape, part] = pickPart(file);
        // Extends a path that exists, so the lookup fails at the last step: "Body" becomes
        // "Body/zzNowhere". For the root there is nothing to extend, and the path is just
        // "zzNowhere".
        std::string path = part->path.empty() ? "zzNowhere" : part->path + "/zzNowhere";
        insert(d, m, instanceOf(*shape, {{path, {{"active", false}}}}));
        return Mutant{text(d), "override: no object at path \"" + path + "\""};
    }
    std::optional<Mutant> badOverrideField(const Bundled& file, json d, const Map& m) {
        auto [shape, part] = pickPart(file);
        auto type = pick(part->types);
        // The part may have no component type that occurs exactly once, and then there is nothing
        // to address by type.
        if (!type) return {};
        insert(d, m, instanceOf(*shape, {{part->path, {{*type, {{"zzNoField", 1}}}}}}));
        return Mutant{text(d), "unknown field \"zzNoField\""};
    }
    // An object with an unknown key suits no field of any kind.
    std::optional<Mutant> badOverrideType(const Bundled& file, json d, const Map& m) {
        auto [shape, part] = pickPart(file);
        auto type = pick(part->types);
        if (!type) return {};
        const TypeInfo* info = Registry::find(*type);
        if (!info || info->fields.empty()) return {};
        const std::string& field = pick(info->fields)->name;
        insert(d, m, instanceOf(*shape, {{part->path, {{*type, {{field, {{"zzWrong", true}}}}}}}}));
        // Checks that the error names the exact place, such as "zzInstance/Body > Type.field: ".
        // For the root part the slash is dropped, giving "zzInstance > Type.field: ".
        return Mutant{text(d), std::string(kInstance) + (part->path.empty() ? "" : "/") +
                                   part->path + " > " + *type + "." + field + ": "};
    }
    std::optional<Mutant> selfInstance(const Bundled& file, json d, const Map& m) {
        if (file.scene) return {};
        insert(d, m, {{"prefab", file.name}, {"name", kInstance}});
        return Mutant{text(d), "\"" + file.name + "\" contains itself"};
    }
    // Through prefabs of its own: a scene is no prefab, so only a prefab can be in a cycle.
    std::optional<Mutant> prefabCycle(const Bundled& file, json d, const Map& m) {
        // Makes a minimal prefab: a root with the prefab's own name and one child that instances
        // the next in the chain.
        auto loop = [](const std::string& name, const std::string& next) {
            return gearloft::testing::PrefabFile{
                name,
                json{{"objects", {{{"name", name}, {"children", {{{"prefab", next}}}}}}}}.dump()};
        };
        // The two extra prefabs instance each other and the scene merely leads into them, so the
        // reported path starts at zzCycleA and not at the scene.
        if (file.scene) {
            insert(d, m, {{"prefab", "zzCycleA"}, {"name", kInstance}});
            return Mutant{text(d),
                          "\"zzCycleA\" contains itself (zzCycleA > zzCycleB > zzCycleA)",
                          false,
                          {loop("zzCycleA", "zzCycleB"), loop("zzCycleB", "zzCycleA")}};
        }
        // Here the file itself closes the loop: it instances zzCycle, which instances the file
        // again.
        insert(d, m, {{"prefab", "zzCycle"}, {"name", kInstance}});
        return Mutant{text(d),
                      fmt::format("\"{0}\" contains itself ({0} > zzCycle > {0})", file.name),
                      false,
                      {loop("zzCycle", file.name)}};
    }

    std::optional<Mutant> brokenReference(json d, const Map& m) {
        // References and call targets are pooled, so one draw covers both. Appending a step to the
        // existing path keeps its start intact and makes only the end unresolvable.
        std::vector<json::json_pointer> refs = m.refPaths;
        refs.insert(refs.end(), m.targets.begin(), m.targets.end());
        auto at = pick(refs);
        if (!at) return {};
        d[*at] = d[*at].get<std::string>() + "/Missing";
        return Mutant{text(d), "Missing"};
    }

    // Its state carries on from call to call, which is why repeated rounds over the same document
    // give different mutants.
    std::mt19937 rng_;
    // Filled once at construction and not changed afterwards; the pointers from pickPart point
    // into it.
    std::vector<Shape> shapes_;
};

constexpr int kRounds = 10;

// Some rounds of one bundled file. Every test process lists these, so they carry no file
// contents: only a shard's own process reads its file.
struct Shard {
    BundledPath file;
    int firstRound, endRound;
};
// Test names and failures show the file, not the record's bytes.
void PrintTo(const Shard& s, std::ostream* os) {
    *os << s.file.name << " rounds " << s.firstRound << "-" << s.endRound - 1;
}

// A big file is split by rounds, so CTest checks its parts side by side: its rounds take
// about as long as a whole small file's.
std::vector<Shard> shards() {
    constexpr std::uintmax_t kBytesPerShard = 30000;
    std::vector<Shard> out;
    for (auto& f : bundledPaths()) {
        const int n = int(std::min<std::uintmax_t>(kRounds, 1 + fs::file_size(f.path) / kBytesPerShard));
        for (int k = 0; k < n; ++k) out.push_back({f, k * kRounds / n, (k + 1) * kRounds / n});
    }
    return out;
}

// One test per bundled file or part of one, so the files are checked side by side.
class ContentMutation : public ::testing::TestWithParam<Shard> {};

TEST_P(ContentMutation, EveryMutantLoadsOrFailsWithOneNamedError) {
    const Shard& shard = GetParam();
    const Bundled file{shard.file.name, shard.file.scene, readJsonFile(shard.file.path.string())};
    // Every round's mutants are drawn, in order from the one seed, so a shard's rounds are
    // the very ones the whole file's run would check.
    Mutator mutator(20240607);
    int loaded = 0, refused = 0;
    // Odd rounds mutate the file with an instance in it, so the kinds reach instances and
    // their overrides too.
    const json withInstance =
        json::parse(mutator.all(file, file.doc, mapOf(file.doc))[0].second.text);
    const Map plainMap = mapOf(file.doc), instanceMap = mapOf(withInstance);
    for (int round = 0; round < shard.endRound; ++round) {
        const json& doc = round % 2 ? withInstance : file.doc;
        auto mutants = mutator.all(file, doc, round % 2 ? instanceMap : plainMap);
        if (round < shard.firstRound) continue;
        for (auto& [kind, mutant] : mutants) {
            SCOPED_TRACE(kind + ", round " + std::to_string(round));
            auto r = gearloft::testing::checkContentLoad(mutant.text, file.name, mutant.library);
            ASSERT_EQ(r.broken, "") << mutant.text.substr(0, 2000);
            const std::string& error = file.scene ? r.sceneError : r.prefabError;
            (error.empty() ? loaded : refused)++;
            if (mutant.mustFailWith) {
                EXPECT_NE(error.find(*mutant.mustFailWith), std::string::npos)
                    << "expected a failure naming \"" << *mutant.mustFailWith
                    << "\", got: " << (error.empty() ? "loaded" : error);
            }
            if (mutant.mustLoad) {
                EXPECT_EQ(error, "") << "a valid instance was refused";
            }
        }
    }
    // Both outcomes occur, or the run tests less than it seems to.
    EXPECT_GT(loaded, 0);
    EXPECT_GT(refused, 0);
}

INSTANTIATE_TEST_SUITE_P(Bundled, ContentMutation, ::testing::ValuesIn(shards()),
                         [](const ::testing::TestParamInfo<Shard>& info) {
                             const Shard& s = info.param;
                             std::string n = s.file.name + (s.file.scene ? "Scene" : "Prefab");
                             if (s.endRound - s.firstRound < kRounds)
                                 n += fmt::format("_rounds{}to{}", s.firstRound, s.endRound - 1);
                             for (char& c : n)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return n;
                         });

// Duplicates across files: a second file for a scene, or a second scene at a build index.
TEST(ContentDuplicates, DuplicateScenesAcrossBundledFilesAreRefused) {
    // The process id keeps test processes running at the same time out of each other's folder.
    const fs::path dir =
        fs::temp_directory_path() / ("gl-dup-scenes-" + std::to_string(::getpid()));
    for (const Bundled& file : bundledFiles()) {
        if (!file.scene) continue;
        // With its name kept, the copy clashes by scene name; renamed, it can clash only by build
        // index.
        for (bool renamed : {false, true}) {
            // Starts from an empty folder each time, since files left by the previous case would
            // make the copy below fail.
            fs::remove_all(dir);
            fs::create_directories(dir);
            fs::copy(Runtime::defaultContentDir() + "/scenes", dir);
            json copy = file.doc;
            if (renamed) copy["scene"] = "Copy";  // keeps the build index
            // The temporary stream closes at the end of this statement, so the file is complete on
            // disk before the folder is registered.
            std::ofstream(dir / "Copy.scene.json") << copy.dump(1);
            // Drops scenes registered by the previous case, so a refusal can come only from the
            // files in this folder.
            SceneManager::clearRegistry();
            try {
                registerSceneFolder(dir.string());
                ADD_FAILURE() << file.name << (renamed ? " renamed" : "") << ": registered twice";
            } catch (const LoadError& e) {
                // Either message will do, as both report a clash with a scene registered earlier.
                std::string what = e.what();
                EXPECT_TRUE(what.find("is already registered from") != std::string::npos ||
                            what.find("is already taken by") != std::string::npos)
                    << what;
            }
        }
    }
    // Leaves no scenes from the temporary folder registered for tests that run later in the same
    // process.
    SceneManager::clearRegistry();
    fs::remove_all(dir);
}

}  // namespace
