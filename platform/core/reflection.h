#pragma once
// Each component type registers its name, fields and callable operations once, beside its
// definition. Scene files, cloning and the console all go through this table.
#include <fmt/format.h>

#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <typeindex>
#include <vector>

#include "platform/core/events.h"
#include "platform/core/json_file.h"
#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/core/routine.h"

namespace eng {

using json = nlohmann::json;

// Thrown while reading a field; the loader adds the file, object path and field name.
struct FieldError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Thrown while reading a field whose value breaks the field's own rule (a negative radius):
// the field keeps what it had, and the loader warns, naming the file, object path and field,
// and reads on.
struct FieldRefused : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Resolves references while a file is read (second pass).
class LoadContext {
public:
    virtual ~LoadContext() = default;
    // {"ref": "A/B"} or {"id": "x"}; throws FieldError when nothing is there.
    virtual GameObject* resolveObject(const json& spec) = 0;
};

// Writes references while objects are serialised (for cloning).
class SaveContext {
public:
    virtual ~SaveContext() = default;
    virtual json refFor(const Object* target) = 0;
};

// Maps references while objects are cloned: an object or component inside what is copied
// to its copy, anything else to itself.
class CloneContext {
public:
    virtual ~CloneContext() = default;
    virtual Object* counterpart(Object* original) = 0;
};

// Marks plain records whose fields are registered with REGISTER_RECORD.
struct Record {};

struct FieldInfo {
    std::string name;
    std::string kind;  // "array of int", for messages
    std::function<void(void*, const json&, LoadContext&)> read;
    std::function<json(const void*, SaveContext&)> write;
    // Clones: the value of another object of the type, its references mapped. Fields built
    // by hand may leave it empty; a clone then reads what write gives.
    std::function<void(void*, const void*, CloneContext&)> copy;
    // Values with a text form (flags, numbers, text, enums, vectors): the console's set and
    // expect.
    std::function<std::string(const void*)> toText;
    std::function<bool(void*, std::string_view)> fromText;
    // Values with a text form: whether the field holds the value the text gives, compared as
    // values of the field's type, never as text (an enum by name or number, an int however its
    // digits are written); numbers and vectors each within the tolerance, a rotation as a
    // rotation. nullopt when the text is no such value.
    std::function<std::optional<bool>(const void*, std::string_view, double)> near;
    // References only: the object or component the field points at.
    std::function<Object*(const void*)> target;
    // Lists of references only: how many there are, and what the one at an index points at.
    std::function<std::size_t(const void*)> count;
    std::function<Object*(const void*, std::size_t)> element;
    // Vectors of any kind: how many entries, and one entry as write gives it, so a reader of
    // one entry does not write the whole list.
    std::function<std::size_t(const void*)> entries;
    std::function<json(const void*, std::size_t, SaveContext&)> writeEntry;
};

struct MethodInfo {
    std::string name;
    ArgKind arg = ArgKind::None;
    std::function<void(Component*, const Arg&)> call;
};

struct TypeInfo {
    std::string name;
    std::type_index cpp = typeid(void);
    std::function<std::unique_ptr<Component>()> create;  // empty for abstract types
    std::function<void*(Component*)> cast;               // component to its own class
    std::vector<FieldInfo> fields;
    std::vector<MethodInfo> methods;
    std::function<Component*()> instance;  // the static instance field, when the type has one
    std::vector<std::function<void(TypeInfo&)>> pendingBases;
    std::uint8_t phases = kEveryPhase;  // behaviourPhases of the class
    const FieldInfo* field(std::string_view n) const;
    const MethodInfo* method(std::string_view n) const;
};

struct RecordInfo {
    std::string name;
    std::vector<FieldInfo> fields;
    const FieldInfo* field(std::string_view n) const;
};

class Registry {
public:
    static TypeInfo& add(std::string name, std::type_index cpp);
    static const TypeInfo* find(std::string_view name);
    static const TypeInfo* find(std::type_index cpp);
    static RecordInfo& addRecord(std::string name, std::type_index cpp);
    static const RecordInfo* findRecord(std::type_index cpp);
    static void addEnum(std::type_index cpp, std::vector<std::string> names);
    static const std::vector<std::string>* enumNames(std::type_index cpp);

private:
    static std::map<std::type_index, RecordInfo*>& recordIndex();
};

// ---- rules a field's value must keep ------------------------------------------------------

// What is wrong with a value as a file gives it, or nothing when it is fine. A value of the
// wrong kind passes: the field's codec says what it expected.
using FieldCheck = std::function<std::string(const json&)>;
namespace field_checks {
FieldCheck above(double least);    // a number above it
FieldCheck atLeast(double least);  // a number at or above it
// Every number of a list (a vector's axes) at or above it.
FieldCheck eachAtLeast(double least);
}  // namespace field_checks
// Refuses what the check refuses, from files (FieldRefused) and from the console's set.
void addFieldCheck(FieldInfo& f, FieldCheck check);

// ---- value codecs ----------------------------------------------------------------------

[[noreturn]] void fieldMismatch(std::string_view expected, const json& got);
// A JSON number as the field's type; a value the type cannot hold is refused, never wrapped
// or rounded to infinity.
int intFromJson(const json& j);
float floatFromJson(const json& j);
double doubleFromJson(const json& j);
GameObject* objectFromRef(const json& j, LoadContext& ctx);
Component* componentOn(GameObject* go, std::type_index t, std::string_view typeName);
std::string formatFloat(float v);

template <class T, class = void>
struct Codec;

// Values that hold references copy through their codec; everything else is assigned.
template <class T>
concept CodecCopies = requires(const T& from, T& to, CloneContext& ctx) {
    Codec<T>::copy(from, to, ctx);
};
template <class T>
void copyValue(const T& from, T& to, CloneContext& ctx) {
    if constexpr (CodecCopies<T>)
        Codec<T>::copy(from, to, ctx);
    else
        to = from;
}

template <>
struct Codec<bool> {
    static std::string describe() { return "bool"; }
    static void read(const json& j, bool& v, LoadContext&) {
        if (!j.is_boolean()) fieldMismatch(describe(), j);
        v = j.get<bool>();
    }
    static json write(const bool& v, SaveContext&) { return v; }
    static std::string toText(const bool& v) { return v ? "true" : "false"; }
    // The words only: "1" or "yes" in a script is more likely a slip than a flag.
    static bool fromText(std::string_view s, bool& v) {
        if (s == "true") return v = true, true;
        if (s == "false") return v = false, true;
        return false;
    }
};

template <>
struct Codec<int> {
    static std::string describe() { return "int"; }
    static void read(const json& j, int& v, LoadContext&) {
        if (!j.is_number_integer()) fieldMismatch(describe(), j);
        v = intFromJson(j);
    }
    static json write(const int& v, SaveContext&) { return v; }
    static std::string toText(const int& v) { return std::to_string(v); }
    // Decimal digits with an optional minus, the whole text, within 32 bits.
    static bool fromText(std::string_view s, int& v) {
        int t = 0;
        auto r = std::from_chars(s.data(), s.data() + s.size(), t);
        if (s.empty() || r.ec != std::errc() || r.ptr != s.data() + s.size()) return false;
        v = t;
        return true;
    }
};

template <>
struct Codec<float> {
    static std::string describe() { return "float"; }
    static void read(const json& j, float& v, LoadContext&) {
        if (!j.is_number()) fieldMismatch(describe(), j);
        v = floatFromJson(j);
    }
    static json write(const float& v, SaveContext&) { return v; }
    static std::string toText(const float& v) { return formatFloat(v); }
    // Decimal or exponent form (1.5, -2, 3e2), the whole text, finite and within range.
    static bool fromText(std::string_view s, float& v);
    static bool near(const float& a, const float& b, double tol) {
        return std::fabs(double(a) - double(b)) <= tol;
    }
};

template <>
struct Codec<double> {
    static std::string describe() { return "float"; }
    static void read(const json& j, double& v, LoadContext&) {
        if (!j.is_number()) fieldMismatch(describe(), j);
        v = doubleFromJson(j);
    }
    static json write(const double& v, SaveContext&) { return v; }
    static std::string toText(const double& v) { return fmt::format("{}", v); }
    // As a float is read, keeping the digits a double can hold.
    static bool fromText(std::string_view s, double& v);
    static bool near(const double& a, const double& b, double tol) {
        return std::fabs(a - b) <= tol;
    }
};

template <>
struct Codec<std::string> {
    static std::string describe() { return "string"; }
    static void read(const json& j, std::string& v, LoadContext&) {
        if (!j.is_string()) fieldMismatch(describe(), j);
        v = j.get<std::string>();
    }
    static json write(const std::string& v, SaveContext&) { return v; }
    static std::string toText(const std::string& v) { return v; }
    static bool fromText(std::string_view s, std::string& v) { return v = s, true; }
};

// Enums: by name (as registered with REGISTER_ENUM) or by number; a number must be one of
// the registered values.
template <class E>
struct Codec<E, std::enable_if_t<std::is_enum_v<E>>> {
    static std::string describe() { return "enum"; }
    static const std::vector<std::string>* names() { return Registry::enumNames(typeid(E)); }
    static bool known(int i) {
        auto* n = names();
        return !n || (i >= 0 && size_t(i) < n->size());
    }
    static void read(const json& j, E& v, LoadContext&) {
        if (j.is_number_integer()) {
            int i = intFromJson(j);
            if (!known(i)) throw FieldError(fmt::format("unknown enum value {}", i));
            v = E(i);
            return;
        }
        if (j.is_string()) {
            if (auto* n = names())
                for (size_t i = 0; i < n->size(); ++i)
                    if ((*n)[i] == j.get<std::string>()) {
                        v = E(int(i));
                        return;
                    }
            throw FieldError(fmt::format("unknown enum value \"{}\"", j.get<std::string>()));
        }
        fieldMismatch("enum name or number", j);
    }
    static json write(const E& v, SaveContext&) {
        auto* n = names();
        int i = int(v);
        if (n && i >= 0 && size_t(i) < n->size()) return (*n)[size_t(i)];
        return i;
    }
    static std::string toText(const E& v) {
        auto* n = names();
        int i = int(v);
        if (n && i >= 0 && size_t(i) < n->size()) return (*n)[size_t(i)];
        return std::to_string(i);
    }
    static bool fromText(std::string_view s, E& v) {
        if (auto* n = names())
            for (size_t i = 0; i < n->size(); ++i)
                if ((*n)[i] == s) return v = E(int(i)), true;
        int i;
        if (!Codec<int>::fromText(s, i) || !known(i)) return false;
        v = E(i);
        return true;
    }
};

// One rule per type for every value typed as text (console lines, the services' commands,
// the command line); the README's console section lists them.
template <class T>
std::optional<T> fromText(std::string_view s) {
    T v{};
    if (!Codec<T>::fromText(s, v)) return std::nullopt;
    return v;
}
template <class T>
std::string toText(const T& v) {
    return Codec<T>::toText(v);
}

namespace detail {
// Vectors as text: their numbers joined by commas ("1,2.5,-3"), each read as a float is.
// Returns how many were read (minCount to N), 0 for anything else.
size_t floatsFromText(std::string_view s, float* out, size_t minCount, size_t n);
std::string floatsToText(std::initializer_list<float> v);
bool floatsNear(std::initializer_list<float> a, std::initializer_list<float> b, double tol);

template <size_t N>
std::array<float, N> readFloats(const json& j, std::string_view what, size_t minCount = N) {
    if (!j.is_array() || j.size() < minCount || j.size() > N) fieldMismatch(what, j);
    std::array<float, N> out{};
    for (size_t i = 0; i < j.size(); ++i) {
        if (!j[i].is_number()) fieldMismatch(what, j);
        out[i] = floatFromJson(j[i]);
    }
    return out;
}
}  // namespace detail

template <>
struct Codec<Vector2> {
    static std::string describe() { return "[x, y]"; }
    static void read(const json& j, Vector2& v, LoadContext&) {
        auto a = detail::readFloats<2>(j, describe());
        v = {a[0], a[1]};
    }
    static json write(const Vector2& v, SaveContext&) { return json::array({v.x, v.y}); }
    static std::string toText(const Vector2& v) { return detail::floatsToText({v.x, v.y}); }
    static bool fromText(std::string_view s, Vector2& v) {
        float f[2];
        if (!detail::floatsFromText(s, f, 2, 2)) return false;
        v = {f[0], f[1]};
        return true;
    }
    static bool near(const Vector2& a, const Vector2& b, double tol) {
        return detail::floatsNear({a.x, a.y}, {b.x, b.y}, tol);
    }
};
template <>
struct Codec<Vector3> {
    static std::string describe() { return "[x, y, z]"; }
    static void read(const json& j, Vector3& v, LoadContext&) {
        auto a = detail::readFloats<3>(j, describe());
        v = {a[0], a[1], a[2]};
    }
    static json write(const Vector3& v, SaveContext&) { return json::array({v.x, v.y, v.z}); }
    static std::string toText(const Vector3& v) { return detail::floatsToText({v.x, v.y, v.z}); }
    static bool fromText(std::string_view s, Vector3& v) {
        float f[3];
        if (!detail::floatsFromText(s, f, 3, 3)) return false;
        v = {f[0], f[1], f[2]};
        return true;
    }
    static bool near(const Vector3& a, const Vector3& b, double tol) {
        return detail::floatsNear({a.x, a.y, a.z}, {b.x, b.y, b.z}, tol);
    }
};
// Rotations are written as Euler degrees.
template <>
struct Codec<Quaternion> {
    static std::string describe() { return "Euler degrees [x, y, z]"; }
    static void read(const json& j, Quaternion& v, LoadContext&) {
        auto a = detail::readFloats<3>(j, describe());
        v = Quaternion::Euler(a[0], a[1], a[2]);
    }
    static json write(const Quaternion& v, SaveContext&) {
        Vector3 e = v.eulerAngles();
        return json::array({e.x, e.y, e.z});
    }
    // Without the float noise of the conversion (30.000002 reads 30), a whole turn as 0.
    static std::string toText(const Quaternion& v) {
        auto tidy = [](float a) {
            float r = std::round(a * 1e4f) / 1e4f + 0.0f;
            return r >= 360 ? r - 360 : r;
        };
        Vector3 e = v.eulerAngles();
        return detail::floatsToText({tidy(e.x), tidy(e.y), tidy(e.z)});
    }
    static bool fromText(std::string_view s, Quaternion& v) {
        Vector3 e;
        if (!Codec<Vector3>::fromText(s, e)) return false;
        v = Quaternion::Euler(e);
        return true;
    }
    // q and -q are the same rotation.
    static bool near(const Quaternion& a, const Quaternion& b, double tol) {
        return detail::floatsNear({a.x, a.y, a.z, a.w}, {b.x, b.y, b.z, b.w}, tol) ||
               detail::floatsNear({a.x, a.y, a.z, a.w}, {-b.x, -b.y, -b.z, -b.w}, tol);
    }
};
template <>
struct Codec<Color> {
    static std::string describe() { return "colour [r, g, b, a]"; }
    static void read(const json& j, Color& v, LoadContext&) {
        auto a = detail::readFloats<4>(j, describe(), 3);
        v = {a[0], a[1], a[2], j.size() == 4 ? a[3] : 1.0f};
    }
    static json write(const Color& v, SaveContext&) { return json::array({v.r, v.g, v.b, v.a}); }
    static std::string toText(const Color& v) { return detail::floatsToText({v.r, v.g, v.b, v.a}); }
    // r,g,b or r,g,b,a; alpha 1 when left out, as in scene files.
    static bool fromText(std::string_view s, Color& v) {
        float f[4] = {0, 0, 0, 1};
        if (!detail::floatsFromText(s, f, 3, 4)) return false;
        v = {f[0], f[1], f[2], f[3]};
        return true;
    }
    static bool near(const Color& a, const Color& b, double tol) {
        return detail::floatsNear({a.r, a.g, a.b, a.a}, {b.r, b.g, b.b, b.a}, tol);
    }
};

// References to objects or components: {"ref": "path/from/root"} or {"id": "x"}; null is
// an empty reference.
template <class T>
struct Codec<Ref<T>> {
    static std::string describe() { return "reference"; }
    static void read(const json& j, Ref<T>& v, LoadContext& ctx) {
        if (j.is_null()) {
            v.reset();
            return;
        }
        GameObject* go = objectFromRef(j, ctx);
        if constexpr (std::is_same_v<T, GameObject>) {
            v = go;
        } else {
            const TypeInfo* t = Registry::find(typeid(T));
            T* c = dynamic_cast<T*>(componentOn(go, typeid(T), t ? t->name : "component"));
            v = c;
        }
    }
    static json write(const Ref<T>& v, SaveContext& ctx) {
        return v ? ctx.refFor(v.get()) : json(nullptr);
    }
    static void copy(const Ref<T>& from, Ref<T>& to, CloneContext& ctx) {
        T* p = from.get();
        to = p ? dynamic_cast<T*>(ctx.counterpart(p)) : nullptr;
    }
};

// Named assets (sprites, clips, materials): the type provides static Load(name).
template <class T>
struct Codec<std::shared_ptr<T>> {
    static std::string describe() { return "asset name"; }
    static void read(const json& j, std::shared_ptr<T>& v, LoadContext&) {
        if (j.is_null()) {
            v.reset();
            return;
        }
        if (!j.is_string()) fieldMismatch(describe(), j);
        v = T::Load(j.get<std::string>());
        if (!v) throw FieldError(fmt::format("no asset named \"{}\"", j.get<std::string>()));
    }
    static json write(const std::shared_ptr<T>& v, SaveContext&) {
        return v ? json(v->name) : json(nullptr);
    }
};

template <class T>
struct Codec<std::vector<T>> {
    static std::string describe() { return "array of " + Codec<T>::describe(); }
    static void read(const json& j, std::vector<T>& v, LoadContext& ctx) {
        if (!j.is_array()) fieldMismatch(describe(), j);
        std::vector<T> out(j.size());
        // An entry with a refused value keeps the rest of it, and the list the rest of its
        // entries; what was refused is told once the list is in place.
        std::string refused;
        for (size_t i = 0; i < j.size(); ++i) {
            try {
                readElement(j[i], out[i], i, ctx);
            } catch (const FieldRefused& e) {
                refused += fmt::format("{}[{}]: {}", refused.empty() ? "" : "; ", i, e.what());
            }
        }
        v = std::move(out);
        if (!refused.empty()) throw FieldRefused(refused);
    }
    static void readElement(const json& j, T& v, size_t i, LoadContext& ctx) {
        try {
            Codec<T>::read(j, v, ctx);
        } catch (const FieldError& e) {
            throw FieldError(fmt::format("[{}]: {}", i, e.what()));
        }
    }
    static json write(const std::vector<T>& v, SaveContext& ctx) {
        json a = json::array();
        for (auto& e : v) a.push_back(Codec<T>::write(e, ctx));
        return a;
    }
    static void copy(const std::vector<T>& from, std::vector<T>& to, CloneContext& ctx) {
        if constexpr (CodecCopies<T>) {
            std::vector<T> out(from.size());
            for (size_t i = 0; i < from.size(); ++i) Codec<T>::copy(from[i], out[i], ctx);
            to = std::move(out);
        } else {
            to = from;
        }
    }
};

// Fixed arrays: a shorter list fills the front and leaves the rest as it was.
template <class T, size_t N>
struct Codec<std::array<T, N>> {
    static std::string describe() {
        return fmt::format("array of up to {} {}", N, Codec<T>::describe());
    }
    static void read(const json& j, std::array<T, N>& v, LoadContext& ctx) {
        if (!j.is_array() || j.size() > N) fieldMismatch(describe(), j);
        for (size_t i = 0; i < j.size(); ++i)
            Codec<std::vector<T>>::readElement(j[i], v[i], i, ctx);
    }
    static json write(const std::array<T, N>& v, SaveContext& ctx) {
        json a = json::array();
        for (auto& e : v) a.push_back(Codec<T>::write(e, ctx));
        return a;
    }
    static void copy(const std::array<T, N>& from, std::array<T, N>& to, CloneContext& ctx) {
        for (size_t i = 0; i < N; ++i) copyValue(from[i], to[i], ctx);
    }
};

void readRecord(const RecordInfo& info, void* obj, const json& j, LoadContext& ctx);
json writeRecord(const RecordInfo& info, const void* obj, SaveContext& ctx);
void copyRecord(const RecordInfo& info, void* to, const void* from, CloneContext& ctx);

template <class T>
struct Codec<T, std::enable_if_t<std::is_base_of_v<Record, T>>> {
    static const RecordInfo& info() {
        const RecordInfo* r = Registry::findRecord(typeid(T));
        if (!r) throw FieldError("record type is not registered");
        return *r;
    }
    static std::string describe() { return "object"; }
    static void read(const json& j, T& v, LoadContext& ctx) {
        if (!j.is_object()) fieldMismatch(describe(), j);
        readRecord(info(), &v, j, ctx);
    }
    static json write(const T& v, SaveContext& ctx) { return writeRecord(info(), &v, ctx); }
    static void copy(const T& from, T& to, CloneContext& ctx) {
        copyRecord(info(), &to, &from, ctx);
    }
};

// Events: a list of {"target": path, "component": type, "method": name, "arg": value}.
void readEvent(EventBase& e, const json& j, LoadContext& ctx);
json writeEvent(const EventBase& e, SaveContext& ctx);
// The persistent listeners only: runtime ones belong to whoever added them.
void copyEvent(const EventBase& from, EventBase& to, CloneContext& ctx);

template <class... A>
struct Codec<Event<A...>> {
    static std::string describe() { return "list of listeners"; }
    static void read(const json& j, Event<A...>& e, LoadContext& ctx) { readEvent(e, j, ctx); }
    static json write(const Event<A...>& e, SaveContext& ctx) { return writeEvent(e, ctx); }
    static void copy(const Event<A...>& from, Event<A...>& to, CloneContext& ctx) {
        copyEvent(from, to, ctx);
    }
};

// ---- registration ------------------------------------------------------------------------

template <class T>
struct IsAsset : std::false_type {};
template <class T>
struct IsAsset<std::shared_ptr<T>> : std::bool_constant<!std::is_base_of_v<Object, T>> {};

template <class T>
concept TextCodec = requires(const T& c, T& m, std::string_view s) {
    { Codec<T>::toText(c) } -> std::convertible_to<std::string>;
    { Codec<T>::fromText(s, m) } -> std::convertible_to<bool>;
};
template <class T>
concept NearCodec = TextCodec<T> && requires(const T& a, const T& b) {
    { Codec<T>::near(a, b, 1.0) } -> std::convertible_to<bool>;
};
// Values compared as values: numbers within the tolerance, the rest equal.
template <class T>
concept ComparableCodec = NearCodec<T> || (TextCodec<T> && std::equality_comparable<T>);
template <class T>
bool sameValue(const T& a, const T& b, double tol) {
    if constexpr (NearCodec<T>)
        return Codec<T>::near(a, b, tol);
    else
        return a == b;
}
// A list of references: a vector or fixed array of Ref<T>.
template <class T>
concept ReferenceList = requires(const T& v) {
    { v.size() } -> std::convertible_to<std::size_t>;
    { v[0].get() } -> std::convertible_to<Object*>;
};

// The field's near from its getter: the value it holds against the one the text gives.
template <class T, class Get>
auto nearFrom(Get get) {
    return [get](const void* o, std::string_view s, double tol) -> std::optional<bool> {
        T want{};
        if (!Codec<T>::fromText(s, want)) return std::nullopt;
        return sameValue<T>(get(o), want, tol);
    };
}

template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};

// What FIELD hands the builders: a function from the class to the member's pointer.
template <class F, class C>
concept MemberOf = !std::is_member_pointer_v<F> && std::invocable<F, C*>;

template <class Owner, class T>
FieldInfo makeField(std::string name, T Owner::*member) {
    FieldInfo f;
    f.name = std::move(name);
    f.kind = Codec<T>::describe();
    f.read = [member](void* o, const json& j, LoadContext& ctx) {
        Codec<T>::read(j, static_cast<Owner*>(o)->*member, ctx);
    };
    f.write = [member](const void* o, SaveContext& ctx) {
        return Codec<T>::write(static_cast<const Owner*>(o)->*member, ctx);
    };
    f.copy = [member](void* to, const void* from, CloneContext& ctx) {
        copyValue(static_cast<const Owner*>(from)->*member, static_cast<Owner*>(to)->*member, ctx);
    };
    if constexpr (TextCodec<T>) {
        f.toText = [member](const void* o) {
            return Codec<T>::toText(static_cast<const Owner*>(o)->*member);
        };
        f.fromText = [member](void* o, std::string_view s) {
            return Codec<T>::fromText(s, static_cast<Owner*>(o)->*member);
        };
    }
    if constexpr (ComparableCodec<T>)
        f.near = nearFrom<T>(
            [member](const void* o) -> const T& { return static_cast<const Owner*>(o)->*member; });
    if constexpr (IsVector<T>::value) {
        f.entries = [member](const void* o) -> std::size_t {
            return (static_cast<const Owner*>(o)->*member).size();
        };
        f.writeEntry = [member](const void* o, std::size_t i, SaveContext& ctx) {
            return Codec<typename T::value_type>::write((static_cast<const Owner*>(o)->*member).at(i),
                                                        ctx);
        };
    }
    if constexpr (ReferenceList<T>) {
        f.count = [member](const void* o) -> std::size_t {
            return (static_cast<const Owner*>(o)->*member).size();
        };
        f.element = [member](const void* o, std::size_t i) -> Object* {
            auto& list = static_cast<const Owner*>(o)->*member;
            return i < list.size() ? list[i].get() : nullptr;
        };
    }
    if constexpr (requires(const T& r) {
                      { r.get() } -> std::convertible_to<Object*>;
                  }) {
        f.target = [member](const void* o) -> Object* {
            return (static_cast<const Owner*>(o)->*member).get();
        };
    }
    if constexpr (IsAsset<T>::value) {
        // Assets read and write as their names; an unknown name is refused.
        f.toText = [member](const void* o) {
            auto& a = static_cast<const Owner*>(o)->*member;
            return a ? a->name : std::string();
        };
        f.fromText = [member](void* o, std::string_view s) {
            T a;
            if (!s.empty() && !(a = T::element_type::Load(std::string(s)))) return false;
            static_cast<Owner*>(o)->*member = std::move(a);
            return true;
        };
    }
    return f;
}

// A field that reads and writes through the class's own accessors, so a scene file, a
// clone and the console's set get the same clamping as code. `load` is what files and
// clones use (the quiet setter: nothing fires while a scene is built); `set` is what the
// console uses, as a player's change would.
template <class C, class T, class Get, class Set, class Load>
FieldInfo propertyField(std::string name, Get get, Set set, Load load) {
    FieldInfo f;
    f.name = std::move(name);
    f.kind = Codec<T>::describe();
    f.read = [get, load](void* o, const json& j, LoadContext& ctx) {
        C& self = *static_cast<C*>(o);
        T v = std::invoke(get, std::as_const(self));
        Codec<T>::read(j, v, ctx);
        std::invoke(load, self, v);
    };
    f.write = [get](const void* o, SaveContext& ctx) {
        T v = std::invoke(get, *static_cast<const C*>(o));
        return Codec<T>::write(v, ctx);
    };
    f.copy = [get, load](void* to, const void* from, CloneContext& ctx) {
        C& self = *static_cast<C*>(to);
        T v = std::invoke(get, std::as_const(self));
        copyValue<T>(std::invoke(get, *static_cast<const C*>(from)), v, ctx);
        std::invoke(load, self, v);
    };
    if constexpr (TextCodec<T>) {
        f.toText = [get](const void* o) {
            T v = std::invoke(get, *static_cast<const C*>(o));
            return Codec<T>::toText(v);
        };
        f.fromText = [get, set](void* o, std::string_view s) {
            C& self = *static_cast<C*>(o);
            T v = std::invoke(get, std::as_const(self));
            if (!Codec<T>::fromText(s, v)) return false;
            std::invoke(set, self, v);
            return true;
        };
    }
    if constexpr (ComparableCodec<T>)
        f.near = nearFrom<T>(
            [get](const void* o) -> T { return std::invoke(get, *static_cast<const C*>(o)); });
    return f;
}

template <class C, class T, class Get, class Set>
FieldInfo propertyField(std::string name, Get get, Set set) {
    return propertyField<C, T>(std::move(name), get, set, set);
}

// The value type of a getter, `float (C::*)() const` or `const std::string& (C::*)() const`.
template <class Get>
struct GetterValue;
template <class R, class O>
struct GetterValue<R (O::*)() const> {
    using type = std::remove_cvref_t<R>;
};
template <class R, class O>
struct GetterValue<R (O::*)() const noexcept> {
    using type = std::remove_cvref_t<R>;
};

template <class T>
T argAs(const Arg& a) {
    using U = std::remove_cvref_t<T>;
    if constexpr (std::is_same_v<U, bool>) {
        if (auto* b = std::get_if<bool>(&a)) return *b;
        if (auto* i = std::get_if<int>(&a)) return *i != 0;
        return false;
    } else if constexpr (std::is_same_v<U, int>) {
        if (auto* i = std::get_if<int>(&a)) return *i;
        if (auto* f = std::get_if<float>(&a)) return int(*f);
        if (auto* b = std::get_if<bool>(&a)) return *b ? 1 : 0;
        return 0;
    } else if constexpr (std::is_same_v<U, float>) {
        if (auto* f = std::get_if<float>(&a)) return *f;
        if (auto* i = std::get_if<int>(&a)) return float(*i);
        return 0.0f;
    } else if constexpr (std::is_same_v<U, std::string>) {
        if (auto* s = std::get_if<std::string>(&a)) return *s;
        return {};
    } else {
        static_assert(std::is_pointer_v<U>,
                      "operation arguments: bool, int, float, string, object");
        auto* o = std::get_if<Object*>(&a);
        if (!o || !*o) return nullptr;
        if (auto* direct = dynamic_cast<U>(*o)) return direct;
        // A scene names objects; an operation that takes a component gets the object's one.
        using Target = std::remove_pointer_t<U>;
        if constexpr (std::is_base_of_v<Component, Target>)
            if (auto* go = dynamic_cast<GameObject*>(*o)) return go->GetComponent<Target>();
        return nullptr;
    }
}

void startRoutineOn(Component* c, Routine r);

template <class C, class R, class... P>
MethodInfo makeMethod(std::string name, R (C::*fn)(P...)) {
    static_assert(sizeof...(P) <= 1, "operations take at most one argument");
    MethodInfo m;
    m.name = std::move(name);
    if constexpr (sizeof...(P) == 1) m.arg = argKindOf<P...>();
    m.call = [fn](Component* c, const Arg& a) {
        C* self = dynamic_cast<C*>(c);
        if (!self) return;
        auto invoke = [&]() -> R {
            if constexpr (sizeof...(P) == 0)
                return (self->*fn)();
            else
                return (self->*fn)(argAs<P...>(a));
        };
        // An operation that is a timed sequence is started on its own component.
        if constexpr (std::is_same_v<R, Routine>)
            startRoutineOn(c, invoke());
        else
            invoke();
    };
    return m;
}

template <class C>
class TypeBuilder {
public:
    explicit TypeBuilder(TypeInfo& t) : t_(t) {}
    template <class T, class O>
    TypeBuilder& field(std::string name, T O::*member) {
        static_assert(std::is_base_of_v<O, C>);
        FieldInfo f = makeField<O, T>(std::move(name), member);
        adaptToBase<O>(f);
        t_.fields.push_back(std::move(f));
        return *this;
    }
    // FIELD(name): the member under its own name.
    template <MemberOf<C> F>
    TypeBuilder& field(std::string name, F memberOf) {
        return field(std::move(name), memberOf(static_cast<C*>(nullptr)));
    }
    // An operation without arguments that scene controls and the console can call, built on
    // a member that takes what they cannot give.
    template <class F>
    TypeBuilder& action(std::string name, F fn) {
        MethodInfo m;
        m.name = std::move(name);
        m.call = [fn](Component* c, const Arg&) {
            if (C* self = dynamic_cast<C*>(c)) fn(*self);
        };
        t_.methods.push_back(std::move(m));
        return *this;
    }
    // PROPERTY(getter, setter[, loader]): the accessors as a tuple of member pointers.
    template <std::invocable<C*> F>
    TypeBuilder& property(std::string name, F accessors) {
        return field(std::apply(
            [&](auto get, auto... set) {
                using T = typename GetterValue<decltype(get)>::type;
                return propertyField<C, T>(std::move(name), get, set...);
            },
            accessors(static_cast<C*>(nullptr))));
    }
    // A rule for the field just registered: .PROPERTY(radius, setRadius).check(above(0)).
    TypeBuilder& check(FieldCheck rule) {
        addFieldCheck(t_.fields.back(), std::move(rule));
        return *this;
    }
    // A field built by hand, such as a propertyField.
    TypeBuilder& field(FieldInfo f) {
        t_.fields.push_back(std::move(f));
        return *this;
    }
    template <class R, class O, class... P>
    TypeBuilder& method(std::string name, R (O::*fn)(P...)) {
        t_.methods.push_back(makeMethod<O>(std::move(name), fn));
        return *this;
    }
    template <class R>
    TypeBuilder& instance(Ref<R>* staticField) {
        t_.instance = [staticField]() -> Component* { return staticField->get(); };
        return *this;
    }
    // Takes over the fields and operations a registered base class declared. Resolved when
    // the registry is first read, so the base may register in any translation unit.
    template <class B>
    TypeBuilder& base() {
        t_.pendingBases.push_back([](TypeInfo& self) {
            const TypeInfo* b = Registry::find(typeid(B));
            if (!b) throw std::logic_error(self.name + ": base type is not registered");
            std::vector<FieldInfo> inherited;
            for (FieldInfo f : b->fields) {
                TypeBuilder<C>::template adaptToBase<B>(f);
                inherited.push_back(std::move(f));
            }
            self.fields.insert(self.fields.begin(), inherited.begin(), inherited.end());
            self.methods.insert(self.methods.begin(), b->methods.begin(), b->methods.end());
        });
        return *this;
    }

private:
    // Field accessors get the owner as the class that declared the member.
    template <class O>
    static void adaptToBase(FieldInfo& f) {
        if constexpr (!std::is_same_v<O, C>) {
            auto up = [](void* p) -> void* { return static_cast<O*>(static_cast<C*>(p)); };
            auto cup = [](const void* p) -> const void* {
                return static_cast<const O*>(static_cast<const C*>(p));
            };
            f.read = [r = f.read, up](void* o, const json& j, LoadContext& ctx) {
                r(up(o), j, ctx);
            };
            f.write = [w = f.write, cup](const void* o, SaveContext& ctx) {
                return w(cup(o), ctx);
            };
            if (f.copy)
                f.copy = [c = f.copy, up, cup](void* to, const void* from, CloneContext& ctx) {
                    c(up(to), cup(from), ctx);
                };
            if (f.toText) f.toText = [g = f.toText, cup](const void* o) { return g(cup(o)); };
            if (f.fromText)
                f.fromText = [s = f.fromText, up](void* o, std::string_view v) {
                    return s(up(o), v);
                };
            if (f.near)
                f.near = [n = f.near, cup](const void* o, std::string_view v, double tol) {
                    return n(cup(o), v, tol);
                };
            if (f.target) f.target = [g = f.target, cup](const void* o) { return g(cup(o)); };
            if (f.count) f.count = [c = f.count, cup](const void* o) { return c(cup(o)); };
            if (f.entries)
                f.entries = [c = f.entries, cup](const void* o) { return c(cup(o)); };
            if (f.writeEntry)
                f.writeEntry = [w = f.writeEntry, cup](const void* o, std::size_t i,
                                                       SaveContext& ctx) { return w(cup(o), i, ctx); };
            if (f.element)
                f.element = [e = f.element, cup](const void* o, std::size_t i) {
                    return e(cup(o), i);
                };
        }
    }
    TypeInfo& t_;
};

template <class C>
TypeBuilder<C> registerType(std::string name) {
    TypeInfo& t = Registry::add(std::move(name), typeid(C));
    if constexpr (!std::is_abstract_v<C> && std::is_default_constructible_v<C>)
        t.create = [] { return std::unique_ptr<Component>(std::make_unique<C>()); };
    t.cast = [](Component* c) -> void* { return dynamic_cast<C*>(c); };
    t.phases = behaviourPhases<C>();
    return TypeBuilder<C>(t);
}

template <class R>
class RecordBuilder {
public:
    explicit RecordBuilder(RecordInfo& r) : r_(r) {}
    template <class T>
    RecordBuilder& field(std::string name, T R::*member) {
        r_.fields.push_back(makeField<R, T>(std::move(name), member));
        return *this;
    }
    template <MemberOf<R> F>
    RecordBuilder& field(std::string name, F memberOf) {
        return field(std::move(name), memberOf(static_cast<R*>(nullptr)));
    }
    RecordBuilder& check(FieldCheck rule) {
        addFieldCheck(r_.fields.back(), std::move(rule));
        return *this;
    }

private:
    RecordInfo& r_;
};

template <class R>
RecordBuilder<R> registerRecord(std::string name) {
    return RecordBuilder<R>(Registry::addRecord(std::move(name), typeid(R)));
}

template <class E>
bool registerEnum(std::vector<std::string> names) {
    Registry::addEnum(typeid(E), std::move(names));
    return true;
}
// An enum declared with ENG_ENUM brings its own names.
template <ListedEnum E>
bool registerEnum() {
    const auto& names = enumNames<E>();
    return registerEnum<E>(std::vector<std::string>(names.begin(), names.end()));
}

#define GL_CONCAT_(a, b) a##b
#define GL_CONCAT(a, b) GL_CONCAT_(a, b)
// One registration per class, in its own .cpp; the names are the game's, letter for letter.
#define REGISTER(T) \
    [[maybe_unused]] static auto GL_CONCAT(gl_type_, __LINE__) = ::eng::registerType<T>(#T)
#define REGISTER_RECORD(T) \
    [[maybe_unused]] static auto GL_CONCAT(gl_record_, __LINE__) = ::eng::registerRecord<T>(#T)
// The names in order of value; none for an enum declared with ENG_ENUM.
#define REGISTER_ENUM(E, ...)                                    \
    [[maybe_unused]] static bool GL_CONCAT(gl_enum_, __LINE__) = \
        ::eng::registerEnum<E>(__VA_OPT__({__VA_ARGS__}))
// A registered field named as its member, which is the game's name letter for letter:
// REGISTER(T).FIELD(maxspeed) stands for .FIELD(maxspeed).
#define FIELD(member) \
    field(#member, [](auto* self) { return &std::remove_pointer_t<decltype(self)>::member; })
// A field under its getter's name, read and written through the accessors (see propertyField):
// .PROPERTY(value, setValue) or .PROPERTY(value, setValue, SetValueWithoutNotify).
#define PROPERTY(getter, ...)                                               \
    property(#getter, [](auto* self) {                                      \
        using Self_ = std::remove_pointer_t<decltype(self)>;                \
        return std::tuple{&Self_::getter, GL_MEMBERS_(Self_, __VA_ARGS__)}; \
    })
#define GL_MEMBER_(C, m) &C::m
#define GL_MEMBERS_1_(C, a) GL_MEMBER_(C, a)
#define GL_MEMBERS_2_(C, a, b) GL_MEMBER_(C, a), GL_MEMBER_(C, b)
#define GL_PICK_2_(_1, _2, NAME, ...) NAME
#define GL_MEMBERS_(C, ...) GL_PICK_2_(__VA_ARGS__, GL_MEMBERS_2_, GL_MEMBERS_1_)(C, __VA_ARGS__)

}  // namespace eng
