#pragma once
// Shader files: content/shaders/<name>.glsl, GLSL in two sections after a short header.
//
//   // comments and blank lines anywhere in the header
//   #pragma material Standard/Transparent transparent
//   #pragma material Unlit/Color opaque uUnlit
//   #pragma vertex
//   ... the vertex shader ...
//   #pragma fragment
//   ... the fragment shader ...
//
// A "material" line names a shader that materials may name, then the passes it draws in
// (render_pass.h) and any int uniforms set to 1 while it draws (words starting with "u"), so
// one program serves several material shaders. A stencil word sets how the shader uses the
// stencil: "stencil:mark" writes 1 where it draws and no colour (drawn before the rest of its
// pass), "stencil:unmarked" draws only where no mark is. "#version 330 core" is put in front of
// each section; a compile error names the file and its line (gpu::Program).
//
// Shaders are read from the content folder's shaders/ when it has the file, else from the
// shaders the game ships with, so a scene folder of its own still draws.
#include <memory>
#include <string>
#include <vector>

#include "platform/render/render_pass.h"

namespace eng {

// How a material shader uses the stencil; marks draw before the unmarked in a pass.
enum class StencilUse { None, Mark, Unmarked };

struct MaterialShader {
    std::string name;
    std::vector<RenderPass> passes;
    std::vector<std::string> flags;  // int uniforms set to 1
    StencilUse stencil = StencilUse::None;
};

struct ShaderFile {
    std::string name;
    std::string path;  // as read, for errors
    std::string vertex, fragment;
    int vertexLine = 0, fragmentLine = 0;  // the file's line of each section's first line
    std::vector<MaterialShader> materials;

    // Throws std::invalid_argument "<path>:<line>: <why>".
    static ShaderFile Parse(const std::string& text, const std::string& path);
    // The named shader; throws std::runtime_error when the file is missing or malformed.
    static std::shared_ptr<ShaderFile> Load(const std::string& name);
    // Every shader file the game ships with (or the content folder has), read and checked.
    static std::vector<std::shared_ptr<ShaderFile>> LoadAll();
};

}  // namespace eng
