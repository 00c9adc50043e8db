/*
 * Checks the UI widgets by three routes: setters called from code, values loaded from scene JSON,
 * and text passed through a registered field as the console does. Listeners record what the
 * widgets report, UiProbe for events wired in a file and lambdas for those added at run time. The
 * tests then compare the stored value with the recorded calls. The common rules are that a value
 * is fitted to its limits first, that listeners hear only of a real change, and that loading a
 * file stays quiet.
 */
#include "platform/ui/widgets.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "tests/core/world_fixture.h"

using namespace eng;
using nlohmann::json;
namespace fs = std::filesystem;

namespace {

// Listener target for events wired in a scene file.
struct UiProbe : Behaviour {
    int hits = 0;
    // Kept in the order received, so a test sees how many events came and which value each one
    // carried.
    std::vector<float> values;
    void Hit() { ++hits; }
    void Got(float v) { values.push_back(v); }
};
// A scene file wires an event by these strings, so they must match its "method" entries.
REGISTER(UiProbe).method("Hit", &UiProbe::Hit).method("Got", &UiProbe::Got);

class WidgetsTest : public eng::testing::WorldTest {
protected:
    std::vector<GameObject*> load(const json& doc) {
        return loadObjects(doc, *Engine::activeScene(), "ui.scene.json");
    }
    // Null stands for a missing object as well as a missing component, so callers assert on the
    // result before using it.
    template <class T>
    static T* find(const std::string& path) {
        GameObject* go = GameObject::Find(path);
        return go ? go->GetComponent<T>() : nullptr;
    }
    // Throws on an unknown field, so the reference it returns is good and a misspelt name fails
    // the test with a message. The type itself must be registered, as that lookup is not checked.
    static const FieldInfo& fieldOf(const char* type, const char* name) {
        const FieldInfo* f = Registry::find(type)->field(name);
        if (!f) throw std::logic_error(std::string(type) + " has no field " + name);
        return *f;
    }
};

TEST_F(WidgetsTest, FillAmountIsClampedByCodeFilesAndConsole) {
    auto* img = Engine::createObject("Bar")->AddComponent<Image>();
    // Below, inside and above the range: -0.5 becomes 0, 0.25 stays, 7 becomes 1.
    for (auto [in, out] : {std::pair{-0.5f, 0.0f}, {0.25f, 0.25f}, {7.0f, 1.0f}}) {
        img->setFillAmount(in);
        EXPECT_FLOAT_EQ(img->fillAmount(), out) << in;
    }

    load(json::parse(R"({ "objects": [ { "name": "Fuel", "components": [
        { "type": "Image", "fillAmount": 3.5, "color": [1, 0, 0],
          "rect": { "sizeDelta": [200, 20], "pivot": [0, 0.5] } } ] } ] })"));
    auto* fuel = find<Image>("Fuel");
    ASSERT_NE(fuel, nullptr);
    EXPECT_FLOAT_EQ(fuel->fillAmount(), 1.0f);
    EXPECT_EQ(fuel->color, Color::red());
    EXPECT_EQ(fuel->rect.sizeDelta, Vector2(200, 20));
    EXPECT_EQ(fuel->rect.anchorMin, Vector2(0.5f, 0.5f));  // untouched keys keep defaults

    const FieldInfo& f = fieldOf("Image", "fillAmount");
    // Out of range is not an error for text: "-2" is accepted and stored as 0. Only text that is
    // no number is refused, and the stored value then stays.
    ASSERT_TRUE(f.fromText(fuel, "-2"));
    EXPECT_EQ(f.toText(fuel), "0");
    EXPECT_FALSE(f.fromText(fuel, "lots"));
    EXPECT_FLOAT_EQ(fuel->fillAmount(), 0.0f);
}

TEST_F(WidgetsTest, ImageSpriteComesFromThePngHeader) {
    // The process id in the folder name keeps test runs at the same time apart.
    fs::path root = fs::temp_directory_path() / fmt::format("gearloft_ui_{}", ::getpid());
    fs::create_directories(root / "sprites");
    {
        // Signature, IHDR length and tag, then width 64 and height 32 big-endian.
        const unsigned char png[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0,
                                     0,    13,  'I', 'H', 'D',  'R',  0,    0,    0, 64,
                                     0,    0,   0,   32,  8,    6,    0,    0,    0};
        // The 29 bytes end with the header and hold no pixels, so the size can only come from
        // there. The stream is a temporary that closes at the end of the statement, so the file is
        // complete before it is loaded.
        std::ofstream(root / "sprites" / "badge.png", std::ios::binary)
            .write(reinterpret_cast<const char*>(png), sizeof png);
        // The extension is right but the signature is not, so loading it must give null.
        std::ofstream(root / "sprites" / "fake.png") << "GIF89a and then some more bytes";
    }
    // The asset root is shared state, so the old one is kept to be put back at the end.
    std::string oldRoot = Assets::root();
    Assets::setRoot(root.string());

    load(json::parse(R"({ "objects": [ { "name": "Icon", "components": [
        { "type": "Image", "sprite": "badge" } ] } ] })"));
    auto* icon = find<Image>("Icon");
    ASSERT_TRUE(icon && icon->sprite);
    EXPECT_EQ(icon->sprite->width, 64);
    EXPECT_EQ(icon->sprite->height, 32);
    EXPECT_EQ(Sprite::Load("badge"), icon->sprite);  // cached
    const FieldInfo& f = fieldOf("Image", "sprite");
    EXPECT_EQ(f.toText(icon), "badge");
    EXPECT_FALSE(f.fromText(icon, "nope"));  // an unknown name leaves the sprite alone
    EXPECT_EQ(icon->sprite->name, "badge");

    EXPECT_EQ(Sprite::Load("fake"), nullptr);
    // The path would lead back to the real badge.png, yet a name that climbs out of the folder is
    // not loaded.
    EXPECT_EQ(Sprite::Load("../sprites/badge"), nullptr);
    auto made = Sprite::Create("fake", 4, 4);  // code-made sprites win over files
    EXPECT_EQ(Sprite::Load("fake"), made);
    // The same unknown name that fromText refuses with false stops a scene load with an exception.
    EXPECT_THROW(
        load(json::parse(
            R"({ "objects": [ { "name": "X", "components": [ { "type": "Image", "sprite": "nope" } ] } ] })")),
        LoadError);

    Assets::setRoot(oldRoot);
    fs::remove_all(root);
}

TEST_F(WidgetsTest, ButtonAnswersOnlyWhenLive) {
    load(json::parse(R"({ "objects": [
        { "name": "Probe", "components": [ { "type": "UiProbe" } ] },
        { "name": "Canvas", "components": [ { "type": "Canvas", "sortingOrder": 2 } ], "children": [
          { "name": "Play", "components": [ { "type": "Button", "onClick": [
            { "target": "Probe", "component": "UiProbe", "method": "Hit" } ] } ] } ] } ] })"));
    auto* probe = find<UiProbe>("Probe");
    auto* button = find<Button>("Canvas/Play");
    ASSERT_TRUE(probe && button);
    EXPECT_EQ(find<Canvas>("Canvas")->sortingOrder, 2);
    // Counts the listener added in code apart from the one wired in the file; one click must reach
    // both.
    int runtime = 0;
    button->onClick.AddListener([&] { ++runtime; });

    EXPECT_TRUE(button->Click());
    EXPECT_EQ(probe->hits, 1);
    EXPECT_EQ(runtime, 1);

    GameObject* canvas = button->gameObject()->transform()->parent()->gameObject();
    struct Case {
        const char* what;
        std::function<void(bool)> set;  // false: make the button dead
    };
    // Each entry is a different reason for the button to be dead, the last one coming from its
    // parent and not from the button.
    std::vector<Case> cases = {
        {"not interactable", [&](bool on) { button->interactable = on; }},
        {"disabled", [&](bool on) { button->setEnabled(on); }},
        {"hidden", [&](bool on) { button->gameObject()->SetActive(on); }},
        {"parent hidden", [&](bool on) { canvas->SetActive(on); }},
    };
    for (auto& c : cases) {
        c.set(false);
        EXPECT_FALSE(button->Click()) << c.what;
        EXPECT_EQ(probe->hits, 1) << c.what;
        EXPECT_EQ(runtime, 1) << c.what;
        // Undone before the next case, so each reason is tested alone and the click after the loop
        // finds a live button.
        c.set(true);
    }
    EXPECT_TRUE(button->Click());
    EXPECT_EQ(probe->hits, 2);
}

TEST_F(WidgetsTest, SliderClampsRoundsAndFiresOnlyOnChange) {
    auto* s = Engine::createObject("Volume")->AddComponent<Slider>();
    s->maxValue = 10;
    s->wholeNumbers = true;
    std::vector<float> fired;
    s->onValueChanged.AddListener([&](float v) { fired.push_back(v); });

    // Fires with 3, the rounded value and not the 3.4 passed in.
    s->setValue(3.4f);
    s->setValue(3.2f);  // rounds to the same value: quiet
    s->setValue(25);    // clamped to max
    s->setValue(-4);    // clamped to min
    // Stores 7, rounded like any other value, but leaves no entry in fired.
    s->SetValueWithoutNotify(6.6f);
    EXPECT_EQ(fired, (std::vector<float>{3, 10, 0}));
    EXPECT_FLOAT_EQ(s->value(), 7);
    s->maxValue = 5;  // the value follows a range that moves under it
    // No call to setValue follows the new maximum: the stored 7 reads as 5 at once.
    EXPECT_FLOAT_EQ(s->value(), 5);

    // A file sets the value quietly, whatever order its keys come in.
    load(json::parse(R"({ "objects": [
        { "name": "Probe", "components": [ { "type": "UiProbe" } ] },
        { "name": "Speed", "components": [ { "type": "Slider", "value": 7.6, "wholeNumbers": true,
          "minValue": 1, "maxValue": 20,
          "onValueChanged": [ { "target": "Probe", "component": "UiProbe", "method": "Got" } ] } ] } ] })"));
    auto* speed = find<Slider>("Speed");
    auto* probe = find<UiProbe>("Probe");
    ASSERT_TRUE(speed && probe);
    // The value key comes before wholeNumbers and the range in the file, and 7.6 still ends as 8.
    EXPECT_FLOAT_EQ(speed->value(), 8);
    EXPECT_TRUE(probe->values.empty());

    // The console's set behaves like a player's change.
    const FieldInfo& f = fieldOf("Slider", "value");
    ASSERT_TRUE(f.fromText(speed, "99"));
    // One event, carrying the clamped 20 and not the 99 that was typed.
    EXPECT_EQ(probe->values, (std::vector<float>{20}));
    EXPECT_EQ(f.toText(speed), "20");
}

TEST_F(WidgetsTest, ToggleFiresOnChangeButNotFromAFile) {
    load(json::parse(R"({ "objects": [
        { "name": "Probe", "components": [ { "type": "UiProbe" } ] },
        { "name": "Sound", "components": [ { "type": "Toggle", "isOn": true,
          "onValueChanged": [ { "target": "Probe", "component": "UiProbe", "method": "Hit" } ] } ] } ] })"));
    auto* t = find<Toggle>("Sound");
    auto* probe = find<UiProbe>("Probe");
    ASSERT_TRUE(t && probe);
    EXPECT_TRUE(t->isOn());
    EXPECT_EQ(probe->hits, 0);
    // It is already on, so this is no change and the count stays at 0.
    t->setIsOn(true);
    EXPECT_EQ(probe->hits, 0);
    t->setIsOn(false);
    EXPECT_EQ(probe->hits, 1);
}

TEST_F(WidgetsTest, InputFieldCutsToLimitAndReportsEndEdit) {
    auto* in = Engine::createObject("Name")->AddComponent<InputField>();
    in->characterLimit = 5;
    std::vector<std::string> changed, ended;
    in->onValueChanged.AddListener([&](std::string s) { changed.push_back(s); });
    in->onEndEdit.AddListener([&](std::string s) { ended.push_back(s); });

    in->setText("Rocketeer");
    // Both words cut to "Rocke", and the comparison is made after the cut, so no second event
    // comes.
    in->setText("Rocketship");  // same first five: nothing changed
    EXPECT_EQ(in->text(), "Rocke");
    EXPECT_EQ(changed, (std::vector<std::string>{"Rocke"}));
    in->EndEdit();
    EXPECT_EQ(ended, (std::vector<std::string>{"Rocke"}));

    // The limit counts letters, not bytes.
    in->characterLimit = 3;
    // In UTF-8 "Zoë" takes four bytes, so a cut after three bytes would split the last letter.
    in->setText("Zoë Ann");
    EXPECT_EQ(in->text(), "Zoë");
    // Zero means no limit, not an empty text.
    in->characterLimit = 0;
    in->setText("no limit at all");
    EXPECT_EQ(in->text(), "no limit at all");
}

TEST_F(WidgetsTest, ScrollbarClampsAndClonesKeepWidgetState) {
    load(json::parse(R"({ "objects": [ { "name": "List", "components": [
        { "type": "Scrollbar", "value": 1.7, "size": 0.5 },
        { "type": "Text", "text": "Garage", "fontSize": 22 } ] } ] })"));
    auto* bar = find<Scrollbar>("List");
    ASSERT_NE(bar, nullptr);
    EXPECT_FLOAT_EQ(bar->value(), 1);
    int fired = 0;
    bar->onValueChanged.AddListener([&](float) { ++fired; });
    // The file's 1.7 was cut to 1, so -1, cut to 0, is a change and fires. The 0 that follows is
    // none, which leaves one event.
    bar->setValue(-1);
    bar->setValue(0);
    EXPECT_EQ(fired, 1);

    // Differs from what the file gave, so the copy must take the live state and not the loaded
    // one.
    bar->SetValueWithoutNotify(0.3f);
    GameObject* copy = Instantiate(bar->gameObject());
    EXPECT_FLOAT_EQ(copy->GetComponent<Scrollbar>()->value(), 0.3f);
    EXPECT_FLOAT_EQ(copy->GetComponent<Scrollbar>()->size, 0.5f);
    EXPECT_EQ(copy->GetComponent<Text>()->text, "Garage");
    EXPECT_EQ(copy->GetComponent<Text>()->fontSize, 22);
}

}  // namespace
