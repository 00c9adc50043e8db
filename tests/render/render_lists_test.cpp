#include "platform/render/render_lists.h"

#include <string>

#include "platform/render/light.h"
#include "tests/core/world_fixture.h"

using namespace eng;

namespace {

class RenderListsTest : public eng::testing::WorldTest {
protected:
    static Light* light(const std::string& name) {
        return Engine::createObject(name)->AddComponent<Light>();
    }
    static std::string order() {
        std::string out;
        render_lists::lights().forEach([&](Light* l) { out += l->gameObject()->name; });
        return out;
    }
};

// Enough lights that leaving compacts the list more than once: the enable order must hold
// through it, a light enabled twice is listed once, and one that comes back goes last.
TEST_F(RenderListsTest, EnableOrderHoldsThroughLeavingAndComingBack) {
    std::vector<Light*> all;
    for (char c = 'a'; c <= 'z'; ++c) all.push_back(light(std::string(1, c)));
    EXPECT_EQ(order(), "abcdefghijklmnopqrstuvwxyz");

    for (int i = 0; i < 26; i += 2) all[size_t(i)]->setEnabled(false);  // a c e ... y leave
    all[3]->OnEnable();                                                 // d again: no second entry
    EXPECT_EQ(order(), "bdfhjlnprtvxz");
    EXPECT_EQ(render_lists::lights().size(), 13u);

    for (int i = 1; i < 24; i += 2) all[size_t(i)]->gameObject()->SetActive(false);
    EXPECT_EQ(order(), "z");
    all[0]->setEnabled(true);
    all[1]->gameObject()->SetActive(true);
    EXPECT_EQ(order(), "zab");

    Destroy(all[25]->gameObject());
    frame();  // a destroy is carried out at the end of the frame
    EXPECT_EQ(order(), "ab");
    EXPECT_EQ(render_lists::lights().size(), 2u);
}

}  // namespace
