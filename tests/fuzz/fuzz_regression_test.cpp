// Every input kept under fuzz/regressions/<target>/ (inputs a fuzzer once crashed or hung on,
// and hand-made ones of the same kinds) is replayed through its target. A target aborts on
// a broken promise, and the sanitizers of this build catch the rest.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "fuzz/fuzz_target.h"
#include "tests/content/load_check.h"

namespace fs = std::filesystem;

namespace {

std::vector<fs::path> filesUnder(const fs::path& dir) {
    std::vector<fs::path> out;
    std::error_code ec;
    for (auto& e : fs::recursive_directory_iterator(dir, ec))
        if (e.is_regular_file()) out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<fs::path> inputsOf(const std::string& target) {
    return filesUnder(fs::path(GEARLOFT_FUZZ_DIR) / "regressions" / target);
}

std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(FuzzRegression, EverySavedInputRunsCleanThroughItsTarget) {
    const auto& targets = gearloft::fuzz::targets();
    if (targets.empty()) GTEST_SKIP() << "no fuzz targets built";
    for (const auto& [name, body] : targets) {
        const auto inputs = inputsOf(name);
        EXPECT_FALSE(inputs.empty()) << "fuzz/regressions/" << name << "/ keeps no input";
        for (const fs::path& p : inputs) {
            SCOPED_TRACE(p.string());
            const std::string bytes = readAll(p);
            body(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        }
    }
}

// A saved input under a folder no target answers to would silently never run.
TEST(FuzzRegression, EveryRegressionFolderNamesATarget) {
    const fs::path dir = fs::path(GEARLOFT_FUZZ_DIR) / "regressions";
    std::error_code ec;
    for (auto& e : fs::directory_iterator(dir, ec)) {
        if (!e.is_directory()) continue;
        EXPECT_TRUE(gearloft::fuzz::targets().contains(e.path().filename().string())) << e.path();
    }
}

// The scene loader's seeds are meant to load: one the loader refuses both as a scene and as a
// prefab only ever shows the fuzzer the refusal, and the components, instances, references
// and events it was written to reach go untried.
TEST(FuzzRegression, EverySceneSeedLoadsAsASceneOrAPrefab) {
    const auto seeds = filesUnder(fs::path(GEARLOFT_FUZZ_DIR) / "seeds" / "scene_loader");
    ASSERT_FALSE(seeds.empty());
    for (const fs::path& p : seeds) {
        SCOPED_TRACE(p.string());
        const auto r = gearloft::testing::checkContentLoad(readAll(p), "Fuzz");
        EXPECT_EQ(r.broken, "");
        EXPECT_TRUE(r.sceneError.empty() || r.prefabError.empty())
            << "as a scene: " << r.sceneError << "\nas a prefab: " << r.prefabError;
    }
}

}  // namespace
