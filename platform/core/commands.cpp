#include "platform/core/commands.h"

#include <fmt/format.h>

#include <algorithm>
#include <deque>
#include <stdexcept>

#include "platform/core/reflection.h"

namespace eng {
namespace {
// A deque, so the entries handed out stay where they are as more register.
std::deque<CommandInfo>& table() {
    static std::deque<CommandInfo> t;
    return t;
}

// "pref", "expect pref" or "ads expect": one word, or two with one blank between; the word
// "expect" in the name of an expect and of nothing else, so scripts count checks alone.
bool wellFormed(std::string_view name, bool expect) {
    if (name.empty() || name.front() == ' ' || name.back() == ' ') return false;
    const auto blank = name.find(' ');
    if (blank == std::string_view::npos) return !expect && name != "expect";
    if (name.find(' ', blank + 1) != std::string_view::npos) return false;
    const bool saysExpect = name.substr(0, blank) == "expect" || name.substr(blank + 1) == "expect";
    return saysExpect == expect;
}
}  // namespace

std::string CommandArgs::joinedFrom(std::size_t from) const {
    std::string out;
    for (std::size_t i = from; i < words_.size(); ++i)
        out += (i > from ? " " : "") + words_[i].text;
    return out;
}

std::optional<int> countFromText(std::string_view s) {
    auto n = fromText<int>(s);
    if (!n || *n < 0) return std::nullopt;
    return n;
}

std::string quotedWord(std::string_view s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + '"';
}

CommandResult CommandResult::expectFlag(std::string_view what, bool actual, bool wanted) {
    if (actual == wanted) return ok();
    return failed(fmt::format("{} {}", what, actual));
}

bool Commands::add(CommandInfo info) {
    if (!wellFormed(info.name, info.expect) || !info.run)
        throw std::logic_error(
            "console command needs a name of one or two words, \"expect\" in an expect's "
            "alone, and a handler: \"" +
            info.name + "\"");
    if (find(info.name)) throw std::logic_error("console command defined twice: " + info.name);
    table().push_back(std::move(info));
    return true;
}

const CommandInfo* Commands::find(std::string_view name) {
    for (auto& c : table())
        if (c.name == name) return &c;
    return nullptr;
}

std::vector<const CommandInfo*> Commands::all() {
    std::vector<const CommandInfo*> out;
    for (auto& c : table()) out.push_back(&c);
    std::sort(out.begin(), out.end(),
              [](const CommandInfo* a, const CommandInfo* b) { return a->name < b->name; });
    return out;
}

}  // namespace eng
