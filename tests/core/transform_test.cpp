/*
 * Checks how a Transform turns local values into world ones, and which changes it reports to a
 * TransformListener. The tests build small trees with make(), edit them, then compare world values
 * with numbers worked out by hand or with uncachedPosition(), which walks up the parent chain
 * afresh. The listener tests record what they are told and compare both content and order. Where
 * reads stand between edits matters: a read changes which links are up to date when the next edit
 * comes.
 */
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/reflection.h"
#include "tests/core/vector_near.h"
#include "tests/core/world_fixture.h"

using namespace eng;
using eng::testing::expectNear;

namespace {

// The world position worked out from the local values alone, with no cache to go stale.
Vector3 uncachedPosition(const Transform* t) {
    Vector3 p = t->localPosition();
    // Each round takes p from the space of a's children to the space a itself sits in, so the
    // order is fixed: scale, turn, move. For (0, 0, 5) under a parent at (10, 0, 0), turned 90
    // degrees about y and scaled by 2, p goes (0, 0, 10), (10, 0, 0), (20, 0, 0).
    for (const Transform* a = t->parent(); a; a = a->parent())
        p = a->localPosition() + a->localRotation() * Vector3::Scale(a->localScale(), p);
    return p;
}

class TransformTest : public eng::testing::WorldTest {
protected:
    Transform* make(const char* name, Transform* parent = nullptr) {
        Transform* t = Engine::createObject(name)->transform();
        if (parent) t->SetParent(parent, false);
        return t;
    }
};

TEST_F(TransformTest, WorldValuesFollowTheParent) {
    Transform* parent = make("parent");
    parent->setLocalPosition({10, 0, 0});
    parent->setLocalRotation(Quaternion::Euler(0, 90, 0));
    parent->setLocalScale({2, 2, 2});
    Transform* child = make("child", parent);
    child->setLocalPosition({0, 0, 5});
    // Scaled to 10, turned from forward to right, then moved by the parent.
    expectNear(child->position(), {20, 0, 0});
    expectNear(child->forward(), {1, 0, 0});
    expectNear(child->lossyScale(), {2, 2, 2});

    // The parent is still turned and scaled here, so the child's 5 forward stays 10 to the right,
    // now counted from (0, 5, 0).
    parent->setPosition({0, 5, 0});
    expectNear(child->position(), {10, 5, 0});
    parent->setLocalRotation(Quaternion::identity());
    expectNear(child->position(), {0, 5, 10});
    expectNear(child->forward(), {0, 0, 1});
    parent->setLocalScale({1, 3, 1});
    expectNear(child->position(), {0, 5, 5});
    expectNear(child->lossyScale(), {1, 3, 1});

    // World setters on the child go through the parent's inverse.
    child->setPosition({1, 8, 2});
    // (1, 8, 2) less the parent's (0, 5, 0) is (1, 3, 2); divided by the scale (1, 3, 1) it gives
    // (1, 1, 2).
    expectNear(child->localPosition(), {1, 1, 2});
    expectNear(parent->InverseTransformPoint(parent->TransformPoint({3, -4, 7})), {3, -4, 7});
}

// Each read of deep brings its chain up to date, so the next edit far above has to reach it
// through all the links between. Marking only the direct children as changed would leave deep at
// its old position.
TEST_F(TransformTest, DeepChildFollowsEveryAncestorAfterItWasRead) {
    Transform* root = make("root");
    Transform* t = root;
    std::vector<Transform*> chain{root};
    for (int i = 0; i < 8; ++i) {
        t = make("link", t);
        t->setLocalPosition({0, 1, 0});
        chain.push_back(t);
    }
    Transform* deep = chain.back();
    expectNear(deep->position(), {0, 8, 0});

    chain[1]->setLocalPosition({0, 1, 4});  // the grand-grand-...parent
    expectNear(deep->position(), {0, 8, 4});
    root->setLocalRotation(Quaternion::Euler(90, 0, 0));  // up turns to forward
    // Forward turns to down as well, so (0, 8, 4) becomes (0, -4, 8).
    expectNear(deep->position(), {0, -4, 8});
    // A middle link read between two changes leaves clean and dirty parts mixed.
    root->setLocalPosition({1, 0, 0});
    // Links 5 to 8 are not read here, so the next edit meets a chain that is up to date only in
    // its upper part.
    expectNear(chain[4]->position(), {1, -4, 4});
    root->setLocalPosition({2, 0, 0});
    expectNear(deep->position(), {2, -4, 8});
    expectNear(chain[4]->position(), {2, -4, 4});
}

TEST_F(TransformTest, ReparentingKeepsTheWorldPoseOrTheLocalOne) {
    Transform* a = make("a");
    a->setLocalPosition({5, 0, 0});
    Transform* b = make("b");
    b->setLocalPosition({0, 0, 10});
    b->setLocalRotation(Quaternion::Euler(0, 90, 0));
    b->setLocalScale({2, 2, 2});
    Transform* child = make("child", a);
    child->setLocalPosition({0, 1, 0});
    Transform* grandchild = make("grandchild", child);
    grandchild->setLocalPosition({1, 0, 0});
    expectNear(grandchild->position(), {6, 1, 0});

    // Holding the world pose means new local values. Seen from b the child is at (5, 1, -10);
    // turned back by 90 degrees that is (10, 1, 5), and halved (5, 0.5, 2.5). Its local scale
    // becomes 0.5 and its local turn -90 degrees, which cancel b's.
    child->SetParent(b, true);
    expectNear(child->position(), {5, 1, 0});
    expectNear(grandchild->position(), {6, 1, 0});
    expectNear(child->lossyScale(), {1, 1, 1});
    EXPECT_NEAR(Quaternion::Angle(child->rotation(), Quaternion::identity()), 0, 1e-3);

    child->SetParent(a, false);  // keeps the local values it had under b
    Vector3 local = child->localPosition();
    expectNear(local, {5, 0.5f, 2.5f});
    expectNear(child->position(), local + Vector3{5, 0, 0});
    // The child brought its half scale and its turn along from b, so the grandchild's offset of
    // (1, 0, 0) now comes out as (0, 0, 0.5).
    expectNear(grandchild->position(), uncachedPosition(grandchild));

    child->SetParent(nullptr, true);
    expectNear(child->position(), local + Vector3{5, 0, 0});
    EXPECT_EQ(child->parent(), nullptr);
}

// Random edits, re-parenting and sibling moves, each followed by one read somewhere, so the
// cache is checked in every mix of clean and dirty links; long enough for rounding to show.
TEST_F(TransformTest, CachedWorldPositionsMatchTheLocalValuesUnderRandomEdits) {
    std::mt19937 rng(7);
    auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    auto coord = [&] { return std::uniform_real_distribution<float>(-3, 3)(rng); };
    std::vector<Transform*> all;
    // Each new object goes under one made before it, so the start is a single tree. The first has
    // none to choose from, and pick(0) would ask for the range 0 to -1, which the distribution
    // does not allow.
    for (int i = 0; i < 12; ++i) all.push_back(make("n", i ? all[size_t(pick(i))] : nullptr));
    auto near = [](Vector3 got, Vector3 want) {
        // The allowed error grows with the distance from the origin, as float rounding does: 0.001
        // at the origin, 0.011 at a distance of 10.
        return Vector3::Distance(got, want) <= 1e-3f * (1 + want.magnitude());
    };
    // One time in four there is no parent. Otherwise the choice may be the transform itself or one
    // below it; SetParent() has to turn those down, or the walk in uncachedPosition() would go
    // round without end.
    auto anyParent = [&] { return pick(4) ? all[size_t(pick(int(all.size())))] : nullptr; };
    for (int step = 0; step < 5000; ++step) {
        Transform* t = all[size_t(pick(int(all.size())))];
        switch (pick(7)) {
            case 0:
                t->setLocalPosition({coord(), coord(), coord()});
                break;
            case 1:
                t->setLocalRotation(Quaternion::Euler(coord() * 60, coord() * 60, 0));
                break;
            case 2:
                // Factors stay between 0.85 and 1.15, so even eleven ancestors multiplied together
                // keep the scale between about 0.17 and 4.7.
                t->setLocalScale({1 + coord() / 20, 1, 1 - coord() / 20});
                break;
            case 3:
                t->SetParent(anyParent(), false);
                break;
            case 4: {
                // A parent that SetParent() turns down passes this check too, since nothing moves
                // then.
                Vector3 before = t->position();
                t->SetParent(anyParent(), true);
                ASSERT_TRUE(near(t->position(), before)) << "step " << step;
                break;
            }
            case 5:
                t->SetSiblingIndex(0);
                break;
            case 6: {
                Vector3 target{coord(), coord(), coord()};
                t->setPosition(target);
                ASSERT_TRUE(near(t->position(), target)) << "step " << step;
                break;
            }
        }
        Transform* read = all[size_t(pick(int(all.size())))];
        Vector3 want = uncachedPosition(read);
        ASSERT_TRUE(near(read->position(), want)) << "step " << step;
        // Rounding in the world-to-local turns must not pile up into a rotation that scales.
        Quaternion q = read->rotation();
        // Dot(q, q) is the squared length, which is 1 for a pure rotation.
        ASSERT_NEAR(Quaternion::Dot(q, q), 1, 1e-4) << "step " << step;
    }
}

TEST_F(TransformTest, SceneFilesAndClonesSetTheLocalValues) {
    const char* text = R"({"objects": [{"name": "Car", "position": [1, 0, 0], "children": [
        {"name": "Wheel", "components": [{"type": "Transform", "localPosition": [0, 2, 0],
                                          "localScale": [2, 2, 2]}]}]}]})";
    auto roots = loadObjects(json::parse(text), *Engine::activeScene(), "Car.prefab.json");
    Transform* wheel = roots.at(0)->transform()->Find("Wheel");
    ASSERT_NE(wheel, nullptr);
    expectNear(wheel->position(), {1, 2, 0});
    expectNear(wheel->lossyScale(), {2, 2, 2});

    // The clone's root takes the given pose in place of the file's (1, 0, 0), while the wheel
    // keeps its local (0, 2, 0). The 90 degree roll turns up to -x, so the wheel lands at 5 - 2 =
    // 3.
    GameObject* copy = Instantiate(roots[0], {5, 0, 0}, Quaternion::Euler(0, 0, 90));
    expectNear(copy->transform()->Find("Wheel")->position(), {3, 0, 0});
}

// Records what it is told, in order, by object name.
struct Moves {
    // Declared before the listener, so it exists before the first call can come and is destroyed
    // after the listener.
    std::vector<std::string> told;
    // The callback holds this, so a Moves must stay where it was made.
    TransformListener listener{[this](Transform& t) { told.push_back(t.gameObject()->name); }};
    std::vector<std::string> take() { return std::exchange(told, {}); }
};

using Names = std::vector<std::string>;

TEST_F(TransformTest, AChangeTellsTheTransformAndEverythingUnderIt) {
    Transform* top = make("top");
    Transform* body = make("body", top);
    Transform* wheel = make("wheel", body);
    Transform* hub = make("hub", wheel);
    Transform* other = make("other", top);
    // Made after the tree is built, so the parenting done by make() is not in the list.
    Moves moves;

    body->setLocalPosition({1, 0, 0});
    EXPECT_EQ(moves.take(), (Names{"body", "wheel", "hub"}));
    // Twice without a read in between: each change is told, dirty or not.
    body->setLocalPosition({2, 0, 0});
    body->setLocalRotation(Quaternion::Euler(0, 30, 0));
    EXPECT_EQ(moves.take(), (Names{"body", "wheel", "hub", "body", "wheel", "hub"}));
    top->setLocalScale({2, 2, 2});
    EXPECT_EQ(moves.take(), (Names{"top", "body", "wheel", "hub", "other"}));
    wheel->SetParent(other, true);
    // The world pose is held, yet both are told: wheel has a new parent and new local values.
    EXPECT_EQ(moves.take(), (Names{"wheel", "hub"}));
    body->SetPositionAndRotation({0, 0, 3}, Quaternion::Euler(0, 90, 0));
    EXPECT_EQ(moves.take(), (Names{"body"}));

    // A listener sees the new values when it is told.
    Vector3 seen;
    // The position is read from inside the callback, so hub must already count as changed when its
    // turn comes, or seen would hold the place before the move.
    TransformListener reader([&](Transform& t) {
        if (&t == hub) seen = t.position();
    });
    other->setPosition({0, 7, 0});
    expectNear(seen, hub->position());
    EXPECT_EQ(moves.take(), (Names{"other", "wheel", "hub"}));
}

TEST_F(TransformTest, PhysicsWriteBackIsNotToldForTheBodyItself) {
    Transform* body = make("body");
    Transform* kinematicChild = make("kinematicChild", body);
    kinematicChild->setLocalPosition({0, 1, 0});
    Moves moves;

    // The quiet setter leaves out just the transform it is called on. What hangs below still moves
    // with it and is told.
    body->SetPositionAndRotationQuiet({4, 0, 0}, Quaternion::Euler(0, 0, 90));
    EXPECT_EQ(moves.take(), (Names{"kinematicChild"}));
    expectNear(body->position(), {4, 0, 0});
    expectNear(kinematicChild->position(), {3, 0, 0});  // up turned to -x

    // A teleport by code is told as usual.
    body->SetPositionAndRotation({0, 0, 0}, Quaternion::identity());
    EXPECT_EQ(moves.take(), (Names{"body", "kinematicChild"}));
}

TEST_F(TransformTest, NothingIsToldWhenNothingMoved) {
    Transform* parent = make("parent");
    Transform* a = make("a", parent);
    make("b", parent);
    a->setLocalPosition({1, 2, 3});
    a->setLocalRotation(Quaternion::Euler(10, 20, 30));
    parent->setLocalPosition({5, 5, 5});
    Moves moves;

    a->setLocalPosition({1, 2, 3});
    a->setLocalRotation(Quaternion::Euler(10, 20, 30));
    a->setLocalScale({1, 1, 1});
    parent->setPosition({5, 5, 5});
    parent->SetPositionAndRotation({5, 5, 5}, Quaternion::identity());
    a->SetParent(parent);
    // a goes from index 0 to 1, behind b. That changes the order but no position, so it stays
    // silent; the next call finds a already last.
    a->SetSiblingIndex(1);
    a->SetAsLastSibling();
    (void)a->position();
    (void)a->worldToLocalMatrix();
    EXPECT_EQ(moves.take(), Names{});
    EXPECT_EQ(a->GetSiblingIndex(), 1);

    int late = 0;
    {
        TransformListener gone([&](Transform&) { ++late; });
    }
    parent->setLocalPosition({0, 0, 0});
    EXPECT_EQ(moves.take(), (Names{"parent", "b", "a"})) << "in the new sibling order";
    EXPECT_EQ(late, 0) << "a listener that is gone hears nothing";
}

}  // namespace

namespace {

// The watched transforms of t's subtree, parents first, as a watching listener should hear them.
void watchedUnder(Transform* t, bool self, std::vector<Transform*>& out) {
    // The flag leaves out only t itself, as the quiet setter does. An unwatched transform does not
    // end the walk, since something below it may be watched.
    if (self && t->watched()) out.push_back(t);
    for (Transform* c : t->children()) watchedUnder(c, true, out);
}

TEST_F(TransformTest, AWatchingListenerHearsTheWatchedTransformsOfEveryMoveUnderRandomEdits) {
    std::mt19937 rng(11);
    auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    auto coord = [&] { return std::uniform_real_distribution<float>(-3, 3)(rng); };
    std::vector<Transform*> all;
    for (int i = 0; i < 16; ++i) all.push_back(make("n", i ? all[size_t(pick(i))] : nullptr));
    std::vector<Transform*> told;
    TransformListener listener([&](Transform& t) { told.push_back(&t); },
                               TransformListener::Hears::Watched);
    // The open watch() calls on all[i], kept by the test as its own record to hold watched()
    // against.
    std::vector<int> marks(all.size());
    for (int step = 0; step < 5000; ++step) {
        const size_t i = size_t(pick(int(all.size())));
        Transform* t = all[i];
        std::vector<Transform*> want;
        told.clear();
        // Values 4 and 5 both land in default, so a plain move comes up twice as often as each
        // other case.
        switch (pick(6)) {
            case 0:  // marks are counted: a second watch needs a second unwatch
                t->watch();
                ++marks[i];
                break;
            case 1:
                if (marks[i]) {
                    t->unwatch();
                    --marks[i];
                }
                break;
            case 2: {
                Transform* p = pick(4) ? all[size_t(pick(int(all.size())))] : nullptr;
                // Worked out before SetParent() changes the tree. Nothing is expected for the
                // parent t already has, for t itself or for one of its descendants; a null parent
                // is a move only if t had one.
                const bool moves = p != t->parent() && p != t && !(p && p->IsChildOf(t));
                t->SetParent(p, pick(2) == 0);
                if (moves) watchedUnder(t, true, want);
                break;
            }
            case 3:  // the physics write-back: the transform itself is not told
                t->SetPositionAndRotationQuiet({coord(), coord(), coord()},
                                               Quaternion::Euler(coord() * 60, 0, 0));
                watchedUnder(t, false, want);
                break;
            default:
                t->setLocalPosition({coord(), coord(), coord()});
                watchedUnder(t, true, want);
                break;
        }
        ASSERT_EQ(t->watched(), marks[i] > 0) << "step " << step;
        // Compared as lists, so a missing, extra or doubled call fails just as a wrong order does.
        ASSERT_EQ(told, want) << "step " << step;
        // Read now and then only, so whole branches stay dirty between moves.
        if (pick(3) == 0) {
            Transform* read = all[size_t(pick(int(all.size())))];
            const Vector3 expected = uncachedPosition(read);
            ASSERT_LE(Vector3::Distance(read->position(), expected),
                      1e-3f * (1 + expected.magnitude()))
                << "step " << step;
        }
    }
    // A listener of every transform still hears the whole subtree, the watching one its marks.
    for (size_t i = 0; i < all.size(); ++i)
        while (marks[i]-- > 0) all[i]->unwatch();
    Transform* top = all[0];
    top->watch();
    std::vector<Transform*> every;
    TransformListener everything([&](Transform& t) { every.push_back(&t); });
    told.clear();
    top->setLocalPosition({9, 9, 9});
    EXPECT_EQ(told, std::vector<Transform*>{top});
    std::vector<Transform*> subtree;
    // Marking them all makes watchedUnder() list the complete subtree. The move is already
    // recorded in every, so this does not alter what was heard.
    for (Transform* t : all) t->watch();
    watchedUnder(top, true, subtree);
    EXPECT_EQ(every, subtree);
}

}  // namespace
