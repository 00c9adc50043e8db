// One rule for object paths, whoever walks them: code's Find, scene references, prefab
// overrides, the console.
#include "platform/core/object_path.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/core/world_fixture.h"

namespace eng {
namespace {

class ObjectPathTest : public testing::WorldTest {
protected:
    // The base set-up comes first, since the objects are made in its world. The tree repeats names
    // on purpose: two Body siblings under Car, with the seat below the second, and a Wheel FL both
    // under the first Body and at the root.
    void SetUp() override {
        WorldTest::SetUp();
        car_ = make("Car");
        GameObject* body = make("Body", car_);
        make("Wheel FL", body);
        // The inner call runs first and makes the second Body, which becomes the seat's parent.
        make("Seat", make("Body", car_));  // a second Body, the seat under it
        make("Wheel FL");
        make(" Spaced ");
        make("Hidden")->SetActive(false);
    }
    GameObject* make(const char* name, GameObject* parent = nullptr) {
        GameObject* go = Engine::createObject(name);
        if (parent) go->transform()->SetParent(parent->transform(), false);
        return go;
    }
    // Objects are compared by path text, so two siblings of one name show up as the same string
    // twice; the number of entries still tells them apart.
    static std::vector<std::string> paths(const std::vector<GameObject*>& objects) {
        std::vector<std::string> out;
        for (GameObject* go : objects) out.push_back(go->path());
        return out;
    }
    GameObject* car_ = nullptr;
};

TEST_F(ObjectPathTest, OneRuleForEveryWalker) {
    struct Case {
        const char* path;
        std::vector<std::string> found;  // from the scene's roots
    };
    // Names match exactly, including case and outer spaces. A walker that settled on the first
    // Body would miss the seat, so each matching sibling has to be followed.
    const Case cases[] = {
        {"Car", {"Car"}},
        {"Car/Body", {"Car/Body", "Car/Body"}},
        // Through the second of two siblings of one name.
        {"Car/Body/Seat", {"Car/Body/Seat"}},
        {"Car/Body/Wheel FL", {"Car/Body/Wheel FL"}},
        {"Wheel FL", {"Wheel FL"}},
        {"Car/Wheel FL", {}},
        {" Spaced ", {" Spaced "}},
        {"Spaced", {}},
        {"car", {}},
        // An empty name names nothing.
        {"", {}},
        {"Car/", {}},
        {"/Car", {}},
        {"Car//Body", {}},
    };
    const auto roots = Engine::activeScene()->GetRootGameObjects();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.path + "\"");
        const auto found = objectsAtPath(roots, c.path);
        EXPECT_EQ(paths(found), c.found);
        // Code's lookup finds the first of them (a leading slash is its own: see below)...
        GameObject* first = found.empty() ? nullptr : found.front();
        const std::string_view p(c.path);
        if (!p.starts_with('/')) {
            EXPECT_EQ(GameObject::Find(p), first);
        }
        // ...and so does the same path below Car.
        if (p.starts_with("Car/")) {
            // Drops the four characters of "Car/", so "Car/Body/Seat" is looked up as "Body/Seat"
            // and "Car/" as an empty path, which must give null.
            Transform* t = car_->transform()->Find(p.substr(4));
            EXPECT_EQ(t ? t->gameObject() : nullptr, first);
        }
    }
    EXPECT_EQ(paths(objectsAtPathBelow(*car_->transform(), "Body")),
              (std::vector<std::string>{"Car/Body", "Car/Body"}));
    EXPECT_EQ(car_->transform()->Find(""), nullptr);
}

TEST_F(ObjectPathTest, CodesFindTakesActiveObjectsAndALeadingSlashFromTheRoots) {
    // GameObject::Find accepts the leading slash that objectsAtPath refuses in the table above.
    EXPECT_EQ(GameObject::Find("/Car/Body/Seat")->path(), "Car/Body/Seat");
    EXPECT_EQ(GameObject::Find("Seat")->path(), "Car/Body/Seat") << "a bare name, anywhere";
    EXPECT_EQ(GameObject::Find("Hidden"), nullptr);
    GameObject* seat = GameObject::Find("Car/Body/Seat");
    // Hides the seat's parent, not the seat: an object under a hidden one is not active either, so
    // the scene-wide Find must pass it over.
    seat->transform()->parent()->gameObject()->SetActive(false);
    EXPECT_EQ(GameObject::Find("Car/Body/Seat"), nullptr);
    EXPECT_EQ(car_->transform()->Find("Body/Seat"), seat->transform()) << "Transform's: any";
}

TEST(SplitPath, KeepsEveryPartAsWritten) {
    // A text with n slashes gives n + 1 parts, and empty ones stay: "a//b/" has three slashes and
    // four parts, and an empty text still gives one. The parts are views, which is sound here
    // because literals outlive the call.
    EXPECT_EQ(splitPath("a/b c/d"), (std::vector<std::string_view>{"a", "b c", "d"}));
    EXPECT_EQ(splitPath("a//b/"), (std::vector<std::string_view>{"a", "", "b", ""}));
    EXPECT_EQ(splitPath(""), (std::vector<std::string_view>{""}));
    EXPECT_EQ(splitPath("/"), (std::vector<std::string_view>{"", ""}));
}

}  // namespace
}  // namespace eng
