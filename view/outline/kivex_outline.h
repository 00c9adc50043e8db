#pragma once
// An outline (and, by mode, a silhouette) around an object and every active renderer under it.
//
// Each renderer gets two more material slots while the component is enabled: this component's
// copies of "Materials/OutlineMask" and "Materials/OutlineFill". The fill draws the outline
// from normals smoothed across hard edges, kept in the mesh's texture-coordinate set 3, so
// the outline stays closed at corners. Meshes are prepared once per run, whoever outlines
// them; several objects sharing a mesh share its smoothed normals and its extra submesh.
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/core/object.h"
#include "platform/core/reflection.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/render/renderer.h"

namespace gearloft {

class Kivex_Outline : public eng::Behaviour {
public:
    enum class Mode {
        OutlineAll = 0,
        OutlineVisible = 1,
        OutlineHidden = 2,
        OutlineAndSilhouette = 3,
        SilhouetteOnly = 4,
    };

    // The smoothed normals of one mesh, one per vertex.
    struct ListVector3 : eng::Record {
        std::vector<eng::Vector3> data;
    };

    static constexpr const char* kMaskMaterial = "Materials/OutlineMask";
    static constexpr const char* kFillMaterial = "Materials/OutlineFill";

    // Meshes already prepared this run. Held weakly, keyed by ownership rather than address:
    // a mesh freed after a scene unload can neither be kept alive by this nor mistaken for a
    // new mesh that lands at its address; that new mesh is prepared as it should be.
    using MeshSet = std::set<std::weak_ptr<eng::Mesh>, std::owner_less<std::weak_ptr<eng::Mesh>>>;
    static inline MeshSet registeredMeshes;

    Mode outlineMode = Mode::OutlineAll;
    eng::Color outlineColor = eng::Color::white();
    float outlineWidth = 2;
    bool precomputeOutline = false;
    std::vector<std::shared_ptr<eng::Mesh>> bakeKeys;
    std::vector<ListVector3> bakeValues;
    std::vector<eng::Ref<eng::Renderer>> renderers;
    std::shared_ptr<eng::Material> outlineMaskMaterial;
    std::shared_ptr<eng::Material> outlineFillMaterial;
    bool needsUpdate = false;

    Mode OutlineMode() const { return outlineMode; }
    void setOutlineMode(Mode m) {
        outlineMode = m;
        needsUpdate = true;
    }
    eng::Color OutlineColor() const { return outlineColor; }
    void setOutlineColor(eng::Color c) {
        outlineColor = c;
        needsUpdate = true;
    }
    float OutlineWidth() const { return outlineWidth; }
    void setOutlineWidth(float w) {
        outlineWidth = w;
        needsUpdate = true;
    }

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void Update() override;

    // What an editor does when a field changes: keeps the stored normals in step with
    // precomputeOutline, baking them for the meshes under the object when it is on and none
    // are stored. Called from the console, as there is no editor.
    void OnValidate();

    void LoadSmoothNormals();
    void UpdateMaterialProperties();
    static std::vector<eng::Vector3> SmoothNormals(const eng::Mesh& mesh);
    // With as many materials as submeshes or more, one more submesh holding every triangle,
    // which the outline's two slots after the renderer's own then draw. A mesh of one part,
    // or with more parts than materials, stays as it is.
    static void CombineSubmeshes(eng::Mesh& mesh,
                                 const std::vector<std::shared_ptr<eng::Material>>& materials);

private:
    static bool registerMesh(const std::shared_ptr<eng::Mesh>& mesh);
    void Bake();
};

}  // namespace gearloft
