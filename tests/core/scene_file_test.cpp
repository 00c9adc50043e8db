/*
 * Checks how scene and prefab files become live objects, and what is reported when they cannot. A
 * few small behaviours registered with the reflection system serve as targets; the fixture turns
 * JSON text or files into objects in the active scene and gives faults back as text to compare.
 * Later tests go through the scene and prefab registries, start-up validation, cloning and
 * reloading. Those registries, the log and a wake counter are static, so they are cleared between
 * tests, and prefabs must be registered before a scene that names them is loaded.
 */
#include <fcntl.h>
#include <sys/stat.h>

#include <array>
#include <filesystem>
#include <fstream>

#include "platform/core/reflection.h"
#include "tests/core/world_fixture.h"

using namespace eng;
using nlohmann::json;

namespace {

// Names are registered in the order of the values, so "Showroom" is 2. Files and console text may
// use only these three; 3 and -1 are refused.
enum class Mode { Car, Bike, Showroom };
REGISTER_ENUM(Mode, "Car", "Bike", "Showroom");

// Plain data rather than a behaviour: it is read as an element of Menu::levels and cannot be
// listed as a component of an object.
struct Level : Record {
    std::string title;
    int reward = 0;
};
REGISTER_RECORD(Level).field("title", &Level::title).field("reward", &Level::reward);

// The target of most references and listeners below. It records what reaches it, so a test can
// tell which of several copies was called and with what argument.
struct Panel : Behaviour {
    // Shared by all panels and kept after they are gone, so a test can show that nothing woke even
    // when a failed load has left no panel to ask.
    static inline int awakened = 0;
    int clicks = 0;
    int lastArg = -1;
    std::string lastText;
    bool woke = false;
    int level_ = 0;
    void Press() { ++clicks; }
    // Can be wired to an event in two ways: with a fixed "arg" from the file, or with the value
    // the event itself passes.
    void Pick(int i) { lastArg = i; }
    void Say(std::string s) { lastText = std::move(s); }
    void Awake() override {
        woke = true;
        ++awakened;
    }
    int level() const { return level_; }
    // Refuses before it assigns, so a bad value leaves the old level in place. It throws a plain
    // standard exception, which the loader must turn into a LoadError that names the object and
    // field.
    void setLevel(int v) {
        if (v < 0) throw std::out_of_range("no level below 0");
        level_ = v;
    }
};
// The level goes through its getter and setter instead of straight to memory; otherwise loading or
// overriding it would bypass the check for negative values.
REGISTER(Panel)
    .field(propertyField<Panel, int>("level", &Panel::level, &Panel::setLevel))
    .method("Press", &Panel::Press)
    .method("Pick", &Panel::Pick)
    .method("Say", &Panel::Say);

// Carries one field of nearly every kind a file can hold, so a single component exercises lists, a
// fixed array, an enum, vectors, references, records and events.
struct Menu : Behaviour {
    std::vector<int> prices;
    // Holds three values whatever the file gives: a list of two, such as [1.5, 2], leaves the last
    // at 0.
    std::array<float, 3> speeds{};
    Mode mode = Mode::Car;
    Vector3 offset;
    Quaternion turn;
    Color tint;
    Ref<GameObject> panel;
    // Written in the file just like panel, as the path of an object; the field's type decides
    // whether the object or its Panel is stored. An object without a Panel is an error.
    Ref<Panel> panelComponent;
    Ref<Transform> self;
    std::vector<Level> levels;
    Event<> onPlay;
    Event<int> onPick;
    bool panelWasSetAtAwake = false;
    void Awake() override {
        // Judged at the moment of waking: if references were filled in only afterwards, the handle
        // would still be null here and the flag would stay false.
        panelWasSetAtAwake = bool(panelComponent) && panelComponent->woke == false;
    }
};
// The strings are both the keys in the file and the names in error messages, as in "Menu.prices".
// A key not registered here is refused, so panelWasSetAtAwake cannot come from a file.
REGISTER(Menu)
    .field("prices", &Menu::prices)
    .field("speeds", &Menu::speeds)
    .field("mode", &Menu::mode)
    .field("offset", &Menu::offset)
    .field("turn", &Menu::turn)
    .field("tint", &Menu::tint)
    .field("panel", &Menu::panel)
    .field("panelComponent", &Menu::panelComponent)
    .field("self", &Menu::self)
    .field("levels", &Menu::levels)
    .field("onPlay", &Menu::onPlay)
    .field("onPick", &Menu::onPick);

// A field built by hand with read and write only, as some game types have.
struct Holder : Behaviour {
    Ref<GameObject> target;
};
// Supplies just the name, kind, read and write, with no direct copy. Cloning a Holder therefore
// has to write the reference out and read it back, and that route must still point the reference
// into the copy.
FieldInfo heldTarget() {
    FieldInfo f;
    f.name = "target";
    f.kind = "reference";
    // The object arrives as an untyped pointer, and the cast is valid only because this field is
    // registered on Holder and nowhere else.
    f.read = [](void* o, const json& j, LoadContext& ctx) {
        Codec<Ref<GameObject>>::read(j, static_cast<Holder*>(o)->target, ctx);
    };
    f.write = [](const void* o, SaveContext& ctx) {
        return Codec<Ref<GameObject>>::write(static_cast<const Holder*>(o)->target, ctx);
    };
    return f;
}
REGISTER(Holder).field(heldTarget());

// Menu refers to Canvas/Panel, an object listed after it, so the references cannot be resolved
// while the objects are still being built in order. The panel is inactive, so lookups for
// references have to see hidden objects too. The two onPlay listeners show a method without an
// argument and one with a fixed 7.
const char* kGood = R"({ "scene": "MainMenu", "buildIndex": 1, "objects": [
  { "name": "Menu", "position": [1, 2, 3], "components": [
    { "type": "Menu", "prices": [0, 800, 1500], "speeds": [1.5, 2], "mode": "Bike",
      "offset": [0, 1, 0], "turn": [0, 90, 0], "tint": [1, 0, 0],
      "panel": { "ref": "Canvas/Panel" }, "panelComponent": { "ref": "Canvas/Panel" },
      "self": { "id": "menu" },
      "levels": [ { "title": "Docks", "reward": 150 } ],
      "onPlay": [ { "target": "Canvas/Panel", "component": "Panel", "method": "Press" },
                  { "target": "Canvas/Panel", "component": "Panel", "method": "Pick", "arg": 7 } ],
      "onPick": [ { "target": "Canvas/Panel", "component": "Panel", "method": "Pick" } ] } ],
    "id": "menu" },
  { "name": "Canvas", "children": [
    { "name": "Panel", "active": false, "tag": "open", "components": [ { "type": "Panel" } ] } ] } ] })";

// Gives each test an empty world, empty registries and a private folder, with helpers that return
// a load's outcome as text so a fault can be compared as a whole message.
class SceneFileTest : public eng::testing::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        // The process id and the test's name keep parallel runs and other tests out of the folder.
        // It is removed before being made, in case an earlier process with the same id left files
        // in it.
        dir_ = std::filesystem::temp_directory_path() /
               ("gl-scene-files-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        SceneManager::clearRegistry();
        Resources::clear();
        // The counter is static and would otherwise carry over from the test before.
        Panel::awakened = 0;
    }
    // Undoes the set-up in reverse: first the registries that hold paths into the folder, then the
    // folder, then the world.
    void TearDown() override {
        SceneManager::clearRegistry();
        Resources::clear();
        std::filesystem::remove_all(dir_);
        WorldTest::TearDown();
    }
    std::vector<GameObject*> load(const std::string& text) { return loadDoc(json::parse(text)); }
    std::vector<GameObject*> loadDoc(const json& doc) {
        // The last argument is just the label for messages, which is why the expected texts begin
        // with MainMenu.scene.json although no such file is opened.
        return loadObjects(doc, *Engine::activeScene(), "MainMenu.scene.json");
    }
    std::string failure(const std::string& text) { return failureOf(json::parse(text)); }
    // Only LoadError is caught, so an exception of another type escapes and fails the test. A load
    // that succeeds gives "loaded", which matches none of the expected messages.
    std::string failureOf(const json& doc) {
        try {
            loadDoc(doc);
        } catch (const LoadError& e) {
            return e.what();
        }
        return "loaded";
    }
    // Makes the folders on the way and replaces a file already there, which is how the tests
    // change a scene after it was registered. The stream is a temporary and closes before the path
    // is returned.
    std::string write(const std::string& relative, const std::string& text) {
        auto path = dir_ / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << text;
        return path.string();
    }
    // The start-up check's first fault, or "passed".
    static std::string validation() {
        // validateContent throws at its first fault, so a test with several bad files sees one
        // message and has to mend that file to reach the next.
        try {
            validateContent();
        } catch (const LoadError& e) {
            return e.what();
        }
        return "passed";
    }
    // Prefabs Wheel and Car (a car with two wheel instances) and a scene of two cars.
    static std::string fixtures() { return GEARLOFT_TEST_DIR "/core/fixtures/instances"; }
    std::vector<GameObject*> loadTraffic() {
        // Registered first, since the traffic scene names its cars by prefab and cannot load
        // without them.
        Resources::registerFolder(fixtures());
        return loadObjects(readJsonFile(fixtures() + "/Traffic.scene.json"), *Engine::activeScene(),
                           "Traffic.scene.json");
    }
    std::filesystem::path dir_;
};

// By path from the loaded roots, hidden objects too.
GameObject* at(const std::vector<GameObject*>& roots, std::string_view path) {
    // Splits off the root's name and leaves the rest to Transform::Find, which also sees hidden
    // objects: "Lane/Car 1/Body" is root "Lane" and then "Car 1/Body". With no slash the whole
    // path is the root's name. The first root of that name decides, so a path that fails below it
    // gives null without trying another.
    size_t slash = path.find('/');
    for (GameObject* r : roots) {
        if (r->name != path.substr(0, slash)) continue;
        if (slash == std::string_view::npos) return r;
        Transform* t = r->transform()->Find(path.substr(slash + 1));
        return t ? t->gameObject() : nullptr;
    }
    return nullptr;
}

int objectsUnder(GameObject* go) {
    // Starts at 1 because the object counts itself. A Car gives 6: the car, its body, two wheels
    // and a tyre in each.
    int n = 1;
    for (Transform* ch : go->transform()->children()) n += objectsUnder(ch->gameObject());
    return n;
}

// Brackets nested n deep around a value.
std::string nested(int n, const std::string& inner = "0") {
    // The brackets surround the inner value: nested(2) is "[[0]]".
    return std::string(size_t(n), '[') + inner + std::string(size_t(n), ']');
}

// A chain of objects n deep, each the only child of the one before.
json chain(int n) {
    json doc = {{"name", "A"}};
    // Built from the inside out: the innermost object comes first and each turn wraps it in a
    // parent, so chain(3) is A/A/A. Moving the document into its parent avoids copying the growing
    // tree each time.
    for (int i = 1; i < n; ++i) doc = {{"name", "A"}, {"children", json::array({std::move(doc)})}};
    return {{"objects", json::array({std::move(doc)})}};
}

TEST_F(SceneFileTest, FieldsReferencesAndEventsAreSet) {
    auto roots = load(kGood);
    // Asserted rather than expected, because the lines below index into roots.
    ASSERT_EQ(roots.size(), 2u);
    auto* menu = roots[0]->GetComponent<Menu>();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->prices, (std::vector<int>{0, 800, 1500}));
    EXPECT_EQ(menu->speeds, (std::array<float, 3>{1.5f, 2.0f, 0.0f}));
    EXPECT_EQ(menu->mode, Mode::Bike);
    // Three numbers make an opaque colour: alpha is 1 when the file leaves it out.
    EXPECT_EQ(menu->tint, Color(1, 0, 0, 1));
    // The file gives the turn as three angles in degrees. It is compared by the angle between the
    // rotations, since rounding makes an exact match of components unreliable.
    EXPECT_NEAR(Quaternion::Angle(menu->turn, Quaternion::Euler(0, 90, 0)), 0, 1e-3);
    EXPECT_EQ(roots[0]->transform()->localPosition(), Vector3(1, 2, 3));
    ASSERT_TRUE(menu->panel);
    EXPECT_EQ(menu->panel->name, "Panel");
    EXPECT_EQ(menu->panel->tag, "open");
    EXPECT_FALSE(menu->panel->activeSelf());
    // "self" uses an id instead of a path, and the id leads back to the very object that holds the
    // component.
    EXPECT_EQ(menu->self.get(), roots[0]->transform());
    ASSERT_EQ(menu->levels.size(), 1u);
    EXPECT_EQ(menu->levels[0].reward, 150);
    EXPECT_TRUE(menu->panelWasSetAtAwake) << "references are set before anything wakes";

    auto* panel = menu->panelComponent.get();
    // One call runs both listeners from the file: Press raises clicks to 1 and Pick receives its
    // fixed 7.
    menu->onPlay.Invoke();
    EXPECT_EQ(panel->clicks, 1);
    EXPECT_EQ(panel->lastArg, 7) << "a fixed argument from the file";
    menu->onPick.Invoke(3);
    EXPECT_EQ(panel->lastArg, 3) << "the event's own argument";
    int runtime = 0;
    // A listener added by code joins the one from the file. It captures a local by reference, so
    // the event is raised while that local is still in scope.
    menu->onPick.AddListener([&](int v) { runtime = v; });
    menu->onPick.Invoke(5);
    EXPECT_EQ(runtime, 5);
}

TEST_F(SceneFileTest, BadDataFailsWithOneMessageAndLeavesNothing) {
    // The message is compared in full, so these rows also fix the format: file, object path, " >
    // Type.field", then the place inside the value. In the row with prices [1, "x"], the "[1]"
    // names the second element, counted from 0.
    struct Case {
        std::string doc;
        std::string message;
    };
    // The large numbers sit just where a careless conversion would wrap: 4294967296 is 2 to the
    // 32nd and would become 0 in a 32-bit int, 2147483648 is one more than such an int holds, and
    // 18446744073709551615 is the largest unsigned 64-bit value. They must be refused, not stored
    // changed.
    const std::vector<Case> cases = {
        {R"({"objects": [ {"name": "Menu", "components": [ {"type": "Menu", "prices": "cheap"} ]} ]})",
         "MainMenu.scene.json: Menu > Menu.prices: expected array of int, got string"},
        {R"({"objects": [ {"name": "Menu", "components": [ {"type": "Menu", "prices": [1, "x"]} ]} ]})",
         "MainMenu.scene.json: Menu > Menu.prices: [1]: expected int, got string"},
        {R"({"objects": [ {"name": "A", "children": [ {"name": "B", "components": [ {"type": "Nope"} ]} ]} ]})",
         "MainMenu.scene.json: A/B: unknown component type \"Nope\""},
        {R"({"objects": [ {"name": "Menu", "components": [ {"type": "Menu", "colour": 1} ]} ]})",
         "MainMenu.scene.json: Menu > Menu: unknown field \"colour\""},
        {R"({"objects": [ {"name": "Menu", "components": [ {"type": "Menu", "panel": {"ref": "Canvas/Gone"}} ]} ]})",
         "MainMenu.scene.json: Menu > Menu.panel: no object at path \"Canvas/Gone\""},
        {R"({"objects": [ {"name": "Menu", "components": [ {"type": "Menu", "panelComponent": {"ref": "Menu"}} ]} ]})",
         "MainMenu.scene.json: Menu > Menu.panelComponent: object \"Menu\" has no Panel"},
        {R"({"objects": [ {"name": "Menu", "components": [ {"type": "Panel"}, {"type": "Menu",
            "onPlay": [ {"target": "Menu", "component": "Panel", "method": "Fly"} ]} ]} ]})",
         "MainMenu.scene.json: Menu > Menu.onPlay: [0]: Panel has no operation \"Fly\""},
        {R"({"objects": [ {"name": "Menu", "components": [ {"type": "Menu", "mode": "Plane"} ]} ]})",
         "MainMenu.scene.json: Menu > Menu.mode: unknown enum value \"Plane\""},
        {R"({"objects": [ {"name": "Menu", "components": [ {"type": "Menu", "levels": [ {"reward": "x"} ]} ]} ]})",
         "MainMenu.scene.json: Menu > Menu.levels: [0]: reward: expected int, got string"},
        // Header and object keys.
        {R"({"scene": "MainMenu", "buildIndex": "1", "objects": []})",
         "MainMenu.scene.json: buildIndex: expected int, got string"},
        {R"({"scene": "MainMenu", "buildIndex": -2, "objects": []})",
         "MainMenu.scene.json: buildIndex: expected an index of 0 or more"},
        {R"({"scene": "MainMenu", "aliases": ["Menu", 3], "objects": []})",
         "MainMenu.scene.json: aliases: [1]: expected string, got int"},
        {R"({"scene": "MainMenu", "aliases": "Menu", "objects": []})",
         "MainMenu.scene.json: aliases: expected array of string, got string"},
        {R"({"scene": 1, "objects": []})", "MainMenu.scene.json: scene: expected string, got int"},
        {R"({"sceen": "MainMenu", "objects": []})", "MainMenu.scene.json: unknown key \"sceen\""},
        {R"({"objects": [ {"name": 5} ]})",
         "MainMenu.scene.json: objects: name: expected string, got int"},
        {R"({"objects": [ {"name": "A", "children": [ {"name": null} ]} ]})",
         "MainMenu.scene.json: A: name: expected string, got null"},
        {R"({"objects": [ {"name": "A", "layer": 4294967296} ]})",
         "MainMenu.scene.json: A: layer: int out of range"},
        {R"({"objects": [ {"name": "A", "tag": 1} ]})",
         "MainMenu.scene.json: A: tag: expected string, got int"},
        {R"({"objects": [ {"name": "A", "scale": [1, 1e39, 1]} ]})",
         "MainMenu.scene.json: A: scale: float out of range: 1e+39"},
        {R"({"objects": [ {"name": "A", "components": [ {"type": "Transform"}, {"type": "Transform"} ]} ]})",
         "MainMenu.scene.json: A: Transform is listed twice"},
        // Duplicates: the later would win unseen.
        {R"({"objects": [ {"name": "A", "id": "x"}, {"name": "B", "children": [ {"name": "C", "id": "x"} ]} ]})",
         "MainMenu.scene.json: B/C: id: \"x\" is already the id of A"},
        {R"({"objects": [ {"name": "Menu", "components": [ {"type": "Menu", "panel": {"ref": "Canvas/Panel"}} ]},
             {"name": "Canvas", "children": [ {"name": "Panel"}, {"name": "Panel"} ]} ]})",
         "MainMenu.scene.json: Menu > Menu.panel: path \"Canvas/Panel\" names 2 objects"},
        // Values a field cannot hold.
        {R"({"objects": [ {"name": "Menu", "components": [ {"type": "Menu", "speeds": [1, 1e300]} ]} ]})",
         "MainMenu.scene.json: Menu > Menu.speeds: [1]: float out of range: 1e+300"},
        {R"({"objects": [ {"name": "Menu", "components": [ {"type": "Menu", "mode": 99} ]} ]})",
         "MainMenu.scene.json: Menu > Menu.mode: unknown enum value 99"},
        {R"({"objects": [ {"name": "Menu", "components": [ {"type": "Menu", "mode": -1} ]} ]})",
         "MainMenu.scene.json: Menu > Menu.mode: unknown enum value -1"},
        {R"({"objects": [ {"name": "Menu", "components": [ {"type": "Menu", "prices": [18446744073709551615]} ]} ]})",
         "MainMenu.scene.json: Menu > Menu.prices: [0]: int out of range"},
        {R"({"objects": [ {"name": "Menu", "components": [ {"type": "Panel", "level": -3} ]} ]})",
         "MainMenu.scene.json: Menu > Panel.level: no level below 0"},
        // References and listeners.
        {R"({"objects": [ {"name": "Menu", "components": [ {"type": "Menu", "panel": {"ext": 0}} ]} ]})",
         "MainMenu.scene.json: Menu > Menu.panel: expected reference {\"ref\": \"path\"}, got "
         "object"},
        {R"({"objects": [ {"name": "Menu", "components": [ {"type": "Menu", "panel": {"ref": "Menu", "id": "x"}} ]} ]})",
         "MainMenu.scene.json: Menu > Menu.panel: a reference has either \"ref\" or \"id\""},
        {R"({"objects": [ {"name": "Menu", "components": [ {"type": "Menu", "panel": {"ref": "Menu", "rfe": "x"}} ]} ]})",
         "MainMenu.scene.json: Menu > Menu.panel: unknown key \"rfe\""},
        {R"({"objects": [ {"name": "Menu", "components": [ {"type": "Panel"}, {"type": "Menu",
            "onPlay": [ {"target": "Menu", "component": "Panel", "method": 3} ]} ]} ]})",
         "MainMenu.scene.json: Menu > Menu.onPlay: [0]: expected operation name, got int"},
        {R"({"objects": [ {"name": "Menu", "components": [ {"type": "Panel"}, {"type": "Menu",
            "onPlay": [ {"target": "Menu", "component": ["Panel"], "method": "Press"} ]} ]} ]})",
         "MainMenu.scene.json: Menu > Menu.onPlay: [0]: expected component type name, got array"},
        {R"({"objects": [ {"name": "Menu", "components": [ {"type": "Panel"}, {"type": "Menu",
            "onPlay": [ {"target": "Menu", "component": "Panel", "method": "Press", "argument": 1} ]} ]} ]})",
         "MainMenu.scene.json: Menu > Menu.onPlay: [0]: unknown key \"argument\""},
        {R"({"objects": [ {"name": "Menu", "components": [ {"type": "Panel"}, {"type": "Menu",
            "onPlay": [ {"target": "Menu", "component": "Panel", "method": "Pick", "arg": 2147483648} ]} ]} ]})",
         "MainMenu.scene.json: Menu > Menu.onPlay: [0]: int out of range"},
        // Nesting: refused, never a stack overflow.
        {R"({"objects": [ {"name": "Menu", "components": [ {"type": "Panel"}, {"type": "Menu",
            "onPlay": [ {"target": )" +
             nested(100000) + R"(, "component": "Panel", "method": "Press"} ]} ]} ]})",
         "MainMenu.scene.json: Menu > Menu.onPlay: [0]: expected reference {\"ref\": \"path\"}, "
         "got array"},
    };
    for (auto& c : cases) {
        EXPECT_EQ(failure(c.doc), c.message);
        // Objects made before the fault was met must be gone again. It also means the next row
        // starts from an empty scene, so leftovers cannot satisfy its references.
        EXPECT_TRUE(Engine::activeScene()->objects().empty()) << c.message;
    }

    // Documents built in memory: values JSON text cannot spell, and nesting past the limit.
    std::string deep = "A";
    // The path of 100 names, for a limit of 100. The chain below has 101 objects, and the message
    // names the deepest one allowed, whose child is too many.
    for (int i = 1; i < kMaxObjectDepth; ++i) deep += "/A";
    // In the JSON library's brace lists, a list made up of pairs that each begin with a string
    // becomes an object and anything else an array; the doubled braces depend on that.
    const std::vector<std::pair<json, std::string>> built = {
        {{{"objects",
           {{{"name", "Menu"}, {"components", {{{"type", "Menu"}, {"speeds", {std::nan("")}}}}}}}}},
         "MainMenu.scene.json: Menu > Menu.speeds: [0]: float out of range: nan"},
        {{{"objects", {{{"name", "A"}, {"position", {0, INFINITY, 0}}}}}},
         "MainMenu.scene.json: A: position: float out of range: inf"},
        {chain(kMaxObjectDepth + 1),
         "MainMenu.scene.json: " + deep + ": objects nest deeper than 100 levels"},
    };
    for (auto& [doc, message] : built) {
        EXPECT_EQ(failureOf(doc), message);
        EXPECT_TRUE(Engine::activeScene()->objects().empty()) << message;
    }
    // The other side of the limit: exactly 100 nested objects load, under a single root.
    EXPECT_EQ(loadDoc(chain(kMaxObjectDepth)).size(), 1u) << "the limit itself loads";
}

// Text that is not JSON, too deep, or holds numbers no double can: the file is named, never
// an exception of the JSON library's own.
TEST_F(SceneFileTest, UnreadableTextNamesTheFile) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {R"({"objects": [ {"name": "A", "position": [1e400, 0, 0]} ]})",
         "Bad.scene.json: malformed JSON: parse error at line 1, column 42: number overflow "
         "parsing '1e400'"},
        {R"({"objects": [ {"name": "A", "position": [-1e400, 0, 0]} ]})",
         "Bad.scene.json: malformed JSON: parse error at line 1, column 42: number overflow "
         "parsing '-1e400'"},
        {R"({"objects": )" + nested(kMaxJsonDepth),
         "Bad.scene.json: nested deeper than 256 levels at line 1, column 268"},
        {"{\n  \"objects\": [\n" + nested(300) + "]}",
         "Bad.scene.json: nested deeper than 256 levels at line 3, column 255"},
        {R"({"objects": [ ]] })",
         "Bad.scene.json: malformed JSON: parse error at line 1, column 16: syntax error while "
         "parsing object - unexpected ']'; expected '}'"},
    };
    for (auto& [text, message] : cases) {
        try {
            // Only LoadError is caught below, so a JSON library exception that got through would
            // fail the test.
            parseContent(text, "Bad.scene.json");
            ADD_FAILURE() << "parsed: " << message;
        } catch (const LoadError& e) {
            EXPECT_EQ(e.what(), message);
        }
    }
    // Brackets inside strings do not count.
    EXPECT_NO_THROW(
        parseContent(R"({"objects": [], "x": ")" + nested(300) + "\"}", "Ok.scene.json"));
}

TEST_F(SceneFileTest, MalformedFileNamesTheFile) {
    auto dir = std::filesystem::temp_directory_path() / ("gl-scene-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    auto path = (dir / "Broken.scene.json").string();
    // Ends inside the list, as a file cut off while being written would.
    std::ofstream(path) << "{ \"scene\": \"Broken\", \"objects\": [ ";
    try {
        loadSceneFile(path, *Engine::activeScene());
        ADD_FAILURE() << "loaded";
    } catch (const LoadError& e) {
        // A search backwards from position 0 can match only at the start, so this tests for a
        // prefix. The message must begin with the bare file name and not the folder's path.
        EXPECT_EQ(std::string(e.what()).rfind("Broken.scene.json: malformed JSON", 0), 0u)
            << e.what();
    }
    std::filesystem::remove_all(dir);
}

TEST_F(SceneFileTest, CloneCopiesChildrenAndRemapsInnerReferences) {
    // References of two kinds lie inside the popup, one in Menu and one in Holder, and so does a
    // listener's target. The object named Outside provides a reference that leads out of the
    // popup.
    auto roots = load(R"({"objects": [
      {"name": "Popup", "components": [ {"type": "Menu", "prices": [5],
         "panel": {"ref": "Popup/Retry"}, "onPlay": [ {"target": "Popup/Retry", "component": "Panel", "method": "Press"} ] },
         {"type": "Holder", "target": {"ref": "Popup/Retry"}} ],
       "children": [ {"name": "Retry", "components": [ {"type": "Panel"} ]} ] },
      {"name": "Outside", "components": [ {"type": "Panel"} ]} ]})");
    GameObject* original = roots[0];
    auto* outside = roots[1]->GetComponent<Panel>();
    // Set by code after loading, so the clone has to copy the live value and not what the file
    // said.
    original->GetComponent<Menu>()->panelComponent = outside;

    GameObject* copy = Instantiate(original);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->name, "Popup(Clone)");
    auto* m = copy->GetComponent<Menu>();
    EXPECT_EQ(m->prices, (std::vector<int>{5}));
    ASSERT_TRUE(m->panel);
    EXPECT_EQ(m->panel->transform()->parent(), copy->transform()) << "points into the copy";
    EXPECT_EQ(m->panelComponent.get(), outside) << "outside references stay";
    m->onPlay.Invoke();
    // The listener must call the copy's Retry. The original's count of 0 on the next line shows
    // that its target was moved over as well, not shared.
    EXPECT_EQ(m->panel->GetComponent<Panel>()->clicks, 1);
    EXPECT_EQ(original->transform()->Find("Retry")->gameObject()->GetComponent<Panel>()->clicks, 0);
    EXPECT_EQ(copy->GetComponent<Holder>()->target.get(), m->panel.get())
        << "a field with no copy of its own goes through its file form";
}

// The fixture scene places two instances of Car: Car 1 keeps nearly everything from the prefab,
// while Car 2 is hidden and has overrides at several depths. Comparing the two shows that an
// override reaches just the instance it is written on.
TEST_F(SceneFileTest, InstancesTakeOverridesAndKeepTheirReferencesInside) {
    auto roots = loadTraffic();
    auto find = [&](const std::string& path) { return at(roots, path); };
    for (std::string car : {"Lane/Car 1", "Lane/Car 2"}) {
        SCOPED_TRACE(car);
        // The scene renames the second car's Body to Chassis, so the same part has to be looked up
        // under another name.
        GameObject* body = find(car + (car == "Lane/Car 2" ? "/Chassis" : "/Body"));
        ASSERT_NE(body, nullptr);
        // The prefab's own references stay in each copy, whatever the scene renamed.
        auto* menu = find(car)->GetComponent<Menu>();
        EXPECT_EQ(menu->panelComponent.get(), find(car + "/Wheel FL")->GetComponent<Panel>());
        menu->onPlay.Invoke();
        EXPECT_EQ(body->GetComponent<Panel>()->clicks, 1);
        for (std::string wheel : {"/Wheel FL", "/Wheel FR"}) {
            GameObject* w = find(car + wheel);
            auto* tyre = find(car + wheel + "/Tyre")->GetComponent<Menu>();
            // Both wheels come from one prefab and so use the same id. Were ids shared across the
            // scene, the tyres would clash or point at another wheel.
            EXPECT_EQ(tyre->self.get(), w->transform()) << "an id means its own instance";
            EXPECT_EQ(tyre->panelComponent.get(), w->GetComponent<Panel>());
        }
        // One wheel has level 1 and the other the 2 that the car prefab sets, so an override
        // written inside a prefab must survive when that prefab is itself placed in a scene.
        EXPECT_EQ(find(car + "/Wheel FL")->GetComponent<Panel>()->level(), 1);
        EXPECT_EQ(find(car + "/Wheel FR")->GetComponent<Panel>()->level(), 2)
            << "the car prefab's override of its wheel";
        EXPECT_EQ(find(car + "/Wheel FR")->transform()->localPosition(), Vector3(1, 0, 1));
    }
    auto* first = find("Lane/Car 1")->GetComponent<Menu>();
    EXPECT_EQ(first->panel.get(), find("Lane/Car 1/Body"));
    EXPECT_EQ(first->mode, Mode::Car);
    EXPECT_EQ(find("Lane/Car 1/Wheel FL/Tyre")->GetComponent<Menu>()->prices, std::vector<int>{1});
    EXPECT_TRUE(find("Lane/Car 1/Body")->GetComponent<Panel>()->woke);

    // The scene's overrides; a reference in one is the scene's own.
    GameObject* second = find("Lane/Car 2");
    EXPECT_FALSE(second->activeSelf());
    // The chassis is active itself, but its car is hidden, so it must not have been woken; the
    // first car's body was.
    EXPECT_FALSE(find("Lane/Car 2/Chassis")->GetComponent<Panel>()->woke);
    EXPECT_EQ(second->transform()->localPosition(), Vector3(0, 0, 10));
    // The override names Road by its path in the scene. Read as a path within the car prefab it
    // would find nothing.
    EXPECT_EQ(second->GetComponent<Menu>()->panel.get(), find("Road"));
    EXPECT_EQ(second->GetComponent<Menu>()->mode, Mode::Bike);
    EXPECT_EQ(find("Lane/Car 2/Body"), nullptr);
    EXPECT_EQ(find("Lane/Car 2/Chassis")->GetComponent<Panel>()->level(), 5);
    // This override passes through two prefabs, the car and its wheel, and replaces the list: the
    // result is {9, 9}, with the prefab's 1 not kept in front.
    EXPECT_EQ(find("Lane/Car 2/Wheel FL/Tyre")->GetComponent<Menu>()->prices,
              (std::vector<int>{9, 9}));

    // From outside, through an instance's name or its id.
    auto* watcher = find("Watcher")->GetComponent<Menu>();
    // A reference from elsewhere in the scene uses the part's new name, so it has to be resolved
    // after overrides have been applied.
    EXPECT_EQ(watcher->panel.get(), find("Lane/Car 2/Chassis"));
    EXPECT_EQ(watcher->panelComponent.get(), find("Lane/Car 1/Wheel FR")->GetComponent<Panel>());
    EXPECT_EQ(watcher->self.get(), find("Lane/Car 1")->transform());

    // By name at run time, nested instances included.
    GameObject* spawned = Resources::Instantiate("Car");
    ASSERT_NE(spawned, nullptr);
    EXPECT_EQ(spawned->name, "Car(Clone)");
    // Six objects show that the wheels inside the prefab were expanded in full, tyres included,
    // although no scene was involved.
    EXPECT_EQ(objectsUnder(spawned), 6);
    EXPECT_EQ(spawned->GetComponent<Menu>()->panelComponent.get(),
              spawned->transform()->Find("Wheel FL")->gameObject()->GetComponent<Panel>());
    EXPECT_TRUE(spawned->transform()->Find("Body")->gameObject()->GetComponent<Panel>()->woke);
}

TEST_F(SceneFileTest, CloneOfAnInstanceMapsEveryPartIntoTheCopy) {
    auto roots = loadTraffic();
    GameObject* original = at(roots, "Lane/Car 2");
    // The second argument is the parent. The clone is made beside its original under Lane, so it
    // differs from it in name but not in place.
    GameObject* copy = Instantiate(original, at(roots, "Lane")->transform());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->name, "Car 2(Clone)");
    // Hidden state is copied as well, as is everything the scene overrode; the checks below go
    // through the renamed Chassis, the mode and the tyre's prices.
    EXPECT_FALSE(copy->activeSelf());
    EXPECT_EQ(copy->transform()->localPosition(), Vector3(0, 0, 10));
    auto part = [&](const char* path) { return copy->transform()->Find(path)->gameObject(); };
    auto* menu = copy->GetComponent<Menu>();
    EXPECT_EQ(menu->panel.get(), at(roots, "Road")) << "outside references stay";
    EXPECT_EQ(menu->mode, Mode::Bike);
    EXPECT_EQ(menu->panelComponent.get(), part("Wheel FL")->GetComponent<Panel>());
    EXPECT_EQ(part("Wheel FR/Tyre")->GetComponent<Menu>()->self.get(),
              part("Wheel FR")->transform());
    EXPECT_EQ(part("Wheel FL/Tyre")->GetComponent<Menu>()->prices, (std::vector<int>{9, 9}));
    EXPECT_EQ(part("Chassis")->GetComponent<Panel>()->level(), 5);
    menu->onPlay.Invoke();
    EXPECT_EQ(part("Chassis")->GetComponent<Panel>()->clicks, 1);
    EXPECT_EQ(at(roots, "Lane/Car 2/Chassis")->GetComponent<Panel>()->clicks, 0);

    // Placed inside its original, a copy holds what the original held before, once.
    GameObject* inner = Instantiate(copy, copy->transform());
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->transform()->parent(), copy->transform());
    EXPECT_EQ(objectsUnder(inner), 6);
    EXPECT_EQ(objectsUnder(copy), 12);
}

// Every instance fault, with its one message; the failed load leaves nothing behind.
TEST_F(SceneFileTest, BadInstancesFailWithOneMessageAndLeaveNothing) {
    // Supplies Car and Wheel, which the rows below place; the faulty prefabs are added one by one.
    Resources::registerFolder(fixtures());
    // Twins has two children and two components of the same kind, so an override cannot tell which
    // is meant. Loop contains itself directly, while Ping and Pong do so through each other. The
    // text is not checked here, as registering must not fail on it.
    const std::vector<std::pair<std::string, std::string>> prefabs = {
        {"Twins",
         R"({"objects": [ {"name": "Twins", "components": [ {"type": "Panel"}, {"type": "Panel"} ],
            "children": [ {"name": "A"}, {"name": "A"} ]} ]})"},
        {"Broken",
         R"({"objects": [ {"name": "Broken", "components": [ {"type": "Panel", "level": -1} ]} ]})"},
        {"Loop", R"({"objects": [ {"name": "Loop", "children": [ {"prefab": "Loop"} ]} ]})"},
        {"Ping", R"({"objects": [ {"name": "Ping", "children": [ {"prefab": "Pong"} ]} ]})"},
        {"Pong", R"({"objects": [ {"name": "Pong", "children": [ {"prefab": "Ping"} ]} ]})"},
    };
    for (auto& [name, text] : prefabs)
        Resources::registerPrefab(name, write(name + ".prefab.json", text));
    // One instance of Car named "Car 1" under "Lane", with these keys besides.
    auto car = [](const std::string& keys) {
        // The keys are pasted in as they stand, after a comma, so they must be whole members
        // without a comma at the end.
        return R"({"objects": [ {"name": "Lane", "children": [ {"prefab": "Car", "name": "Car 1", )" +
               keys + "} ]} ]}";
    };
    // Override paths start at the instance, so "Wheel FL/Tyre" lies below Car 1 and "" is Car 1
    // itself. Inside an entry a key is either an object key such as "active" or a component type
    // holding fields. When the fault is within a prefab, the message nests: the place in the
    // scene, then the prefab file and the place in that.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {R"({"objects": [ {"name": "Lane", "children": [ {"prefab": "Bus", "name": "Bus 1"} ]} ]})",
         "MainMenu.scene.json: Lane/Bus 1: prefab: no prefab named \"Bus\""},
        {R"({"objects": [ {"name": "Lane", "children": [ {"prefab": 3} ]} ]})",
         "MainMenu.scene.json: Lane: prefab: expected string, got int"},
        {car(R"("position": [1])"),
         "MainMenu.scene.json: Lane/Car 1: position: expected [x, y, z], got array"},
        {car(R"("children": [])"), "MainMenu.scene.json: Lane/Car 1: unknown key \"children\""},
        {car(R"("override": [])"),
         "MainMenu.scene.json: Lane/Car 1: override: expected object, got array"},
        {car(R"("override": {"Bonnet": {"active": false}})"),
         "MainMenu.scene.json: Lane/Car 1: override: no object at path \"Bonnet\""},
        {car(R"("override": {"Wheel FL/Rim": {"active": false}})"),
         "MainMenu.scene.json: Lane/Car 1: override: no object at path \"Wheel FL/Rim\""},
        {car(R"("override": {"Body": 1})"),
         "MainMenu.scene.json: Lane/Car 1/Body: override: expected object, got int"},
        {car(R"("override": {"Body": {"name": 5}})"),
         "MainMenu.scene.json: Lane/Car 1/Body: name: expected string, got int"},
        {car(R"("override": {"Body": {"active": "no"}})"),
         "MainMenu.scene.json: Lane/Car 1/Body: active: expected bool, got string"},
        {car(R"("override": {"Body": {"Pannel": {}}})"),
         "MainMenu.scene.json: Lane/Car 1/Body: override: unknown key or component type "
         "\"Pannel\""},
        {car(R"("override": {"Body": {"Menu": {"prices": []}}})"),
         "MainMenu.scene.json: Lane/Car 1/Body: override: the object has no Menu"},
        {car(R"("override": {"Body": {"Panel": 1}})"),
         "MainMenu.scene.json: Lane/Car 1/Body > Panel: expected object of fields, got int"},
        {car(R"("override": {"Body": {"Panel": {"lvl": 1}}})"),
         "MainMenu.scene.json: Lane/Car 1/Body > Panel: unknown field \"lvl\""},
        {car(R"("override": {"Body": {"Panel": {"type": "Menu"}}})"),
         "MainMenu.scene.json: Lane/Car 1/Body > Panel: unknown field \"type\""},
        {car(R"("override": {"Body": {"Panel": {"level": -2}}})"),
         "MainMenu.scene.json: Lane/Car 1/Body > Panel.level: no level below 0"},
        {car(R"("override": {"": {"Menu": {"prices": "cheap"}}})"),
         "MainMenu.scene.json: Lane/Car 1 > Menu.prices: expected array of int, got string"},
        {car(R"("override": {"Wheel FL/Tyre": {"Menu": {"mode": "Plane"}}})"),
         "MainMenu.scene.json: Lane/Car 1/Wheel FL/Tyre > Menu.mode: unknown enum value \"Plane\""},
        // A reference in an override is this file's, not the prefab's.
        {car(R"("override": {"": {"Menu": {"panel": {"ref": "Car/Body"}}}})"),
         "MainMenu.scene.json: Lane/Car 1 > Menu.panel: no object at path \"Car/Body\""},
        {R"({"objects": [ {"prefab": "Twins", "override": {"A": {"active": false}}} ]})",
         "MainMenu.scene.json: Twins: override: path \"A\" names 2 objects"},
        {R"({"objects": [ {"prefab": "Twins", "override": {"": {"Panel": {"level": 1}}}} ]})",
         "MainMenu.scene.json: Twins: override: the object has 2 Panel components"},
        // Ids: an instance's own shares the file's ids; those inside the prefab stay there.
        {R"({"objects": [ {"name": "A", "id": "x"}, {"prefab": "Car", "id": "x"} ]})",
         "MainMenu.scene.json: Car: id: \"x\" is already the id of A"},
        {R"({"objects": [ {"prefab": "Car"}, {"name": "W", "components": [ {"type": "Menu", "self": {"id": "hub"}} ]} ]})",
         "MainMenu.scene.json: W > Menu.self: no object with id \"hub\""},
        // Identical instances: a path through them fits all.
        {R"({"objects": [ {"prefab": "Car"}, {"prefab": "Car"},
             {"name": "W", "components": [ {"type": "Menu", "panel": {"ref": "Car/Body"}} ]} ]})",
         "MainMenu.scene.json: W > Menu.panel: path \"Car/Body\" names 2 objects"},
        // Faults inside a prefab name both files.
        {R"({"objects": [ {"name": "Lane", "children": [ {"prefab": "Broken"} ]} ]})",
         "MainMenu.scene.json: Lane/Broken: Broken.prefab.json: Broken > Panel.level: no level "
         "below 0"},
        {R"({"objects": [ {"prefab": "Loop"} ]})",
         "MainMenu.scene.json: Loop: Loop.prefab.json: Loop/Loop: prefab: \"Loop\" contains "
         "itself (Loop > Loop)"},
        {R"({"objects": [ {"prefab": "Ping"} ]})",
         "MainMenu.scene.json: Ping: Ping.prefab.json: Ping/Pong: Pong.prefab.json: Pong/Ping: "
         "prefab: \"Ping\" contains itself (Ping > Pong > Ping)"},
    };
    for (auto& [doc, message] : cases) {
        EXPECT_EQ(failure(doc), message);
        // Here a fault can come after several instances are complete, and those have to be removed
        // too.
        EXPECT_TRUE(Engine::activeScene()->objects().empty()) << message;
    }

    // Instances count toward the nesting limit: a car's body one level past it.
    json deep = chain(kMaxObjectDepth - 1);
    json* last = &deep["objects"][0];
    std::string path = "A";
    // Walks from the root to the innermost object in 98 steps, adding a name to the path each
    // time. The pointer stays valid because the document is not changed until the walk is over.
    for (int i = 1; i < kMaxObjectDepth - 1; ++i, path += "/A") last = &(*last)["children"][0];
    (*last)["children"] = json::array({{{"prefab", "Car"}}});
    EXPECT_EQ(failureOf(deep),
              "MainMenu.scene.json: " + path +
                  "/Car: Car.prefab.json: Car: objects nest deeper than 100 levels");
    EXPECT_TRUE(Engine::activeScene()->objects().empty());

    // A prefab made by name reports the same faults, and gives nothing.
    Logger::clear();
    // Calling by name turns the exception into null and a log line. The message starts at the
    // prefab's own file, as no scene is involved.
    EXPECT_EQ(Resources::Instantiate("Ping"), nullptr);
    EXPECT_TRUE(Logger::contains(
        "Ping.prefab.json: Ping/Pong: Pong.prefab.json: Pong/Ping: prefab: \"Ping\" contains "
        "itself (Ping > Pong > Ping)"));
    EXPECT_TRUE(Engine::activeScene()->objects().empty());
    // Covers the whole test: not even panels whose part of a file was good may wake before the
    // load as a whole has succeeded.
    EXPECT_EQ(Panel::awakened, 0);
}

TEST_F(SceneFileTest, PrefabsInstantiateByName) {
    auto dir = std::filesystem::temp_directory_path() / ("gl-prefab-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "NoVideo.prefab.json")
        << R"({"objects": [ {"name": "NoVideo", "components": [ {"type": "Panel"} ]} ]})";
    // Starts from an empty registry, so the folder registered next is the sole source of names.
    Resources::clear();
    Resources::registerFolder(dir.string());
    GameObject* a = Resources::Instantiate("NoVideo");
    GameObject* b = Resources::Instantiate("NoVideo");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    // Waking happens within Instantiate: no frame has run since.
    EXPECT_TRUE(a->GetComponent<Panel>()->woke);
    // An unknown name is not an exception either; the caller gets null and the log names what was
    // asked for.
    EXPECT_EQ(Resources::Instantiate("Missing"), nullptr);
    EXPECT_TRUE(Logger::contains("no resource named \"Missing\""));
    Resources::clear();
    std::filesystem::remove_all(dir);
}

}  // namespace

namespace {

// Two entries for one thing would let whichever came last win unseen.
TEST_F(SceneFileTest, DuplicateScenesAndPrefabsFailToRegister) {
    struct Case {
        std::vector<std::pair<std::string, std::string>> files;
        // Compared as a prefix, because what follows can be the path of a folder that differs from
        // run to run.
        std::string message;  // after the folder path
    };
    const std::string menu = R"({"scene": "MainMenu", "buildIndex": 1, "objects": []})";
    // Three ways to collide: the same name from two subfolders, the same build index, and an alias
    // equal to another scene's name. The last two expect Shop to be blamed, so Menu has to be
    // registered before it.
    const std::vector<Case> cases = {
        {{{"a/MainMenu.scene.json", menu}, {"b/MainMenu.scene.json", menu}},
         "MainMenu.scene.json: scene \"MainMenu\" is already registered from "},
        {{{"Menu.scene.json", menu},
          {"Shop.scene.json", R"({"scene": "Shop", "buildIndex": 1, "objects": []})"}},
         "Shop.scene.json: build index 1 is already taken by scene \"MainMenu\""},
        {{{"Menu.scene.json", menu},
          {"Shop.scene.json", R"({"scene": "Shop", "aliases": ["MainMenu"], "objects": []})"}},
         "Shop.scene.json: \"MainMenu\" already names scene \"MainMenu\""},
    };
    for (auto& c : cases) {
        // Registry and folder are both emptied for each row; a MainMenu left from the row before
        // would cause a different collision.
        SceneManager::clearRegistry();
        std::filesystem::remove_all(dir_);
        for (auto& [name, text] : c.files) write(name, text);
        try {
            registerSceneFolder(dir_.string());
            ADD_FAILURE() << "registered: " << c.message;
        } catch (const LoadError& e) {
            EXPECT_EQ(std::string(e.what()).rfind(c.message, 0), 0u) << e.what();
        }
    }

    // The same rule for prefabs, whose name here is that of the file: equal names in different
    // subfolders still collide.
    const std::string popup = R"({"objects": [ {"name": "Popup"} ]})";
    write("a/Popup.prefab.json", popup);
    write("b/Popup.prefab.json", popup);
    try {
        Resources::registerFolder(dir_.string());
        ADD_FAILURE() << "two prefabs named Popup registered";
    } catch (const LoadError& e) {
        EXPECT_EQ(std::string(e.what()).rfind("Popup.prefab.json: prefab \"Popup\" is already "
                                              "registered from ",
                                              0),
                  0u)
            << e.what();
    }
}

// The same collisions when scenes are registered from code, where the error is
// std::invalid_argument instead of LoadError. Names and aliases share one space: an alias may not
// equal a name, nor a name an alias.
TEST_F(SceneFileTest, CodeScenesRefuseTakenIndexesAndNames) {
    SceneManager::registerScene({"Menu", 1, {"Start"}, {}});
    EXPECT_THROW(SceneManager::registerScene({"Shop", 1, {}, {}}), std::invalid_argument);
    EXPECT_THROW(SceneManager::registerScene({"Shop", 2, {"Menu"}, {}}), std::invalid_argument);
    EXPECT_THROW(SceneManager::registerScene({"Start", 3, {}, {}}), std::invalid_argument);
    EXPECT_EQ(SceneManager::find(1)->name, "Menu") << "a refused entry changes nothing";
    // Replacing drops the old entry whole: index 1 is free again, find(1) gives null, and the
    // count stays at 1 instead of rising to 2.
    SceneManager::registerScene({"Menu", 4, {}, {}});  // the same name replaces its entry
    EXPECT_EQ(SceneManager::find(4)->name, "Menu");
    EXPECT_EQ(SceneManager::find(1), nullptr);
    EXPECT_EQ(SceneManager::registered().size(), 1u);
}

// A bad prefab never throws into the caller: nullptr, one error naming the file, nothing left.
TEST_F(SceneFileTest, BadPrefabGivesNullAndOneError) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {R"({"objects": [ {"name": 7} ]})",
         "Bad.prefab.json: objects: name: expected string, got int"},
        {R"({"buildIndex": "x", "objects": [ {"name": "A"} ]})",
         "Bad.prefab.json: buildIndex: expected int, got string"},
        {R"({"objects": [ {"name": "A", "position": [1e400, 0, 0]} ]})",
         "Bad.prefab.json: malformed JSON: parse error at line 1, column 42: number overflow "
         "parsing '1e400'"},
        {R"({"objects": [ {"name": "A", "children": [ {"name": "B", "components": [ {"type": "Panel", "level": -1} ]} ]} ]})",
         "Bad.prefab.json: A/B > Panel.level: no level below 0"},
        {R"({"objects": []})", "Bad.prefab.json: a prefab needs exactly one root object, found 0"},
        {R"({"objects": [ {"name": "A"}, {"name": "B"} ]})",
         "Bad.prefab.json: a prefab needs exactly one root object, found 2"},
    };
    // A known object in the scene, used as a parent in the second call. "Nothing left" therefore
    // means one object in the scene and no child under it.
    GameObject* holder = Engine::createObject("Holder");
    for (auto& [text, message] : cases) {
        // The name Bad is used in each row, so the registration and anything kept from the file
        // before it are dropped first.
        Resources::clear();
        Resources::registerPrefab("Bad", write("Bad.prefab.json", text));
        Logger::clear();
        EXPECT_EQ(Resources::Instantiate("Bad"), nullptr) << message;
        EXPECT_EQ(Resources::Instantiate("Bad", holder->transform()), nullptr) << message;
        // Two calls, with and without a parent, must log one line each. A failure remembered
        // without a message would give one line, and an extra summary would give more.
        ASSERT_EQ(Logger::captured().size(), 2u) << message;
        for (auto& line : Logger::captured()) {
            EXPECT_EQ(line.level, LogLevel::Error);
            EXPECT_EQ(line.text, message);
        }
        EXPECT_EQ(Engine::activeScene()->objects().size(), 1u) << message;
        EXPECT_EQ(holder->transform()->childCount(), 0) << message;
    }
    // One row has its fault in a child's Panel, which exists by the time its level is refused but
    // must not wake.
    EXPECT_EQ(Panel::awakened, 0);
}

// Start-up reads every scene and prefab without waking anything or leaving anything behind.
TEST_F(SceneFileTest, ValidationReadsEveryFileAndWakesNothing) {
    const std::string good = R"({"scene": "First", "buildIndex": 0, "objects": [
        {"name": "Menu", "components": [ {"type": "Panel"}, {"type": "Menu",
           "onPlay": [ {"target": "Menu", "component": "Panel", "method": "Press"} ]} ]} ]})";
    write("scenes/First.scene.json", good);
    write("scenes/Later.scene.json", R"({"scene": "Later", "buildIndex": 1, "objects": [
        {"name": "Menu", "components": [ {"type": "Menu", "prices": [1, "two"]} ]} ]})");
    write("resources/Popup.prefab.json",
          R"({"objects": [ {"name": "Popup", "components": [ {"type": "Panel"} ]} ]})");
    // Registering must succeed although Later has a bad price in its objects; that fault is left
    // for validation to find.
    registerSceneFolder((dir_ / "scenes").string());
    Resources::registerFolder((dir_ / "resources").string());
    EXPECT_EQ(validation(), "Later.scene.json: Menu > Menu.prices: [1]: expected int, got string")
        << "a scene nobody has reached yet is checked";

    // Mends the scene and breaks the prefab, so the next message has to come from the prefab. The
    // scene is not registered again: validation must notice that the file has changed.
    write("scenes/Later.scene.json", R"({"scene": "Later", "buildIndex": 1, "objects": []})");
    write(
        "resources/Popup.prefab.json",
        R"({"objects": [ {"name": "Popup", "components": [ {"type": "Panel", "level": -4} ]} ]})");
    EXPECT_EQ(validation(), "Popup.prefab.json: Popup > Panel.level: no level below 0")
        << "a prefab nobody has made yet is checked";

    // The prefab registry is emptied before the folder is registered a second time, since a name
    // that is already taken is refused.
    Resources::clear();
    write("resources/Popup.prefab.json",
          R"({"objects": [ {"name": "Popup", "components": [ {"type": "Panel"} ]} ]})");
    Resources::registerFolder((dir_ / "resources").string());
    EXPECT_EQ(validation(), "passed");
    EXPECT_EQ(Panel::awakened, 0) << "nothing wakes while files are checked";
    EXPECT_TRUE(Engine::activeScene()->objects().empty());
    // The scene that outlives scene changes is checked too, as objects left there would stay for
    // the whole run.
    EXPECT_TRUE(Engine::persistentScene()->objects().empty());
    EXPECT_EQ(SceneManager::GetActiveScene().name, "");
}

// Instances are read at start-up as well: a fault only an instance shows stops the run.
TEST_F(SceneFileTest, ValidationReadsInstances) {
    Resources::registerFolder(fixtures());
    // Car and this scene are each well formed; only the value meant for the wheel's level has the
    // wrong kind, so the fault appears only if validation applies the override.
    write("First.scene.json", R"({"scene": "First", "buildIndex": 0, "objects": [
        {"prefab": "Car", "name": "Car 7", "override": {"Wheel FR": {"Panel": {"level": "high"}}}} ]})");
    registerSceneFolder(dir_.string());
    EXPECT_EQ(validation(),
              "First.scene.json: Car 7/Wheel FR > Panel.level: expected int, got string");
    write("First.scene.json", R"({"scene": "First", "buildIndex": 0, "objects": [
        {"prefab": "Car", "name": "Car 7", "override": {"Wheel FR": {"Panel": {"level": 3}}}} ]})");
    // No scene places Loop, yet it has to be found. The message therefore begins with the prefab's
    // file and not with a scene's.
    write("Loop.prefab.json",
          R"({"objects": [ {"name": "Loop", "children": [ {"prefab": "Loop"} ]} ]})");
    Resources::registerFolder(dir_.string());
    EXPECT_EQ(validation(),
              "Loop.prefab.json: Loop/Loop: prefab: \"Loop\" contains itself (Loop > Loop)");
    EXPECT_EQ(Panel::awakened, 0);
    EXPECT_TRUE(Engine::activeScene()->objects().empty());
}

// A file that goes bad after start-up keeps the player in the scene they are in.
TEST_F(SceneFileTest, SceneThatFailsToLoadKeepsTheCurrentOne) {
    write(
        "First.scene.json",
        R"({"scene": "First", "buildIndex": 0, "objects": [ {"name": "Here", "components": [ {"type": "Panel"} ]} ]})");
    auto next = write("Next.scene.json",
                      R"({"scene": "Next", "buildIndex": 1, "objects": [ {"name": "There"} ]})");
    registerSceneFolder(dir_.string());
    // LoadScene only asks for the change; the frame that follows carries it out.
    SceneManager::LoadScene("First");
    frame();
    ASSERT_EQ(SceneManager::GetActiveScene().name, "First");
    // A Ref and not a raw pointer, because the test later asks whether the object still exists,
    // and a handle turns null when its target goes.
    Ref<GameObject> here = GameObject::Find("Here");
    ASSERT_TRUE(here);

    // The file is replaced after registration, so the registry still offers Next and the fault
    // shows only when it is loaded.
    write(
        "Next.scene.json",
        R"({"scene": "Next", "buildIndex": 1, "objects": [ {"name": "There", "components": [ {"type": "Nope"} ]} ]})");
    Logger::clear();
    auto op = SceneManager::LoadSceneAsync("Next");
    // Several frames, so that an asynchronous load has time to finish and a message repeated every
    // frame would push the count below past 1.
    for (int i = 0; i < 5; ++i) frame();
    EXPECT_EQ(SceneManager::GetActiveScene().name, "First");
    EXPECT_TRUE(here && here->activeInHierarchy()) << "the current scene was not unloaded";
    // Still 1, so Here is the object that first woke and the scene was not loaded again as a
    // fallback.
    EXPECT_EQ(here->GetComponent<Panel>()->awakened, 1);
    EXPECT_TRUE(op->isDone) << "a sequence waiting on the load goes on";
    EXPECT_EQ(Logger::count("Next.scene.json: There: unknown component type \"Nope\""), 1u);
    EXPECT_TRUE(Logger::contains("scene \"Next\" failed to load, staying in \"First\""));
    EXPECT_FALSE(Logger::contains("loaded scene \"Next\""));
    EXPECT_EQ(GameObject::Find("There"), nullptr);

    // A different failure: the file is gone altogether, and the current scene must survive that
    // just as well.
    std::filesystem::remove(next);
    Logger::clear();
    SceneManager::LoadScene("Next");
    frame();
    EXPECT_EQ(SceneManager::GetActiveScene().name, "First");
    EXPECT_TRUE(Logger::contains("Next.scene.json: cannot be read"));

    // With a good file back, Next loads without being registered again, so the two failures left
    // its entry usable. Only now is First unloaded, which turns the handle null.
    write("Next.scene.json",
          R"({"scene": "Next", "buildIndex": 1, "objects": [ {"name": "There"} ]})");
    SceneManager::LoadScene("Next");
    frame();
    EXPECT_EQ(SceneManager::GetActiveScene().name, "Next");
    EXPECT_FALSE(here);
    EXPECT_NE(GameObject::Find("There"), nullptr);
}

// A scene file is kept parsed between loads; any write to it since shows at the next one, even
// one of the same length with its modification time set back.
TEST_F(SceneFileTest, SceneFileEditedSinceTheLastLoadIsReadAgain) {
    // "Ann" and "Bob" have the same length, so the edited file has the same size as this one.
    const auto path = write("Here.scene.json",
                            R"({"scene": "Here", "objects": [ {"name": "Ann"} ]})");
    registerSceneFolder(dir_.string());
    auto loadedNames = [] {
        SceneManager::LoadScene("Here");
        // Carries out the requested load at once, without running a frame.
        Engine::loadPendingScene();
        std::vector<std::string> names;
        for (GameObject* r : Engine::activeScene()->GetRootGameObjects()) names.push_back(r->name);
        return names;
    };
    EXPECT_EQ(loadedNames(), std::vector<std::string>{"Ann"});
    EXPECT_EQ(loadedNames(), std::vector<std::string>{"Ann"}) << "unchanged, loaded again";

    // Kept before the rewrite, so both times can be put back afterwards.
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    write("Here.scene.json", R"({"scene": "Here", "objects": [ {"name": "Bob"} ]})");
    const timespec times[2] = {before.st_atim, before.st_mtim};
    // Size and modification time now equal those of the first file. A check of those two alone
    // would take the file as unchanged and give Ann again.
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    EXPECT_EQ(loadedNames(), std::vector<std::string>{"Bob"});

    // The ordinary edit as well: another length and a new time.
    write("Here.scene.json", R"({"scene": "Here", "objects": [ {"name": "Cy"}, {"name": "Di"} ]})");
    EXPECT_EQ(loadedNames(), (std::vector<std::string>{"Cy", "Di"}));
}

// What the console's set goes through: finite values and known enum values only.
TEST(ValueCodecs, TextTakesOnlyValuesTheFieldCanHold) {
    for (const char* bad :
         {"nan", "NaN", "-nan", "inf", "-inf", "infinity", "INF", "1e39", "", "1.5x"}) {
        // Starts from a value none of the texts spell, so a failed read that still wrote to its
        // target would show. Text left over after a number, as in "1.5x", is a failure and not
        // 1.5.
        float f = 2.5f;
        EXPECT_FALSE(Codec<float>::fromText(bad, f)) << bad;
        EXPECT_EQ(f, 2.5f) << bad;
        double d = 2.5;
        EXPECT_FALSE(Codec<double>::fromText(bad, d)) << bad;
        EXPECT_EQ(d, 2.5) << bad;
    }
    float f = 0;
    EXPECT_TRUE(Codec<float>::fromText("-3.25e2", f));
    EXPECT_EQ(f, -325.0f);

    // Values are checked by number as well as by name: 3 is one past Showroom and -1 one before
    // Car.
    for (const char* bad : {"99", "-1", "3", "Plane"}) {
        Mode m = Mode::Bike;
        EXPECT_FALSE(Codec<Mode>::fromText(bad, m)) << bad;
        EXPECT_EQ(m, Mode::Bike) << bad;
    }
    Mode m = Mode::Car;
    // A number in range is accepted as text, as a name would be: "2" gives Showroom.
    EXPECT_TRUE(Codec<Mode>::fromText("2", m));
    EXPECT_EQ(m, Mode::Showroom);
}

}  // namespace
