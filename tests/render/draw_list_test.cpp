/*
 * Checks the order in which opaque items are drawn and how equal ones merge into batches. Items
 * are added straight to the list, without renderer components, and batches() then prepares the
 * list for a camera and reports each opaque batch as a material and a count. Slot decides first,
 * then the material's creation number.
 */
#include "platform/render/draw_list.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "platform/render/camera.h"
#include "platform/render/material.h"
#include "platform/render/shader_file.h"
#include "platform/render/surface_shaders.h"
#include "tests/core/world_fixture.h"

using namespace eng;

namespace {

class DrawListTest : public eng::testing::WorldTest {
protected:
    // It declares the opaque pass alone, so the items are looked for in that pass.
    MaterialShader declared{"Standard", {RenderPass::Opaque}, {}, StencilUse::None};
    SurfaceShader shader{0, &declared};
    gpu::MeshBuffers mesh;
    DrawList list;

    void SetUp() override {
        WorldTest::SetUp();
        mesh.vao = 7;
        mesh.parts = {{0, 6}, {6, 6}};
    }
    // Slot i over part i, slots past the last over the last part, as the renderer adds them.
    void addRenderer(const std::vector<Material*>& slots) {
        for (size_t s = 0; s < slots.size(); ++s) {
            DrawItem it;
            it.buffers = &mesh;
            // With two parts, slots 0, 1 and 2 take parts 0, 1 and 1.
            it.part = mesh.parts[std::min(s, mesh.parts.size() - 1)];
            it.material = slots[s];
            it.shader = &shader;
            it.slot = int(s);
            it.radius = 1;
            list.add(it);
        }
    }
    // Each opaque batch as (its material, how many it draws).
    std::vector<std::pair<Material*, size_t>> batches() {
        Camera* cam = Engine::createObject("Camera")->AddComponent<Camera>();
        ViewDraws out;
        list.prepare(*cam, render_math::Frustum{}, Vector3{}, out);
        std::vector<std::pair<Material*, size_t>> got;
        for (const DrawBatch& b : out.pass(RenderPass::Opaque))
            got.emplace_back(b.item->material, b.count);
        return got;
    }
};

TEST_F(DrawListTest, ARenderersSlotsDrawInSlotOrderAndEqualSlotsBatch) {
    // Made in the opposite order to the slots, so neither their numbers nor (likely) their
    // addresses follow the slots.
    auto over = Material::Create("TestOver"), right = Material::Create("TestRight"),
         left = Material::Create("TestLeft");
    // Numbers rise as materials are made: over, right, left. Sorting by number alone would draw
    // the slots backwards.
    EXPECT_LT(over->id(), right->id());
    EXPECT_NE(Material::Instantiate(*left)->id(), left->id()) << "a copy has a number of its own";
    addRenderer({left.get(), right.get(), over.get()});
    addRenderer({left.get(), right.get(), over.get()});
    // Six items become three batches, since the two renderers have equal slots.
    const std::vector<std::pair<Material*, size_t>> want = {
        {left.get(), 2}, {right.get(), 2}, {over.get(), 2}};
    EXPECT_EQ(batches(), want) << "the extra slot draws over the last part, after it";
}

TEST_F(DrawListTest, WithinASlotMaterialsGoInTheOrderTheyWereMade) {
    auto first = Material::Create("TestFirst"), second = Material::Create("TestSecond");
    addRenderer({second.get()});
    addRenderer({first.get()});
    addRenderer({second.get()});
    // The two items of the second material merge although another was added between them, and they
    // follow the first material although one was added before it.
    const std::vector<std::pair<Material*, size_t>> want = {{first.get(), 1}, {second.get(), 2}};
    EXPECT_EQ(batches(), want);
}

}  // namespace
