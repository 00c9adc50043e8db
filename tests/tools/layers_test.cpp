// The layers hold: no include runs up. The order below is the one place it is written down.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/tools/layer_check.h"

namespace gearloft::testing {
namespace {
namespace fs = std::filesystem;

// Bottom first; the folders of one line are peers. platform/ never includes the game; the game
// folders stand in the order they use each other (view/ below world/ and garage/, which both
// use its cameras); app/ wires both; benchmarks, fuzz targets and tests sit on top.
const LayerOrder kLayers = {
    {"platform/core"},
    {"platform/store"},
    {"platform/input", "platform/audio", "platform/services", "platform/sdk", "platform/ui"},
    {"platform/physics"},
    {"platform/render"},
    {"platform/vehicles"},
    {"platform/runtime"},
    {"platform/window"},
    {"ads"},
    {"shell"},
    {"view"},
    {"world"},
    {"garage"},
    {"app"},
    {"bench", "fuzz", "tests"},
};

// Includes allowed to run up; keep it empty: a seam in the lower layer is the fix.
const std::vector<KnownUpwardInclude> kKnownUpward = {};

std::string lines(const std::vector<std::string>& v) {
    std::string out;
    for (auto& s : v) out += s + "\n";
    return out;
}

TEST(LayersTest, NoIncludeInTheTreeRunsUp) {
    const fs::path root = fs::path(GEARLOFT_TEST_DIR).parent_path();
    LayerCheck c = checkLayers(root, kLayers, kKnownUpward, {"tests/tools/fixtures"});
    EXPECT_EQ(lines(c.problems), "");
    // The walk really read the tree, not an empty folder.
    EXPECT_GT(c.filesRead, 400u);
    EXPECT_GT(c.includesChecked, 1500u);
}

// A planted tree: an upward include by quotes and by angle brackets, a folder in no layer, a
// stale exception; peers, subfolders, comments, skipped folders and a known exception pass.
TEST(LayersTest, ThePlantedTreeShowsEveryKindOfFault) {
    const LayerOrder order = {
        {"plat/core"}, {"plat/io", "plat/net"}, {"plat/gfx"}, {"game"}, {"app"}};
    const std::vector<KnownUpwardInclude> known = {{"game/player.cpp", "app/main.h"},
                                                   {"plat/core/base.h", "game/gone.h"}};
    LayerCheck c = checkLayers(fs::path(GEARLOFT_TEST_DIR) / "tools/fixtures/layers", order, known,
                               {"plat/core/fixtures"});
    EXPECT_EQ(lines(c.problems),
              "plat/core/sneaky.cpp:2: includes plat/gfx/draw.h: plat/core is below plat/gfx\n"
              "plat/extra/thing.h: in no layer; add its folder to the order\n"
              "plat/gfx/draw.cpp:3: includes game/player.h: plat/gfx is below game\n"
              "plat/core/base.h: no longer includes game/gone.h; take it off the known upward "
              "includes\n");
    EXPECT_EQ(c.filesRead, 12u);
}

}  // namespace
}  // namespace gearloft::testing
