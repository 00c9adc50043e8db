#include "app/console.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <optional>
#include <sstream>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/reflection.h"
#include "platform/core/time.h"
#include "platform/input/input.h"
#include "platform/services/services.h"
#include "platform/store/settings_store.h"
#include "platform/ui/widgets.h"

namespace gearloft {
namespace {

using eng::Component;
using eng::FieldInfo;
using eng::GameObject;
using eng::Object;
using eng::TypeInfo;
using Result = Console::Result;

constexpr double kFrame = 1.0 / 60.0;
constexpr double kFloatTolerance = 1e-4;
static_assert(Console::kMaxFrames >= Console::kMaxWaitSeconds / kFrame,
              "the longest wait fits in a frame count");

// Frames of kFrame until `seconds` of real time have passed (within a microsecond).
int framesFor(double seconds) { return std::max(0, int(std::ceil((seconds - 1e-6) / kFrame))); }

// ---- values ----------------------------------------------------------------------------------

std::optional<int> parseInt(std::string_view s) {
    int v = 0;
    auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || r.ec != std::errc() || r.ptr != s.data() + s.size()) return std::nullopt;
    return v;
}

// Finite only: a NaN would pass every comparison and an infinite wait never ends.
std::optional<float> parseFloat(std::string_view s) {
    float v = 0;
    auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || r.ec != std::errc() || r.ptr != s.data() + s.size() || !std::isfinite(v))
        return std::nullopt;
    return v;
}

std::optional<bool> parseBool(std::string_view s) {
    if (s == "true") return true;
    if (s == "false") return false;
    return std::nullopt;
}

bool near(double a, double b) { return std::fabs(a - b) <= kFloatTolerance; }

// Written back in console syntax, so a dump or a finding can be pasted into a script.
std::string inQuotes(std::string_view s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + '"';
}

// An operation's argument from a console word, converted to what the operation takes.
std::optional<eng::Arg> toArg(const Token& t, eng::ArgKind kind, std::string& why) {
    using eng::ArgKind;
    if (kind == ArgKind::String) return eng::Arg{t.text};
    if (t.quoted) {
        why = fmt::format("expected {}, got the text {}",
                          kind == ArgKind::Bool ? "true or false" : "a number", inQuotes(t.text));
        return std::nullopt;
    }
    switch (kind) {
        case ArgKind::Bool:
            if (auto b = parseBool(t.text)) return eng::Arg{*b};
            why = fmt::format("expected true or false, got \"{}\"", t.text);
            return std::nullopt;
        case ArgKind::Int:
            if (auto i = parseInt(t.text)) return eng::Arg{*i};
            why = fmt::format("expected an int, got \"{}\"", t.text);
            return std::nullopt;
        case ArgKind::Float:
            if (auto f = parseFloat(t.text)) return eng::Arg{*f};
            why = fmt::format("expected a number, got \"{}\"", t.text);
            return std::nullopt;
        default:
            why = "the operation takes an object, which the console cannot pass";
            return std::nullopt;
    }
}

const char* kindName(eng::ArgKind k) {
    switch (k) {
        case eng::ArgKind::None:
            return "no argument";
        case eng::ArgKind::Bool:
            return "true or false";
        case eng::ArgKind::Int:
            return "an int";
        case eng::ArgKind::Float:
            return "a number";
        case eng::ArgKind::String:
            return "a text";
        case eng::ArgKind::Object:
            return "an object";
    }
    return "?";
}

// ---- targets ---------------------------------------------------------------------------------

void collect(GameObject* go, std::vector<GameObject*>& out) {
    if (!go->alive()) return;
    out.push_back(go);
    for (eng::Transform* ch : go->transform()->children()) collect(ch->gameObject(), out);
}

// Scene order: roots in order, each with its children depth first.
std::vector<GameObject*> objectsOf(eng::Scene* scene) {
    std::vector<GameObject*> out;
    if (!scene) return out;
    for (GameObject* r : scene->GetRootGameObjects()) collect(r, out);
    return out;
}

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
    l.component = Console::resolve(*l.type, allowInactive);
    if (!l.component) {
        why = fmt::format("no {}{} in the loaded scenes", allowInactive ? "" : "live ", typeName);
        return std::nullopt;
    }
    l.self = l.type->cast(l.component);
    return l;
}

struct LocatedField {
    Located at;
    const FieldInfo* field = nullptr;
};

std::optional<LocatedField> locateField(const Token& word, std::string& why) {
    auto at = locate(word, true, why);
    if (!at) return std::nullopt;
    // TYPE.REF.FIELD: a field of the component a reference field points at. Each step only
    // moves the view past its name, so a long chain costs its length, not its square.
    for (auto dot = at->member.find('.'); dot != std::string_view::npos;
         dot = at->member.find('.')) {
        const std::string_view refName = at->member.substr(0, dot);
        const FieldInfo* ref = at->type->field(refName);
        if (!ref || !ref->target) {
            why = fmt::format("{} has no reference field \"{}\"", at->type->name, refName);
            return std::nullopt;
        }
        auto* c = dynamic_cast<Component*>(ref->target(at->self));
        if (!c || !c->type()) {
            why = fmt::format("{}.{} does not point at a component", at->type->name, refName);
            return std::nullopt;
        }
        at->component = c;
        at->type = c->type();
        at->self = at->type->cast(c);
        at->member.remove_prefix(dot + 1);
    }
    const FieldInfo* f = at->type->field(at->member);
    if (!f) {
        why = fmt::format("{} has no field \"{}\"", at->type->name, at->member);
        return std::nullopt;
    }
    return LocatedField{*at, f};
}

std::optional<LocatedField> scalarField(const Token& word, std::string& why) {
    auto lf = locateField(word, why);
    if (lf && (!lf->field->toText || !lf->field->fromText)) {
        why = fmt::format("{} is not a scalar field ({})", word.text, lf->field->kind);
        return std::nullopt;
    }
    return lf;
}

std::optional<LocatedField> referenceField(const Token& word, std::string& why) {
    auto lf = locateField(word, why);
    if (lf && !lf->field->target) {
        why = fmt::format("{} is not a reference field ({})", word.text, lf->field->kind);
        return std::nullopt;
    }
    return lf;
}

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
                s << fmt::format("{} float {}\n", e.key, eng::formatFloat(e.f));
                break;
            case eng::SettingsStore::Type::String:
                s << fmt::format("{} string {}\n", e.key, inQuotes(e.s));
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
    if (b == std::string_view::npos) return {};
    auto e = s.find_last_not_of(" \t\r\n");
    return std::string(s.substr(b, e - b + 1));
}

Result wrongArgs(std::string_view usage) { return Console::error(fmt::format("usage: {}", usage)); }

}  // namespace

// ---- tokenizer -------------------------------------------------------------------------------

std::vector<Token> tokenize(std::string_view line) {
    std::vector<Token> out;
    size_t i = 0, n = line.size();
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (i < n) {
        if (blank(line[i])) {
            ++i;
            continue;
        }
        if (line[i] == '#') break;
        Token t;
        if (line[i] == '"') {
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
                        t.text += line[++i];
                        continue;
                    }
                    throw ParseError(fmt::format(
                        "bad escape in quotes at column {}: only \\\" and \\\\", i + 1));
                }
                t.text += c;
            }
            if (!closed) throw ParseError("unterminated quote");
            if (i < n && !blank(line[i]) && line[i] != '#')
                throw ParseError(
                    fmt::format("a closing quote must end the word (column {})", i + 1));
        } else {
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
    : out_(out), runFrames_([](int n) { eng::Engine::runFrames(n, kFrame); }) {
    addBuiltins();
    addBuiltinExpects();
}

Component* Console::resolve(const TypeInfo& type, bool allowInactive) {
    if (type.instance)
        if (Component* c = type.instance(); c && c->alive() && type.cast(c)) return c;
    Component* fallback = nullptr;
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

void Console::addBuiltin(std::map<std::string, Entry>& table, std::string name, Handler fn,
                         std::string help) {
    if (table.count(name)) throw std::logic_error("console command defined twice: " + name);
    table.emplace(std::move(name), Entry{std::move(fn), std::move(help)});
}

void Console::addCommand(std::string name, Command fn, std::string help) {
    if (name.empty() || name == "expect")
        throw std::logic_error("console command name is reserved: \"" + name + "\"");
    addBuiltin(
        commands_, std::move(name),
        [fn = std::move(fn)](const std::vector<Token>& args) {
            std::vector<std::string> words;
            for (auto& a : args) words.push_back(a.text);
            return fn(words);
        },
        std::move(help));
}

void Console::addExpect(std::string name, Command fn, std::string help) {
    addBuiltin(
        expects_, std::move(name),
        [fn = std::move(fn)](const std::vector<Token>& args) {
            std::vector<std::string> words;
            for (auto& a : args) words.push_back(a.text);
            return fn(words);
        },
        std::move(help));
}

std::string Console::help() const {
    std::ostringstream s;
    for (auto& [name, e] : commands_) s << fmt::format("{:<8} {}\n", name, e.help);
    for (auto& [name, e] : expects_) s << fmt::format("expect {:<10} {}\n", name, e.help);
    return s.str();
}

Result Console::execute(std::string_view line) {
    try {
        return run(tokenize(line));
    } catch (const ParseError& e) {
        return error(e.what());
    }
}

Result Console::run(const std::vector<Token>& words) {
    if (words.empty()) return ok();
    if (words[0].quoted) return error("a command name is not quoted");
    const std::string& name = words[0].text;
    std::vector<Token> args(words.begin() + 1, words.end());
    const std::map<std::string, Entry>* table = &commands_;
    if (name == "expect") {
        if (args.empty())
            return error(fmt::format("expect what? one of: {}", [&] {
                std::vector<std::string> names;
                for (auto& [n, e] : expects_) names.push_back(n);
                return fmt::format("{}", fmt::join(names, ", "));
            }()));
        table = &expects_;
    }
    const std::string& key = table == &expects_ ? args[0].text : name;
    auto it = table->find(key);
    if (it == table->end())
        return error(table == &expects_ ? fmt::format("unknown expect \"{}\"", key)
                                        : fmt::format("unknown command \"{}\"", key));
    if (table == &expects_) args.erase(args.begin());
    // Game code may throw; a script reports that line instead of taking the run down.
    try {
        return it->second.fn(args);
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
        ++lineNo;
        Result r;
        bool isExpect = false;
        try {
            auto words = tokenize(line);
            if (words.empty()) continue;
            // `expect ...`, and a subsystem's own `ads expect ...`, count as checks.
            isExpect = (words[0].text == "expect" && !words[0].quoted) ||
                       (words.size() > 1 && words[1].text == "expect" && !words[1].quoted);
            r = run(words);
        } catch (const ParseError& e) {
            r = error(e.what());
        }
        if (r.status == kOk) {
            if (isExpect) ++passed;
            if (!r.message.empty()) {
                out_ << r.message;
                if (r.message.back() != '\n') out_ << '\n';
            }
            continue;
        }
        out_ << fmt::format("{}:{}: {}: {}\n", label, lineNo, trimmed(line), r.message);
        if (r.status == kFailed) out_ << fmt::format("{} passed, 1 failed\n", passed);
        out_.flush();
        return r.status;
    }
    if (in.bad()) {
        out_ << fmt::format("{}:{}: read error\n", label, lineNo + 1);
        return kError;
    }
    out_ << fmt::format("{} passed, 0 failed\n", passed);
    out_.flush();
    return kOk;
}

// ---- built-in commands -----------------------------------------------------------------------

void Console::addBuiltins() {
    auto& t = commands_;

    addBuiltin(
        t, "help", [this](const std::vector<Token>&) { return ok(help()); }, "list the commands");

    addBuiltin(
        t, "wait",
        [this](const std::vector<Token>& a) {
            if (a.size() != 1) return wrongArgs("wait SECONDS");
            auto s = parseFloat(a[0].text);
            if (!s || *s < 0 || *s > kMaxWaitSeconds)
                return error(fmt::format("bad duration \"{}\": 0 to {} seconds", a[0].text,
                                         kMaxWaitSeconds));
            runFrames_(framesFor(*s));
            return ok();
        },
        fmt::format("run frames of 1/60 s until SECONDS (0 to {}) of real time have passed",
                    kMaxWaitSeconds));

    addBuiltin(
        t, "frames",
        [this](const std::vector<Token>& a) {
            if (a.size() != 1) return wrongArgs("frames N");
            auto n = parseInt(a[0].text);
            if (!n || *n < 0 || *n > kMaxFrames)
                return error(fmt::format("bad frame count \"{}\": 0 to {}", a[0].text, kMaxFrames));
            runFrames_(*n);
            return ok();
        },
        fmt::format("run N frames (0 to {})", kMaxFrames));

    addBuiltin(
        t, "call",
        [](const std::vector<Token>& a) {
            if (a.empty() || a.size() > 2) return wrongArgs("call TYPE.OPERATION [ARG]");
            std::string why;
            auto at = locate(a[0], false, why);
            if (!at) return error(why);
            const eng::MethodInfo* m = at->type->method(at->member);
            if (!m)
                return error(fmt::format("{} has no operation \"{}\"", at->type->name, at->member));
            eng::Arg arg;
            if (m->arg == eng::ArgKind::None && a.size() == 2)
                return error(fmt::format("{} takes no argument", a[0].text));
            if (m->arg != eng::ArgKind::None) {
                if (a.size() != 2)
                    return error(fmt::format("{} takes {}", a[0].text, kindName(m->arg)));
                auto v = toArg(a[1], m->arg, why);
                if (!v) return error(why);
                arg = *v;
            }
            m->call(at->component, arg);
            return ok();
        },
        "run a registered operation (ARG: int, float, true/false or \"text\")");

    addBuiltin(
        t, "set",
        [](const std::vector<Token>& a) {
            if (a.size() != 2) return wrongArgs("set TYPE.FIELD VALUE");
            std::string why;
            auto lf = scalarField(a[0], why);
            if (!lf) return error(why);
            // A rejected value may have been half-parsed into the field: put the old one back.
            std::string before = lf->field->toText(lf->at.self);
            if (!lf->field->fromText(lf->at.self, a[1].text)) {
                lf->field->fromText(lf->at.self, before);
                return error(fmt::format("\"{}\" is not a valid {}", a[1].text, lf->field->kind));
            }
            return ok();
        },
        "set a registered scalar field");

    addBuiltin(
        t, "click",
        [](const std::vector<Token>& a) {
            if (a.size() != 1) return wrongArgs("click TYPE.FIELD");
            std::string why;
            auto lf = referenceField(a[0], why);
            if (!lf) return error(why);
            Object* target = lf->field->target(lf->at.self);
            if (!target) return error(fmt::format("{} is empty", a[0].text));
            auto* button = widgetOf<eng::Button>(target);
            if (!button) return error(fmt::format("{} does not refer to a Button", a[0].text));
            button->Click();  // a hidden or disabled button ignores it, as a player's tap
            return ok();
        },
        "click the button the field refers to");

    addBuiltin(
        t, "key",
        [this](const std::vector<Token>& a) {
            if (a.size() != 2) return wrongArgs("key down|up|tap KEYNAME");
            auto key = eng::keyCodeFromName(a[1].text);
            if (!key || *key == eng::KeyCode::None)
                return error(fmt::format("unknown key \"{}\"", a[1].text));
            const std::string& how = a[0].text;
            if (how == "down") {
                eng::Input::pressKey(*key);
            } else if (how == "up") {
                eng::Input::releaseKey(*key);
            } else if (how == "tap") {
                eng::Input::pressKey(*key);
                runFrames_(1);
                eng::Input::releaseKey(*key);
            } else {
                return wrongArgs("key down|up|tap KEYNAME");
            }
            return ok();
        },
        "press, release or tap (down for one frame) a key");

    addBuiltin(
        t, "network",
        [](const std::vector<Token>& a) {
            if (a.size() != 1 || (a[0].text != "on" && a[0].text != "off"))
                return wrongArgs("network on|off");
            eng::Application::setReachabilityOverride(a[0].text == "on");
            return ok();
        },
        "override internet reachability");

    addBuiltin(
        t, "pref",
        [](const std::vector<Token>& a) {
            constexpr std::string_view usage =
                "pref set int|float|string KEY VALUE | pref deleteall";
            if (a.size() == 1 && a[0].text == "deleteall") {
                eng::Prefs().DeleteAll();
                return ok();
            }
            if (a.size() != 4 || a[0].text != "set") return wrongArgs(usage);
            const std::string &type = a[1].text, &key = a[2].text, &value = a[3].text;
            if (type == "int") {
                auto v = parseInt(value);
                if (!v) return error(fmt::format("\"{}\" is not an int", value));
                eng::Prefs().SetInt(key, *v);
            } else if (type == "float") {
                auto v = parseFloat(value);
                if (!v) return error(fmt::format("\"{}\" is not a number", value));
                eng::Prefs().SetFloat(key, *v);
            } else if (type == "string") {
                eng::Prefs().SetString(key, value);
            } else {
                return wrongArgs(usage);
            }
            return ok();
        },
        "set int|float|string KEY VALUE, or deleteall");

    addBuiltin(
        t, "log",
        [](const std::vector<Token>& a) {
            if (a.size() != 1 || a[0].text != "clear") return wrongArgs("log clear");
            eng::Logger::clear();
            return ok();
        },
        "clear: forget the captured log lines");

    addBuiltin(
        t, "print",
        [](const std::vector<Token>& a) {
            if (a.size() == 1 && a[0].text == "prefs") return ok(printPrefs());
            if (a.size() == 1 && a[0].text == "log") return ok(printLog());
            if (a.size() == 1 && a[0].text == "tree") return ok(printTree());
            return wrongArgs("print prefs|log|tree");
        },
        "prefs|log|tree: dump the store, the captured log or the loaded scenes");
}

void Console::addBuiltinExpects() {
    auto& t = expects_;

    addBuiltin(
        t, "scene",
        [](const std::vector<Token>& a) {
            if (a.size() != 1) return wrongArgs("expect scene NAME");
            const std::string& name = eng::Engine::activeScene()->name;
            return name == a[0].text ? ok() : failed(inQuotes(name));
        },
        "NAME: the active scene's name");

    addBuiltin(
        t, "active",
        [](const std::vector<Token>& a) {
            if (a.size() != 2) return wrongArgs("expect active TYPE.FIELD true|false");
            auto want = parseBool(a[1].text);
            if (!want) return error(fmt::format("expected true or false, got \"{}\"", a[1].text));
            std::string why;
            auto lf = referenceField(a[0], why);
            if (!lf) return error(why);
            GameObject* go = objectOf(lf->field->target(lf->at.self));
            if (!go) return failed("an empty reference");
            bool active = go->activeInHierarchy();
            return active == *want ? ok() : failed(active ? "true" : "false");
        },
        "TYPE.FIELD true|false: whether the object the field refers to is shown");

    addBuiltin(
        t, "field",
        [](const std::vector<Token>& a) {
            if (a.size() != 2) return wrongArgs("expect field TYPE.FIELD VALUE");
            std::string why;
            auto lf = scalarField(a[0], why);
            if (!lf) return error(why);
            const std::string& kind = lf->field->kind;
            std::string found = lf->field->toText(lf->at.self);
            const std::string& want = a[1].text;
            if (kind == "float") {
                auto w = parseFloat(want);
                if (!w) return error(fmt::format("\"{}\" is not a number", want));
                auto f = parseFloat(found);
                return f && near(*f, *w) ? ok() : failed(found);
            }
            if (kind == "int" && !parseInt(want))
                return error(fmt::format("\"{}\" is not an int", want));
            if (kind == "bool" && !parseBool(want))
                return error(fmt::format("expected true or false, got \"{}\"", want));
            if (found == want) return ok();
            return failed(kind == "string" ? inQuotes(found) : found);
        },
        "TYPE.FIELD VALUE: a scalar field's value (floats within 1e-4)");

    addBuiltin(
        t, "text",
        [](const std::vector<Token>& a) {
            if (a.size() != 2) return wrongArgs("expect text TYPE.FIELD \"TEXT\"");
            std::string why;
            auto lf = referenceField(a[0], why);
            if (!lf) return error(why);
            Object* target = lf->field->target(lf->at.self);
            if (!target) return failed("an empty reference");
            auto* text = widgetOf<eng::Text>(target);
            if (!text) return failed(fmt::format("no Text on \"{}\"", objectOf(target)->path()));
            return text->text == a[1].text ? ok() : failed(inQuotes(text->text));
        },
        "TYPE.FIELD \"TEXT\": the text of the label the field refers to");

    addBuiltin(
        t, "pref",
        [](const std::vector<Token>& a) {
            if (a.size() != 3) return wrongArgs("expect pref int|float|string KEY VALUE");
            const std::string &type = a[0].text, &key = a[1].text, &want = a[2].text;
            if (type == "int") {
                auto w = parseInt(want);
                if (!w) return error(fmt::format("\"{}\" is not an int", want));
                int v = eng::Prefs().GetInt(key, 0);
                return v == *w ? ok() : failed(std::to_string(v));
            }
            if (type == "float") {
                auto w = parseFloat(want);
                if (!w) return error(fmt::format("\"{}\" is not a number", want));
                float v = eng::Prefs().GetFloat(key, 0.0f);
                return near(v, *w) ? ok() : failed(eng::formatFloat(v));
            }
            if (type == "string") {
                std::string v = eng::Prefs().GetString(key, "");
                return v == want ? ok() : failed(inQuotes(v));
            }
            return wrongArgs("expect pref int|float|string KEY VALUE");
        },
        "int|float|string KEY VALUE: the stored value (default 0, 0.0 or \"\")");

    addBuiltin(
        t, "log",
        [](const std::vector<Token>& a) {
            if (a.size() != 1) return wrongArgs("expect log \"TEXT\"");
            return eng::Logger::contains(a[0].text) ? ok() : failed("no such line");
        },
        "\"TEXT\": a captured log line contains TEXT");

    addBuiltin(
        t, "nolog",
        [](const std::vector<Token>& a) {
            if (a.size() != 1) return wrongArgs("expect nolog \"TEXT\"");
            for (auto& l : eng::Logger::captured())
                if (l.text.find(a[0].text) != std::string::npos) return failed(inQuotes(l.text));
            return ok();
        },
        "\"TEXT\": no captured log line contains TEXT");

    addBuiltin(
        t, "logcount",
        [](const std::vector<Token>& a) {
            if (a.size() != 2) return wrongArgs("expect logcount \"TEXT\" N");
            auto n = parseInt(a[1].text);
            if (!n || *n < 0) return error(fmt::format("bad count \"{}\"", a[1].text));
            size_t found = eng::Logger::count(a[0].text);
            return found == size_t(*n) ? ok() : failed(std::to_string(found));
        },
        "\"TEXT\" N: exactly N captured log lines contain TEXT");

    addBuiltin(
        t, "timescale",
        [](const std::vector<Token>& a) {
            if (a.size() != 1) return wrongArgs("expect timescale VALUE");
            auto w = parseFloat(a[0].text);
            if (!w) return error(fmt::format("\"{}\" is not a number", a[0].text));
            float v = eng::Time::timeScale();
            return near(v, *w) ? ok() : failed(eng::formatFloat(v));
        },
        "VALUE: the time scale");

    addBuiltin(
        t, "objects",
        [](const std::vector<Token>& a) {
            if (a.size() != 2) return wrongArgs("expect objects \"NAME\" N");
            auto n = parseInt(a[1].text);
            if (!n || *n < 0) return error(fmt::format("bad count \"{}\"", a[1].text));
            size_t found = 0;
            for (eng::Scene* scene : eng::Engine::loadedScenes())
                for (GameObject* go : objectsOf(scene))
                    if (go->activeInHierarchy() && go->name == a[0].text) ++found;
            return found == size_t(*n) ? ok() : failed(std::to_string(found));
        },
        "\"NAME\" N: exactly N active objects in the loaded scenes bear that name");
}

}  // namespace gearloft
