/*
 * Turns a text path into a value by reflection and puts it on screen. Refresh finds the component
 * by its type name, walk follows the path and yields JSON, and asText turns that into the label's
 * words; a boolean also switches the two object lists. The helpers share one reason string, which
 * must start empty because walk takes any text in it as a failure. When a lookup fails, the label
 * and the objects keep their last state.
 */
#include "platform/ui/field_text.h"

#include <fmt/format.h>

#include <charconv>
#include <optional>
#include <string_view>

#include "platform/core/log.h"
#include "platform/core/reflection.h"
#include "platform/ui/widgets.h"

namespace eng {

REGISTER(FieldText)
    .FIELD(source)
    .FIELD(component)
    .FIELD(field)
    .FIELD(format)
    .FIELD(whenTrue)
    .FIELD(whenFalse)
    .FIELD(choices)
    .FIELD(shownWhenTrue)
    .FIELD(shownWhenFalse)
    .FIELD(everyFrame)
    .method("Refresh", &FieldText::Refresh);

namespace {

// References are shown by nothing here; the value of a field is what matters.
struct NoRefs : SaveContext {
    json refFor(const Object*) override { return nullptr; }
};

// Writes the reason only on a miss and leaves it alone on success, which the callers rely on.
const FieldInfo* fieldOf(const TypeInfo& type, std::string_view name, std::string& why) {
    const FieldInfo* f = type.field(name);
    if (!f) why = fmt::format("{} has no field \"{}\"", type.name, name);
    return f;
}

// A null result is ambiguous, since a field may itself be written as null; callers tell a miss by
// the reason being set.
json valueOf(const TypeInfo& type, Component* c, std::string_view name, std::string& why) {
    const FieldInfo* f = fieldOf(type, name, why);
    if (!f) return json();
    NoRefs refs;
    return f->write(type.cast(c), refs);
}

// An index, a number or an int field of the component; null with the reason when it misses.
json indexValue(const TypeInfo& type, Component* c, std::string_view index, std::string& why) {
    long long n = 0;
    const auto [end, error] = std::from_chars(index.data(), index.data() + index.size(), n);
    // The whole text must be the number: "12" gives 12, while "3x" stops early and is looked up as
    // a field name. So is a number too large for long long. "-1" does parse, and inRange turns it
    // down later.
    if (error == std::errc() && end == index.data() + index.size() && !index.empty()) return n;
    return valueOf(type, c, index, why);
}

// Whether entry i of a list of `size` may be read; the reason when not.
bool inRange(const json& i, std::size_t size, std::string_view step, std::string_view index,
             std::string& why) {
    // A float field is refused even when it holds 2.0, and so is a boolean.
    if (!i.is_number_integer()) {
        why = fmt::format("{}[{}]: the index is {}, not an int", step, index, i.dump());
        return false;
    }
    // With 3 entries, 0 to 2 pass and 3 or -1 fail. The sign is tested before the cast to the
    // unsigned size_t.
    if (i.get<long long>() < 0 || size_t(i.get<long long>()) >= size) {
        why = fmt::format("{}[{}] is past its {} entries", step, i.dump(), size);
        return false;
    }
    return true;
}

// Walks "a[i].b" through the field's value; nullopt with the reason when the path misses.
// The first step's entry is written alone: a label reads one entry of a long list each frame.
std::optional<json> walk(const TypeInfo& type, Component* c, std::string_view path,
                         std::string& why) {
    // Empty until the first step is done: that step reads the component, later ones read inside
    // the value held here.
    std::optional<json> at;
    while (!path.empty()) {
        // "car[CarSelected].price" gives the step "car[CarSelected]" and leaves "price". The cut
        // ignores brackets, so an index cannot contain a dot.
        const size_t dot = path.find('.');
        std::string_view step = path.substr(0, dot);
        path = dot == std::string_view::npos ? std::string_view() : path.substr(dot + 1);
        std::string_view index;
        bool indexed = false;
        if (const size_t open = step.find('['); open != std::string_view::npos) {
            indexed = true;
            if (step.back() != ']') {
                why = fmt::format("\"{}\" is not NAME or NAME[INDEX]", step);
                return std::nullopt;
            }
            // For "car[2]" the bracket is at 3 and the size is 6, so one character, "2", is taken.
            // This must come before the next line shortens the step.
            index = step.substr(open + 1, step.size() - open - 2);
            step = step.substr(0, open);
        }
        if (!at) {
            const FieldInfo* f = fieldOf(type, step, why);
            if (!f) return std::nullopt;
            // Fields without writeEntry are written whole below and indexed afterwards.
            if (indexed && f->writeEntry) {
                const json i = indexValue(type, c, index, why);
                if (!why.empty()) return std::nullopt;
                const void* self = type.cast(c);
                if (!inRange(i, f->entries(self), step, index, why)) return std::nullopt;
                NoRefs refs;
                at = f->writeEntry(self, size_t(i.get<long long>()), refs);
                continue;
            }
            NoRefs refs;
            // contains() guards the lookup that follows, because operator[] on a mutable JSON
            // object would add a null for a missing key.
            at = f->write(type.cast(c), refs);
        } else if (at->is_object() && at->contains(step)) {
            at = (*at)[std::string(step)];
        } else {
            why = fmt::format("no \"{}\" in {}", step, at->dump());
            return std::nullopt;
        }
        if (!indexed) continue;
        // The index is looked up on the component even at deeper steps: in "a[0].b[n]", n is a
        // field of the component, not of a[0].
        const json i = indexValue(type, c, index, why);
        if (!why.empty()) return std::nullopt;
        if (!at->is_array()) {
            why = fmt::format("{} is not a list", step);
            return std::nullopt;
        }
        if (!inRange(i, at->size(), step, index, why)) return std::nullopt;
        at = (*at)[size_t(i.get<long long>())];
    }
    if (!at) why = "no field named";
    return at;
}

std::string asText(const json& v, const FieldText& f) {
    if (v.is_string()) return v.get<std::string>();
    if (v.is_boolean()) return v.get<bool>() ? f.whenTrue : f.whenFalse;
    // Has to precede the general number test, which integers pass too and which would round large
    // ones to a float.
    if (v.is_number_integer()) {
        const long long i = v.get<long long>();
        // With two choices, 0 and 1 read as words, while 2 and -1 read as numbers.
        if (i >= 0 && size_t(i) < f.choices.size()) return f.choices[size_t(i)];
        return std::to_string(i);
    }
    // Fields are floats: shown as the float they hold, not its double widening.
    if (v.is_number()) return fmt::format("{}", float(v.get<double>()));
    if (v.is_null()) return "";
    // Lists and objects appear as compact JSON.
    return v.dump();
}

}  // namespace

void FieldText::LateUpdate() {
    if (everyFrame) Refresh();
}

void FieldText::warn(const std::string& why) {
    // Once: a label that cannot be filled says so, not sixty times a second.
    if (warned_) return;
    warned_ = true;
    Debug::LogWarning(fmt::format("FieldText on {}: {}", gameObject()->path(), why));
}

void FieldText::Refresh() {
    const TypeInfo* type = Registry::find(component);
    if (!type) return warn(fmt::format("no component type \"{}\"", component));
    GameObject* holder = source ? source.get() : gameObject();
    Component* c = holder->GetComponent(*type);
    if (!c) return warn(fmt::format("no {} on {}", component, holder->path()));
    std::string why;
    const std::optional<json> value = walk(*type, c, field, why);
    if (!value) return warn(why);
    // A success arms the warning again, so a label that breaks, recovers and breaks once more logs
    // twice.
    warned_ = false;

    if (Text* label = gameObject()->GetComponent<Text>()) {
        std::string text = format;
        // Plain search and replace of the first "{}" only; other braces stay as typed, and a
        // format without it is shown unchanged.
        if (const size_t at = text.find("{}"); at != std::string::npos)
            text.replace(at, 2, asText(*value, *this));
        label->text = std::move(text);
    }
    // Reached without a Text too, so a flag can drive objects with no label present.
    if (!value->is_boolean()) return;
    const bool on = value->get<bool>();
    for (const Ref<GameObject>& o : shownWhenTrue)
        if (o) o->SetActive(on);
    for (const Ref<GameObject>& o : shownWhenFalse)
        if (o) o->SetActive(!on);
}

}  // namespace eng
