// The car table and the lists written from it: the bundled scenes must hold exactly what
// tools/make_car_lists.py writes from content/cars/cars.json, so an edit to one side only
// fails here, and a table the script cannot use is refused with its car and field named.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/runtime.h"

namespace fs = std::filesystem;

namespace {

// Reads the whole file as raw bytes, so later comparisons are byte for byte. A file that cannot be
// opened comes back as an empty string, the same as an empty file.
std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Replaces the file's whole content. The temporary stream is flushed and closed at the end of the
// statement, so a script started afterwards reads the new bytes.
void spill(const fs::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
}

// The bundled content folder, looked up once. Tests read it but make their edits in the fixture's
// copy; run() also finds the script from it, in the tools folder beside it.
const fs::path& contentDir() {
    static const fs::path dir = fs::path(eng::Runtime::defaultContentDir());
    return dir;
}

// Every file the script reads or writes, as bundled.
const char* const kWritten[] = {"scenes/Gameplay.scene.json", "scenes/MainMenu.scene.json",
                                "resources/TestDriveSpot.prefab.json"};

// What one run of the script left behind. The tests expect status 0 for success, 1 for lists that
// do not match and 2 for a refused table; -1 means the command did not exit normally. The field
// order matters, since run() fills the struct by position.
struct ScriptRun {
    int status;
    std::string err;
    std::string out;
};

class CarListsTest : public ::testing::Test {
protected:
    void SetUp() override { fresh(); }
    void TearDown() override { fs::remove_all(dir_); }

    // A copy of what the script reads and writes, as bundled.
    void fresh() {
        // Removing a folder that is not there is no error, so this works for the first call from
        // SetUp as well as between the cases of a loop, where it drops the previous case's edit.
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "content");
        // The materials, car data and prefabs are needed as well as the lists, because the script
        // looks up the names in the table there: a car called Saloon is refused for want of
        // cardata/Saloon.json.
        for (const char* sub : {"cars", "scenes", "resources", "materials", "cardata"})
            fs::copy(contentDir() / sub, dir_ / "content" / sub, fs::copy_options::recursive);
    }

    // Static and given its content folder, so the same code can check the bundled tree or the
    // edited copy. The args go into the command unquoted: an empty string adds no argument, which
    // makes it a writing run.
    static ScriptRun run(const fs::path& content, const std::string& args) {
        const fs::path script = contentDir().parent_path() / "tools" / "make_car_lists.py";
        // The process id keeps test processes running side by side from sharing output files.
        // Within one process the runs follow each other, so the names can be used again.
        const fs::path out = fs::temp_directory_path() / fmt::format("car_lists_out_{}", ::getpid());
        const fs::path err = fs::temp_directory_path() / fmt::format("car_lists_err_{}", ::getpid());
        const std::string cmd = fmt::format("python3 '{}' --content '{}' {} >'{}' 2>'{}'", script.string(),
                                            content.string(), args, out.string(), err.string());
        const int raw = std::system(cmd.c_str());
        // std::system returns a wait status, not the exit code, so it has to be decoded before it
        // can be compared with 0, 1 or 2. Both output files are read here, ahead of their removal
        // below.
        ScriptRun r{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, slurp(err), slurp(out)};
        fs::remove(out);
        fs::remove(err);
        return r;
    }
    ScriptRun run(const std::string& args) const { return run(dir_ / "content", args); }

    // Replaces the one occurrence of `from` in the copied file.
    void edit(const std::string& file, const std::string& from, const std::string& to) {
        const fs::path p = dir_ / "content" / file;
        std::string text = slurp(p);
        const size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        // Searching from at + 1 finds a second match even if it overlaps the first. With two
        // matches the edit might land on the wrong car, so the case texts carry enough context to
        // be unique: the comma in "menuPrice": 800, keeps it from matching 8000.
        ASSERT_EQ(text.find(from, at + 1), std::string::npos) << from << " is there twice";
        spill(p, text.replace(at, from.size(), to));
    }
    // The bytes of the three written files by path, so two snapshots compare with a plain ==. The
    // table cars.json is not among them, so an edit to it does not show up here.
    std::map<std::string, std::string> written() const {
        std::map<std::string, std::string> out;
        for (const char* f : kWritten) out[f] = slurp(dir_ / "content" / f);
        return out;
    }

    const fs::path dir_ = fs::temp_directory_path() / fmt::format("gearloft_car_lists_{}", ::getpid());
};

TEST_F(CarListsTest, BundledListsAreWhatTheTableWrites) {
    // This run is on the real content, so --check matters: without it the script would write to
    // the bundled files.
    const ScriptRun r = run(contentDir(), "--check");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");

    // The game ships sixteen cars, every one of them named once.
    const auto table = nlohmann::json::parse(slurp(contentDir() / "cars" / "cars.json"));
    ASSERT_EQ(table.at("cars").size(), 16u);
    std::set<std::string> names;
    // insert() reports false for a name already in the set, which is how a duplicate shows.
    // Indexing a const json needs the key to exist; the at() above has already thrown if it does
    // not.
    for (const auto& car : table["cars"]) EXPECT_TRUE(names.insert(car.at("name")).second);
}

// An edit to one side only is found and named; writing the lists again puts the scene back
// as the table has it, touching nothing else, and a second run changes nothing.
TEST_F(CarListsTest, AnEditToOneSideOnlyIsFoundAndWrittenBack) {
    struct Case {
        const char* name;
        const char* file;
        const char* from;
        const char* to;
        const char* stale;  // the lists named, one a line
        // True where the edit is in a scene or prefab, since the untouched table then restores the
        // bundled bytes. False where the edit is in the table, since the lists then follow the new
        // table and must differ from the bundled ones.
        bool sceneBack;     // the written files come back as bundled
    };
    const std::string tail = " does not match cars/cars.json; run python3 tools/make_car_lists.py\n";
    const Case cases[] = {
        {"MenuPriceInTheTable", "cars/cars.json", R"("menuPrice": 800,)", R"("menuPrice": 900,)",
         "scenes/MainMenu.scene.json: Menu > VL_MainMenuManager.mainMenuManager_CarsPrice", false},
        {"CataloguePriceInTheScene", "scenes/Gameplay.scene.json", R"("price": 5000,)", R"("price": 4000,)",
         "scenes/Gameplay.scene.json: GarageUI > override \"Catalogue\" > CarSelector.car", true},
        {"GlassInTheTable", "cars/cars.json", R"("materials": { "body": "cars/Van" })",
         R"("materials": { "body": "cars/Van", "glass": "Glass" })",
         "scenes/Gameplay.scene.json: Player Cars > children\n"
         "scenes/Gameplay.scene.json: Player Cars > CarMaterials.perCar\n"
         "scenes/Gameplay.scene.json: GarageUI > override \"Paint\" > ChangeColor.GMat\n"
         "scenes/Gameplay.scene.json: Garage Showroom > children\n"
         "scenes/MainMenu.scene.json: VehicleDisplay > children\n"
         "scenes/MainMenu.scene.json: Showroom Paint > ChangeColor.GMat\n"
         "scenes/MainMenu.scene.json: Showroom Paint > CarMaterials.perCar",
         false},
        {"DisplayCarInThePrefab", "resources/TestDriveSpot.prefab.json",
         R"("name": "Limo", "override": { "Body": { "MeshRenderer": { "sharedMaterials": ["cars/Limo"])",
         R"("name": "Limo", "override": { "Body": { "MeshRenderer": { "sharedMaterials": ["cars/Jeep"])",
         "resources/TestDriveSpot.prefab.json: TestDriveSpot/Cars > children", true},
        {"SliderButtonMoved", "scenes/Gameplay.scene.json", R"("anchoredPosition": [110, -110])",
         R"("anchoredPosition": [120, -110])",
         "scenes/Gameplay.scene.json: Canvas/Cars Slider/Drive Now > children", true},
    };
    // Taken while the copy from SetUp is still unedited, as the reference for the cases below.
    const auto bundled = written();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        edit(c.file, c.from, c.to);
        const auto edited = written();

        ScriptRun check = run("--check");
        EXPECT_EQ(check.status, 1);
        std::string expected;
        // Each name in stale becomes a full line of output, prefix and tail included. The lines
        // are looked up one by one, so their order is not checked.
        for (std::istringstream lines(c.stale); std::getline(lines, expected);) {
            const std::string line = "make_car_lists: " + expected + tail;
            EXPECT_NE(check.err.find(line), std::string::npos) << check.err;
        }
        // Rules out extra complaints. The names in stale have a newline between them but none at
        // the end, hence the + 1: the glass case has seven names and six newlines, and must give
        // seven lines.
        EXPECT_EQ(std::count(check.err.begin(), check.err.end(), '\n'),
                  std::count(c.stale, c.stale + strlen(c.stale), '\n') + 1)
            << check.err;
        EXPECT_EQ(written(), edited) << "--check writes nothing";

        ScriptRun write = run("");
        EXPECT_EQ(write.status, 0) << write.err;
        const auto once = written();
        if (c.sceneBack) EXPECT_EQ(once, bundled);
        else EXPECT_NE(once, bundled);
        EXPECT_EQ(run("--check").status, 0);
        // A run that finds the lists up to date prints nothing to stdout.
        EXPECT_EQ(run("").out, "");
        EXPECT_EQ(written(), once) << "a second run changes nothing";
    }
}

TEST_F(CarListsTest, ATableTheScriptCannotUseIsRefusedNamingTheCarAndField) {
    struct Case {
        const char* name;
        const char* from;
        const char* to;
        const char* err;  // after "make_car_lists: cars/cars.json: "
    };
    // Indexes in the messages count from 0, so cars[11] is the twelfth car. UnknownShowroomModel
    // runs on into the Roadster line to pin the edit to Sedan, the car before it. A ninth car in a
    // row is an error of the row, so that message starts with slider and has no car index. In
    // NotJson, two spaces of indent and the nine characters of "cars": [ put the stray comma at
    // column 12.
    const Case cases[] = {
        {"TwoCarsOfOneName", R"("name": "Sedan")", R"("name": "Coupe")",
         "cars[1] (Coupe) > name: also car 0's name"},
        {"NoCarData", R"("name": "Sedan")", R"("name": "Saloon")",
         "cars[1] (Saloon) > name: no car data named \"Saloon\" (cardata/Saloon.json)"},
        {"NoSuchMaterial", R"("body": "cars/Roadster")", R"("body": "cars/Roadstar")",
         "cars[2] (Roadster) > materials.body: no material named \"cars/Roadstar\" "
         "(materials/cars/Roadstar.json)"},
        {"OnePaintForTwoCars", R"("body": "cars/Muscle")", R"("body": "cars/Coupe")",
         "cars[3] (Muscle) > materials.body: \"cars/Coupe\" is also Coupe's paint; each car's "
         "body is a material of its own"},
        {"OutsideTheContent", R"("body": "cars/Muscle")", R"("body": "../../etc/passwd")",
         "cars[3] (Muscle) > materials.body: \"../../etc/passwd\" leaves the content folder"},
        {"NoSuchModel", R"("model": "PlayerCar")", R"("model": "PlayerVan")",
         "cars[0] (Coupe) > model: no prefab named \"PlayerVan\" (resources/PlayerVan.prefab.json)"},
        {"UnknownShowroomModel", R"("showroom": { "prefab": "ShowroomCar" } },
    { "name": "Roadster")",
         R"("showroom": { "prefab": "ShowroomVan" } },
    { "name": "Roadster")",
         "cars[1] (Sedan) > showroom.prefab: expected \"ShowroomCar\" or \"ShowroomBike\""},
        {"PriceAsText", R"("menuPrice": 800,)", R"("menuPrice": "800",)",
         "cars[1] (Sedan) > menuPrice: expected a whole number of coins, 0 or more"},
        {"TwoRepairPrices", R"("repairPrices": [300, 900, 1800])", R"("repairPrices": [300, 900])",
         "cars[0] (Coupe) > repairPrices: expected three whole numbers, one per damage level"},
        {"HomeOfTwoAxes", R"("home": [-140, 0.7, -168])", R"("home": [-140, 0.7])",
         "cars[0] (Coupe) > home: expected [x, y, z]"},
        {"UnknownField", R"("slider": "Bring Beside",
      "menuPrice": 0)",
         R"("slider": "Bring Beside", "colour": 1,
      "menuPrice": 0)",
         "cars[0] (Coupe) > colour: not a car field"},
        {"NoSuchSliderRow", R"("name": "Van", "materials": { "body": "cars/Van" }, "home": [-52, 0.7, -168], "slider": "Drive Now")",
         R"("name": "Van", "materials": { "body": "cars/Van" }, "home": [-52, 0.7, -168], "slider": "Park")",
         "cars[11] (Van) > slider: expected \"Bring Beside\" or \"Drive Now\""},
        {"ANinthCarInARow", R"("name": "Van", "materials": { "body": "cars/Van" }, "home": [-52, 0.7, -168], "slider": "Drive Now")",
         R"("name": "Van", "materials": { "body": "cars/Van" }, "home": [-52, 0.7, -168], "slider": "Bring Beside")",
         "slider: the \"Bring Beside\" row holds 8 cars, Van is the 9th"},
        {"NotJson", R"("cars": [)", R"("cars": [,)", "line 9, column 12: Expecting value"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        edit("cars/cars.json", c.from, c.to);
        const auto before = written();
        // Checking and writing must refuse alike. One fresh copy serves both runs, because a
        // refused run leaves the files as they were.
        for (const char* args : {"--check", ""}) {
            ScriptRun r = run(args);
            EXPECT_EQ(r.status, 2) << args;
            // Compares the whole of stderr, so the script must stop at one message, with no second
            // complaint or Python traceback after it.
            EXPECT_EQ(r.err, fmt::format("make_car_lists: cars/cars.json: {}\n", c.err)) << args;
        }
        EXPECT_EQ(written(), before) << "nothing is written from a refused table";
    }
}

}  // namespace
