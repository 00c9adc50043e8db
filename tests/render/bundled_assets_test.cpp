/*
 * Points the asset root at the runtime's default content folder and walks its materials, textures
 * and meshes subfolders. Each file path is cut down to an asset name and passed to the Load call
 * that matches its folder. The log must still be empty after the walk, so a load that succeeds
 * with a complaint fails too. The fixture puts the previous root back afterwards.
 */
#include <filesystem>

#include "platform/core/assets.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/runtime.h"
#include "tests/core/world_fixture.h"

using namespace eng;
namespace fs = std::filesystem;

namespace {

class BundledAssetsTest : public eng::testing::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        oldRoot_ = Assets::root();
        Assets::setRoot(Runtime::defaultContentDir());
    }
    void TearDown() override {
        Assets::setRoot(oldRoot_);
        WorldTest::TearDown();
    }
    std::string oldRoot_;
};

// Every material, texture and mesh we ship loads without a warning, so a typo in one shows
// here and not as a grey car in front of a player.
TEST_F(BundledAssetsTest, EveryMaterialTextureAndMeshLoads) {
    int count = 0;
    for (const std::string folder : {"materials", "textures", "meshes"}) {
        const fs::path dir = fs::path(Runtime::defaultContentDir()) / folder;
        for (auto& e : fs::recursive_directory_iterator(dir)) {
            if (!e.is_regular_file()) continue;
            std::string name = fs::relative(e.path(), dir).string();
            // The longest ending is tried first: with ".json" ahead of it,
            // "Mirror.rendertexture.json" would be looked up as "Mirror.rendertexture".
            for (const char* ext : {".rendertexture.json", ".json", ".png", ".mesh"})
                if (name.ends_with(ext)) {
                    name.resize(name.size() - std::string_view(ext).size());
                    break;
                }
            const bool loaded = folder == "materials" ? bool(Material::Load(name))
                                : folder == "meshes"  ? bool(Mesh::Load(name))
                                                      : bool(Texture::Load(name));
            EXPECT_TRUE(loaded) << folder << "/" << name;
            ++count;
        }
    }
    // The message is evaluated only when the check fails, so front() is not called on an empty
    // log.
    EXPECT_TRUE(Logger::captured().empty()) << Logger::captured().front().text;
    // Without a minimum, empty folders would pass.
    EXPECT_GE(count, 8);
}

}  // namespace
