#pragma once
// The shaders materials name, found in the shader files' "#pragma material" lines and compiled
// once each file: a material names "Standard/Transparent", the renderer draws it with that
// file's program, in the passes the line gives, with its flags set.
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/render/gpu.h"
#include "platform/render/shader_file.h"

namespace eng {

struct SurfaceShader {
    int program = 0;  // index into SurfaceShaders::programs()
    const MaterialShader* declared = nullptr;
};

class SurfaceShaders {
public:
    struct Program {
        std::shared_ptr<ShaderFile> file;
        std::unique_ptr<gpu::Program> gl;
        std::vector<std::string> flags;  // every flag the file's material lines use
    };

    // Reads every shader file and compiles those with material lines; throws when one does
    // not compile or none serves kDefault.
    SurfaceShaders();
    static constexpr const char* kDefault = "Standard";

    // The shader of that name; an unknown name draws as kDefault (said once per name).
    const SurfaceShader& find(const std::string& name);
    std::vector<Program>& programs() { return programs_; }

private:
    std::vector<Program> programs_;
    std::unordered_map<std::string, SurfaceShader> byName_;
    std::set<std::string> warned_;
};

}  // namespace eng
