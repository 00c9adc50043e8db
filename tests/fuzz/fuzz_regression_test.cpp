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

namespace fs = std::filesystem;

namespace {

std::vector<fs::path> inputsOf(const std::string& target) {
    std::vector<fs::path> out;
    const fs::path dir = fs::path(GEARLOFT_FUZZ_DIR) / "regressions" / target;
    std::error_code ec;
    for (auto& e : fs::recursive_directory_iterator(dir, ec))
        if (e.is_regular_file()) out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
}

TEST(FuzzRegression, EverySavedInputRunsCleanThroughItsTarget) {
    const auto& targets = gearloft::fuzz::targets();
    if (targets.empty()) GTEST_SKIP() << "no fuzz targets built";
    for (const auto& [name, body] : targets) {
        const auto inputs = inputsOf(name);
        EXPECT_FALSE(inputs.empty()) << "fuzz/regressions/" << name << "/ keeps no input";
        for (const fs::path& p : inputs) {
            SCOPED_TRACE(p.string());
            std::ifstream in(p, std::ios::binary);
            std::vector<char> bytes((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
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

}  // namespace
