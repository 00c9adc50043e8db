/*
 * Keeps the tables of component types, records and enum names, and moves field values between
 * JSON, text and live objects with their help. Registration fills the tables, and lookups by name
 * or C++ type hand out pointers into them. Records are read, written and copied field by field
 * through the functions stored in each FieldInfo, while event listeners are resolved to a
 * component and one of its registered methods. Bad input throws FieldError, which stops the read,
 * or FieldRefused, which readRecord holds back until the other fields are done.
 */
#include "platform/core/reflection.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <deque>
#include <unordered_map>

#include "platform/core/engine.h"
#include "platform/core/log.h"

namespace eng {
namespace {
// is_transparent, together with std::equal_to<> in the map, lets find take a string_view without
// building a std::string for each lookup.
struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
struct Tables {
    // A deque, because the indexes and callers keep pointers to its entries, and growing at the
    // end doesn't move them.
    std::deque<TypeInfo> types;
    // Every load looks a type up per component: by hash, not down the list.
    std::unordered_map<std::string, TypeInfo*, NameHash, std::equal_to<>> byName;
    std::unordered_map<std::type_index, TypeInfo*> byCpp;
    std::deque<RecordInfo> records;
    std::map<std::type_index, std::vector<std::string>> enums;
};
// Built on the first call, so a registration that runs while another file's statics are being set
// up still finds the tables ready.
Tables& tables() {
    static Tables t;
    return t;
}

// Runs the base functions stored on a type, once, when it is first looked up rather than when it
// is added. The list is moved out and cleared before the calls, so a lookup of the same type from
// inside one finds nothing pending and doesn't start over.
void resolveBases(TypeInfo& t) {
    if (t.pendingBases.empty()) return;
    auto pending = std::move(t.pendingBases);
    t.pendingBases.clear();
    for (auto& fn : pending) fn(t);
}
}  // namespace

const FieldInfo* TypeInfo::field(std::string_view n) const {
    for (auto& f : fields)
        if (f.name == n) return &f;
    return nullptr;
}

const MethodInfo* TypeInfo::method(std::string_view n) const {
    for (auto& m : methods)
        if (m.name == n) return &m;
    return nullptr;
}

const FieldInfo* RecordInfo::field(std::string_view n) const {
    for (auto& f : fields)
        if (f.name == n) return &f;
    return nullptr;
}

// A repeated name throws before anything is stored. The caller fills in the returned entry, and
// the reference stays good as more types are added.
TypeInfo& Registry::add(std::string name, std::type_index cpp) {
    if (tables().byName.contains(name))
        throw std::logic_error("component type registered twice: " + name);
    auto& t = tables().types.emplace_back();
    t.name = std::move(name);
    t.cpp = cpp;
    tables().byName.emplace(t.name, &t);
    tables().byCpp.try_emplace(cpp, &t);  // the first registration of a class answers for it
    return t;
}

const TypeInfo* Registry::find(std::string_view name) {
    auto& index = tables().byName;
    auto it = index.find(name);
    if (it == index.end()) return nullptr;
    // Done before the pointer goes out, so callers of either find see a type whose pending bases
    // have been applied.
    resolveBases(*it->second);
    return it->second;
}

const TypeInfo* Registry::find(std::type_index cpp) {
    auto& index = tables().byCpp;
    auto it = index.find(cpp);
    if (it == index.end()) return nullptr;
    resolveBases(*it->second);
    return it->second;
}

// Unlike add, a second record for the same C++ type is accepted and takes over the index. The
// earlier entry stays in the deque, so pointers to it still hold.
RecordInfo& Registry::addRecord(std::string name, std::type_index cpp) {
    auto& r = tables().records.emplace_back();
    r.name = std::move(name);
    (void)cpp;
    recordIndex()[cpp] = &r;
    return r;
}

const RecordInfo* Registry::findRecord(std::type_index cpp) {
    auto it = recordIndex().find(cpp);
    return it == recordIndex().end() ? nullptr : it->second;
}

std::map<std::type_index, RecordInfo*>& Registry::recordIndex() {
    static std::map<std::type_index, RecordInfo*> index;
    return index;
}

// Registering an enum again replaces its names.
void Registry::addEnum(std::type_index cpp, std::vector<std::string> names) {
    tables().enums[cpp] = std::move(names);
}

const std::vector<std::string>* Registry::enumNames(std::type_index cpp) {
    auto it = tables().enums.find(cpp);
    return it == tables().enums.end() ? nullptr : &it->second;
}

// ---- codec helpers ---------------------------------------------------------------------------

void fieldMismatch(std::string_view expected, const json& got) {
    // Throws on every call, so the code after a failed kind check is not reached.
    throw FieldError(fmt::format("expected {}, got {}", expected, jsonKind(got)));
}

int intFromJson(const json& j) {
    // Unsigned values are compared before any signed conversion. 18446744073709551615 read as a
    // signed 64-bit number would wrap to -1 and pass the range check below.
    if (j.is_number_unsigned()) {
        if (j.get<std::uint64_t>() > std::uint64_t(INT32_MAX)) throw FieldError("int out of range");
        return int(j.get<std::uint64_t>());
    }
    auto x = j.get<std::int64_t>();
    if (x < INT32_MIN || x > INT32_MAX) throw FieldError("int out of range");
    return int(x);
}

double doubleFromJson(const json& j) {
    double d = j.get<double>();
    if (!std::isfinite(d)) throw FieldError(fmt::format("float out of range: {}", d));
    return d;
}

float floatFromJson(const json& j) {
    double d = doubleFromJson(j);
    // Checked as a double, before narrowing: 1e39 is finite there but lies beyond the largest
    // float, about 3.4e38.
    if (std::fabs(d) > double(FLT_MAX)) throw FieldError(fmt::format("float out of range: {}", d));
    return float(d);
}

GameObject* objectFromRef(const json& j, LoadContext& ctx) {
    if (!j.is_object() || !(j.contains("ref") || j.contains("id") || j.contains("ext")))
        fieldMismatch("reference {\"ref\": \"path\"}", j);
    // One key exactly, so a typo next to "ref" is not silently ignored.
    if (j.size() > 1) {
        // An unknown key is named first. If all the keys are known, there are at least two of
        // them, and nothing here would say which one wins.
        for (auto& [key, value] : j.items())
            if (key != "ref" && key != "id" && key != "ext")
                throw FieldError(fmt::format("unknown key \"{}\"", key));
        throw FieldError("a reference has either \"ref\" or \"id\"");
    }
    return ctx.resolveObject(j);
}

// The transform comes straight from the object, without the registry. For other types, an
// unregistered type and a missing component end in the same error, so callers get no null for
// either.
Component* componentOn(GameObject* go, std::type_index t, std::string_view typeName) {
    if (t == std::type_index(typeid(Transform))) return go->transform();
    const TypeInfo* info = Registry::find(t);
    Component* c = info ? go->GetComponent(*info) : nullptr;
    if (!c) throw FieldError(fmt::format("object \"{}\" has no {}", go->path(), typeName));
    return c;
}

// With no precision given, fmt writes the shortest digits that read back as the same float, so
// 0.1f becomes "0.1" and a trip through text loses nothing.
std::string formatFloat(float v) { return fmt::format("{}", v); }

namespace {
// One rule for every number typed as text, float or double: parsed aside, so a half-read value
// never lands in the field; finite, since "nan" and "inf" parse but nothing means them (a NaN
// timer never runs out, an infinite wait never ends); and within the float range the game's
// numbers live in. A double keeps the digits written.
template <class F>
bool finiteFromText(std::string_view s, F& v) {
    F t = 0;
    auto r = std::from_chars(s.data(), s.data() + s.size(), t);
    // from_chars stops at the first character it can't use, so the end has to be compared too:
    // "1.5x" parses as 1.5 but is refused. The last test matters for doubles, where "1e39" parses
    // without an error.
    if (s.empty() || r.ec != std::errc() || r.ptr != s.data() + s.size() || !std::isfinite(t) ||
        std::fabs(double(t)) > double(FLT_MAX))
        return false;
    v = t;
    return true;
}
}  // namespace

bool Codec<float>::fromText(std::string_view s, float& v) { return finiteFromText(s, v); }
bool Codec<double>::fromText(std::string_view s, double& v) { return finiteFromText(s, v); }

namespace detail {
// Reads minCount to n comma-separated numbers and returns how many it got, or 0 on failure with
// out untouched. With minCount 2 and n 3, "1,2" gives 2 and leaves out[2] as it was, while
// "1,2,3,4" and "1,,2" give 0. n can't exceed 4, the size of the buffer.
size_t floatsFromText(std::string_view s, float* out, size_t minCount, size_t n) {
    float read[4];
    size_t count = 0;
    while (true) {
        const size_t comma = s.find(',');
        if (count == n || n > std::size(read) || !finiteFromText(s.substr(0, comma), read[count]))
            return 0;
        ++count;
        if (comma == std::string_view::npos) break;
        s.remove_prefix(comma + 1);
    }
    if (count < minCount) return 0;
    std::copy(read, read + count, out);
    return count;
}

std::string floatsToText(std::initializer_list<float> v) {
    std::string out;
    for (float f : v) {
        if (!out.empty()) out += ',';
        out += formatFloat(f);
    }
    return out;
}

bool floatsNear(std::initializer_list<float> a, std::initializer_list<float> b, double tol) {
    if (a.size() != b.size()) return false;
    for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j)
        if (!(std::fabs(double(*i) - double(*j)) <= tol)) return false;
    return true;
}
}  // namespace detail

// A FieldError ends the record at once, and fields read before it keep their new values. Each
// level puts its key in front of the message, so a refusal inside a nested record comes out as
// "outer: inner: reason".
void readRecord(const RecordInfo& info, void* obj, const json& j, LoadContext& ctx) {
    // A refused value leaves its field alone and the rest are still read; all are told at once.
    std::string refused;
    for (auto& [key, value] : j.items()) {
        const FieldInfo* f = info.field(key);
        if (!f) throw FieldError(fmt::format("{} has no field \"{}\"", info.name, key));
        try {
            f->read(obj, value, ctx);
        } catch (const FieldError& e) {
            throw FieldError(fmt::format("{}: {}", key, e.what()));
        } catch (const FieldRefused& e) {
            refused += fmt::format("{}{}: {}", refused.empty() ? "" : "; ", key, e.what());
        }
    }
    if (!refused.empty()) throw FieldRefused(refused);
}

namespace field_checks {
namespace {
// A check returns the reason for refusing, or an empty string to pass. A value that is not a
// number passes, which leaves the complaint about its kind to the read that follows.
FieldCheck number(double least, bool orEqual) {
    return [least, orEqual](const json& j) -> std::string {
        if (!j.is_number()) return {};
        const double v = j.get<double>();
        if (orEqual ? v >= least : v > least) return {};
        return fmt::format("must be {} {}, got {}", orEqual ? "at least" : "above", least,
                           j.dump());
    };
}
}  // namespace

FieldCheck above(double least) { return number(least, false); }
FieldCheck atLeast(double least) { return number(least, true); }

// Elements that are not numbers are skipped, as in number. The first one that is too small ends
// the check, and the message shows the whole array.
FieldCheck eachAtLeast(double least) {
    return [least](const json& j) -> std::string {
        if (!j.is_array()) return {};
        for (const json& e : j)
            if (e.is_number() && !(e.get<double>() >= least))
                return fmt::format("must be at least {} on every axis, got {}", least, j.dump());
        return {};
    };
}

}  // namespace field_checks

// Wraps the field's present functions, so read, write and the text functions must be set before
// this call. Checks added one after another all apply, the latest first. From JSON the check runs
// before the read, so a refused value never touches the field.
void addFieldCheck(FieldInfo& f, FieldCheck check) {
    f.read = [read = std::move(f.read), check](void* o, const json& j, LoadContext& ctx) {
        if (std::string why = check(j); !why.empty()) throw FieldRefused(why);
        read(o, j, ctx);
    };
    // The check understands only JSON, so typed text is set first, written out as JSON, checked,
    // and undone if refused. With atLeast(1) on a field holding 5, typing "0" saves "5", sets 0,
    // fails the check, puts 5 back and returns false. The undo relies on fromText accepting what
    // toText wrote.
    if (f.fromText && f.toText)
        f.fromText = [from = std::move(f.fromText), to = f.toText, write = f.write, check](
                         void* o, std::string_view s) {
            const std::string before = to(o);
            if (!from(o, s)) return false;
            struct NoRefs : SaveContext {
                // The JSON made here is only for the check and is then thrown away, so references
                // can be written as null.
                json refFor(const Object*) override { return nullptr; }
            } refs;
            if (check(write(o, refs)).empty()) return true;
            from(o, before);
            return false;
        };
}

json writeRecord(const RecordInfo& info, const void* obj, SaveContext& ctx) {
    json out = json::object();
    for (auto& f : info.fields) out[f.name] = f.write(obj, ctx);
    return out;
}

void copyRecord(const RecordInfo& info, void* to, const void* from, CloneContext& ctx) {
    // A field without a copy function keeps whatever the target already held.
    for (auto& f : info.fields)
        if (f.copy) f.copy(to, from, ctx);
}

// The kind is tested before the value is taken, so 2.5 is refused for an int, though a whole
// number will do for a float.
static Arg argFromJson(const json& j, ArgKind kind, LoadContext& ctx) {
    switch (kind) {
        case ArgKind::Bool:
            if (!j.is_boolean()) fieldMismatch("bool argument", j);
            return j.get<bool>();
        case ArgKind::Int:
            if (!j.is_number_integer()) fieldMismatch("int argument", j);
            return intFromJson(j);
        case ArgKind::Float:
            if (!j.is_number()) fieldMismatch("float argument", j);
            return floatFromJson(j);
        case ArgKind::String:
            if (!j.is_string()) fieldMismatch("string argument", j);
            return j.get<std::string>();
        case ArgKind::Object:
            if (j.is_null()) return static_cast<Object*>(nullptr);
            // Stored as Object*, the type that writeEvent and copyEvent look for when they handle
            // references.
            return static_cast<Object*>(objectFromRef(j, ctx));
        default:
            throw FieldError("this operation takes no argument");
    }
}

// Listeners are gathered aside and moved in at the end, so an error leaves the event's old list
// whole. Errors carry the listener's index, as in "[2]: unknown key".
void readEvent(EventBase& e, const json& j, LoadContext& ctx) {
    if (!j.is_array()) fieldMismatch("list of listeners", j);
    std::vector<PersistentCall> calls;
    for (size_t i = 0; i < j.size(); ++i) {
        const json& c = j[i];
        try {
            if (!c.is_object() || !c.contains("target") || !c.contains("method"))
                throw FieldError("a listener needs \"target\" and \"method\"");
            for (auto& [key, value] : c.items())
                if (key != "target" && key != "component" && key != "method" && key != "arg")
                    throw FieldError(fmt::format("unknown key \"{}\"", key));
            // The target is read in place: copying a deeply nested value would recurse.
            const json& target = c["target"];
            // A plain string is shorthand for an object with only "ref".
            GameObject* go = target.is_string()
                                 ? objectFromRef(json{{"ref", target.get<std::string>()}}, ctx)
                                 : objectFromRef(target, ctx);
            static const json kNoComponent = "";
            const json& component = c.contains("component") ? c["component"] : kNoComponent;
            if (!component.is_string()) fieldMismatch("component type name", component);
            std::string typeName = component.get<std::string>();
            const TypeInfo* type = Registry::find(typeName);
            if (!type) throw FieldError(fmt::format("unknown component type \"{}\"", typeName));
            Component* comp = go->GetComponent(*type);
            if (!comp)
                throw FieldError(fmt::format("object \"{}\" has no {}", go->path(), typeName));
            if (!c["method"].is_string()) fieldMismatch("operation name", c["method"]);
            std::string methodName = c["method"].get<std::string>();
            const MethodInfo* m = type->method(methodName);
            if (!m)
                throw FieldError(fmt::format("{} has no operation \"{}\"", typeName, methodName));
            PersistentCall pc;
            pc.target = comp;
            pc.method = m;
            // Without "arg" the listener is accepted whatever the operation takes, and hasArg
            // keeps its default.
            if (c.contains("arg")) {
                pc.hasArg = true;
                pc.arg = argFromJson(c["arg"], m->arg, ctx);
            }
            calls.push_back(std::move(pc));
        } catch (const FieldError& err) {
            throw FieldError(fmt::format("[{}]: {}", i, err.what()));
        }
    }
    e.persistent = std::move(calls);
}

json writeEvent(const EventBase& e, SaveContext& ctx) {
    json out = json::array();
    for (auto& pc : e.persistent) {
        // Listeners whose target or method is gone are left out, so the written list can be
        // shorter than the one in memory.
        if (!pc.target || !pc.method) continue;
        json c = {{"target", ctx.refFor(pc.target->gameObject())},
                  {"component", pc.target->type() ? pc.target->type()->name : ""},
                  {"method", pc.method->name}};
        if (pc.hasArg) {
            std::visit(
                [&](auto&& v) {
                    using V = std::decay_t<decltype(v)>;
                    if constexpr (std::is_same_v<V, std::monostate>) {
                    } else if constexpr (std::is_same_v<V, Object*>) {
                        // A null object is written as null, which argFromJson reads back as a null
                        // object.
                        c["arg"] = v ? ctx.refFor(v) : json(nullptr);
                    } else {
                        c["arg"] = v;
                    }
                },
                pc.arg);
        }
        out.push_back(std::move(c));
    }
    return out;
}

// Copies each listener, then passes its target and any object argument through ctx.counterpart.
// The list is built aside, so from is read to the end before to changes.
void copyEvent(const EventBase& from, EventBase& to, CloneContext& ctx) {
    std::vector<PersistentCall> calls;
    calls.reserve(from.persistent.size());
    for (const PersistentCall& pc : from.persistent) {
        // A listener whose target is gone calls nothing; a copy need not carry it.
        if (!pc.target || !pc.method) continue;
        PersistentCall& c = calls.emplace_back(pc);
        // Gives null if the counterpart is not a Component. The entry is still kept in the copy,
        // and writeEvent skips it.
        c.target = dynamic_cast<Component*>(ctx.counterpart(pc.target.get()));
        if (auto* o = std::get_if<Object*>(&c.arg); o && *o) *o = ctx.counterpart(*o);
    }
    to.persistent = std::move(calls);
}

// For a null component, or one that is not a Behaviour, the routine is dropped without an error.
void startRoutineOn(Component* c, Routine r) {
    if (auto* b = dynamic_cast<Behaviour*>(c)) b->StartCoroutine(std::move(r));
}

}  // namespace eng
