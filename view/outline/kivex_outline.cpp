#include "view/outline/kivex_outline.h"

#include <algorithm>
#include <unordered_set>

#include "platform/core/log.h"
#include "platform/render/mesh_renderer.h"
#include "view/outline/smooth_normals.h"

namespace gearloft {
using namespace eng;

namespace {

// Depth comparisons as the outline shaders read "_ZTest" (Direct3D 11's numbering).
constexpr float kLessEqual = 4;
constexpr float kGreater = 5;
constexpr float kAlways = 8;

// Components of type T on the object and every descendant shown, in scene order. Walked by
// activeSelf: while an object wakes, its own components run before its children are marked
// active, so activeInHierarchy below it does not yet say what will show.
template <class T>
void collectShown(GameObject* go, std::vector<T*>& out) {
    for (auto& c : go->components())
        if (auto* t = dynamic_cast<T*>(c.get()); t && t->alive()) out.push_back(t);
    for (Transform* child : go->transform()->children())
        if (child->gameObject()->activeSelf()) collectShown(child->gameObject(), out);
}

template <class T>
std::vector<T*> shownUnder(GameObject* go) {
    std::vector<T*> out;
    collectShown(go, out);
    return out;
}

std::shared_ptr<Material> copyOf(const char* resource, const std::string& copyName,
                                 const GameObject& owner) {
    auto source = Material::Load(resource);
    if (!source) {
        Debug::LogError(fmt::format("Kivex_Outline on {}: no material \"{}\", so no outline",
                                    owner.path(), resource));
        return nullptr;
    }
    auto copy = std::make_shared<Material>(*source);
    copy->name = copyName;
    return copy;
}

void eraseFirst(std::vector<std::shared_ptr<Material>>& list, const std::shared_ptr<Material>& m) {
    auto it = std::find(list.begin(), list.end(), m);
    if (it != list.end()) list.erase(it);
}

}  // namespace

void Kivex_Outline::Awake() {
    renderers.clear();
    for (Renderer* r : shownUnder<Renderer>(gameObject())) renderers.emplace_back(r);
    outlineMaskMaterial = copyOf(kMaskMaterial, "OutlineMask (Instance)", *gameObject());
    outlineFillMaterial = copyOf(kFillMaterial, "OutlineFill (Instance)", *gameObject());
    LoadSmoothNormals();
    needsUpdate = true;
}

void Kivex_Outline::OnEnable() {
    if (!outlineMaskMaterial || !outlineFillMaterial) return;
    for (auto& r : renderers) {
        if (!r) continue;
        r->sharedMaterials.push_back(outlineMaskMaterial);
        r->sharedMaterials.push_back(outlineFillMaterial);
    }
}

// Only the outline's own two go: whatever else was put in the list since stays.
void Kivex_Outline::OnDisable() {
    if (!outlineMaskMaterial || !outlineFillMaterial) return;
    for (auto& r : renderers) {
        if (!r) continue;
        eraseFirst(r->sharedMaterials, outlineMaskMaterial);
        eraseFirst(r->sharedMaterials, outlineFillMaterial);
    }
}

void Kivex_Outline::OnDestroy() {
    outlineMaskMaterial.reset();
    outlineFillMaterial.reset();
}

void Kivex_Outline::Update() {
    if (!needsUpdate) return;
    needsUpdate = false;
    UpdateMaterialProperties();
}

void Kivex_Outline::UpdateMaterialProperties() {
    if (!outlineMaskMaterial || !outlineFillMaterial) return;
    Material& mask = *outlineMaskMaterial;
    Material& fill = *outlineFillMaterial;
    fill.SetColor("_OutlineColor", outlineColor);
    auto set = [&](float maskTest, float fillTest, float width) {
        mask.SetFloat("_ZTest", maskTest);
        fill.SetFloat("_ZTest", fillTest);
        fill.SetFloat("_OutlineWidth", width);
    };
    switch (outlineMode) {
        case Mode::OutlineAll:
            set(kAlways, kAlways, outlineWidth);
            break;
        case Mode::OutlineVisible:
            set(kAlways, kLessEqual, outlineWidth);
            break;
        case Mode::OutlineHidden:
            set(kAlways, kGreater, outlineWidth);
            break;
        case Mode::OutlineAndSilhouette:
            set(kLessEqual, kAlways, outlineWidth);
            break;
        case Mode::SilhouetteOnly:
            set(kLessEqual, kGreater, 0);
            break;
    }
}

bool Kivex_Outline::registerMesh(const std::shared_ptr<Mesh>& mesh) {
    // Entries of freed meshes are dropped now and then; the set otherwise only grows.
    static size_t pruneAt = 1024;
    if (registeredMeshes.size() >= pruneAt) {
        std::erase_if(registeredMeshes, [](const std::weak_ptr<Mesh>& w) { return w.expired(); });
        pruneAt = std::max<size_t>(1024, registeredMeshes.size() * 2);
    }
    return registeredMeshes.insert(mesh).second;
}

void Kivex_Outline::LoadSmoothNormals() {
    // Our mesh renderer holds its mesh, so each one is both the holder and its renderer.
    for (MeshRenderer* holder : shownUnder<MeshRenderer>(gameObject())) {
        const std::shared_ptr<Mesh>& mesh = holder->sharedMesh;
        if (!mesh || !registerMesh(mesh)) continue;
        auto key = std::find(bakeKeys.begin(), bakeKeys.end(), mesh);
        const size_t index = size_t(key - bakeKeys.begin());
        std::vector<Vector3> normals;
        if (key != bakeKeys.end() && index < bakeValues.size()) {
            // Stored for a mesh that has since changed: a list of the wrong length would be
            // read past its end by the renderer, so they are made afresh.
            if (bakeValues[index].data.size() == mesh->vertices.size())
                normals = bakeValues[index].data;
            else
                Debug::LogWarning(
                    fmt::format("Kivex_Outline on {}: stored normals for mesh \"{}\" are {} for {} "
                                "vertices; smoothing them again",
                                gameObject()->path(), mesh->name, bakeValues[index].data.size(),
                                mesh->vertices.size()));
        }
        if (normals.empty()) normals = SmoothNormals(*mesh);
        mesh->uv3 = std::move(normals);
        CombineSubmeshes(*mesh, holder->sharedMaterials);
        mesh->changed();
    }
    // Skinned meshes go here, once the engine has a skinned renderer: each new one gets set 3
    // all zero (two-dimensional, no smoothing, as the mesh bends) and its submeshes merged
    // with that renderer's materials.
}

std::vector<Vector3> Kivex_Outline::SmoothNormals(const Mesh& mesh) {
    return smoothNormals(mesh.vertices, mesh.normals);
}

void Kivex_Outline::CombineSubmeshes(Mesh& mesh,
                                     const std::vector<std::shared_ptr<Material>>& materials) {
    const int count = mesh.submeshCount();
    if (count == 1 || size_t(count) > materials.size()) return;
    // Parts that follow one another already spell out every triangle in order; otherwise
    // the order is written out after the triangles.
    bool running = true;
    int total = 0;
    for (size_t i = 0; i < mesh.submeshes.size(); ++i) {
        const Mesh::SubMesh& s = mesh.submeshes[i];
        if (i > 0 &&
            s.firstIndex != mesh.submeshes[i - 1].firstIndex + mesh.submeshes[i - 1].indexCount)
            running = false;
        total += s.indexCount;
    }
    if (running) {
        mesh.submeshes.push_back({mesh.submeshes.front().firstIndex, total});
        return;
    }
    const int first = int(mesh.triangles.size());
    const std::vector<Mesh::SubMesh> parts = mesh.submeshes;
    for (const Mesh::SubMesh& s : parts)
        for (int k = 0; k < s.indexCount; ++k) {
            const int vertex = mesh.triangles[size_t(s.firstIndex + k)];
            mesh.triangles.push_back(vertex);
        }
    mesh.submeshes.push_back({first, total});
}

void Kivex_Outline::OnValidate() {
    needsUpdate = true;
    if ((!precomputeOutline && !bakeKeys.empty()) || bakeKeys.size() != bakeValues.size()) {
        bakeKeys.clear();
        bakeValues.clear();
    }
    if (precomputeOutline && bakeKeys.empty()) Bake();
}

void Kivex_Outline::Bake() {
    std::unordered_set<const Mesh*> seen;
    for (MeshRenderer* holder : shownUnder<MeshRenderer>(gameObject())) {
        const std::shared_ptr<Mesh>& mesh = holder->sharedMesh;
        if (!mesh || !seen.insert(mesh.get()).second) continue;
        bakeKeys.push_back(mesh);
        ListVector3 values;
        values.data = SmoothNormals(*mesh);
        bakeValues.push_back(std::move(values));
    }
}

using O = Kivex_Outline;
REGISTER_ENUM(O::Mode, "OutlineAll", "OutlineVisible", "OutlineHidden", "OutlineAndSilhouette",
              "SilhouetteOnly");
[[maybe_unused]] static auto gl_outline_values =
    registerRecord<O::ListVector3>("ListVector3").FIELD(data);
REGISTER(Kivex_Outline)
    .FIELD(outlineMode)
    .FIELD(outlineColor)
    .FIELD(outlineWidth)
    .FIELD(precomputeOutline)
    .FIELD(bakeKeys)
    .FIELD(bakeValues)
    .FIELD(needsUpdate)
    .PROPERTY(OutlineMode, setOutlineMode)
    .PROPERTY(OutlineColor, setOutlineColor)
    .PROPERTY(OutlineWidth, setOutlineWidth)
    .method("OnValidate", &O::OnValidate)
    .method("UpdateMaterialProperties", &O::UpdateMaterialProperties);

}  // namespace gearloft
