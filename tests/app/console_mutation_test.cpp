// The bundled console scripts, each with lines mutated the way a careless author would write
// them (numbers huge, negative or not a number, long dotted targets, unknown names, broken
// quotes), run through the console on the bundled content as the headless runner does. The
// seed is fixed, so a failure here replays exactly.
#include <fmt/format.h>
#include <gmock/gmock.h>

#include <algorithm>
#include <cctype>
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

// Every script's mutants, drawn once in file order from the one seed: a script's shard
// runs the very mutants the whole run would.
struct Mutant {
    size_t at;  // the mutated line, from 0
    std::string what;
    std::vector<std::string> lines;
};
struct ScriptCase {
    Script script;
    std::vector<Mutant> mutants;
};
const std::vector<ScriptCase>& scriptCases() {
    static const std::vector<ScriptCase> cases = [] {
        std::vector<ScriptCase> out;
        Mutator mutator(kSeed);
        for (Script& script : bundledScripts()) {
            ScriptCase c{std::move(script), {}};
            std::vector<size_t> candidates;
            for (size_t i = 0; i < c.script.lines.size(); ++i)
                if (runsSomething(c.script.lines[i])) candidates.push_back(i);
            for (int k = 0; k < kMutantsPerScript && !candidates.empty(); ++k) {
                Mutant m{candidates[mutator.pick(candidates.size())], {}, c.script.lines};
                m.lines[m.at] = mutator.mutate(m.lines[m.at], m.what);
                c.mutants.push_back(std::move(m));
            }
            out.push_back(std::move(c));
        }
        return out;
    }();
    return cases;
}

// The shards by label alone: every test process lists them, and only a shard's own process
// draws the mutants.
std::vector<std::string> scriptLabels() {
    const fs::path root =
        fs::path(eng::Runtime::defaultContentDir()).parent_path() / "tests" / "scripts";
    std::vector<std::string> out;
    for (auto& e : fs::recursive_directory_iterator(root))
        if (e.path().extension() == ".gl") out.push_back(fs::relative(e.path(), root).generic_string());
    std::sort(out.begin(), out.end());
    return out;
}

const ScriptCase& scriptCase(const std::string& label) {
    for (const ScriptCase& c : scriptCases())
        if (c.script.label == label) return c;
    throw std::out_of_range("no script " + label);
}

std::string caseName(const ::testing::TestParamInfo<std::string>& info) {
    std::string n = info.param.substr(0, info.param.size() - 3);
    for (char& ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return n;
}

class ConsoleMutationTest : public ::testing::TestWithParam<std::string> {
protected:
    // The scene and prefab files do not change between runs: registered once, their prefabs
    // read once, as one process of the game reads them.
    static void SetUpTestSuite() {
        eng::SceneManager::clearRegistry();
        eng::Resources::clear();
        eng::registerSceneFolder(eng::Runtime::defaultContentDir() + "/scenes");
        eng::Resources::registerFolder(eng::Runtime::defaultContentDir() + "/resources");
    }
    static void TearDownTestSuite() {
        eng::SceneManager::clearRegistry();
        eng::Resources::clear();
    }
    void SetUp() override { eng::Logger::setEcho(false); }
    void TearDown() override {
        testing::resetScriptWorld();
        eng::Application::setReachabilityOverride(std::nullopt);
        eng::Application::setUrlLauncher(nullptr);
        eng::Logger::setEcho(true);
    }

    // As `gearloft --headless --fresh --exec` runs it, with the store in memory.
    std::pair<int, std::string> run(const std::string& label,
                                    const std::vector<std::string>& lines) {
        testing::resetScriptWorld();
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
};

TEST(ConsoleMutationSet, CoversEveryScriptAndReachesTheBounds) {
    const auto& cases = scriptCases();
    ASSERT_GE(cases.size(), 20u);
    ASSERT_EQ(cases.size(), scriptLabels().size());
    // The run is only worth its time if it reaches the kinds it is after: waits and frame
    // counts past the bound, which every shard below must see refused.
    int pastBound = 0;
    for (const ScriptCase& c : cases) {
        EXPECT_EQ(c.mutants.size(), size_t(kMutantsPerScript)) << c.script.label;
        for (const Mutant& m : c.mutants)
            pastBound += c.script.expectedExit == 0 && pastTheBound(m.lines[m.at]);
    }
    EXPECT_GT(pastBound, 0);
}

TEST_P(ConsoleMutationTest, MutatedScriptEndsCleanlyAndNamesItsLine) {
    const ScriptCase& shard = scriptCase(GetParam());
    const Script& script = shard.script;
    // The world here is the runner's: the script as written ends as it does there.
    ASSERT_EQ(run(script.label, script.lines).first, script.expectedExit) << script.label;

    for (const Mutant& mutant : shard.mutants) {
        const size_t at = mutant.at;
        const std::vector<std::string>& lines = mutant.lines;
        SCOPED_TRACE(fmt::format("{}:{} ({}): {}", script.label, at + 1, mutant.what,
                                 lines[at].substr(0, 200)));
        auto [status, printed] = run(script.label, lines);
        ASSERT_TRUE(status == 0 || status == 1 || status == 2) << status;
        // Everything before the mutated line ran as in the original, which passes, so a
        // bound the line oversteps is what stops the run.
        const bool refusesBound = script.expectedExit == 0 && pastTheBound(lines[at]);
        if (refusesBound) {
            EXPECT_EQ(status, 2) << printed;
        }
        if (status == 0) {
            EXPECT_THAT(printed, ::testing::EndsWith(" passed, 0 failed\n"));
            continue;
        }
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
            EXPECT_GE(lineNo, at + 1) << printed;
            if (refusesBound) {
                EXPECT_EQ(lineNo, at + 1);
                EXPECT_THAT(printed, HasSubstr(": bad ")) << printed;
            }
        }
    }
}

// One test per script, so CTest runs the scripts side by side.
INSTANTIATE_TEST_SUITE_P(Scripts, ConsoleMutationTest, ::testing::ValuesIn(scriptLabels()),
                         caseName);

}  // namespace
}  // namespace gearloft
