/*
 * Builds a GPU program for each shader file that serves material shaders, and finds one by
 * material shader name. The constructor does all the loading, so find is only a table lookup with
 * a default to fall back on.
 */
#include "platform/render/surface_shaders.h"

#include <algorithm>
#include <stdexcept>

#include "platform/core/log.h"

namespace eng {

SurfaceShaders::SurfaceShaders() {
    for (auto& file : ShaderFile::LoadAll()) {
        if (file->materials.empty()) continue;
        // Holding the file keeps its materials alive, which the entries below point into.
        Program p{file, std::make_unique<gpu::Program>(*file), {}};
        for (const MaterialShader& m : file->materials) {
            for (const std::string& f : m.flags)
                if (std::find(p.flags.begin(), p.flags.end(), f) == p.flags.end())
                    p.flags.push_back(f);
            // The first file to name a shader keeps it.
            byName_.emplace(m.name, SurfaceShader{int(programs_.size()), &m});
        }
        // Must follow the loop, which uses the size before the push as this program's index.
        programs_.push_back(std::move(p));
    }
    // find relies on this entry when it falls back.
    if (!byName_.count(kDefault))
        throw std::runtime_error(std::string("no shader file serves the \"") + kDefault +
                                 "\" material shader");
}

const SurfaceShader& SurfaceShaders::find(const std::string& name) {
    auto it = byName_.find(name);
    if (it != byName_.end()) return it->second;
    // insert succeeds only the first time, so each unknown name is logged once.
    if (warned_.insert(name).second)
        Debug::LogWarning("no shader file serves the material shader \"" + name +
                          "\"; it draws as " + kDefault);
    return byName_.at(kDefault);
}

}  // namespace eng
