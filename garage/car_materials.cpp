#include "garage/car_materials.h"

#include <algorithm>
#include <map>
#include <utility>

#include "garage/change_color.h"
#include "platform/render/projector.h"
#include "platform/render/renderer.h"

namespace gearloft {
using namespace eng;

REGISTER_RECORD(CarParts).FIELD(name).FIELD(parts);

REGISTER(CarMaterials).FIELD(perCar).FIELD(cars).FIELD(paint);

namespace {

struct Copy {
    std::weak_ptr<Material> source;
    std::shared_ptr<Material> material;
};

// Kept for the run, as the asset cache keeps the files: a scene loaded again gets the same
// copies. Keyed by the source too, so a content folder read afresh gets fresh copies.
std::map<std::pair<std::string, const Material*>, Copy>& copies() {
    static std::map<std::pair<std::string, const Material*>, Copy> all;
    return all;
}

}  // namespace

std::shared_ptr<Material> CarMaterials::own(const std::string& car,
                                            const std::shared_ptr<Material>& m) const {
    if (!m || std::find(perCar.begin(), perCar.end(), m) == perCar.end()) return m;
    Copy& c = copies()[{car, m.get()}];
    if (!c.material || c.source.lock() != m) c = {m, Material::Instantiate(*m)};
    return c.material;
}

void CarMaterials::Awake() {
    for (size_t i = 0; i < cars.size(); ++i) {
        const std::string& car = cars[i].name;
        for (const Ref<GameObject>& part : cars[i].parts) {
            if (!part) continue;
            for (Renderer* r : part->GetComponentsInChildren<Renderer>(true))
                for (auto& slot : r->sharedMaterials) slot = own(car, slot);
            for (Projector* p : part->GetComponentsInChildren<Projector>(true))
                p->material = own(car, p->material);
        }
        if (!paint) continue;
        for (auto* list : {&paint->Mat, &paint->colorMat, &paint->GMat, &paint->w1Mat, &paint->Nmat,
                           &paint->Smat})
            if (i < list->size()) (*list)[i] = own(car, (*list)[i]);
    }
}

}  // namespace gearloft
