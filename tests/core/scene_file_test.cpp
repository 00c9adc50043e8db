#include <array>
#include <filesystem>
#include <fstream>

#include "platform/core/reflection.h"
#include "tests/core/world_fixture.h"

using namespace eng;
using nlohmann::json;

namespace {

enum class Mode { Car, Bike, Showroom };
REGISTER_ENUM(Mode, "Car", "Bike", "Showroom");

struct Level : Record {
    std::string title;
    int reward = 0;
};
REGISTER_RECORD(Level).field("title", &Level::title).field("reward", &Level::reward);

struct Panel : Behaviour {
    int clicks = 0;
    int lastArg = -1;
    std::string lastText;
    bool woke = false;
    void Press() { ++clicks; }
    void Pick(int i) { lastArg = i; }
    void Say(std::string s) { lastText = std::move(s); }
    void Awake() override { woke = true; }
};
REGISTER(Panel)
    .method("Press", &Panel::Press)
    .method("Pick", &Panel::Pick)
    .method("Say", &Panel::Say);

struct Menu : Behaviour {
    std::vector<int> prices;
    std::array<float, 3> speeds{};
    Mode mode = Mode::Car;
    Vector3 offset;
    Quaternion turn;
    Color tint;
    Ref<GameObject> panel;
    Ref<Panel> panelComponent;
    Ref<Transform> self;
    std::vector<Level> levels;
    Event<> onPlay;
    Event<int> onPick;
    bool panelWasSetAtAwake = false;
    void Awake() override {
        panelWasSetAtAwake = bool(panelComponent) && panelComponent->woke == false;
    }
};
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

class SceneFileTest : public eng::testing::WorldTest {
protected:
    std::vector<GameObject*> load(const std::string& text) {
        return loadObjects(json::parse(text), *Engine::activeScene(), "MainMenu.scene.json");
    }
    std::string failure(const std::string& text) {
        try {
            load(text);
        } catch (const LoadError& e) {
            return e.what();
        }
        return "loaded";
    }
};

TEST_F(SceneFileTest, FieldsReferencesAndEventsAreSet) {
    auto roots = load(kGood);
    ASSERT_EQ(roots.size(), 2u);
    auto* menu = roots[0]->GetComponent<Menu>();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->prices, (std::vector<int>{0, 800, 1500}));
    EXPECT_EQ(menu->speeds, (std::array<float, 3>{1.5f, 2.0f, 0.0f}));
    EXPECT_EQ(menu->mode, Mode::Bike);
    EXPECT_EQ(menu->tint, Color(1, 0, 0, 1));
    EXPECT_NEAR(Quaternion::Angle(menu->turn, Quaternion::Euler(0, 90, 0)), 0, 1e-3);
    EXPECT_EQ(roots[0]->transform()->localPosition(), Vector3(1, 2, 3));
    ASSERT_TRUE(menu->panel);
    EXPECT_EQ(menu->panel->name, "Panel");
    EXPECT_EQ(menu->panel->tag, "open");
    EXPECT_FALSE(menu->panel->activeSelf());
    EXPECT_EQ(menu->self.get(), roots[0]->transform());
    ASSERT_EQ(menu->levels.size(), 1u);
    EXPECT_EQ(menu->levels[0].reward, 150);
    EXPECT_TRUE(menu->panelWasSetAtAwake) << "references are set before anything wakes";

    auto* panel = menu->panelComponent.get();
    menu->onPlay.Invoke();
    EXPECT_EQ(panel->clicks, 1);
    EXPECT_EQ(panel->lastArg, 7) << "a fixed argument from the file";
    menu->onPick.Invoke(3);
    EXPECT_EQ(panel->lastArg, 3) << "the event's own argument";
    int runtime = 0;
    menu->onPick.AddListener([&](int v) { runtime = v; });
    menu->onPick.Invoke(5);
    EXPECT_EQ(runtime, 5);
}

TEST_F(SceneFileTest, BadDataFailsWithOneMessageAndLeavesNothing) {
    struct Case {
        std::string doc;
        std::string message;
    };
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
    };
    for (auto& c : cases) {
        EXPECT_EQ(failure(c.doc), c.message);
        EXPECT_TRUE(Engine::activeScene()->objects().empty()) << c.message;
    }
}

TEST_F(SceneFileTest, MalformedFileNamesTheFile) {
    auto dir = std::filesystem::temp_directory_path() / ("gl-scene-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    auto path = (dir / "Broken.scene.json").string();
    std::ofstream(path) << "{ \"scene\": \"Broken\", \"objects\": [ ";
    try {
        loadSceneFile(path, *Engine::activeScene());
        ADD_FAILURE() << "loaded";
    } catch (const LoadError& e) {
        EXPECT_EQ(std::string(e.what()).rfind("Broken.scene.json: malformed JSON", 0), 0u)
            << e.what();
    }
    std::filesystem::remove_all(dir);
}

TEST_F(SceneFileTest, CloneCopiesChildrenAndRemapsInnerReferences) {
    auto roots = load(R"({"objects": [
      {"name": "Popup", "components": [ {"type": "Menu", "prices": [5],
         "panel": {"ref": "Popup/Retry"}, "onPlay": [ {"target": "Popup/Retry", "component": "Panel", "method": "Press"} ] } ],
       "children": [ {"name": "Retry", "components": [ {"type": "Panel"} ]} ] },
      {"name": "Outside", "components": [ {"type": "Panel"} ]} ]})");
    GameObject* original = roots[0];
    auto* outside = roots[1]->GetComponent<Panel>();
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
    EXPECT_EQ(m->panel->GetComponent<Panel>()->clicks, 1);
    EXPECT_EQ(original->transform()->Find("Retry")->gameObject()->GetComponent<Panel>()->clicks, 0);
}

TEST_F(SceneFileTest, PrefabsInstantiateByName) {
    auto dir = std::filesystem::temp_directory_path() / ("gl-prefab-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "NoVideo.prefab.json")
        << R"({"objects": [ {"name": "NoVideo", "components": [ {"type": "Panel"} ]} ]})";
    Resources::clear();
    Resources::registerFolder(dir.string());
    GameObject* a = Resources::Instantiate("NoVideo");
    GameObject* b = Resources::Instantiate("NoVideo");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_TRUE(a->GetComponent<Panel>()->woke);
    EXPECT_EQ(Resources::Instantiate("Missing"), nullptr);
    EXPECT_TRUE(Logger::contains("no resource named \"Missing\""));
    Resources::clear();
    std::filesystem::remove_all(dir);
}

}  // namespace
