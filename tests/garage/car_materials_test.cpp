/*
 * Loads a two-car scene from text and checks which material each renderer, projector and paint
 * list ends up holding. SetUp writes the material files, load() builds the objects that name them,
 * and CarMaterials has by then put each car's own copies in place of the files listed in its
 * perCar. The checks compare pointers, so two equal-looking materials do not pass for one. The
 * second test loads twice, because a car's copies have to outlast the objects that wore them.
 */
#include "garage/car_materials.h"

#include <gtest/gtest.h>

#include "garage/change_color.h"
#include "platform/core/engine.h"
#include "platform/core/scene_file.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/projector.h"
#include "tests/render/content_root.h"

namespace gearloft {
namespace {

using namespace eng;
using nlohmann::json;

// Two cars whose models name one glass, one wheel and one neon file, each car with a street
// model (two rims, a neon projector) and a turntable model, and the paint controller's lists
// naming the same files, as the car table writes them.
class CarMaterialsTest : public eng::testing::ContentRootTest {
protected:
    // The base SetUp runs first, since write() needs the content root it prepares. The files must
    // be there before load(), which names them without folder prefix or extension: "cars/Glass" is
    // materials/cars/Glass.json.
    void SetUp() override {
        ContentRootTest::SetUp();
        write("materials/cars/Glass.json", R"({ "colors": { "_Color": [0, 0, 0, 0.45] } })");
        write("materials/cars/Wheel.json", R"({ "colors": { "_Color": [0.55, 0.55, 0.58] } })");
        write("materials/cars/Neon.json", R"({ "colors": { "_Color": [0, 0, 0] } })");
        write("materials/cars/Red.json", R"({ "colors": { "_Color": [0.8, 0.1, 0.1] } })");
        write("materials/cars/Blue.json", R"({ "colors": { "_Color": [0.1, 0.3, 0.8] } })");
    }

    // Doubled braces come out as single ones in the JSON. The result goes into car() and load() as
    // an argument, which the formatter does not parse again, so its single braces do no harm
    // there.
    static std::string part(const char* name, const char* material) {
        return fmt::format(R"({{ "name": "{}", "components": [ {{ "type": "MeshRenderer", "sharedMaterials": ["{}"] }} ] }})",
                           name, material);
    }
    static std::string car(const char* name, const char* body) {
        return fmt::format(R"({{ "name": "{}", "children": [ {}, {}, {}, {},
            {{ "name": "Neon", "components": [ {{ "type": "Projector", "material": "cars/Neon" }} ] }} ] }})",
                           name, part("Body", body), part("Cabin", "cars/Glass"),
                           part("Rim FL", "cars/Wheel"), part("Rim FR", "cars/Wheel"));
    }
    // One load of the scene's objects, under roots of their own.
    std::vector<GameObject*> load() {
        // The tests take the returned roots by position: 0 is Cars, 1 Showroom, 2 Paint.
        // Showroom's models and Paint are inactive, so the copies have to reach objects that are
        // switched off as well. A new perCar entry needs its matching list in ChangeColor, one
        // item per car in the order Red, Blue.
        const std::string text = fmt::format(R"({{ "objects": [
            {{ "name": "Cars", "children": [ {}, {} ],
              "components": [ {{ "type": "CarMaterials", "paint": {{ "ref": "Paint" }},
                "perCar": ["cars/Glass", "cars/Wheel", "cars/Neon"],
                "cars": [ {{ "name": "Red", "parts": [ {{ "ref": "Cars/Red" }}, {{ "ref": "Showroom/Red" }} ] }},
                          {{ "name": "Blue", "parts": [ {{ "ref": "Cars/Blue" }}, {{ "ref": "Showroom/Blue" }} ] }} ] }} ] }},
            {{ "name": "Showroom", "children": [
                {{ "name": "Red", "active": false, "children": [ {} ] }},
                {{ "name": "Blue", "active": false, "children": [ {} ] }} ] }},
            {{ "name": "Paint", "active": false, "components": [ {{ "type": "ChangeColor",
                "Mat": ["cars/Red", "cars/Blue"], "colorMat": ["cars/Red", "cars/Blue"],
                "GMat": ["cars/Glass", "cars/Glass"], "w1Mat": ["cars/Wheel", "cars/Wheel"],
                "Nmat": ["cars/Neon", "cars/Neon"] }} ] }} ] }})",
                                             car("Red", "cars/Red"), car("Blue", "cars/Blue"),
                                             part("Cabin", "cars/Glass"), part("Cabin", "cars/Glass"));
        return loadObjects(json::parse(text), *Engine::activeScene(), "cars.scene.json");
    }
    // The path is relative to the root and must lead to an object with a MeshRenderer. The raw
    // pointer is returned so that callers can ask whether two renderers hold the very same
    // material.
    static Material* at(GameObject* root, const char* path) {
        return root->transform()->Find(path)->gameObject()->GetComponent<MeshRenderer>()->sharedMaterial().get();
    }
};

TEST_F(CarMaterialsTest, EachCarWearsOneCopyOfItsOwnOnEveryModelAndInThePaintLists) {
    auto roots = load();
    GameObject* cars = roots[0];
    GameObject* showroom = roots[1];
    auto* paint = roots[2]->GetComponent<ChangeColor>();
    ASSERT_TRUE(paint);
    const auto glass = Material::Load("cars/Glass");

    const char* names[] = {"Red", "Blue"};
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(names[i]);
        const std::string car = names[i];
        // The driving model's cabin is the yardstick: the turntable model and the glass list are
        // then held against this one pointer.
        Material* cabin = at(cars, (car + "/Cabin").c_str());
        EXPECT_NE(cabin, glass.get()) << "a copy, not the file's material";
        EXPECT_EQ(cabin->GetColor("_Color"), Color(0, 0, 0, 0.45f)) << "with the file's properties";
        EXPECT_EQ(at(showroom, (car + "/Cabin").c_str()), cabin) << "the turntable model shows it too";
        EXPECT_EQ(paint->GMat[i].get(), cabin);
        Material* rim = at(cars, (car + "/Rim FL").c_str());
        EXPECT_EQ(at(cars, (car + "/Rim FR").c_str()), rim) << "all the car's rims wear one";
        EXPECT_EQ(paint->w1Mat[i].get(), rim);
        // Neon hangs on a Projector and not on a MeshRenderer, so at() cannot fetch it.
        auto* neon = cars->transform()->Find(car + "/Neon")->gameObject()->GetComponent<Projector>();
        EXPECT_EQ(paint->Nmat[i], neon->material);
        // Each car's paint is a file of its own already: not copied.
        EXPECT_EQ(at(cars, (car + "/Body").c_str()), Material::Load("cars/" + car).get());
        EXPECT_EQ(paint->Mat[i], Material::Load("cars/" + car));
    }
    // The loop only shows that each car agrees with itself, which one copy shared by both cars
    // would also satisfy. These three lines tell the cars apart.
    EXPECT_NE(paint->GMat[0], paint->GMat[1]);
    EXPECT_NE(paint->w1Mat[0], paint->w1Mat[1]);
    EXPECT_NE(paint->Nmat[0], paint->Nmat[1]);

    // Tinting one car's glass leaves the other's, and the file's, alone.
    paint->GMat[0]->SetColor("_Color", {0.1f, 0.7f, 0.2f, 0.45f});
    EXPECT_EQ(at(cars, "Blue/Cabin")->GetColor("_Color"), Color(0, 0, 0, 0.45f));
    EXPECT_EQ(glass->GetColor("_Color"), Color(0, 0, 0, 0.45f));
}

// As with a file per car, what the garage set is still on the car when a scene loads again.
TEST_F(CarMaterialsTest, ASceneLoadedAgainGetsTheCarsSameCopies) {
    auto first = load();
    Material* red = at(first[0], "Red/Cabin");
    // The new tint differs from the file's black, so finding it after the second load shows that
    // the copy was not filled from the file again.
    red->SetColor("_Color", {0.5f, 0.15f, 0.75f, 0.45f});
    for (GameObject* go : first) Destroy(go);
    // A frame runs between the Destroy calls and the second load, to let the engine deal with the
    // first set of objects before new ones of the same names arrive.
    frame();

    auto again = load();
    EXPECT_EQ(at(again[0], "Red/Cabin"), red);
    EXPECT_EQ(at(again[0], "Red/Cabin")->GetColor("_Color"), Color(0.5f, 0.15f, 0.75f, 0.45f));
    EXPECT_NE(at(again[0], "Blue/Cabin"), red);
}

}  // namespace
}  // namespace gearloft
