// The bundled console scripts, each with lines mutated the way a careless author would write
// them (numbers huge, negative or not a number, long dotted targets, unknown names, broken
// quotes), run through the console on the bundled content as the headless runner does. The
// seed is fixed, so a failure here replays exactly.
#include <fmt/format.h>
#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "app/console.h"
#include "platform/core/scene_file.h"
#include "tests/app/script_world.h"

namespace gearloft {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

constexpr unsigned kSeed = 20240611;
constexpr int kMutantsPerScript = 8;

struct Script {
    std::string label;  // relative to tests/scripts, as the failure messages name it
    std::vector<std::string> lines;
    int expectedExit = 0;
};

std::vector<Script> bundledScripts() {
    const fs::path root =
        fs::path(eng::Runtime::defaultContentDir()).parent_path() / "tests" / "scripts";
    std::vector<Script> out;
    for (auto& e : fs::recursive_directory_iterator(root)) {
        if (e.path().extension() != ".gl") continue;
        Script s;
        s.label = fs::relative(e.path(), root).generic_string();
        std::ifstream in(e.path());
        for (std::string line; std::getline(in, line);) s.lines.push_back(line);
        std::smatch m;
        if (!s.lines.empty() &&
            std::regex_search(s.lines[0], m, std::regex("^# expect-exit (\\d)")))
            s.expectedExit = std::stoi(m[1]);
        out.push_back(std::move(s));
    }
    std::sort(out.begin(), out.end(), [](auto& a, auto& b) { return a.label < b.label; });
    return out;
}

std::string trimmed(const std::string& s) {
    auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

bool runsSomething(const std::string& line) {
    std::string t = trimmed(line);
    return !t.empty() && t[0] != '#';
}

// One mutation of one line; what it did, for the failure message.
class Mutator {
public:
    explicit Mutator(unsigned seed) : rng_(seed) {}

    std::string mutate(const std::string& line, std::string& what) {
        static const std::regex number(R"((?:^|\s)(-?[0-9]+(?:\.[0-9]+)?)(?=\s|$))");
        static const std::regex target(R"(\b([A-Za-z_][A-Za-z_0-9]*)\.([A-Za-z_0-9.]+))");
        static const std::regex name(R"(\b([A-Za-z_][A-Za-z_0-9]*)\b)");
        std::smatch m;
        // Numbers come up twice as often: they are what reaches the bounds and the counters.
        switch (pick(5)) {
            case 0:
            case 1:
                if (anyMatch(line, number, m)) {
                    static const char* const kNumbers[] = {
                        "1e30", "3.4e38", "1e39", "2147483647", "-2147483648", "-1",
                        "nan",  "inf",    "-inf", "1e400",      "99999999999", "3600.5"};
                    what = "number";
                    return replace(line, m, kNumbers[pick(std::size(kNumbers))]);
                }
                [[fallthrough]];
            case 2:
                if (anyMatch(line, target, m)) {
                    what = "long dotted target";
                    std::string chain = m.str(1);
                    for (std::size_t hops = 1 + pick(120); hops > 0; --hops)
                        chain += "." + m.str(2);
                    return replace(line, m, chain);
                }
                [[fallthrough]];
            case 3:
                if (anyMatch(line, name, m)) {
                    what = "unknown name";
                    return replace(line, m, "No" + m.str(1));
                }
                [[fallthrough]];
            default: {
                what = "broken quote";
                std::string out = line;
                static const char* const kBreaks[] = {"\"", "\\", "\"\\q", "\"\"x"};
                out.insert(pick(out.size() + 1), kBreaks[pick(std::size(kBreaks))]);
                return out;
            }
        }
    }

    std::size_t pick(std::size_t n) {
        return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng_);
    }

private:
    // One of the places the pattern matches, its first group the part to replace.
    bool anyMatch(const std::string& line, const std::regex& re, std::smatch& m) {
        std::vector<std::smatch> all(std::sregex_iterator(line.begin(), line.end(), re),
                                     std::sregex_iterator());
        if (all.empty()) return false;
        m = all[pick(all.size())];
        return true;
    }
    static std::string replace(const std::string& line, const std::smatch& m,
                               const std::string& with) {
        std::string out = line;
        const bool whole = m.size() > 2 && m[2].matched;  // TYPE.REST: both parts go
        const auto from = std::size_t(m.position(1));
        const auto length =
            whole ? std::size_t(m.position(2) + m.length(2)) - from : std::size_t(m.length(1));
        out.replace(from, length, with);
        return out;
    }
    std::mt19937 rng_;
};

// A wait or frame count the console must refuse, whatever the scene holds.
bool pastTheBound(const std::string& line) {
    std::vector<Token> words;
    try {
        words = tokenize(line);
    } catch (const ParseError&) {
        return false;
    }
    if (words.size() != 2 || words[0].quoted) return false;
    const std::string& v = words[1].text;
    char* end = nullptr;
    const double d = std::strtod(v.c_str(), &end);
    if (end == v.c_str() || *end) return false;
    if (words[0].text == "wait") return !(d >= 0 && d <= Console::kMaxWaitSeconds);
    if (words[0].text == "frames")
        return v.find_first_not_of("-0123456789") == std::string::npos &&
               !(d >= 0 && d <= Console::kMaxFrames);
    return false;
}

class ConsoleMutationTest : public ::testing::Test {
protected:
    void SetUp() override {
        eng::Logger::setEcho(false);
        scenes_ = fs::path(eng::Runtime::defaultContentDir()) / "scenes";
    }
    void TearDown() override {
        testing::resetScriptWorld();
        eng::SceneManager::clearRegistry();
        eng::Resources::clear();
        eng::Application::setReachabilityOverride(std::nullopt);
        eng::Application::setUrlLauncher(nullptr);
        eng::Logger::setEcho(true);
    }

    // As `gearloft --headless --fresh --exec` runs it, with the store in memory.
    std::pair<int, std::string> run(const std::string& label,
                                    const std::vector<std::string>& lines) {
        testing::resetScriptWorld();
        eng::SceneManager::clearRegistry();
        eng::Resources::clear();
        eng::registerSceneFolder(scenes_.string());
        eng::Resources::registerFolder(eng::Runtime::defaultContentDir() + "/resources");
        eng::SceneManager::LoadScene(0);
        eng::Engine::loadPendingScene();
        std::ostringstream out, text;
        for (auto& l : lines) text << l << '\n';
        std::istringstream in(text.str());
        Console console(out);
        int status = -1;
        try {
            status = console.runScript(in, label);
        } catch (const std::exception& e) {
            ADD_FAILURE() << label << ": an exception escaped the console: " << e.what();
        }
        return {status, out.str()};
    }

    fs::path scenes_;
};

TEST_F(ConsoleMutationTest, MutatedScriptsEndCleanlyAndNameTheirLine) {
    const auto scripts = bundledScripts();
    ASSERT_GE(scripts.size(), 20u);
    // The world here is the runner's: each script as written ends as it does there.
    for (const Script& script : scripts)
        ASSERT_EQ(run(script.label, script.lines).first, script.expectedExit) << script.label;

    Mutator mutator(kSeed);
    int refusedBounds = 0, failures = 0;
    for (const Script& script : scripts) {
        std::vector<size_t> candidates;
        for (size_t i = 0; i < script.lines.size(); ++i)
            if (runsSomething(script.lines[i])) candidates.push_back(i);
        ASSERT_FALSE(candidates.empty()) << script.label;
        for (int k = 0; k < kMutantsPerScript; ++k) {
            const size_t at = candidates[mutator.pick(candidates.size())];
            std::string what;
            std::vector<std::string> lines = script.lines;
            lines[at] = mutator.mutate(lines[at], what);
            SCOPED_TRACE(fmt::format("{}:{} ({}): {}", script.label, at + 1, what,
                                     lines[at].substr(0, 200)));
            auto [status, printed] = run(script.label, lines);
            ASSERT_TRUE(status == 0 || status == 1 || status == 2) << status;
            if (status == 0) {
                EXPECT_THAT(printed, ::testing::EndsWith(" passed, 0 failed\n"));
                continue;
            }
            ++failures;
            // The stop names this file and a line of it, and quotes that line as written.
            std::smatch m;
            const std::regex stop("(^|\\n)" +
                                  std::regex_replace(script.label, std::regex(R"([.])"), R"(\.)") +
                                  ":([0-9]+): ");
            ASSERT_TRUE(std::regex_search(printed, m, stop)) << printed.substr(0, 2000);
            const size_t lineNo = std::stoul(m.str(2));
            ASSERT_GE(lineNo, 1u);
            ASSERT_LE(lineNo, lines.size());
            EXPECT_THAT(printed.substr(size_t(m.position(0) + m.length(0))),
                        ::testing::StartsWith(trimmed(lines[lineNo - 1]) + ": "));
            if (status == 1) {
                EXPECT_THAT(printed, ::testing::EndsWith(" passed, 1 failed\n"));
            }
            if (script.expectedExit == 0) {
                // Everything before the mutated line ran as in the original, which passes.
                EXPECT_GE(lineNo, at + 1) << printed;
                if (pastTheBound(lines[at])) {
                    EXPECT_EQ(status, 2);
                    EXPECT_EQ(lineNo, at + 1);
                    EXPECT_THAT(printed, HasSubstr(": bad ")) << printed;
                    ++refusedBounds;
                }
            }
        }
    }
    // The run is only worth its time if it reaches the kinds it is after.
    EXPECT_GT(failures, 0);
    EXPECT_GT(refusedBounds, 0);
}

}  // namespace
}  // namespace gearloft
