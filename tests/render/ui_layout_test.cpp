/*
 * Checks where the UI layout puts widgets on a screen, which widget gets a click, and that the
 * renderer's matrices agree with the camera. The rectangle cases call ui::place directly with
 * plain data, while the widget tests build a small object tree under a Canvas and run ui::layout
 * over it. The list that layout returns then feeds objectRect, handlerAt and scrollRange. Such a
 * list is a snapshot: after a change to the tree the tests lay out again before asking anything.
 * Screen y grows upwards throughout, so a larger y is nearer the top.
 */
#include "platform/render/ui_layout.h"

#include <gtest/gtest.h>

#include "platform/render/camera.h"
#include "platform/render/scene_renderer.h"
#include "tests/core/world_fixture.h"

namespace eng {
namespace {

using ui::Rect;

// Expected values come from scaling offsets and sizes, but not anchors, by the canvas scale. At
// 1280 x 720 that scale is 720 / 1080 = 2/3, so a 300 x 150 widget covers 200 x 100 pixels around
// the screen's centre.
TEST(UiPlace, RectanglesFollowAnchorsPivotAndScale) {
    const Rect screen{0, 0, 1280, 720};
    const float s = ui::canvasScale(1280, 720);
    EXPECT_FLOAT_EQ(s, 2.0f / 3.0f);
    EXPECT_FLOAT_EQ(ui::canvasScale(2560, 1080), 1.0f) << "wide screens fit the height";
    struct Case {
        const char* what;
        RectTransformData r;
        Rect want;
    };
    // The default pivot is the middle of the widget, so in most cases anchoredPosition moves its
    // centre; only the corner case passes another pivot.
    auto rect = [](Vector2 amin, Vector2 amax, Vector2 pos, Vector2 size,
                   Vector2 pivot = {0.5f, 0.5f}) {
        RectTransformData d;
        d.anchorMin = amin;
        d.anchorMax = amax;
        d.anchoredPosition = pos;
        d.sizeDelta = size;
        d.pivot = pivot;
        return d;
    };
    // In "moved up and right" the centre is 640 + 780 * 2/3 = 1160 and half the width is 86.667,
    // giving 1073.333 to 1246.667. With stretched anchors sizeDelta is added to the parent's size,
    // so -60 takes 40 pixels off the width, 20 on each side. The negative width collapses onto the
    // left edge, which is still worked out from the unclamped size: 640 + 0.5 * 66.667 = 673.333.
    const Case cases[] = {
        {"centred", rect({0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {300, 150}), {540, 310, 740, 410}},
        {"moved up and right",
         rect({0.5f, 0.5f}, {0.5f, 0.5f}, {780, 470}, {260, 60}),
         {1073.333f, 653.333f, 1246.667f, 693.333f}},
        {"stretched", rect({0, 0}, {1, 1}, {0, 0}, {0, 0}), {0, 0, 1280, 720}},
        {"stretched with a margin", rect({0, 0}, {1, 1}, {0, 0}, {-60, -30}), {20, 10, 1260, 710}},
        {"bottom strip", rect({0, 0}, {1, 0}, {0, 30}, {0, 60}), {0, 0, 1280, 40}},
        {"pivot at the corner",
         rect({0, 1}, {0, 1}, {15, -15}, {150, 30}, {0, 1}),
         {10, 690, 110, 710}},
        {"negative size clamps",
         rect({0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {-100, 10}),
         {673.333f, 356.667f, 673.333f, 363.333f}},
    };
    // The tolerance of a hundredth of a pixel absorbs the thirds in the expected values, which are
    // written to three decimals.
    for (const Case& c : cases) {
        Rect r = ui::place(c.r, screen, s);
        EXPECT_NEAR(r.x0, c.want.x0, 0.01f) << c.what;
        EXPECT_NEAR(r.y0, c.want.y0, 0.01f) << c.what;
        EXPECT_NEAR(r.x1, c.want.x1, 0.01f) << c.what;
        EXPECT_NEAR(r.y1, c.want.y1, 0.01f) << c.what;
    }
}

// Gives each test a world of its own to build objects in. A parent is set before any widget is
// added, and siblings are created from back to front, because later ones lie on top.
class UiLayoutTest : public testing::WorldTest {
protected:
    GameObject* make(const char* name, GameObject* parent = nullptr) {
        GameObject* go = Engine::createObject(name);
        if (parent) go->transform()->SetParent(parent->transform());
        return go;
    }
};

// Covers objects with several widgets or none. Children are placed inside the rectangle of their
// parent's first widget, and a click on something that cannot handle it climbs to an ancestor that
// can.
TEST_F(UiLayoutTest, ChildrenLayOutInTheirObjectsFirstWidgetAndClicksBubbleToTheButton) {
    GameObject* canvas = make("Canvas");
    canvas->AddComponent<Canvas>();
    // Drawn first, so under the button.
    GameObject* holder = make("NoWidgets", canvas);
    // Stretched over the whole canvas, this text lies under every point of the screen. That makes
    // it the thing hit wherever the button is not.
    Text* inner = make("Inner", holder)->AddComponent<Text>();
    inner->rect.anchorMin = {0, 0};
    inner->rect.anchorMax = {1, 1};
    inner->rect.sizeDelta = {0, 0};
    GameObject* play = make("Play", canvas);
    Image* img = play->AddComponent<Image>();
    img->rect.anchoredPosition = {0, 120};
    img->rect.sizeDelta = {360, 100};
    Button* button = play->AddComponent<Button>();  // its own rect is left as made
    GameObject* label = make("Label", play);
    Text* text = label->AddComponent<Text>();
    text->rect.sizeDelta = {360, 100};

    // The list runs parent before child and in drawing order, with one entry per widget rather
    // than per object. Play therefore takes two entries and the holder takes none, and the fixed
    // indices below depend on this.
    auto placed = ui::layout(1280, 720);
    ASSERT_EQ(placed.size(), 5u);  // canvas, inner, image, button, label
    Rect playRect;
    // Play has two rectangles, and the one reported is the Image's, as it was added first. Its
    // centre is 360 + 120 * 2/3 = 440; the Button's untouched rectangle has no say in it.
    ASSERT_TRUE(ui::objectRect(placed, play, playRect));
    EXPECT_NEAR(playRect.center().x, 640, 0.01f);
    EXPECT_NEAR(playRect.center().y, 440, 0.01f);
    EXPECT_NEAR(placed[4].rect.center().y, 440, 0.01f) << "the label sits in the button";
    EXPECT_NEAR(placed[1].rect.width(), 1280, 0.01f)
        << "an object without widgets passes its parent's on";

    // The label is on top, and its click goes to the button under it.
    EXPECT_EQ(ui::handlerAt(placed, {640, 440}), button);
    button->interactable = false;
    EXPECT_EQ(ui::handlerAt(placed, {640, 440}), button)
        << "still the target; it ignores the press";
    button->interactable = true;
    // Outside the button but inside the full-screen text: nothing usable there.
    EXPECT_EQ(ui::handlerAt(placed, {100, 100}), nullptr);

    // Hiding Play takes its label along, so the same point now hits just the full-screen text,
    // which has no handler above it.
    play->SetActive(false);
    placed = ui::layout(1280, 720);
    EXPECT_FALSE(ui::objectRect(placed, play, playRect)) << "a hidden object is not laid out";
    EXPECT_EQ(ui::handlerAt(placed, {640, 440}), nullptr);
}

// The cover is a later sibling of the button, so it is hit first. As a raycast target it swallows
// the click even though nothing above it handles one; once it is no target, the search goes on to
// the button below.
TEST_F(UiLayoutTest, ImagesThatAreNoRaycastTargetLetClicksThrough) {
    GameObject* canvas = make("Canvas");
    canvas->AddComponent<Canvas>();
    GameObject* b = make("Button", canvas);
    b->AddComponent<Image>();
    Button* button = b->AddComponent<Button>();
    GameObject* cover = make("Cover", canvas);
    Image* veil = cover->AddComponent<Image>();
    veil->rect.anchorMin = {0, 0};
    veil->rect.anchorMax = {1, 1};
    veil->rect.sizeDelta = {0, 0};
    EXPECT_EQ(ui::handlerAt(ui::layout(1280, 720), {640, 360}), nullptr);
    veil->raycastTarget = false;
    EXPECT_EQ(ui::handlerAt(ui::layout(1280, 720), {640, 360}), button);
}

// Position 1 lines up the tops of content and view, and position 0 their bottoms. The content is
// 300 units taller than the view, so it slides over exactly that range.
TEST_F(UiLayoutTest, AScrollViewSlidesItsContentAndOnlyItsViewportTakesClicks) {
    // At 1920 x 1080 the canvas is not scaled: rectangles are in reference units.
    GameObject* canvas = make("Canvas");
    canvas->AddComponent<Canvas>();
    GameObject* view = make("View", canvas);
    view->AddComponent<Image>()->rect.sizeDelta = {400, 300};  // 760..1160 x 390..690
    auto* scroll = view->AddComponent<ScrollRect>();
    GameObject* content = make("Content", view);
    content->AddComponent<Image>()->rect.sizeDelta = {400, 600};  // 240..840 as laid out
    GameObject* low = make("Low", content);
    Image* lowImage = low->AddComponent<Image>();
    lowImage->rect.anchoredPosition = {0, -250};
    lowImage->rect.sizeDelta = {200, 100};
    Button* button = low->AddComponent<Button>();
    scroll->content = content;
    scroll->horizontal = true;  // the content fits across: it stays put that way

    // Content top is 690 + (1 - position) * 300. The low button's centre starts at 540 - 250 = 290
    // and moves with the content: to 140 at position 1, 290 at 0.5 and 440 at 0. Only the last
    // lies within the view's 390 to 690.
    struct Case {
        float position;
        float contentTop;
        bool buttonInView;
    };
    for (const Case c : {Case{1, 690, false}, Case{0, 990, true}, Case{0.5f, 840, false}}) {
        scroll->setVerticalNormalizedPosition(c.position);
        scroll->setHorizontalNormalizedPosition(1);
        const auto placed = ui::layout(1920, 1080);
        Rect r;
        ASSERT_TRUE(ui::objectRect(placed, content, r));
        EXPECT_NEAR(r.y1, c.contentTop, 0.01f) << c.position;
        EXPECT_NEAR(r.x0, 760, 0.01f) << c.position;
        ASSERT_TRUE(ui::objectRect(placed, low, r));
        EXPECT_EQ(ui::handlerAt(placed, r.center()), c.buttonInView ? button : nullptr)
            << c.position << ": the button takes clicks only inside the viewport";
        // This point is inside the view but clear of the button at each position, so the click
        // climbs from the content to the ScrollRect.
        EXPECT_EQ(ui::handlerAt(placed, {960, 600}), scroll) << "the content drags its view";
        EXPECT_EQ(ui::handlerAt(placed, {960, 750}), nullptr) << "content above is cut off";
        const Vector2 range = ui::scrollRange(placed, *scroll);
        EXPECT_FLOAT_EQ(range.x, 0);
        EXPECT_FLOAT_EQ(range.y, 300);
    }

    // A linked scroll bar holds the position: moving it moves the content.
    GameObject* barObject = make("Bar", canvas);
    // The bar is linked after the loop has left the scroll position at 0.5, so reading 0 below
    // shows that the value comes from the bar. Setting the position through the view writes it
    // back to the bar.
    Scrollbar* bar = barObject->AddComponent<Scrollbar>();
    scroll->verticalScrollbar = bar;
    bar->setValue(0);
    EXPECT_FLOAT_EQ(scroll->verticalNormalizedPosition(), 0);
    Rect r;
    ASSERT_TRUE(ui::objectRect(ui::layout(1920, 1080), content, r));
    EXPECT_NEAR(r.y1, 990, 0.01f);
    scroll->setVerticalNormalizedPosition(0.75f);
    EXPECT_FLOAT_EQ(bar->value(), 0.75f);
}

// The renderer's matrices put a point where the engine's own camera maths says it is.
TEST_F(UiLayoutTest, RendererProjectionAgreesWithTheCamera) {
    // An off-centre position and a turn about all three axes keep a swapped axis, a wrong sign or
    // a wrong rotation order from cancelling out.
    GameObject* go = make("Camera");
    go->transform()->setPosition({3, 4, -10});
    go->transform()->setEulerAngles({20, -15, 5});
    Camera* cam = go->AddComponent<Camera>();
    for (bool ortho : {false, true}) {
        cam->orthographic = ortho;
        cam->fieldOfView = 50;
        const Matrix4x4 vp =
            render_math::projection(*cam, cam->aspect()) *
            render_math::viewMatrix(go->transform()->position(), go->transform()->rotation());
        for (Vector3 p : {Vector3{0, 0, 0}, Vector3{2, 1, 5}, Vector3{-4, 3, 20}}) {
            const Vector3 v = cam->WorldToViewportPoint(p);
            // The matrix is stored column by column: the elements of one row are four floats apart
            // and the translation sits in 12 to 14. The third row is left out because depth is not
            // compared.
            const float* m = &vp.m[0][0];
            const float x = m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12];
            const float y = m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13];
            const float w = m[3] * p.x + m[7] * p.y + m[11] * p.z + m[15];
            // Clip coordinates run from -1 to 1 after the divide by w, and viewport coordinates
            // from 0 to 1, hence the half scale and half offset.
            EXPECT_NEAR((x / w) * 0.5f + 0.5f, v.x, 1e-4f) << ortho;
            EXPECT_NEAR((y / w) * 0.5f + 0.5f, v.y, 1e-4f) << ortho;
        }
        const Matrix4x4 inv = render_math::inverse(vp), id = inv * vp;
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r) EXPECT_NEAR(id.m[c][r], c == r ? 1 : 0, 1e-4f);
    }
}

}  // namespace
}  // namespace eng
