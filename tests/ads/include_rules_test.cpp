// The ad service sits below the screens that use it: the menu, the open world and the garage
// include ads/, so ads/ reaching back into any of them would tie the folders into one.
#include <fmt/format.h>
#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "platform/runtime.h"

namespace {

namespace fs = std::filesystem;

TEST(IncludeRules, AdsIncludesNoHeaderOfTheGameAboveIt) {
    const fs::path root = fs::path(eng::Runtime::defaultContentDir()).parent_path();
    const std::regex include(R"(^\s*#\s*include\s*"(shell|world|garage|view|app)/)");
    std::vector<std::string> found;
    int files = 0;
    for (auto& e : fs::recursive_directory_iterator(root / "ads")) {
        if (!e.is_regular_file()) continue;
        ++files;
        std::ifstream in(e.path());
        int n = 0;
        for (std::string line; std::getline(in, line);) {
            ++n;
            if (std::regex_search(line, include))
                found.push_back(fmt::format("{}:{}: {}", e.path().filename().string(), n, line));
        }
    }
    EXPECT_GT(files, 10);
    EXPECT_THAT(found, ::testing::IsEmpty());
}

}  // namespace
