#include "platform/render/shader_file.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/core/assets.h"

using namespace eng;

namespace {

TEST(ShaderFile, SectionsKeepTheirFileLinesAndMaterialLinesTheirPasses) {
    const ShaderFile f = ShaderFile::Parse(
        "// header\n"
        "\n"
        "#pragma material Glass transparent\n"
        "#pragma material Plain/Unlit opaque outline uUnlit\n"
        "#pragma material Mark outline stencil:mark\n"
        "#pragma material Rim outline stencil:unmarked uRim\n"
        "#pragma vertex\n"
        "void main() {}\n"
        "#pragma fragment\n"
        "out vec4 c;\n"
        "void main() { c = vec4(1.0); }\n",
        "shaders/test.glsl");
    EXPECT_EQ(f.vertex, "void main() {}\n");
    EXPECT_EQ(f.fragment, "out vec4 c;\nvoid main() { c = vec4(1.0); }\n");
    EXPECT_EQ(f.vertexLine, 8);
    EXPECT_EQ(f.fragmentLine, 10);
    ASSERT_EQ(f.materials.size(), 4u);
    EXPECT_EQ(f.materials[0].name, "Glass");
    EXPECT_EQ(f.materials[0].passes, std::vector<RenderPass>{RenderPass::Transparent});
    EXPECT_EQ(f.materials[1].passes,
              (std::vector<RenderPass>{RenderPass::Opaque, RenderPass::Outline}));
    // Words after the name are sorted by kind: pass names go to passes, a "stencil:" word sets the
    // stencil use, and uUnlit is kept as a flag. A word such as "see-through" fits none of these
    // and is an error, as the table below shows.
    EXPECT_EQ(f.materials[1].flags, std::vector<std::string>{"uUnlit"});
    EXPECT_EQ(f.materials[1].stencil, StencilUse::None);
    EXPECT_EQ(f.materials[2].stencil, StencilUse::Mark);
    EXPECT_EQ(f.materials[3].stencil, StencilUse::Unmarked);
    EXPECT_EQ(f.materials[3].flags, std::vector<std::string>{"uRim"});
}

// Both pointers refer to string literals, which live as long as the program, so the parameters can
// be copied freely.
struct BadShader {
    const char* text;
    const char* error;
};

class BadShaderFile : public ::testing::TestWithParam<BadShader> {};

TEST_P(BadShaderFile, IsRefusedNamingFileAndLine) {
    try {
        ShaderFile::Parse(GetParam().text, "s.glsl");
        // FAIL records the failure and returns, so text that parses without an error cannot pass.
        FAIL() << "accepted";
    } catch (const std::invalid_argument& e) {
        EXPECT_EQ(std::string(e.what()), GetParam().error);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Shader, BadShaderFile,
    ::testing::Values(
        BadShader{"#pragma vertex\nvoid main() {}\n", "s.glsl: no \"#pragma fragment\" section"},
        BadShader{"#pragma fragment\nvoid main() {}\n", "s.glsl: no \"#pragma vertex\" section"},
        BadShader{"uniform float x;\n#pragma vertex\n#pragma fragment\n",
                  "s.glsl:1: expected \"#pragma material\", \"#pragma vertex\" or a comment"},
        BadShader{"#pragma material Glass see-through\n#pragma vertex\n#pragma fragment\n",
                  "s.glsl:1: unknown pass \"see-through\" (opaque, transparent, outline, "
                  "overlay, post)"},
        BadShader{"\n#pragma material Glass\n#pragma vertex\n#pragma fragment\n",
                  "s.glsl:2: \"#pragma material\" wants a name and its passes"},
        BadShader{"#pragma material Glass uFlag\n#pragma vertex\n#pragma fragment\n",
                  "s.glsl:1: \"Glass\" names no pass"},
        BadShader{"#pragma vertex\n#pragma fragment\n#pragma vertex\n",
                  "s.glsl:3: a second \"#pragma vertex\""},
        BadShader{"#pragma material M outline stencil:write\n#pragma vertex\n#pragma fragment\n",
                  "s.glsl:1: unknown stencil use \"write\" (stencil:mark, stencil:unmarked)"},
        BadShader{"#pragma material M outline stencil:mark stencil:unmarked\n#pragma vertex\n"
                  "#pragma fragment\n",
                  "s.glsl:1: a second stencil word \"stencil:unmarked\""}));

TEST(ShaderFile, TheShippedShadersReadAndAMissingOneIsAClearError) {
    const auto all = ShaderFile::LoadAll();
    // A lower bound, so adding a shader does not break the test.
    ASSERT_GE(all.size(), 6u);
    bool standard = false;
    for (const auto& f : all)
        for (const MaterialShader& m : f->materials) standard = standard || m.name == "Standard";
    EXPECT_TRUE(standard) << "a file serves the default material shader";
    try {
        // Load takes the name without its extension. It reports a missing file as runtime_error,
        // whereas Parse throws invalid_argument, and a handler for one does not catch the other.
        ShaderFile::Load("no_such_shader");
        FAIL() << "found";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("no_such_shader.glsl is missing"), std::string::npos)
            << e.what();
    }
    EXPECT_THROW(ShaderFile::Load("../escape"), std::runtime_error);
}

}  // namespace
