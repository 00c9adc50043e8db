/*
 * Reads text lines as commands and runs them against the live scenes, for single lines and for
 * test scripts. A line goes through tokenize(), then run(), where lookup() finds the registered
 * command and its handler gets the remaining words. Handlers turn a target word into a component,
 * field or reference through the type registry, with locate() and locateField() at the base. A
 * step that cannot succeed returns nothing and leaves its reason in why, which the handler hands
 * back as an error. runScript() feeds a whole stream through the same path and stops at the first
 * line that is not ok.
 */
#include "app/console.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <optional>
#include <sstream>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/reflection.h"
#include "platform/core/time.h"
#include "platform/render/material.h"
#include "platform/render/projector.h"
#include "platform/render/renderer.h"
#include "platform/store/settings_store.h"
#include "platform/ui/widgets.h"

namespace gearloft {
namespace {

using eng::CommandArgs;
using eng::CommandContext;
using eng::Component;
using eng::FieldInfo;
using eng::fromText;
using eng::GameObject;
using eng::Object;
using eng::quotedWord;
using eng::TypeInfo;
using Result = Console::Result;

// The constructor's frame runner gives the engine this same step, so the time that wait converts
// into frames is the time that passes. A different step in either place would make wait run too
// long or too short.
constexpr double kFrame = 1.0 / 60.0;
static_assert(Console::kMaxFrames >= Console::kMaxWaitSeconds / kFrame,
              "the longest wait fits in a frame count");

// Frames of kFrame until `seconds` of real time have passed (within a microsecond).
int framesFor(double seconds) { return std::max(0, int(std::ceil((seconds - 1e-6) / kFrame))); }

Result usage(std::string_view syntax) { return Result::usage(syntax); }

// ---- values ----------------------------------------------------------------------------------

}  // namespace

// Reads one console word as the kind of argument a registered operation takes. On failure the
// result is empty and why says what was expected.
std::optional<eng::Arg> argFromWord(const Token& t, eng::ArgKind kind, std::string& why) {
    using eng::ArgKind;
    // Text is settled before the quote test, so a bare word and a quoted one both pass, including
    // a quoted empty text.
    if (kind == ArgKind::String) return eng::Arg{t.text};
    // Quotes mark a word as text, so a quoted 5 is refused for an int or float operation instead
    // of being read as a number.
    if (t.quoted) {
        why = fmt::format("expected {}, got the text {}", eng::argKindDescription(kind),
                          quotedWord(t.text));
        return std::nullopt;
    }
    std::optional<eng::Arg> arg;
    switch (kind) {
        case ArgKind::Bool:
            if (auto b = fromText<bool>(t.text)) arg = *b;
            break;
        case ArgKind::Int:
            if (auto i = fromText<int>(t.text)) arg = *i;
            break;
        case ArgKind::Float:
            if (auto f = fromText<float>(t.text)) arg = *f;
            break;
        default:
            why = "the operation takes an object, which the console cannot pass";
            return std::nullopt;
    }
    // A word that does not parse leaves arg empty, so the return below hands back nothing together
    // with this message.
    if (!arg) why = fmt::format("expected {}, got \"{}\"", eng::argKindDescription(kind), t.text);
    return arg;
}

namespace {

// ---- targets ---------------------------------------------------------------------------------

void collect(GameObject* go, std::vector<GameObject*>& out) {
    // Leaving here skips the children as well, so nothing under an object that is no longer alive
    // can become a target.
    if (!go->alive()) return;
    out.push_back(go);
    for (eng::Transform* ch : go->transform()->children()) collect(ch->gameObject(), out);
}

// Scene order: roots in order, each with its children depth first.
std::vector<GameObject*> objectsOf(eng::Scene* scene) {
    std::vector<GameObject*> out;
    // Callers may pass a scene that does not exist; they then simply loop over nothing.
    if (!scene) return out;
    for (GameObject* r : scene->GetRootGameObjects()) collect(r, out);
    return out;
}

// What a target's first part leads to. Two pointers to one component are kept because registered
// operations take it as a Component, while the field accessors take the untyped pointer that
// type->cast() gives. With a class whose base does not sit at its start the two addresses can
// differ, so they must not be swapped.
struct Located {
    Component* component = nullptr;
    void* self = nullptr;  // the component as its registered class, for the accessors
    const TypeInfo* type = nullptr;
    std::string_view member;  // within the console word, which outlives the lookup
};

// "TYPE.NAME" to a component of TYPE; member is NAME.
std::optional<Located> locate(const Token& word, bool allowInactive, std::string& why) {
    if (word.text.size() > Console::kMaxTargetLength) {
        why = fmt::format("a target is at most {} characters, this one has {}",
                          Console::kMaxTargetLength, word.text.size());
        return std::nullopt;
    }
    // The first dot splits the word, so Menu.panel.title gives the type Menu and the member
    // panel.title. locateField() then walks the rest. A dot at either end is refused, as it would
    // leave the type or the member empty.
    auto dot = word.text.find('.');
    if (word.quoted || dot == std::string::npos || dot == 0 || dot + 1 == word.text.size()) {
        why = fmt::format("expected TYPE.NAME, got \"{}\"", word.text);
        return std::nullopt;
    }
    const std::string_view typeName = std::string_view(word.text).substr(0, dot);
    Located l;
    l.member = std::string_view(word.text).substr(dot + 1);
    l.type = eng::Registry::find(typeName);
    if (!l.type) {
        why = fmt::format("no component type \"{}\"", typeName);
        return std::nullopt;
    }
    // Fields may be looked up on hidden objects, while call passes false here and so leaves hidden
    // fallbacks out. The message below says live just in that second case.
    l.component = Console::resolve(*l.type, allowInactive);
    if (!l.component) {
        why = fmt::format("no {}{} in the loaded scenes", allowInactive ? "" : "live ", typeName);
        return std::nullopt;
    }
    l.self = l.type->cast(l.component);
    return l;
}

// One step of a target past its type: NAME, or NAME[N] for an entry of a list of references.
struct Step {
    std::string_view name;
    std::optional<std::size_t> index;
};

// Splits a step into its name and optional entry number. For cars[12], of 8 characters, the
// bracket is at 4, so the name is the first 4 characters and the number is the 8 - 4 - 2 = 2
// characters from position 5. A step with no bracket is a plain name.
std::optional<Step> parseStep(std::string_view text, std::string& why) {
    Step step{text, std::nullopt};
    const auto open = text.find('[');
    if (open == std::string_view::npos) return step;
    step.name = text.substr(0, open);
    // The closing bracket must be the last character, and open > 0 refuses a step such as [3] that
    // has no name before the bracket.
    auto n = text.back() == ']' && open > 0
                 ? eng::countFromText(text.substr(open + 1, text.size() - open - 2))
                 : std::nullopt;
    if (!n) {
        why = fmt::format("expected NAME or NAME[N], got \"{}\"", text);
        return std::nullopt;
    }
    step.index = std::size_t(*n);
    return step;
}

struct LocatedField {
    Located at;
    const FieldInfo* field = nullptr;
    Step step;  // its name, and the entry when it names one of a list of references
};

// What a reference step points at: the field's target, or the list's entry.
std::optional<Object*> follow(const Located& at, const FieldInfo& f, const Step& step,
                              std::string& why) {
    // Three outcomes must be told apart: an empty result is an error with why set, a held null is
    // a reference that points at nothing, and anything else is the target. Callers decide for
    // themselves what a null means.
    if (!step.index) {
        if (f.target) return f.target(at.self);
        why = f.element ? fmt::format("{}.{} is a list: name an entry, {}[N]", at.type->name,
                                      step.name, step.name)
                        : fmt::format("{} has no reference field \"{}\"", at.type->name, step.name);
        return std::nullopt;
    }
    if (!f.element) {
        why =
            fmt::format("{}.{} is not a list of references ({})", at.type->name, step.name, f.kind);
        return std::nullopt;
    }
    // The size is read from the live list at each lookup, and the index is tested before element()
    // is called. With 3 entries, [2] is the last one accepted.
    const std::size_t n = f.count(at.self);
    if (*step.index >= n) {
        why =
            fmt::format("{}.{} has {} entries, no [{}]", at.type->name, step.name, n, *step.index);
        return std::nullopt;
    }
    return f.element(at.self, *step.index);
}

std::optional<LocatedField> locateField(const Token& word, std::string& why) {
    auto at = locate(word, true, why);
    if (!at) return std::nullopt;
    // TYPE.REF.FIELD: a field of the component a reference field points at. Each step only
    // moves the view past its name, so a long chain costs its length, not its square.
    for (auto dot = at->member.find('.'); dot != std::string_view::npos;
         dot = at->member.find('.')) {
        // For Menu.panel.title the first pass takes panel, moves to the component it points at and
        // leaves title as the member. No dot remains then, so the loop ends and title is looked up
        // on the new component's type.
        auto step = parseStep(at->member.substr(0, dot), why);
        if (!step) return std::nullopt;
        const FieldInfo* ref = at->type->field(step->name);
        if (!ref) {
            why = fmt::format("{} has no reference field \"{}\"", at->type->name, step->name);
            return std::nullopt;
        }
        auto target = follow(*at, *ref, *step, why);
        if (!target) return std::nullopt;
        // The cast gives null for an empty reference and for a game object, so both end in the
        // error below. A component without a registered type does too, since there would be no
        // field table to go on with.
        auto* c = dynamic_cast<Component*>(*target);
        if (!c || !c->type()) {
            why = fmt::format("{}.{} does not point at a component", at->type->name,
                              at->member.substr(0, dot));
            return std::nullopt;
        }
        // These move together: the next field comes from the new type, and its accessors need self
        // cast by that same type. The member is shortened last, because dot counts from its
        // present start.
        at->component = c;
        at->type = c->type();
        at->self = at->type->cast(c);
        at->member.remove_prefix(dot + 1);
    }
    auto step = parseStep(at->member, why);
    if (!step) return std::nullopt;
    const FieldInfo* f = at->type->field(step->name);
    if (!f) {
        why = fmt::format("{} has no field \"{}\"", at->type->name, step->name);
        return std::nullopt;
    }
    // The step's name still views the console word's text, so the result must not be kept longer
    // than that word.
    return LocatedField{*at, f, *step};
}

std::optional<LocatedField> scalarField(const Token& word, std::string& why) {
    auto lf = locateField(word, why);
    // Both conversions are required, since set writes a value from text and also saves the old one
    // as text to put back. When locateField() failed, lf is empty and its reason in why is left as
    // it is.
    if (lf && (lf->step.index || !lf->field->toText || !lf->field->fromText)) {
        why = fmt::format("{} is not a scalar field ({})", word.text,
                          lf->step.index ? "an entry of a list of references" : lf->field->kind);
        return std::nullopt;
    }
    return lf;
}

// A reference field, or an entry of a list of them, and what it points at.
struct LocatedReference {
    LocatedField at;
    Object* target = nullptr;
};

std::optional<LocatedReference> referenceField(const Token& word, std::string& why) {
    auto lf = locateField(word, why);
    if (!lf) return std::nullopt;
    // Tested before follow() so that the message can quote the whole word as typed, whatever chain
    // of references led here. An indexed step skips this, and follow() checks that the field
    // really is a list.
    if (!lf->step.index && !lf->field->target) {
        why = lf->field->element
                  ? fmt::format("{} is a list: name an entry, {}[N]", word.text, word.text)
                  : fmt::format("{} is not a reference field ({})", word.text, lf->field->kind);
        return std::nullopt;
    }
    auto target = follow(lf->at, *lf->field, lf->step, why);
    if (!target) return std::nullopt;
    // The target may be null here. click and expect text report that themselves, and expect active
    // passes it on to objectOf(), which accepts null.
    return LocatedReference{*lf, *target};
}

// A null argument fails both casts and comes back as null, so callers can pass an empty reference
// without testing it first.
GameObject* objectOf(Object* o) {
    if (auto* go = dynamic_cast<GameObject*>(o)) return go;
    if (auto* c = dynamic_cast<Component*>(o)) return c->gameObject();
    return nullptr;
}

// The widget a reference means: the component itself, or the one its object carries.
template <class W>
W* widgetOf(Object* o) {
    if (auto* w = dynamic_cast<W*>(o)) return w;
    GameObject* go = objectOf(o);
    return go ? go->GetComponent<W>() : nullptr;
}

// ---- printing --------------------------------------------------------------------------------

std::string activeFlag(const GameObject* go) {
    // The object's own flag is tested first, so the longer answer means that it is switched on
    // itself but hidden by something above it.
    if (!go->activeSelf()) return "inactive";
    return go->activeInHierarchy() ? "active" : "active, parent inactive";
}

void printObject(std::ostringstream& s, GameObject* go, int depth) {
    if (!go->alive()) return;
    std::vector<std::string> types;
    for (auto& c : go->components()) {
        if (!c->alive() || dynamic_cast<eng::Transform*>(c.get())) continue;
        types.push_back(c->type() ? c->type()->name : "(unregistered)");
    }
    // The indent is an empty string padded to depth * 2 columns: a root is printed at depth 1 with
    // 2 spaces, its child with 4.
    s << fmt::format("{:{}}{} [{}]", "", depth * 2, go->name, activeFlag(go));
    if (!types.empty()) s << ": " << fmt::format("{}", fmt::join(types, ", "));
    s << '\n';
    for (eng::Transform* ch : go->transform()->children())
        printObject(s, ch->gameObject(), depth + 1);
}

std::string printTree() {
    std::ostringstream s;
    for (eng::Scene* scene : eng::Engine::loadedScenes()) {
        if (!scene) continue;
        s << "scene " << (scene->name.empty() ? "(none)" : scene->name);
        if (scene->buildIndex >= 0) s << fmt::format(" (build index {})", scene->buildIndex);
        s << '\n';
        for (GameObject* r : scene->GetRootGameObjects()) printObject(s, r, 1);
    }
    return s.str();
}

std::string printPrefs() {
    std::ostringstream s;
    for (auto& e : eng::Prefs().entries()) {
        switch (e.type) {
            case eng::SettingsStore::Type::Int:
                s << fmt::format("{} int {}\n", e.key, e.i);
                break;
            case eng::SettingsStore::Type::Float:
                s << fmt::format("{} float {}\n", e.key, eng::toText(e.f));
                break;
            case eng::SettingsStore::Type::String:
                // Quoted so that an empty value, or blanks at either end, can be seen in the dump.
                s << fmt::format("{} string {}\n", e.key, eng::quotedWord(e.s));
                break;
        }
    }
    return s.str();
}

std::string printLog() {
    std::ostringstream s;
    for (auto& l : eng::Logger::captured()) {
        const char* level = l.level == eng::LogLevel::Error     ? "error: "
                            : l.level == eng::LogLevel::Warning ? "warning: "
                                                                : "";
        s << level << l.text << '\n';
    }
    return s.str();
}

std::string trimmed(std::string_view s) {
    auto b = s.find_first_not_of(" \t\r\n");
    // A line of nothing but blanks ends here, so a last character is sure to exist below. There e
    // is its index, hence the + 1: for a b with one blank before it, b is 1 and e is 3, which
    // keeps 3 characters.
    if (b == std::string_view::npos) return {};
    auto e = s.find_last_not_of(" \t\r\n");
    return std::string(s.substr(b, e - b + 1));
}

}  // namespace

// ---- tokenizer -------------------------------------------------------------------------------

std::vector<Token> tokenize(std::string_view line) {
    // Splits a line at blanks into words, each remembering whether it was quoted. The line expect
    // log "a b" # note gives expect, log and the quoted word a b. Faults in quoting are thrown as
    // ParseError, which execute() and runScript() turn into an error for that line.
    std::vector<Token> out;
    size_t i = 0, n = line.size();
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (i < n) {
        if (blank(line[i])) {
            ++i;
            continue;
        }
        // A # outside quotes ends the line, even right behind a word: wait 1#x gives wait and 1,
        // as the bare-word loop below stops at the # too. A text that contains one has to be
        // quoted.
        if (line[i] == '#') break;
        Token t;
        if (line[i] == '"') {
            // Set even if nothing stands between the quotes, so an empty text is still a word.
            // expect material relies on that to name the object itself.
            t.quoted = true;
            bool closed = false;
            for (++i; i < n; ++i) {
                char c = line[i];
                if (c == '"') {
                    closed = true;
                    ++i;
                    break;
                }
                if (c == '\\') {
                    if (i + 1 < n && (line[i + 1] == '"' || line[i + 1] == '\\')) {
                        // Steps onto the escaped character and keeps it without looking at it
                        // again, so an escaped quote does not close the word. The loop's own
                        // increment then moves past it.
                        t.text += line[++i];
                        continue;
                    }
                    throw ParseError(fmt::format(
                        "bad escape in quotes at column {}: only \\\" and \\\\", i + 1));
                }
                t.text += c;
            }
            if (!closed) throw ParseError("unterminated quote");
            // Without this, a quoted word with letters straight after it would silently become two
            // words and shift the arguments that follow.
            if (i < n && !blank(line[i]) && line[i] != '#')
                throw ParseError(
                    fmt::format("a closing quote must end the word (column {})", i + 1));
        } else {
            // Backslashes have no special meaning in a bare word and are kept as they are; escapes
            // exist just inside quotes.
            while (i < n && !blank(line[i]) && line[i] != '#') {
                if (line[i] == '"')
                    throw ParseError(fmt::format("quote inside a word at column {}", i + 1));
                t.text += line[i++];
            }
        }
        out.push_back(std::move(t));
    }
    return out;
}

// ---- console ---------------------------------------------------------------------------------

Console::Console(std::ostream& out)
    : out_(out), runFrames_([](int n) { eng::Engine::runFrames(n, kFrame); }) {}

Component* Console::resolve(const TypeInfo& type, bool allowInactive) {
    // A type that can supply its own instance wins over the scene search, provided that instance
    // is alive and casts to the type. Its active state is not asked, so a hidden one counts here
    // whatever allowInactive says.
    if (type.instance)
        if (Component* c = type.instance(); c && c->alive() && type.cast(c)) return c;
    Component* fallback = nullptr;
    // The first match on a visible object wins, across both scenes: a hidden one in the active
    // scene loses to a visible one in the persistent scene. The hidden one is remembered and used
    // only if the search ends without a visible match and the caller allows it. Unlike print tree
    // and expect objects, this does not walk loadedScenes().
    for (eng::Scene* scene : {eng::Engine::activeScene(), eng::Engine::persistentScene()}) {
        for (GameObject* go : objectsOf(scene)) {
            Component* c = go->GetComponent(type);
            if (!c) continue;
            if (go->activeInHierarchy()) return c;
            if (!fallback) fallback = c;
        }
    }
    return allowInactive ? fallback : nullptr;
}

// Finds the game object a command's target word means, in one of three forms: a tag, a reference
// field or a component type. A null result comes with the reason in why.
GameObject* Console::object(const Token& word, std::string& why) {
    const std::string& text = word.text;
    if (text.size() > kMaxTargetLength) {
        why = fmt::format("a target is at most {} characters, this one has {}", kMaxTargetLength,
                          text.size());
        return nullptr;
    }
    constexpr std::string_view kTag = "tag:";
    if (word.quoted || text.empty() || text == kTag) {
        why = fmt::format("expected TYPE, TYPE.FIELD or tag:TAG, got \"{}\"", text);
        return nullptr;
    }
    // Tested ahead of the dot, so a tag that contains one is still read as a tag and not as
    // TYPE.FIELD.
    if (text.starts_with(kTag)) {
        const std::string_view tag = std::string_view(text).substr(kTag.size());
        // The same preference as in resolve(): the first visible object with the tag is returned
        // at once, the first hidden one after both scenes have been searched.
        GameObject* hidden = nullptr;
        for (eng::Scene* scene : {eng::Engine::activeScene(), eng::Engine::persistentScene()})
            for (GameObject* go : objectsOf(scene)) {
                if (go->tag != tag) continue;
                if (go->activeInHierarchy()) return go;
                if (!hidden) hidden = go;
            }
        if (!hidden) why = fmt::format("no object tagged \"{}\" in the loaded scenes", tag);
        return hidden;
    }
    if (text.find('.') != std::string::npos) {
        auto ref = referenceField(word, why);
        if (!ref) return nullptr;
        // The word was a valid reference, but it may point at nothing. That gets its own message,
        // as why has not been set in this case.
        GameObject* go = ref->target ? objectOf(ref->target) : nullptr;
        if (!go) why = fmt::format("{} is empty", text);
        return go;
    }
    const TypeInfo* type = eng::Registry::find(text);
    if (!type) {
        why =
            fmt::format("no component type \"{}\" (a target is TYPE, TYPE.FIELD or tag:TAG)", text);
        return nullptr;
    }
    // Hidden objects are accepted, so a command can reach a panel that is switched off.
    Component* c = resolve(*type, true);
    if (!c) why = fmt::format("no {} in the loaded scenes", text);
    return c ? c->gameObject() : nullptr;
}

// Names are padded to 18 columns to line up the help texts; a longer name is printed whole and
// pushes its text to the right.
std::string Console::help() {
    std::ostringstream s;
    for (const eng::CommandInfo* c : eng::Commands::all())
        s << fmt::format("{:<18} {}\n", c->name, c->help);
    return s.str();
}

const eng::CommandInfo* Console::lookup(const std::vector<Token>& words, std::size_t& argsFrom,
                                        std::string& why) const {
    // The caller must pass at least one word; run() returns early for an empty line.
    const std::string& first = words[0].text;
    // Two words first: "expect pref", "ads expect".
    if (words.size() > 1 && !words[1].quoted)
        if (auto* c = eng::Commands::find(first + " " + words[1].text)) {
            // The number of words the name used up, so that run() hands on the rest: expect scene
            // Menu leaves just Menu for the handler.
            argsFrom = 2;
            return c;
        }
    // Reached when the pair of words matched no command, so the second word is unknown or absent.
    // Answering here names that word instead of calling expect itself unknown.
    if (first == "expect") {
        if (words.size() > 1) {
            why = fmt::format("unknown expect \"{}\"", words[1].text);
            return nullptr;
        }
        // The choices are taken from the registry, so a newly registered expectation is listed
        // without a change here. The 7 characters cut off are expect and its blank.
        std::vector<std::string> names;
        for (const eng::CommandInfo* c : eng::Commands::all())
            if (c->name.starts_with("expect ")) names.push_back(c->name.substr(7));
        why = fmt::format("expect what? one of: {}", fmt::join(names, ", "));
        return nullptr;
    }
    // One-word names come second: in log clear the pair is not a registered name, so log is found
    // here and receives clear as its argument.
    if (auto* c = eng::Commands::find(first)) {
        argsFrom = 1;
        return c;
    }
    // Only "attribution expect" exists: point at it.
    for (const eng::CommandInfo* c : eng::Commands::all())
        if (c->name.starts_with(first + " ")) {
            why = fmt::format("usage: {} {}", c->name, c->help);
            return nullptr;
        }
    why = fmt::format("unknown command \"{}\"", first);
    return nullptr;
}

// Runs a single line. Just the tokenizer's error needs catching here, as run() already turns the
// exceptions of a command into an error.
Result Console::execute(std::string_view line) {
    try {
        return run(tokenize(line));
    } catch (const ParseError& e) {
        return error(e.what());
    }
}

Result Console::run(const std::vector<Token>& words, bool* isExpect) {
    if (words.empty()) return ok();
    // Quoted words are arguments by rule; the second word of a two-word name is held to the same
    // rule in lookup().
    if (words[0].quoted) return error("a command name is not quoted");
    std::size_t from = 0;
    std::string why;
    const eng::CommandInfo* c = lookup(words, from, why);
    if (!c) return error(why);
    // Set before the command runs, so the caller knows the kind of line even when the command
    // fails. runScript() uses it to count expectations and leave out other commands.
    if (isExpect) *isExpect = c->expect;
    // Game code may throw; a script reports that line instead of taking the run down.
    try {
        // The handler sees the words after the name alone, so its a[0] is the first argument
        // whether the name had one word or two.
        return c->run(*this, CommandArgs({words.begin() + std::ptrdiff_t(from), words.end()}));
    } catch (const std::exception& e) {
        return error(fmt::format("raised an error: {}", e.what()));
    }
}

int Console::runScript(const std::string& path) {
    std::ifstream in(path);
    if (!in) {
        std::cerr << fmt::format("{}: cannot read the script\n", path);
        return kError;
    }
    return runScript(in, path);
}

int Console::runScript(std::istream& in, const std::string& label) {
    int passed = 0, lineNo = 0;
    std::string line;
    while (std::getline(in, line)) {
        // Blank and comment lines are counted too, so the number in a message matches the line in
        // the script.
        ++lineNo;
        Result r;
        bool isExpect = false;
        try {
            // The line is split here and not through execute(), because run() has to report back
            // whether it was an expectation. Splitting stays inside the try, so a bad quote ends
            // the script with its line number.
            auto words = tokenize(line);
            if (words.empty()) continue;
            r = run(words, &isExpect);
        } catch (const ParseError& e) {
            r = error(e.what());
        }
        if (r.status == kOk) {
            // A script with one wait and two expectations that hold ends with 2 passed, 0 failed,
            // since the wait adds nothing.
            if (isExpect) ++passed;
            if (!r.message.empty()) {
                out_ << r.message;
                if (r.message.back() != '\n') out_ << '\n';
            }
            continue;
        }
        // The first line that is not ok ends the script, as later lines would run on a state the
        // script did not intend. This is also why the tally below can say 1 failed outright. It is
        // printed for an expectation that did not hold, while other statuses show just the line,
        // and the status becomes the script's result.
        out_ << fmt::format("{}:{}: {}: {}\n", label, lineNo, trimmed(line), r.message);
        if (r.status == kFailed) out_ << fmt::format("{} passed, 1 failed\n", passed);
        out_.flush();
        return r.status;
    }
    // getline() stops in the same way at the end of the input and on a read error; bad() tells
    // them apart. The line that could not be read was never counted, hence the + 1.
    if (in.bad()) {
        out_ << fmt::format("{}:{}: read error\n", label, lineNo + 1);
        return kError;
    }
    out_ << fmt::format("{} passed, 0 failed\n", passed);
    out_.flush();
    return kOk;
}

// ---- generic commands ------------------------------------------------------------------------

namespace {

Result helpCommand(const CommandArgs&) { return Console::ok(Console::help()); }

Result waitCommand(CommandContext& console, const CommandArgs& a) {
    if (a.size() != 1) return usage("wait SECONDS");
    auto s = fromText<float>(a[0]);
    // The range is tested before framesFor(), whose conversion to int relies on the upper limit.
    if (!s || *s < 0 || *s > Console::kMaxWaitSeconds)
        return Console::error(
            fmt::format("bad duration \"{}\": 0 to {} seconds", a[0], Console::kMaxWaitSeconds));
    // The microsecond that framesFor() takes off absorbs float rounding. 0.1 read as a float is
    // slightly more than 0.1, about 6.0000001 frames, which would round up to 7; with the
    // microsecond removed it is about 5.99994 and gives 6.
    console.runFrames(framesFor(*s));
    return Console::ok();
}

Result framesCommand(CommandContext& console, const CommandArgs& a) {
    if (a.size() != 1) return usage("frames N");
    auto n = eng::countFromText(a[0]);
    if (!n || *n > Console::kMaxFrames)
        return Console::error(
            fmt::format("bad frame count \"{}\": 0 to {}", a[0], Console::kMaxFrames));
    console.runFrames(*n);
    return Console::ok();
}

Result callCommand(const CommandArgs& a) {
    if (a.empty() || a.size() > 2) return usage("call TYPE.OPERATION [ARG]");
    std::string why;
    auto at = locate(a.word(0), false, why);
    if (!at) return Console::error(why);
    // References are not followed here as they are for fields: in A.b.c the whole of b.c is looked
    // up as the operation's name.
    const eng::MethodInfo* m = at->type->method(at->member);
    if (!m)
        return Console::error(
            fmt::format("{} has no operation \"{}\"", at->type->name, at->member));
    eng::Arg arg;
    // The number of arguments must match exactly, so a surplus word is reported and not silently
    // dropped.
    if (m->arg == eng::ArgKind::None && a.size() == 2)
        return Console::error(fmt::format("{} takes no argument", a[0]));
    if (m->arg != eng::ArgKind::None) {
        if (a.size() != 2)
            return Console::error(
                fmt::format("{} takes {}", a[0], eng::argKindDescription(m->arg)));
        auto v = argFromWord(a.word(1), m->arg, why);
        if (!v) return Console::error(why);
        arg = *v;
    }
    // Game code runs inside this call; if it throws, run() turns the exception into this line's
    // error.
    m->call(at->component, arg);
    return Console::ok();
}

Result setCommand(const CommandArgs& a) {
    if (a.size() != 2) return usage("set TYPE.FIELD VALUE");
    std::string why;
    auto lf = scalarField(a.word(0), why);
    if (!lf) return Console::error(why);
    // A rejected value may have been half-parsed into the field: put the old one back.
    std::string before = lf->field->toText(lf->at.self);
    // The field's own conversion decides whether the text is valid, and the same conversion takes
    // the old text back after a refusal, so the value passes through one path both ways.
    if (!lf->field->fromText(lf->at.self, a[1])) {
        // Only when it changed: putting it back goes through the setter again.
        if (lf->field->toText(lf->at.self) != before) lf->field->fromText(lf->at.self, before);
        return Console::error(fmt::format("\"{}\" is not a valid {}", a[1], lf->field->kind));
    }
    return Console::ok();
}

Result clickCommand(const CommandArgs& a) {
    if (a.size() != 1) return usage("click TYPE.FIELD");
    std::string why;
    auto ref = referenceField(a.word(0), why);
    if (!ref) return Console::error(why);
    Object* target = ref->target;
    if (!target) return Console::error(fmt::format("{} is empty", a[0]));
    // The field may refer to the button itself or to the object that carries it; both forms work.
    auto* button = widgetOf<eng::Button>(target);
    if (!button) return Console::error(fmt::format("{} does not refer to a Button", a[0]));
    // Click() can return normally although a listener failed, so the running count of failures is
    // compared before and after. Failures from earlier commands are in both numbers and do not
    // matter.
    const auto failures = eng::listenerFailures();
    button->Click();  // a hidden or disabled button ignores it, as a player's tap
    if (eng::listenerFailures() != failures)
        return Console::error(fmt::format("a listener of {} failed (see the log)", a[0]));
    return Console::ok();
}

Result logCommand(const CommandArgs& a) {
    if (a.size() != 1 || a[0] != "clear") return usage("log clear");
    eng::Logger::clear();
    return Console::ok();
}

Result printCommand(const CommandArgs& a) {
    if (a.size() == 1 && a[0] == "prefs") return Console::ok(printPrefs());
    if (a.size() == 1 && a[0] == "log") return Console::ok(printLog());
    if (a.size() == 1 && a[0] == "tree") return Console::ok(printTree());
    return usage("print prefs|log|tree");
}

// Expectations keep two outcomes apart: error for a line that cannot be read or resolved, failed
// with what was found for a state that does not match. Here that is the active scene's name,
// quoted.
Result expectScene(const CommandArgs& a) {
    if (a.size() != 1) return usage("expect scene NAME");
    const std::string& name = eng::Engine::activeScene()->name;
    return name == a[0] ? Console::ok() : Console::failed(quotedWord(name));
}

Result expectActive(const CommandArgs& a) {
    if (a.size() != 2) return usage("expect active TYPE.FIELD true|false");
    auto want = fromText<bool>(a[1]);
    if (!want) return Console::error(fmt::format("expected true or false, got \"{}\"", a[1]));
    std::string why;
    auto ref = referenceField(a.word(0), why);
    if (!ref) return Console::error(why);
    GameObject* go = objectOf(ref->target);
    // An empty reference fails whether true or false was wanted, so expecting false cannot pass
    // just because nothing is assigned.
    if (!go) return Console::failed("an empty reference");
    // Takes the parents into account: an object that is switched on below a hidden parent counts
    // as not shown.
    bool active = go->activeInHierarchy();
    return active == *want ? Console::ok() : Console::failed(eng::toText(active));
}

Result expectField(const CommandArgs& a) {
    if (a.size() != 2) return usage("expect field TYPE.FIELD VALUE");
    std::string why;
    auto lf = scalarField(a.word(0), why);
    if (!lf) return Console::error(why);
    const std::string& kind = lf->field->kind;
    std::string found = lf->field->toText(lf->at.self);
    const std::string& want = a[1];
    const std::string shown = kind.ends_with("string") ? quotedWord(found) : found;
    // As values of the field's type: an enum by name or number, numbers and vectors within the
    // tolerance, read-only ones too. Only an asset, whose value is its name, has no such reading.
    if (!lf->field->near) return found == want ? Console::ok() : Console::failed(shown);
    // The result has three states: empty when the wanted text cannot be read as the field's type,
    // otherwise whether the two values agree. The first is a mistake in the script and becomes an
    // error, worded by the type below.
    auto holds = lf->field->near(lf->at.self, want, eng::kExpectTolerance);
    if (!holds) {
        // Compares the end of the kind, so a kind with something in front of the type's name gets
        // the same wording.
        if (kind.ends_with("float"))
            return Console::error(fmt::format("\"{}\" is not a number", want));
        if (kind.ends_with("int")) return Console::error(fmt::format("\"{}\" is not an int", want));
        if (kind.ends_with("bool"))
            return Console::error(fmt::format("expected true or false, got \"{}\"", want));
        return Console::error(fmt::format("\"{}\" is not a valid {}", want, kind));
    }
    return *holds ? Console::ok() : Console::failed(shown);
}

Result expectText(const CommandArgs& a) {
    if (a.size() != 2) return usage("expect text TYPE.FIELD \"TEXT\"");
    std::string why;
    auto ref = referenceField(a.word(0), why);
    if (!ref) return Console::error(why);
    Object* target = ref->target;
    if (!target) return Console::failed("an empty reference");
    auto* text = widgetOf<eng::Text>(target);
    if (!text) return Console::failed(fmt::format("no Text on \"{}\"", objectOf(target)->path()));
    // An exact comparison, with case and blanks included; the tolerance used for number fields has
    // no part here.
    return text->text == a[1] ? Console::ok() : Console::failed(quotedWord(text->text));
}

// The first material of the renderer (or the projector: a car's underglow) on the object the
// field refers to, or on the object at CHILD below it ("" for the object itself): what the
// player sees, not what a controller holds.
Result expectMaterial(const CommandArgs& a) {
    if (a.size() != 4) return usage("expect material TYPE.FIELD \"CHILD\" PROPERTY VALUE");
    std::string why;
    auto ref = referenceField(a.word(0), why);
    if (!ref) return Console::error(why);
    GameObject* go = objectOf(ref->target);
    if (!go) return Console::failed("an empty reference");
    // The second word is a path below the object. It must be written even when empty, because the
    // four arguments are told apart by position.
    if (!a[1].empty()) {
        eng::Transform* t = go->transform()->Find(a[1]);
        if (!t) return Console::failed(fmt::format("no \"{}\" under \"{}\"", a[1], go->path()));
        go = t->gameObject();
    }
    auto* renderer = go->GetComponent<eng::Renderer>();
    // The projector is looked up just when there is no renderer. An object with a renderer that
    // has no material therefore fails, even if it carries a projector as well.
    auto* projector = renderer ? nullptr : go->GetComponent<eng::Projector>();
    const auto material = renderer ? renderer->sharedMaterial()
                                   : projector ? projector->material : nullptr;
    if (!material) return Console::failed(fmt::format("no material on \"{}\"", go->path()));
    const std::string &property = a[2], &want = a[3];
    // The material decides how VALUE is read: it is asked for a colour, then a number, then a
    // texture of that name, and the first kind it has is used. A value that does not parse as that
    // kind is an error, not a failed expectation.
    if (material->HasColor(property)) {
        auto w = fromText<eng::Color>(want);
        if (!w) return Console::error(fmt::format("\"{}\" is not a valid colour", want));
        const eng::Color c = material->GetColor(property);
        // Each channel has to be within the tolerance by itself, alpha included; differences are
        // not summed.
        const bool holds = std::abs(c.r - w->r) <= eng::kExpectTolerance &&
                           std::abs(c.g - w->g) <= eng::kExpectTolerance &&
                           std::abs(c.b - w->b) <= eng::kExpectTolerance &&
                           std::abs(c.a - w->a) <= eng::kExpectTolerance;
        return holds ? Console::ok() : Console::failed(eng::toText(c));
    }
    if (material->HasFloat(property)) {
        auto w = fromText<float>(want);
        if (!w) return Console::error(fmt::format("\"{}\" is not a number", want));
        const float v = material->GetFloat(property);
        return std::abs(v - *w) <= eng::kExpectTolerance ? Console::ok()
                                                         : Console::failed(eng::toText(v));
    }
    if (material->HasTexture(property)) {
        const auto t = material->GetTexture(property);
        // A property with no texture set is compared as the word none, so a script can expect that
        // state as well.
        const std::string found = t ? t->name : "none";
        return found == want ? Console::ok() : Console::failed(quotedWord(found));
    }
    // The line itself was well formed, so a property the material lacks counts as a failed
    // expectation and not as an error.
    return Console::failed(fmt::format("{} has no property {}", material->name, property));
}

Result expectLog(const CommandArgs& a) {
    if (a.size() != 1) return usage("expect log \"TEXT\"");
    return eng::Logger::contains(a[0]) ? Console::ok() : Console::failed("no such line");
}

Result expectNoLog(const CommandArgs& a) {
    if (a.size() != 1) return usage("expect nolog \"TEXT\"");
    // The first matching line is shown as the reason. An empty TEXT is found in any line, so with
    // it the expectation holds just when nothing has been captured.
    for (auto& l : eng::Logger::captured())
        if (l.text.find(a[0]) != std::string::npos) return Console::failed(quotedWord(l.text));
    return Console::ok();
}

Result expectLogCount(const CommandArgs& a) {
    if (a.size() != 2) return usage("expect logcount \"TEXT\" N");
    auto n = eng::countFromText(a[1]);
    if (!n) return Console::error(fmt::format("bad count \"{}\"", a[1]));
    // The count must match exactly, so 0 states that no line matches and a repeated message is
    // noticed.
    size_t found = eng::Logger::count(a[0]);
    return found == size_t(*n) ? Console::ok() : Console::failed(std::to_string(found));
}

Result expectTimeScale(const CommandArgs& a) {
    if (a.size() != 1) return usage("expect timescale VALUE");
    auto w = fromText<float>(a[0]);
    if (!w) return Console::error(fmt::format("\"{}\" is not a number", a[0]));
    float v = eng::Time::timeScale();
    return eng::nearlyEqual(v, *w) ? Console::ok() : Console::failed(eng::toText(v));
}

Result expectObjects(const CommandArgs& a) {
    if (a.size() != 2) return usage("expect objects \"NAME\" N");
    auto n = eng::countFromText(a[1]);
    if (!n) return Console::error(fmt::format("bad count \"{}\"", a[1]));
    // Counts across the loaded scenes and leaves out hidden objects, so N of 0 also holds when
    // objects of that name exist but are switched off.
    size_t found = 0;
    for (eng::Scene* scene : eng::Engine::loadedScenes())
        for (GameObject* go : objectsOf(scene))
            if (go->activeInHierarchy() && go->name == a[0]) ++found;
    return found == size_t(*n) ? Console::ok() : Console::failed(std::to_string(found));
}

}  // namespace

// lookup() tries two words before one, so expect scene is registered with its blank, while log and
// print are single names that check their own second word. The help text also follows the name in
// lookup()'s usage hint, so for a command with arguments it opens with their syntax.
REGISTER_COMMAND("help", "list the commands", helpCommand);
REGISTER_COMMAND("wait",
                 fmt::format("SECONDS: run frames of 1/60 s until SECONDS (0 to {}) of real time "
                             "have passed",
                             Console::kMaxWaitSeconds),
                 waitCommand);
REGISTER_COMMAND("frames", fmt::format("N: run N frames (0 to {})", Console::kMaxFrames),
                 framesCommand);
REGISTER_COMMAND("call",
                 "TYPE.OPERATION [ARG]: run a registered operation (ARG: int, float, true/false "
                 "or \"text\")",
                 callCommand);
REGISTER_COMMAND("set", "TYPE.FIELD VALUE: set a registered scalar field", setCommand);
REGISTER_COMMAND("click", "TYPE.FIELD: click the button the field refers to", clickCommand);
REGISTER_COMMAND("log", "clear: forget the captured log lines", logCommand);
REGISTER_COMMAND("print", "prefs|log|tree: dump the store, the captured log or the loaded scenes",
                 printCommand);
REGISTER_EXPECT("expect scene", "NAME: the active scene's name", expectScene);
REGISTER_EXPECT("expect active",
                "TYPE.FIELD true|false: whether the object the field refers to is shown",
                expectActive);
REGISTER_EXPECT("expect field", "TYPE.FIELD VALUE: a scalar field's value (floats within 1e-4)",
                expectField);
REGISTER_EXPECT("expect text", "TYPE.FIELD \"TEXT\": the text of the label the field refers to",
                expectText);
REGISTER_EXPECT("expect material",
                "TYPE.FIELD \"CHILD\" PROPERTY VALUE: a property of the material on the object "
                "the field refers to, or on CHILD below it (a colour r,g,b[,a], a number, a "
                "texture's name or none)",
                expectMaterial);
REGISTER_EXPECT("expect log", "\"TEXT\": a captured log line contains TEXT", expectLog);
REGISTER_EXPECT("expect nolog", "\"TEXT\": no captured log line contains TEXT", expectNoLog);
REGISTER_EXPECT("expect logcount", "\"TEXT\" N: exactly N captured log lines contain TEXT",
                expectLogCount);
REGISTER_EXPECT("expect timescale", "VALUE: the time scale", expectTimeScale);
REGISTER_EXPECT("expect objects",
                "\"NAME\" N: exactly N active objects in the loaded scenes bear that name",
                expectObjects);

}  // namespace gearloft
