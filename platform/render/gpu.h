#pragma once
// The OpenGL side of render assets: shader programs, and the GPU copies of meshes, textures,
// sprites and render textures. Each cache is keyed by the asset, fills on first sight and
// lets an entry go once its asset is gone. Needs a current OpenGL 3.3 core context.
#include <epoxy/gl.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/assets.h"
#include "platform/core/math.h"
#include "platform/render/mesh.h"
#include "platform/render/shader_file.h"
#include "platform/render/texture.h"

namespace eng::gpu {

class Program {
public:
    // Compiles and links the file's two sections. Throws std::runtime_error naming the file
    // and the line of the first error GL reports, then GL's own log.
    explicit Program(const ShaderFile& file);
    // The named shader file (ShaderFile::Load), compiled.
    explicit Program(const std::string& shaderName);
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;
    void use() const { glUseProgram(id_); }
    GLint at(const char* uniform);  // cached location, -1 when the shader has none
    void set(const char* u, float v) { glUniform1f(at(u), v); }
    void set(const char* u, int v) { glUniform1i(at(u), v); }
    void set(const char* u, Vector2 v) { glUniform2f(at(u), v.x, v.y); }
    void set(const char* u, Vector3 v) { glUniform3f(at(u), v.x, v.y, v.z); }
    void set(const char* u, Color c) { glUniform4f(at(u), c.r, c.g, c.b, c.a); }
    void set(const char* u, const Matrix4x4& m) {
        glUniformMatrix4fv(at(u), 1, GL_FALSE, &m.m[0][0]);
    }

private:
    GLuint id_ = 0;
    std::unordered_map<std::string, GLint> locations_;
};

inline constexpr GLuint kUv3Location = 7;

struct MeshBuffers {
    GLuint vao = 0, vbo = 0, ebo = 0;
    GLsizei indexCount = 0;
    struct Part {
        GLsizei first = 0, count = 0;  // indices
    };
    std::vector<Part> parts;  // the mesh's submeshes; one covering all when it has none
    Vector3 center;           // of the bounds, mesh space
    float radius = 0;         // of the bounding sphere around center
};

// Draws instances of a mesh: the instance buffer (one model matrix each, locations 3 to 6)
// is bound to the mesh's vertex array. Locations 0 to 2 are position, normal and texture
// coordinate, kUv3Location texture-coordinate set 3. A mesh whose revision() moved since
// its upload is uploaded again.
class MeshCache {
public:
    ~MeshCache();
    MeshBuffers& get(const std::shared_ptr<Mesh>& mesh);
    GLuint instanceBuffer() const { return instances_; }
    // Drops entries whose mesh is gone.
    void sweep();
    void clear();
    size_t size() const { return entries_.size(); }

private:
    struct Entry {
        std::weak_ptr<Mesh> mesh;
        unsigned revision = 0;
        MeshBuffers buffers;
    };
    std::unordered_map<const Mesh*, Entry> entries_;
    GLuint instances_ = 0;
};

// Textures by asset: image files are read once (a missing or bad file shows as magenta and
// is reported once), blank code-made ones are white, render textures get a frame buffer.
class TextureCache {
public:
    ~TextureCache();
    GLuint texture(const std::shared_ptr<Texture>& t);
    GLuint sprite(const std::shared_ptr<Sprite>& s);
    // The frame buffer a camera draws into for this render texture, sized to it.
    GLuint frameBuffer(const std::shared_ptr<RenderTexture>& rt);
    GLuint white();
    void sweep();
    void clear();

private:
    struct Entry {
        std::weak_ptr<const void> asset;
        GLuint texture = 0, fbo = 0, depth = 0;
        int width = 0, height = 0;
        unsigned revision = 0;  // of a texture's held pixels when they went up
    };
    Entry& entry(const void* key, std::weak_ptr<const void> asset);
    static void release(Entry& e);
    GLuint fromFile(const void* key, std::weak_ptr<const void> asset, const char* folder,
                    const std::string& name, const char* what, bool repeat);
    GLuint loadFile(const std::string& path, const std::string& what);
    std::unordered_map<const void*, Entry> entries_;
    GLuint white_ = 0;
};

// The depth test a comparison number asks for, in Direct3D 11's numbering as materials give
// "_ZTest": 1 never, 2 less, 3 equal, 4 less or equal, 5 greater, 6 not equal, 7 greater or
// equal, 8 always. Nothing for any other number.
std::optional<GLenum> depthTestOf(float comparison);

// An RGBA8 texture from pixels (rows top to bottom), with mipmaps when asked.
GLuint makeTexture(int w, int h, const std::uint8_t* rgba, bool mipmaps, bool repeat);

}  // namespace eng::gpu
