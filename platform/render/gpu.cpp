/*
 * Compiles shader programs and keeps the GPU copies of meshes and textures for the renderer. Both
 * caches work alike: a lookup by the asset's address returns the stored GL names while the entry
 * still belongs to that asset and is up to date, and otherwise frees them and uploads again.
 * Entries hold weak pointers, so a cache never keeps an asset alive; sweep() frees what dead
 * assets leave behind. Entries have no destructor that frees GL names, so each path that drops one
 * calls release() first. Everything here, destructors included, needs the GL context to be
 * current.
 */
#include "platform/render/gpu.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <regex>
#include <stdexcept>
#include <vector>

#include "platform/core/log.h"
#include "platform/render/png_image.h"

namespace eng::gpu {
namespace {

// GL's info logs give "0:12(3): error ..." (Mesa) or "0(12) : error ..." (others): the
// second number is the line, which #line made the file's own.
int logLine(const std::string& log) {
    // The first match wins: "0:12(3)" matches as "0:12" and "0(12)" as it stands, so both give 12.
    // A log without such a pair gives 0.
    static const std::regex at(R"((\d+)[:(](\d+))");
    std::smatch m;
    return std::regex_search(log, m, at) ? std::stoi(m[2].str()) : 0;
}

std::string trimmed(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ' || s.back() == '\0')) s.pop_back();
    return s;
}

GLuint compile(GLenum kind, const ShaderFile& f) {
    const bool vertex = kind == GL_VERTEX_SHADER;
    // The head goes in as a separate first string because #version must precede all other code;
    // #line then makes the next line count as the section's own line in the file.
    const std::string head =
        fmt::format("#version 330 core\n#line {}\n", vertex ? f.vertexLine : f.fragmentLine);
    const char* parts[] = {head.c_str(), vertex ? f.vertex.c_str() : f.fragment.c_str()};
    GLuint s = glCreateShader(kind);
    glShaderSource(s, 2, parts, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    // The name is deleted before the throw, since the caller never receives it.
    if (!ok) {
        char log[4096] = {};
        glGetShaderInfoLog(s, sizeof log - 1, nullptr, log);
        glDeleteShader(s);
        const std::string text = trimmed(log);
        throw std::runtime_error(fmt::format("{}:{}: {} shader does not compile: {}", f.path,
                                             logLine(text), vertex ? "vertex" : "fragment", text));
    }
    return s;
}

}  // namespace

Program::Program(const std::string& shaderName) : Program(*ShaderFile::Load(shaderName)) {}

Program::Program(const ShaderFile& f) {
    GLuint vs = compile(GL_VERTEX_SHADER, f);
    GLuint fs = 0;
    // A constructor that throws gets no destructor call, so the vertex shader has to be freed here
    // when the fragment shader fails.
    try {
        fs = compile(GL_FRAGMENT_SHADER, f);
    } catch (...) {
        glDeleteShader(vs);
        throw;
    }
    id_ = glCreateProgram();
    glAttachShader(id_, vs);
    glAttachShader(id_, fs);
    glLinkProgram(id_);
    // Deleting an attached shader only marks it; GL frees it together with the program, so nothing
    // else has to remember the two names.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(id_, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[4096] = {};
        glGetProgramInfoLog(id_, sizeof log - 1, nullptr, log);
        glDeleteProgram(id_);
        throw std::runtime_error(fmt::format("{}: shader does not link: {}", f.path, trimmed(log)));
    }
}

Program::~Program() { glDeleteProgram(id_); }

// A missing uniform's -1 is cached too, so GL is asked once per name. The glUniform calls ignore
// location -1, so setting a uniform the shader lacks does nothing.
GLint Program::at(const char* uniform) {
    auto it = locations_.find(uniform);
    if (it != locations_.end()) return it->second;
    GLint loc = glGetUniformLocation(id_, uniform);
    locations_.emplace(uniform, loc);
    return loc;
}

std::optional<GLenum> depthTestOf(float comparison) {
    static constexpr GLenum kTests[] = {GL_NEVER,   GL_LESS,     GL_EQUAL,  GL_LEQUAL,
                                        GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
    // Written as a negated range so that NaN, which fails every comparison, is rejected as well. 4
    // passes and picks index 3, GL_LEQUAL; 2.5 and 9 give nothing.
    if (!(comparison >= 1 && comparison <= 8) || comparison != std::floor(comparison))
        return std::nullopt;
    return kTests[int(comparison) - 1];
}

// ---- meshes ----------------------------------------------------------------------------------

namespace {
// The instance buffer is not touched, because the vertex arrays of all entries share it.
void release(MeshBuffers& b) {
    glDeleteVertexArrays(1, &b.vao);
    glDeleteBuffers(1, &b.vbo);
    glDeleteBuffers(1, &b.ebo);
}
}  // namespace

MeshCache::~MeshCache() { clear(); }

void MeshCache::clear() {
    for (auto& [key, e] : entries_) release(e.buffers);
    entries_.clear();
    if (instances_) glDeleteBuffers(1, &instances_);
    instances_ = 0;
}

// The mesh must not be null. The reference points into the map, whose elements stay put when it
// grows, so it holds until this entry is replaced, swept or cleared.
MeshBuffers& MeshCache::get(const std::shared_ptr<Mesh>& mesh) {
    auto it = entries_.find(mesh.get());
    // The same address may come back for a new mesh once the old one is gone; a mesh changed
    // since its upload (its revision moved) is sent again.
    if (it != entries_.end() && it->second.mesh.lock() == mesh &&
        it->second.revision == mesh->revision())
        return it->second.buffers;
    if (it != entries_.end()) {
        release(it->second.buffers);
        entries_.erase(it);
    }
    // Has to exist before a vertex array is set up, because the attribute pointers below record
    // this buffer's name. It is deleted only in clear(), along with every vertex array that refers
    // to it.
    if (!instances_) glGenBuffers(1, &instances_);

    const Mesh& m = *mesh;
    // Position, normal, texture coordinate, then set 3 (zero when the mesh has none).
    constexpr size_t kFloats = 11;
    std::vector<float> v;
    v.reserve(m.vertices.size() * kFloats);
    // Attribute lists may be shorter than the vertex list: vertices past their end get an upward
    // normal and zero coordinates, so each vertex still fills all 11 floats.
    for (size_t i = 0; i < m.vertices.size(); ++i) {
        Vector3 n = i < m.normals.size() ? m.normals[i] : Vector3::up();
        Vector2 uv = i < m.uv.size() ? m.uv[i] : Vector2::zero();
        Vector3 u3 = i < m.uv3.size() ? m.uv3[i] : Vector3::zero();
        v.insert(v.end(), {m.vertices[i].x, m.vertices[i].y, m.vertices[i].z, n.x, n.y, n.z, uv.x,
                           uv.y, u3.x, u3.y, u3.z});
    }
    Entry e;
    e.mesh = mesh;
    e.revision = m.revision();
    MeshBuffers& b = e.buffers;
    glGenVertexArrays(1, &b.vao);
    glGenBuffers(1, &b.vbo);
    glGenBuffers(1, &b.ebo);
    glBindVertexArray(b.vao);
    glBindBuffer(GL_ARRAY_BUFFER, b.vbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(v.size() * sizeof(float)), v.data(), GL_STATIC_DRAW);
    const GLsizei stride = GLsizei(kFloats * sizeof(float));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(3 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(6 * sizeof(float)));
    glEnableVertexAttribArray(kUv3Location);
    glVertexAttribPointer(kUv3Location, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(8 * sizeof(float)));
    // The vertex array records the element buffer binding, so this bind must come while the array
    // is bound, and the array is unbound before anything else can change it.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, b.ebo);
    std::vector<GLuint> idx(m.triangles.begin(), m.triangles.end());
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(idx.size() * sizeof(GLuint)), idx.data(),
                 GL_STATIC_DRAW);
    // glVertexAttribPointer takes whatever buffer is bound now, so the calls below read from the
    // instance buffer rather than the vertices.
    glBindBuffer(GL_ARRAY_BUFFER, instances_);
    // A matrix attribute takes four locations of four floats each: c = 2 is location 5 at byte 32
    // of the 64 per matrix. Divisor 1 moves on once per instance instead of once per vertex.
    for (int c = 0; c < 4; ++c) {
        glEnableVertexAttribArray(GLuint(3 + c));
        glVertexAttribPointer(GLuint(3 + c), 4, GL_FLOAT, GL_FALSE, 16 * sizeof(float),
                              reinterpret_cast<void*>(size_t(c) * 4 * sizeof(float)));
        glVertexAttribDivisor(GLuint(3 + c), 1);
    }
    glBindVertexArray(0);
    b.indexCount = GLsizei(idx.size());
    // Parts outside the index list are cut to it, whole triangles only.
    for (const Mesh::SubMesh& sm : m.submeshes) {
        // With 12 indices, a submesh starting at 9 with 8 indices becomes first 9, count 3: 8
        // rounds down to 6, then is cut to the 3 that remain.
        const GLsizei first = std::clamp(GLsizei(sm.firstIndex / 3 * 3), 0, b.indexCount);
        const GLsizei count = std::clamp(GLsizei(sm.indexCount / 3 * 3), 0, b.indexCount - first);
        b.parts.push_back({first, count});
    }
    if (b.parts.empty()) b.parts.push_back({0, b.indexCount});
    Vector3 lo = m.boundsMin(), hi = m.boundsMax();
    // The sphere passes through the corners of the bounds: from (0,0,0) to (2,4,4) the centre is
    // (1,2,2) and the radius 3, half the diagonal.
    b.center = (lo + hi) * 0.5f;
    b.radius = (hi - lo).magnitude() * 0.5f;
    return entries_.emplace(mesh.get(), std::move(e)).first->second.buffers;
}

void MeshCache::sweep() {
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (it->second.mesh.expired()) {
            release(it->second.buffers);
            it = entries_.erase(it);
        } else {
            ++it;
        }
    }
}

// ---- textures --------------------------------------------------------------------------------

GLuint makeTexture(int w, int h, const std::uint8_t* rgba, bool mipmaps, bool repeat) {
    // Texture coordinates start at the bottom row, image files at the top one.
    std::vector<std::uint8_t> flipped(size_t(w) * size_t(h) * 4);
    const size_t row = size_t(w) * 4;
    // With three rows, output row 0 comes from input row 2, and row 2 from row 0.
    for (int y = 0; y < h; ++y)
        std::copy_n(rgba + size_t(h - 1 - y) * row, row, flipped.data() + size_t(y) * row);
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, flipped.data());
    const GLint wrap = repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    if (mipmaps) {
        glGenerateMipmap(GL_TEXTURE_2D);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    } else {
        // GL's default minifying filter expects mipmaps; without this the texture would be
        // incomplete and not sample its pixels.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    }
    return t;
}

TextureCache::~TextureCache() { clear(); }

// Names are zeroed so the entry can be filled again, and zero is what callers test to see that it
// needs filling.
void TextureCache::release(Entry& e) {
    if (e.texture) glDeleteTextures(1, &e.texture);
    if (e.fbo) glDeleteFramebuffers(1, &e.fbo);
    if (e.depth) glDeleteRenderbuffers(1, &e.depth);
    e.texture = e.fbo = e.depth = 0;
}

void TextureCache::clear() {
    for (auto& [key, e] : entries_) release(e);
    entries_.clear();
    if (white_) glDeleteTextures(1, &white_);
    white_ = 0;
}

GLuint TextureCache::white() {
    if (!white_) {
        const std::uint8_t px[4] = {255, 255, 255, 255};
        white_ = makeTexture(1, 1, px, false, true);
    }
    return white_;
}

// Finds the asset's entry or makes an empty one. Neither pointer ordering before the other means
// they share one owner, so a new asset at a dead one's address does not inherit its textures.
TextureCache::Entry& TextureCache::entry(const void* key, std::weak_ptr<const void> asset) {
    auto it = entries_.find(key);
    if (it != entries_.end() && !it->second.asset.expired() &&
        !it->second.asset.owner_before(asset) && !asset.owner_before(it->second.asset))
        return it->second;
    if (it != entries_.end()) {
        release(it->second);
        entries_.erase(it);
    }
    Entry& e = entries_[key];
    e.asset = std::move(asset);
    return e;
}

// The magenta pixel is an ordinary texture name, so fromFile() stores it like any other and does
// not try the bad file again while the entry lives.
GLuint TextureCache::loadFile(const std::string& path, const std::string& what) {
    Image8 img;
    std::string why;
    if (!readPng(path, img, why)) {
        Debug::LogWarning(fmt::format("{} {}: {}; drawn magenta", what, path, why));
        const std::uint8_t px[4] = {255, 0, 255, 255};
        return makeTexture(1, 1, px, false, true);
    }
    return makeTexture(img.width, img.height, img.rgba.data(), true, true);
}

GLuint TextureCache::texture(const std::shared_ptr<Texture>& t) {
    if (!t) return white();
    if (auto rt = std::dynamic_pointer_cast<RenderTexture>(t)) {
        // Called for its effect on the entry: it creates or resizes the texture, so the lookup
        // after it finds a current one.
        frameBuffer(rt);
        return entries_[t.get()].texture;
    }
    if (t->hasPixels()) {
        Entry& e = entry(t.get(), t);
        // Pixels held in memory can change, so a moved revision uploads them again; textures from
        // files have no such check.
        if (e.texture && e.revision == t->revision()) return e.texture;
        release(e);
        const Image8& img = t->pixels();
        e.texture = makeTexture(img.width, img.height, img.rgba.data(), true, true);
        e.revision = t->revision();
        return e.texture;
    }
    return fromFile(t.get(), t, "textures", t->name, "texture", true);
}

GLuint TextureCache::sprite(const std::shared_ptr<Sprite>& s) {
    if (!s) return white();
    return fromFile(s.get(), s, "sprites", s->name, "sprite", false);
}

// <content>/<folder>/<name>.png, read once; an asset made by code has no file and is white.
GLuint TextureCache::fromFile(const void* key, std::weak_ptr<const void> asset, const char* folder,
                              const std::string& name, const char* what, bool repeat) {
    Entry& e = entry(key, std::move(asset));
    if (e.texture) return e.texture;
    namespace fs = std::filesystem;
    fs::path file = fs::path(Assets::root()) / folder / (name + ".png");
    // With an error code the check does not throw: a path that cannot be queried counts as no file
    // and ends up white.
    std::error_code ec;
    if (!name.empty() && fs::is_regular_file(file, ec)) {
        e.texture = loadFile(file.string(), what);
    } else {
        const std::uint8_t px[4] = {255, 255, 255, 255};
        e.texture = makeTexture(1, 1, px, false, repeat);
    }
    return e.texture;
}

GLuint TextureCache::frameBuffer(const std::shared_ptr<RenderTexture>& rt) {
    Entry& e = entry(rt.get(), rt);
    // A changed width or height rebuilds every attachment, so texture names taken earlier from
    // this render texture are no longer valid afterwards.
    if (e.fbo && e.width == rt->width && e.height == rt->height) return e.fbo;
    release(e);
    e.width = rt->width;
    e.height = rt->height;
    glGenTextures(1, &e.texture);
    glBindTexture(GL_TEXTURE_2D, e.texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, e.width, e.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // The caller may be in the middle of drawing to another target, so its binding is put back
    // once the new frame buffer is built.
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    glGenFramebuffers(1, &e.fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, e.fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, e.texture, 0);
    if (rt->depth > 0) {
        glGenRenderbuffers(1, &e.depth);
        glBindRenderbuffer(GL_RENDERBUFFER, e.depth);
        // Any depth comes with 8 stencil bits, which the outline pass marks: the one packed
        // format that has them is 24 bits deep.
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, e.width, e.height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                  e.depth);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(previous));
    return e.fbo;
}

void TextureCache::sweep() {
    // erase() returns the next entry, so the iterator advances by itself only when nothing was
    // removed.
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (it->second.asset.expired()) {
            release(it->second);
            it = entries_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace eng::gpu
