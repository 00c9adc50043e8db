/*
 * Builds, reads and checks triangle meshes, and keeps them by name in one cache. Load tries the
 * cache, then the primitive builders, then a mesh file, which goes through Parse; Create registers
 * arrays given by code. Both Parse and Create check the indices before complete fills in missing
 * normals and texture coordinates, because that step indexes the vertices without checks of its
 * own. The primitives are put together with Builder and bring their own normals. A static at the
 * end hooks Load up as the lookup for colliders.
 */
#include "platform/render/mesh.h"

#include <fmt/format.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <stdexcept>

#include "platform/core/asset_cache.h"

namespace eng {
namespace {

constexpr float kPi = 3.14159265358979f;

// Left unnormalised: its length is twice the triangle's area, which gives makeNormals its
// weighting. orientOutward needs just the direction. The normal points to the side from which a,
// b, c run counter-clockwise.
Vector3 faceNormal(const Mesh& m, int t) {
    Vector3 a = m.vertices[size_t(m.triangles[size_t(t) * 3])];
    Vector3 b = m.vertices[size_t(m.triangles[size_t(t) * 3 + 1])];
    Vector3 c = m.vertices[size_t(m.triangles[size_t(t) * 3 + 2])];
    return Vector3::Cross(b - a, c - a);
}

// Area-weighted face normals, so a vertex shared by a big and a small face leans to the big one.
void makeNormals(Mesh& m) {
    m.normals.assign(m.vertices.size(), Vector3::zero());
    for (int t = 0; t < m.triangleCount(); ++t) {
        Vector3 n = faceNormal(m, t);
        for (int k = 0; k < 3; ++k) m.normals[size_t(m.triangles[size_t(t) * 3 + size_t(k)])] += n;
    }
    // A vertex that no face uses, or whose face normals cancel out, has a zero sum and no
    // direction, so it gets up instead.
    for (auto& n : m.normals) n = n.magnitude() > 0 ? n.normalized() : Vector3::up();
}

// The primitives other than the plane are convex, so the mean of their vertices is inside: a
// face that looks at it is turned.
void orientOutward(Mesh& m) {
    // Needs at least one vertex, since the sum is divided by their count. Swapping a triangle's
    // last two indices reverses its winding and so its normal. Normals must be made after this
    // step, or they would follow the old winding.
    Vector3 mid;
    for (auto& v : m.vertices) mid += v;
    mid = mid / float(m.vertices.size());
    for (int t = 0; t < m.triangleCount(); ++t) {
        Vector3 a = m.vertices[size_t(m.triangles[size_t(t) * 3])];
        if (Vector3::Dot(faceNormal(m, t), a - mid) < 0)
            std::swap(m.triangles[size_t(t) * 3 + 1], m.triangles[size_t(t) * 3 + 2]);
    }
}

// Collects a primitive. vertex adds a position and its texture coordinate together, so the two
// arrays stay the same length, and returns the index that tri expects.
struct Builder {
    Mesh m;
    int vertex(Vector3 p, Vector2 uv) {
        m.vertices.push_back(p);
        m.uv.push_back(uv);
        return int(m.vertices.size()) - 1;
    }
    void tri(int a, int b, int c) { m.triangles.insert(m.triangles.end(), {a, b, c}); }
    // A flat quad of its own four vertices: centre plus or minus the two half sides.
    void quad(Vector3 c, Vector3 u, Vector3 v) {
        // The corners go round counter-clockwise seen from the side that u x v points to. With u =
        // (5, 0, 0) and v = (0, 0, -5) that product is (0, 25, 0), so the quad faces up.
        int a = vertex(c - u - v, {0, 0}), b = vertex(c + u - v, {1, 0});
        int d = vertex(c + u + v, {1, 1}), e = vertex(c - u + v, {0, 1});
        tri(a, b, d);
        tri(a, d, e);
    }
};

// Six quads that share no vertices make 24 vertices and 12 triangles. Sharing corners would
// average the normals of three faces and round off the edges.
Mesh makeBox() {
    Builder b;
    const float h = 0.5f;
    b.quad({h, 0, 0}, {0, 0, -h}, {0, h, 0});
    b.quad({-h, 0, 0}, {0, 0, h}, {0, h, 0});
    b.quad({0, h, 0}, {h, 0, 0}, {0, 0, -h});
    b.quad({0, -h, 0}, {h, 0, 0}, {0, 0, h});
    b.quad({0, 0, h}, {h, 0, 0}, {0, h, 0});
    b.quad({0, 0, -h}, {-h, 0, 0}, {0, h, 0});
    orientOutward(b.m);
    makeNormals(b.m);
    return std::move(b.m);
}

// Ten by ten units on the ground plane, facing up.
Mesh makePlane() {
    // orientOutward is of no use here: the mean of the vertices lies in the plane itself, so there
    // is no inside. The order of the half sides alone makes it face up.
    Builder b;
    b.quad({0, 0, 0}, {5, 0, 0}, {0, 0, -5});
    makeNormals(b.m);
    return std::move(b.m);
}

// A wedge in the unit cube that climbs from the low edge at z = -0.5 to the top at z = +0.5.
Mesh makeRamp() {
    Builder b;
    const float h = 0.5f;
    b.quad({0, -h, 0}, {h, 0, 0}, {0, 0, h});  // bottom
    // As listed, this quad's normal is along (0, -1, 1), down into the wedge; orientOutward turns
    // it to face up and towards -z.
    b.quad({0, 0, 0}, {h, 0, 0}, {0, h, h});   // slope
    b.quad({0, 0, h}, {h, 0, 0}, {0, h, 0});   // back
    // Both side triangles are listed in the same order, so one of them faces inwards until
    // orientOutward swaps it.
    for (float x : {-h, h}) {
        int a = b.vertex({x, -h, -h}, {0, 0}), c = b.vertex({x, -h, h}, {1, 0});
        int d = b.vertex({x, h, h}, {1, 1});
        b.tri(a, c, d);
    }
    orientOutward(b.m);
    makeNormals(b.m);
    return std::move(b.m);
}

// Radius 0.5, two units tall, smooth sides and flat caps.
Mesh makeCylinder() {
    Builder b;
    const int n = 24;
    // Runs to n inclusive: the last of the 25 columns repeats the first position with u = 1. If it
    // were shared, the last strip would run its texture backwards from 23/24 to 0.
    for (int i = 0; i <= n; ++i) {
        float a = 2 * kPi * float(i) / n, u = float(i) / n;
        Vector3 r{0.5f * std::cos(a), 0, 0.5f * std::sin(a)};
        b.vertex(r + Vector3{0, -1, 0}, {u, 0});
        b.vertex(r + Vector3{0, 1, 0}, {u, 1});
    }
    // Column i has its bottom vertex at 2i and its top vertex at 2i + 1, so k to k + 3 are the
    // corners of one strip between two columns.
    for (int i = 0; i < n; ++i) {
        int k = i * 2;
        b.tri(k, k + 2, k + 3);
        b.tri(k, k + 3, k + 1);
    }
    // The caps get vertices of their own, because a rim vertex shared with the side could not hold
    // both a sideways and an upright normal. Each cap is a fan round its centre, and the modulo
    // joins the last rim vertex to the first.
    for (float y : {-1.0f, 1.0f}) {
        int centre = b.vertex({0, y, 0}, {0.5f, 0.5f});
        int first = int(b.m.vertices.size());
        for (int i = 0; i < n; ++i) {
            float a = 2 * kPi * float(i) / n;
            b.vertex({0.5f * std::cos(a), y, 0.5f * std::sin(a)},
                     {0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a)});
        }
        for (int i = 0; i < n; ++i) b.tri(centre, first + i, first + (i + 1) % n);
    }
    orientOutward(b.m);
    // That is 25 * 2 = 50 side vertices. Their normals point straight out from the axis, which
    // also makes the two copies at the seam agree; averaged face normals would differ there. A
    // cap's y is -1 or 1, so (0, y, 0) already has unit length.
    const size_t sides = size_t(n + 1) * 2;  // the side vertices come first, then the caps
    for (size_t i = 0; i < b.m.vertices.size(); ++i) {
        Vector3 p = b.m.vertices[i];
        b.m.normals.push_back(i < sides ? Vector3{p.x, 0, p.z}.normalized() : Vector3{0, p.y, 0});
    }
    return std::move(b.m);
}

// Radius 0.5, in rings from pole to pole.
Mesh makeSphere() {
    Builder b;
    const int rings = 16, segments = 24;
    // There are 17 rows of 25 vertices, from y = 0.5 down to y = -0.5. As on the cylinder, the
    // last vertex of a row repeats the first for the texture seam, and a pole is a whole row at
    // one point.
    for (int i = 0; i <= rings; ++i) {
        float t = kPi * float(i) / rings;
        for (int j = 0; j <= segments; ++j) {
            float p = 2 * kPi * float(j) / segments;
            b.vertex({0.5f * std::sin(t) * std::cos(p), 0.5f * std::cos(t),
                      0.5f * std::sin(t) * std::sin(p)},
                     {float(j) / segments, 1 - float(i) / rings});
        }
    }
    for (int i = 0; i < rings; ++i)
        for (int j = 0; j < segments; ++j) {
            // a is on this row and c straight below it on the next. In the first band a and a + 1
            // are both the pole, and in the last band c and c + 1 are, so the triangle that would
            // have no area is left out.
            int a = i * (segments + 1) + j, c = a + segments + 1;
            if (i > 0) b.tri(a, c, a + 1);
            if (i < rings - 1) b.tri(a + 1, c, c + 1);
        }
    orientOutward(b.m);
    // The sphere is centred on the origin, so the direction to a vertex is its normal.
    for (auto& p : b.m.vertices) b.m.normals.push_back(p.normalized());
    return std::move(b.m);
}

// Made at the first call, so it does not depend on the order in which statics are set up.
AssetCache<Mesh>& meshes() {
    static AssetCache<Mesh> c("mesh", "meshes");
    return c;
}

// Holds the builders, not finished meshes: a primitive is made when Load first needs it.
const std::map<std::string, std::function<Mesh()>>& primitives() {
    static const std::map<std::string, std::function<Mesh()>> all{{"box", makeBox},
                                                                  {"cylinder", makeCylinder},
                                                                  {"sphere", makeSphere},
                                                                  {"plane", makePlane},
                                                                  {"ramp", makeRamp}};
    return all;
}

// Throws at the first rule broken. Empty uv or normals pass, since complete fills them in. With 4
// vertices, indices 0 to 3 are accepted, while -1 and 4 are refused.
void validate(const Mesh& m) {
    auto finite = [](Vector3 v) {
        return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
    };
    if (!m.uv.empty() && m.uv.size() != m.vertices.size())
        throw std::invalid_argument(
            fmt::format("{} texture coordinates for {} vertices", m.uv.size(), m.vertices.size()));
    if (!m.normals.empty() && m.normals.size() != m.vertices.size())
        throw std::invalid_argument(
            fmt::format("{} normals for {} vertices", m.normals.size(), m.vertices.size()));
    if (m.triangles.size() % 3 != 0)
        throw std::invalid_argument(
            fmt::format("{} triangle indices: not a multiple of 3", m.triangles.size()));
    for (auto& v : m.vertices)
        if (!finite(v)) throw std::invalid_argument("a vertex position is not finite");
    for (size_t i = 0; i < m.triangles.size(); ++i)
        if (m.triangles[i] < 0 || size_t(m.triangles[i]) >= m.vertices.size())
            throw std::invalid_argument(fmt::format("triangle index {} is outside the {} vertices",
                                                    m.triangles[i], m.vertices.size()));
}

// Call this after the indices are checked. Arrays that were given are left alone.
void complete(Mesh& m) {
    if (m.uv.empty()) m.uv.assign(m.vertices.size(), Vector2::zero());
    if (m.normals.empty()) makeNormals(m);
}

}  // namespace

// Starts from the first vertex, not from zero, so a mesh lying away from the origin does not get
// bounds stretched to reach it.
Vector3 Mesh::boundsMin() const {
    if (vertices.empty()) return Vector3::zero();
    Vector3 lo = vertices[0];
    for (auto& v : vertices) lo = {std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z)};
    return lo;
}

Vector3 Mesh::boundsMax() const {
    if (vertices.empty()) return Vector3::zero();
    Vector3 hi = vertices[0];
    for (auto& v : vertices) hi = {std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z)};
    return hi;
}

// Works in one pass, so a face can refer only to vertices on earlier lines. Blank and comment
// lines are skipped but still counted, which keeps the line number in an error right.
Mesh Mesh::Parse(const std::string& text) {
    Mesh m;
    std::istringstream in(text);
    std::string line;
    int lineNo = 0;
    bool anyNormal = false, anyWithout = false;
    while (std::getline(in, line)) {
        ++lineNo;
        if (auto hash = line.find('#'); hash != std::string::npos) line.resize(hash);
        std::istringstream words(line);
        std::string kind;
        if (!(words >> kind)) continue;
        auto fail = [&](const std::string& why) {
            throw std::invalid_argument(fmt::format("line {}: {}", lineNo, why));
        };
        if (kind == "v") {
            std::vector<float> f;
            std::string w;
            // Numbers are taken as words and must be used up to the last character: "1.5x" stops
            // strtof at the x and is refused. Reading floats straight from the stream would end
            // the loop there without an error.
            while (words >> w) {
                char* end = nullptr;
                float x = std::strtof(w.c_str(), &end);
                if (end != w.c_str() + w.size() || !std::isfinite(x))
                    fail(fmt::format("\"{}\" is not a number", w));
                f.push_back(x);
            }
            if (f.size() != 5 && f.size() != 8)
                fail(fmt::format("a vertex takes 5 or 8 numbers, got {}", f.size()));
            m.vertices.push_back({f[0], f[1], f[2]});
            m.uv.push_back({f[3], f[4]});
            if (f.size() == 8) {
                m.normals.push_back({f[5], f[6], f[7]});
                anyNormal = true;
            } else {
                anyWithout = true;
            }
            // Tested at each vertex, so the error names the first line that departs from those
            // before it. A mixed list would leave normals shorter than vertices and out of step
            // with them.
            if (anyNormal && anyWithout) fail("normals are given for some vertices, not all");
        } else if (kind == "f") {
            long long idx[3];
            for (auto& i : idx) {
                std::string w;
                char* end = nullptr;
                if (!(words >> w)) fail("a triangle takes 3 vertex indices");
                // A number too large for long long comes back as its largest value, which the
                // range test then refuses. Passing that test also comes before the cast to int
                // below.
                i = std::strtoll(w.c_str(), &end, 10);
                if (end != w.c_str() + w.size()) fail(fmt::format("\"{}\" is not an index", w));
                if (i < 0 || i >= (long long)m.vertices.size())
                    fail(fmt::format("vertex {} is not defined above", w));
            }
            // A fourth index is an error; a quad must be written as two triangles.
            if (std::string rest; words >> rest) fail("a triangle takes 3 vertex indices");
            for (auto i : idx) m.triangles.push_back(int(i));
        } else {
            fail(fmt::format("unknown record \"{}\"", kind));
        }
    }
    complete(m);
    return m;
}

// Mesh colliders find their meshes by name here.
const bool kCollidersUseMeshes = (TriangleMesh::setLookup([](const std::string& name) {
                                      // The comma expression calls setLookup while the constant is
                                      // being initialised, and the constant's own value is just
                                      // true. The pointer handed over shares ownership with the
                                      // cached Mesh.
                                      return std::shared_ptr<TriangleMesh>(Mesh::Load(name));
                                  }),
                                  true);

// The cache is asked first, so a mesh registered by Create as "box" takes the place of the
// built-in one. A primitive's name is answered before any file is looked for.
std::shared_ptr<Mesh> Mesh::Load(const std::string& name) {
    auto& cache = meshes();
    if (auto hit = cache.find(name)) return hit;
    if (auto p = primitives().find(name); p != primitives().end()) {
        auto m = std::make_shared<Mesh>(p->second());
        m->name = name;
        cache.put(name, m);
        return m;
    }
    // Parse reports by throwing, while the cache's reader reports through why and a null pointer,
    // so the exception is turned into that form here.
    return cache.load(name, {{".mesh", [](const std::filesystem::path& path, std::string& why) {
                                  std::ifstream in(path);
                                  if (!in) {
                                      why = "cannot be read";
                                      return std::shared_ptr<Mesh>();
                                  }
                                  std::stringstream text;
                                  text << in.rdbuf();
                                  try {
                                      return std::make_shared<Mesh>(Parse(text.str()));
                                  } catch (const std::invalid_argument& e) {
                                      why = e.what();
                                      return std::shared_ptr<Mesh>();
                                  }
                              }}});
}

// The mesh is checked and completed before it is put in the cache, so when the data is refused the
// name keeps what it had. The rethrow adds the mesh's name to the message.
std::shared_ptr<Mesh> Mesh::Create(const std::string& name, std::vector<Vector3> vertices,
                                   std::vector<int> triangles, std::vector<Vector2> uv,
                                   std::vector<Vector3> normals) {
    if (name.empty()) throw std::invalid_argument("a mesh needs a name");
    auto m = std::make_shared<Mesh>();
    m->name = name;
    m->vertices = std::move(vertices);
    m->triangles = std::move(triangles);
    m->uv = std::move(uv);
    m->normals = std::move(normals);
    try {
        validate(*m);
    } catch (const std::invalid_argument& e) {
        throw std::invalid_argument(fmt::format("mesh \"{}\": {}", name, e.what()));
    }
    complete(*m);
    meshes().put(name, m);
    return m;
}

}  // namespace eng
