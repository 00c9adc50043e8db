// The player's cars outside the garage wear what the garage stored for them from the first
// frame of a run: the house parks them with their data's look, and the stored paint, glass,
// wheels, neon and plate go over it, with the garage UI never shown.
#include "garage/change_color.h"
#include "platform/core/scene_file.h"
#include "platform/render/text_mesh.h"
#include "tests/garage/garage_fixture.h"

using namespace eng;
using namespace gearloft;
using gearloft::testing::GarageTest;

namespace {

class StreetLookTest : public GarageTest {
protected:
    void SetUp() override {
        GarageTest::SetUp();
        for (int i = 0; i < kCars; ++i) {
            const std::string n = std::to_string(i);
            Material::Create("glass_" + n)->SetColor("_Color", {0, 0, 0, 0.45f});
            Material::Create("wheel_" + n)->SetColor("_Color", {0.5f, 0.5f, 0.5f, 1});
            Material::Create("neon_" + n)->SetColor("_Color", {0, 0, 0, 1});
        }
        Texture::Create("street_rust", 4, 4);
        SceneManager::registerScene({"Gameplay", 1, {"GamePlay"}, [](Scene& s) {
                                         loadObjects(streetScene(), s, "street");
                                     }});
    }

    static json list(const std::string& prefix) {
        json out = json::array();
        for (int i = 0; i < kCars; ++i) out.push_back(prefix + std::to_string(i));
        return out;
    }

    // The garage scene with a house parking every car, each car with a plate, and the paint
    // controller given the cars' own materials.
    static json streetScene() {
        json s = garageScene();
        json& objects = s["objects"];
        json records = json::array(), plates = json::array();
        for (int i = 0; i < kCars; ++i) {
            const std::string car = "Cars/Car" + std::to_string(i);
            records.push_back({{"player_House_Cars", ref(car)}});
            objectAt(objects, car)["children"].push_back(node("Plate", {{{"type", "TextMesh"}}}));
            plates.push_back(ref(car + "/Plate"));
        }
        objects.push_back(
            node("House", {{{"type", "VL_Player_House"}, {"Player_House_Player_Cars", records}}}));
        for (json& o : objects)
            if (o.value("prefab", "") == "GarageUI")
                o["override"]["Paint"] = {{"ChangeColor",
                                           {{"Mat", list("paint_")},
                                            {"colorMat", list("paint_")},
                                            {"GMat", list("glass_")},
                                            {"w1Mat", list("wheel_")},
                                            {"Nmat", list("neon_")},
                                            {"PlateTexts", plates},
                                            {"RustTexture", "street_rust"}}}};
        return s;
    }
    static Material& mat(const std::string& name) { return *Material::Load(name); }
};

TEST_F(StreetLookTest, ParkedCarsWearWhatTheGarageStoredBeforeItIsEverShown) {
    own(0);
    own(1);
    Prefs().SetFloat("0RedMat", 0.1f);
    Prefs().SetFloat("0GreenMat", 0.2f);
    Prefs().SetFloat("0BlueMat", 0.9f);
    Prefs().SetFloat("0MetalMat", 0.8f);
    Prefs().SetFloat("0GlassR", 0.1f);
    Prefs().SetFloat("0GlassG", 0.7f);
    Prefs().SetFloat("0GlassB", 0.2f);
    Prefs().SetFloat("0GlassA", 0.6f);
    Prefs().SetFloat("0wheel1R", 1);
    Prefs().SetFloat("0wheel1G", 0.5f);
    Prefs().SetFloat("0wheel1B", 0);
    Prefs().SetFloat("0neonG", 1);
    Prefs().SetString("Plate_Text0", "GL 42");
    Prefs().SetInt("RustTexture0", 1);
    arrive();
    ASSERT_FALSE(shown("GarageUI"));

    EXPECT_EQ(mat("paint_0").color(), Color(0.1f, 0.2f, 0.9f, 255)) << "not the data's blue";
    EXPECT_FLOAT_EQ(mat("paint_0").GetFloat("_Metallic"), 0.8f);
    EXPECT_EQ(mat("paint_0").GetTexture("_DetailAlbedoMap"), nullptr) << "washed";
    EXPECT_EQ(mat("glass_0").color(), Color(0.1f, 0.7f, 0.2f, 0.6f));
    EXPECT_EQ(mat("wheel_0").color(), Color(1, 0.5f, 0, 1));
    EXPECT_EQ(mat("neon_0").color(), Color(0, 1, 0, 1));
    EXPECT_EQ(comp<TextMesh>("Cars/Car0/Plate")->text, "GL 42");

    // Nothing stored: the data's colour and the scene's glass, wheels and neon, still rusty.
    EXPECT_EQ(mat("paint_1").color(), Color(0, 0, 1, 1));
    EXPECT_EQ(mat("paint_1").GetTexture("_DetailAlbedoMap"), Texture::Load("street_rust"));
    EXPECT_EQ(mat("glass_1").color(), Color(0, 0, 0, 0.45f));
    EXPECT_EQ(mat("wheel_1").color(), Color(0.5f, 0.5f, 0.5f, 1));
    EXPECT_EQ(comp<TextMesh>("Cars/Car1/Plate")->text, "");
}

// Opening the garage on one car changes nothing the street showed of the others.
TEST_F(StreetLookTest, OpeningTheGarageLeavesTheOtherCarsAsTheStreetShowedThem) {
    own(0);
    own(1);
    Prefs().SetFloat("1RedMat", 0.3f);
    Prefs().SetFloat("1wheel1B", 0.9f);
    arrive();
    const Color paint1 = mat("paint_1").color(), wheel1 = mat("wheel_1").color();
    const Color paint2 = mat("paint_2").color();
    getInto(0);
    openUi();
    EXPECT_EQ(mat("paint_1").color(), paint1);
    EXPECT_EQ(mat("wheel_1").color(), wheel1);
    EXPECT_EQ(mat("paint_2").color(), paint2);
}

}  // namespace
