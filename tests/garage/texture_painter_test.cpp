/*
 * Drives a TexturePainter through its public calls on a tiny scene and checks the cursor, the
 * stamps, the stored preferences and the baked picture. Brush settings are written onto the cursor
 * sprite, and a touch or the cursor button then leaves a stamp with that look under the container,
 * recorded in DecalsList and counted by brushCounter. When the history is full or a slot is saved,
 * the canvas camera's picture becomes the base material's texture and the stamps go. Bakes and the
 * moving flag run on engine time, so those tests advance the clock before they check results.
 * Preferences and asset paths are shared by the whole process, so each test starts from cleared
 * ones.
 */
#include "garage/texture_painter.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <string>

#include "garage/modification_manager.h"
#include "platform/core/assets.h"
#include "platform/core/engine.h"
#include "platform/core/scene_file.h"
#include "platform/render/camera.h"
#include "platform/render/sprite_renderer.h"
#include "platform/render/png_image.h"
#include "platform/runtime.h"
#include "platform/services/services.h"
#include "platform/store/settings_store.h"
#include "platform/ui/widgets.h"
#include "tests/core/world_fixture.h"

using namespace eng;
using namespace gearloft;
using Zone = TexturePainter::ActualZone;

namespace {

// A painter on a small canvas rig: the cursor sprite, a container at (100, 0, 0) away from
// the garage, an orthographic canvas camera of size 0.5 drawing into a 16 x 16 texture.
class TexturePainterTest : public eng::testing::WorldTest {
protected:
    // The base SetUp comes first because the objects below are created in the world it prepares.
    // The old asset root is kept before it is replaced, so that TearDown can put it back.
    void SetUp() override {
        WorldTest::SetUp();
        Prefs().DeleteAll();
        oldRoot_ = Assets::root();
        Assets::setRoot(Runtime::defaultContentDir());
        Resources::clear();
        Resources::registerFolder(Runtime::defaultContentDir() + "/resources");

        p = Engine::createObject("Painter")->AddComponent<TexturePainter>();
        cursor = Engine::createObject("Cursor")->AddComponent<SpriteRenderer>();
        GameObject* container = Engine::createObject("Container");
        container->transform()->setPosition({100, 0, 0});
        auto* cam = Engine::createObject("CanvasCam")->AddComponent<Camera>();
        // The camera sits one unit in front of the container. Orthographic size is half the view's
        // height, so 0.5 on a square target shows exactly one unit each way, from -0.5 to 0.5
        // around the container, and one of the 16 pixels covers 1/16 unit.
        cam->transform()->setPosition({100, 0, -1});
        cam->orthographic = true;
        cam->orthographicSize = 0.5f;
        cam->clearFlags = CameraClearFlags::SolidColor;
        // Solid blue makes bare canvas easy to tell from stamps in the baked picture.
        cam->backgroundColor = {0, 0, 1, 1};
        cam->targetTexture = RenderTexture::Create("Canvas", 16, 16);
        p->brushCursor = cursor->gameObject();
        p->brushContainer = container;
        p->canvasCam = cam;
        p->canvasTexture = cam->targetTexture;
        p->baseMaterial = Material::Create("CanvasBase");
        for (int i = 0; i < 16; ++i)
            p->decals.push_back(Texture::Create("Sticker" + std::to_string(i), 4, 4));
        // Stamps are kept by index, so the list has its full length from the start and empty
        // entries mean no stamp. A test that changes MAX_BRUSH_COUNT must resize it too.
        p->DecalsList.resize(size_t(p->MAX_BRUSH_COUNT));
    }
    // The resources are dropped while the test's asset root is still set, and the world goes last.
    void TearDown() override {
        Resources::clear();
        Assets::setRoot(oldRoot_);
        WorldTest::TearDown();
    }

    // Counts the objects really under the container, apart from brushCounter, so a test can notice
    // when the two disagree.
    int stamps() const { return p->brushContainer->transform()->childCount(); }

    TexturePainter* p = nullptr;
    SpriteRenderer* cursor = nullptr;

private:
    std::string oldRoot_;
};

// An angle less than 5 degrees from 90, 180 or 270 becomes that quarter turn, and one exactly 5
// away stays: 85.5 gives 90, but 85 and 95 are kept. There is no snap around zero, so 359 stays
// 359. The field, the label and the cursor must all show the snapped value.
TEST_F(TexturePainterTest, RotationSnapsOnlyStrictlyInsideTheQuarterTurns) {
    auto* label = Engine::createObject("RotText")->AddComponent<Text>();
    p->rotationText = label;
    struct Case {
        float in, out;
        const char* text;
    } cases[] = {{85, 85, "85°"},       {85.5f, 90, "90°"},  {94.5f, 90, "90°"},
                 {95, 95, "95°"},       {180.4f, 180, "180°"}, {175, 175, "175°"},
                 {265.5f, 270, "270°"}, {275, 275, "275°"}, {42.5f, 42.5f, "42.5°"},
                 {0, 0, "0°"},          {359, 359, "359°"}};
    for (const Case& c : cases) {
        p->SetBrushRotation(c.in);
        EXPECT_EQ(p->rotation, c.out) << c.in;
        EXPECT_EQ(label->text, c.text) << c.in;
        EXPECT_NEAR(cursor->transform()->localRotation().eulerAngles().z, std::fmod(c.out, 360.f),
                    1e-3)
            << c.in;
    }
}

// The cursor's x and y scale are size times axis size times flip sign, while z is the plain size.
// With size 0.1, x size 2 and a flip in x, x is 0.1 * 2 * -1 = -0.2 and z stays 0.1.
TEST_F(TexturePainterTest, BrushScaleFollowsSizesAndFlips) {
    struct Case {
        float size, x, y;
        bool flipX, flipY;
        Vector3 scale;
    } cases[] = {{0.1f, 1, 1, false, false, {0.1f, 0.1f, 0.1f}},
                 {0.1f, 2, 1, true, false, {-0.2f, 0.1f, 0.1f}},
                 {0.5f, 1, 3, false, true, {0.5f, -1.5f, 0.5f}},
                 {0.2f, 0.5f, 0.5f, true, true, {-0.1f, -0.1f, 0.2f}}};
    for (const Case& c : cases) {
        // A flip toggles the sign it finds, so both are reset or one case would carry over into
        // the next.
        p->flippedX = p->flippedY = 1;
        p->SetBrushSize(c.size);
        p->SetBrushSizeX(c.x);
        p->SetBrushSizeY(c.y);
        if (c.flipX) p->FlipX();
        if (c.flipY) p->FlipY();
        const Vector3 s = cursor->transform()->localScale();
        EXPECT_NEAR(s.x, c.scale.x, 1e-6) << c.size << " " << c.x;
        EXPECT_NEAR(s.y, c.scale.y, 1e-6) << c.size << " " << c.y;
        EXPECT_NEAR(s.z, c.scale.z, 1e-6);
    }
    // The last case left flippedX at -1, so two flips take it to 1 and back to -1.
    p->FlipX();
    p->FlipX();
    EXPECT_EQ(p->flippedX, -1) << "two flips are the identity";
}

TEST_F(TexturePainterTest, ModeStickerAndChannelsDressTheCursor) {
    p->cursorPaint = Texture::Create("PaintCursor", 2, 2);
    p->cursorDecal = Texture::Create("DecalCursor", 2, 2);
    p->SetBrushMode(0);
    EXPECT_EQ(p->mode, Painter_BrushMode::PAINT);
    EXPECT_EQ(cursor->sprite, p->cursorPaint);
    // A mode number other than 0, here 7, still selects decals.
    p->SetBrushMode(7);
    EXPECT_EQ(p->mode, Painter_BrushMode::DECAL);
    EXPECT_EQ(cursor->sprite, p->cursorDecal);
    p->SetBrushDecal(5);
    EXPECT_EQ(p->decalsIndex, 5);
    EXPECT_EQ(cursor->sprite, p->decals[5]);

    // Each call sets one channel of DecalColor and leaves the others, and the cursor is tinted
    // with the result at once.
    p->RedDecalMaterial(0.25f);
    p->GreenDecalMaterial(0.5f);
    p->BlueDecalMaterial(0.75f);
    p->AlphaDecalMaterial(0);
    EXPECT_EQ(p->DecalColor, (Color{0.25f, 0.5f, 0.75f, 0}));
    EXPECT_EQ(cursor->color, p->DecalColor);
}

// The same button moves the cursor along a different canvas axis for each zone, as the body parts
// lie turned in the texture. Left and top use the plain axes, right is turned by half, and back
// and front by a quarter in opposite senses. On the back, a right nudge of 0.5 takes (1, 2, 3) to
// (1, 2.5, 3); z never changes.
TEST_F(TexturePainterTest, NudgesTurnWithTheBodyZone) {
    struct Case {
        Zone zone;
        Vector3 right, left, up, down;
    } cases[] = {
        {Zone::right, {-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}},
        {Zone::left, {1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}},
        {Zone::top, {1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}},
        {Zone::back, {0, 1, 0}, {0, -1, 0}, {-1, 0, 0}, {1, 0, 0}},
        {Zone::front, {0, -1, 0}, {0, 1, 0}, {1, 0, 0}, {-1, 0, 0}},
    };
    const Vector3 start{1, 2, 3};
    for (const Case& c : cases) {
        p->_zone = c.zone;
        TexturePainter* painter = p;
        Transform* t = cursor->transform();
        const Vector3 want[] = {c.right, c.left, c.up, c.down};
        for (int dir = 0; dir < 4; ++dir) {
            // Each direction starts again from the same point, so the nudges do not add up.
            t->setLocalPosition(start);
            if (dir == 0) painter->MoveBrushRight(0.5f);
            if (dir == 1) painter->MoveBrushLeft(0.5f);
            if (dir == 2) painter->MoveBrushUp(0.5f);
            if (dir == 3) painter->MoveBrushDown(0.5f);
            const Vector3 d = want[dir];
            EXPECT_EQ(t->localPosition(),
                      (Vector3{start.x + d.x * 0.5f, start.y + d.y * 0.5f, start.z}))
                << enumName(c.zone) << " direction " << dir;
        }
    }
}

// The second press, at 1.5 s, does not restart the wait: the flag still holds at 1.95 s and is
// gone by 2.05 s, not at 3.5 s.
TEST_F(TexturePainterTest, MovingClearsTwoSecondsAfterTheFirstOfQuickPresses) {
    cursor->gameObject()->SetActive(false);
    p->MoveBrushRight(0.1f);
    EXPECT_TRUE(p->moving);
    EXPECT_TRUE(cursor->gameObject()->activeSelf()) << "a nudge shows the cursor";
    Engine::runFor(1.5);
    p->MoveBrushUp(0.1f);
    Engine::runFor(0.45);
    EXPECT_TRUE(p->moving);
    Engine::runFor(0.1);
    EXPECT_FALSE(p->moving);
}

TEST_F(TexturePainterTest, BodyZonesAreExactText) {
    p->HoodZone = {0, 0.3f, 0};
    p->LeftZone = {-0.3f, 0, 0};
    p->RightZone = {0.3f, 0, 0};
    p->FrontZone = {0, -0.3f, 0};
    p->BackZone = {0, 0.1f, 0.2f};
    struct Case {
        const char* text;
        Vector3 pos;
        Zone zone;
    } cases[] = {{"Right", p->RightZone, Zone::right}, {"Left", p->LeftZone, Zone::left},
                 {"Hood", p->HoodZone, Zone::top},     {"Front", p->FrontZone, Zone::front},
                 {"Back", p->BackZone, Zone::back}};
    for (const Case& c : cases) {
        p->BrushZone(c.text);
        EXPECT_EQ(cursor->transform()->localPosition(), c.pos) << c.text;
        EXPECT_EQ(p->_zone, c.zone) << c.text;
    }
    // Jumping to a zone is not a nudge and leaves the moving flag alone.
    EXPECT_FALSE(p->moving);
    p->BrushZone("hood");
    p->BrushZone("");
    EXPECT_EQ(p->_zone, Zone::back) << "other text changes nothing";
    EXPECT_EQ(cursor->transform()->localPosition(), p->BackZone);
}

// A touch gives a texture coordinate from 0 to 1, and the stamp lands at that value minus 0.5 in
// the container's space: (0.75, 0.25) becomes (0.25, -0.25), and (0.5, 0.5) is the container's own
// position. Each stamp copies the cursor's sprite, tint, scale and rotation, and takes its index
// as sorting order.
TEST_F(TexturePainterTest, TouchStampsLandInCanvasSpaceNewestOnTop) {
    auto* m = Engine::createObject("Manager")->AddComponent<Gearloft_Manager>();
    m->SelectedCar = 2;
    p->SetBrushRotation(30);
    p->SetBrushSize(0.2f);
    p->FlipX();
    p->SetBrushDecal(3);
    p->GreenDecalMaterial(0);
    p->DoAction(true, {0.75f, 0.25f});
    p->DoAction(true, {0.5f, 0.5f});
    ASSERT_EQ(p->brushCounter, 2);
    ASSERT_EQ(stamps(), 2);
    for (int i = 0; i < 2; ++i) {
        GameObject* s = p->DecalsList[size_t(i)].get();
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->transform()->parent(), p->brushContainer->transform());
        auto* sr = s->GetComponent<SpriteRenderer>();
        EXPECT_EQ(sr->sortingOrder, i);
        EXPECT_EQ(sr->sprite, p->decals[3]);
        EXPECT_EQ(sr->color, (Color{1, 0, 1, 1}));
        EXPECT_EQ(s->transform()->localScale(), (Vector3{-0.2f, 0.2f, 0.2f}));
        EXPECT_NEAR(s->transform()->localEulerAngles().z, 30, 1e-3);
    }
    EXPECT_EQ(p->DecalsList[0]->transform()->localPosition(), (Vector3{0.25f, -0.25f, 0}));
    EXPECT_EQ(p->DecalsList[1]->transform()->position(), (Vector3{100, 0, 0}));
    EXPECT_EQ(cursor->sortingOrder, 2) << "the cursor draws above the newest stamp";
    EXPECT_EQ(Prefs().GetInt("Decals2", 0), 1);

    // The preference is wiped so that only the miss that follows can have written it again.
    Prefs().DeleteAll();
    p->DoAction(false, {});
    EXPECT_EQ(p->brushCounter, 2) << "a miss stamps nothing";
    EXPECT_EQ(Prefs().GetInt("Decals2", 0), 1) << "but the car counts as painted";
}

TEST_F(TexturePainterTest, TheCursorButtonStampsWhereTheCursorIs) {
    cursor->sortingOrder = 9;
    // With false the local position is kept as is, so the cursor's coordinates are already canvas
    // coordinates and the stamp can be compared with them directly.
    cursor->transform()->SetParent(p->brushContainer->transform(), false);
    cursor->transform()->setLocalPosition({0.1f, 0.2f, 0});
    p->ApplyDecals();
    ASSERT_EQ(p->brushCounter, 1);
    GameObject* s = p->DecalsList[0].get();
    EXPECT_NEAR(s->transform()->localPosition().x, 0.1f, 1e-5);
    EXPECT_NEAR(s->transform()->localPosition().y, 0.2f, 1e-5);
    EXPECT_EQ(s->GetComponent<SpriteRenderer>()->sortingOrder, 0) << "keeps the template's";
    EXPECT_EQ(cursor->sortingOrder, 9);
    // Unlike a touch, this button does not mark the car as painted.
    EXPECT_EQ(Prefs().GetInt("Decals0", 0), 0);
}

// Undo takes off the newest stamp and does nothing on an empty history, so the counter never drops
// below zero.
TEST_F(TexturePainterTest, UndoAndClear) {
    p->Undo();
    EXPECT_EQ(p->brushCounter, 0);
    p->DoAction(true, {0.5f, 0.5f});
    p->DoAction(true, {0.6f, 0.5f});
    GameObject* second = p->DecalsList[1].get();
    p->Undo();
    // Removed stamps are given a frame to leave the scene before the children are counted.
    frame();
    EXPECT_EQ(p->brushCounter, 1);
    EXPECT_EQ(stamps(), 1);
    EXPECT_NE(p->DecalsList[0].get(), second);
    // One stamp is left here, so the second of these two calls meets an empty history.
    p->Undo();
    p->Undo();
    frame();
    EXPECT_EQ(p->brushCounter, 0);
    EXPECT_EQ(stamps(), 0);

    p->DoAction(true, {0.5f, 0.5f});
    p->DoAction(true, {0.6f, 0.5f});
    auto bg = Texture::Create("Background", 2, 2);
    p->baseMaterial->setMainTexture(bg);
    p->DeleteAll();
    frame();
    EXPECT_EQ(p->brushCounter, 0);
    EXPECT_EQ(stamps(), 0);
    EXPECT_EQ(p->baseMaterial->mainTexture(), bg) << "clearing leaves the background";
    p->Undo();
    EXPECT_EQ(p->brushCounter, 0);
}

// A touch that fills the history starts the bake by itself. Touches are blocked from then until a
// short time after the picture has been read back, which is longer than the cursor stays hidden.
TEST_F(TexturePainterTest, TheThousandthStampBakesTheCanvasIntoTheBackground) {
    // Slot n is stored as 99 + n, so this is slot 4 of car 0, and the baked texture is named after
    // both.
    Prefs().SetInt("0Livery", 99 + 4);
    p->SetBrushSize(10);  // a 4-pixel sticker at 100 per unit: 0.4 of the unit canvas
    p->GreenDecalMaterial(0);
    p->BlueDecalMaterial(0);
    for (int i = 0; i < 999; ++i) p->DoAction(true, {0.5f, 0.5f});
    EXPECT_FALSE(p->saving);
    p->DoAction(true, {0.5f, 0.5f});
    EXPECT_EQ(p->brushCounter, 1000);
    EXPECT_TRUE(p->saving);
    EXPECT_FALSE(cursor->gameObject()->activeSelf());
    // The earlier touches may have set this key, so it is removed to show that the blocked one
    // does not.
    Prefs().DeleteKey("Decals0");
    p->DoAction(true, {0.5f, 0.5f});
    EXPECT_EQ(p->brushCounter, 1000) << "no touch stamps while the bake runs";
    EXPECT_FALSE(Prefs().HasKey("Decals0")) << "nor counts as painting";

    Engine::runFor(0.21);
    EXPECT_EQ(p->brushCounter, 0);
    EXPECT_EQ(stamps(), 0);
    EXPECT_TRUE(cursor->gameObject()->activeSelf());
    ASSERT_TRUE(p->CurrentTexture);
    EXPECT_EQ(p->CurrentTexture->width, 16);
    const Image8& px = p->CurrentTexture->cpuImage();
    auto at = [&](int x, int y) {
        // Pixels are stored row by row with four bytes each, so (8, 8) in a 16-wide image starts
        // at byte (8 * 16 + 8) * 4 = 544. Alpha is not compared.
        const size_t i = (size_t(y) * size_t(px.width) + size_t(x)) * 4;
        return std::array<int, 3>{px.rgba[i], px.rgba[i + 1], px.rgba[i + 2]};
    };
    // The stamp is 0.4 * 16 = 6.4 pixels wide around the centre, about 4.8 to 11.2, so (8, 8) is
    // inside it and (0, 0) well outside.
    EXPECT_EQ(at(8, 8), (std::array<int, 3>{255, 0, 0})) << "the stamps are in the picture";
    EXPECT_EQ(at(0, 0), (std::array<int, 3>{0, 0, 255})) << "the canvas around them";
    EXPECT_EQ(p->baseMaterial->mainTexture(), p->CurrentTexture);
    EXPECT_EQ(p->CurrentTextureName, "Livery_04") << "the slot stored for the car";
    p->Undo();
    EXPECT_EQ(p->brushCounter, 0) << "baked stamps cannot be undone";
    EXPECT_TRUE(p->saving);
    Engine::runFor(0.12);  // 0.1 s after the read-back, to the next frame
    EXPECT_FALSE(p->saving);
    p->DoAction(true, {0.5f, 0.5f});
    EXPECT_EQ(p->brushCounter, 1);
}

// Here the third stamp only fills the history. The fourth press bakes the three at once, without
// the touch path's wait, and then becomes the first stamp of a new history.
TEST_F(TexturePainterTest, TheCursorButtonOnAFullHistoryBakesBeforeStamping) {
    p->MAX_BRUSH_COUNT = 3;
    // The list must match the lowered limit, since stamps are stored by index.
    p->DecalsList.assign(3, {});
    cursor->transform()->SetParent(p->brushContainer->transform(), false);
    for (int i = 0; i < 3; ++i) p->ApplyDecals();
    EXPECT_EQ(p->brushCounter, 3);
    p->ApplyDecals();
    frame();
    EXPECT_EQ(p->brushCounter, 1);
    EXPECT_EQ(stamps(), 1);
    EXPECT_EQ(p->DecalsList.size(), 3u);
    ASSERT_TRUE(p->CurrentTexture);
    EXPECT_EQ(p->baseMaterial->mainTexture(), p->CurrentTexture);
}

// Two single digits are simply joined, and a longer number on either side puts an underscore
// between them. Without it, car 1 slot 12 and car 11 slot 2 would both be Livery_112.
TEST_F(TexturePainterTest, LiveryNamesNeverCollide) {
    struct Case {
        int car, slot;
        const char* name;
    } cases[] = {{4, 4, "Livery_44"},     {3, 3, "Livery_33"},    {0, 9, "Livery_09"},
                 {1, 12, "Livery_1_12"},  {11, 2, "Livery_11_2"}, {10, 0, "Livery_10_0"},
                 {12, 12, "Livery_12_12"}};
    for (const Case& c : cases) EXPECT_EQ(TexturePainter::LiveryName(c.car, c.slot), c.name);
}

// The number is stored at once, 99 + 5 = 104 under car 2's key, while the picture and its name
// follow after the delayed bake.
TEST_F(TexturePainterTest, SavingASlotStoresThePaintedLiveryNumberAndBakes) {
    p->CarIndex = 2;
    p->DoAction(true, {0.5f, 0.5f});
    p->SaveLivery(5);
    EXPECT_EQ(Prefs().GetInt("2Livery", 0), 104);
    EXPECT_FALSE(cursor->gameObject()->activeSelf());
    Engine::runFor(0.21);
    EXPECT_EQ(p->CurrentTextureName, "Livery_25");
    EXPECT_EQ(stamps(), 0);
    EXPECT_FALSE(p->saving) << "a slot save does not block touches";
}

// Opening one slot list switches the other's toggle off, and a call with false leaves the other as
// it is.
TEST_F(TexturePainterTest, SlotTogglesAreExclusive) {
    auto* save = Engine::createObject("Save")->AddComponent<Toggle>();
    auto* load = Engine::createObject("Load")->AddComponent<Toggle>();
    p->SaveSlotUItoggle = save;
    p->LoadSlotUItoggle = load;
    // Set without notifying, so that only the painter's own calls can change the toggles.
    load->SetIsOnWithoutNotify(true);
    p->OpenSaveSlots(false);
    EXPECT_TRUE(load->isOn());
    p->OpenSaveSlots(true);
    EXPECT_FALSE(load->isOn());
    save->SetIsOnWithoutNotify(true);
    p->OpenLoadSlots(true);
    EXPECT_FALSE(save->isOn());
}

TEST_F(TexturePainterTest, ALoadedSlotComesFromTheDataFolderWhereTheGameWroteIt) {
    namespace fs = std::filesystem;
    const std::string oldData = Application::persistentDataPath();
    // The process id in the folder name keeps test runs at the same time out of each other's
    // files.
    const fs::path dir = fs::temp_directory_path() / ("gearloft_painter_" + std::to_string(::getpid()));
    fs::create_directories(dir / "Resources");
    Application::setPersistentDataPath(dir.string());
    // Four pixels of four bytes, all 200, which the loaded texture must match byte for byte.
    Image8 img{2, 2, std::vector<std::uint8_t>(16, 200)};
    std::string why;
    ASSERT_TRUE(writePng((dir / "Resources" / "Livery_1_12.png").string(), img, why)) << why;
    auto body = Material::Create("Body1");
    // CarMaterial is indexed by CarIndex, so car 1 has its livery put on the second material.
    p->CarMaterial = {Material::Create("Body0"), body};
    p->CarIndex = 1;
    p->LoadLivery(12);
    ASSERT_TRUE(body->mainTexture());
    EXPECT_EQ(body->mainTexture()->width, 2);
    EXPECT_EQ(body->mainTexture()->cpuImage().rgba, img.rgba);
    EXPECT_EQ(Prefs().GetInt("1Livery", 0), 111) << "slot 12 is painted livery 111";
    // Car 1 slot 3 would be Livery_13, which was not written, so the body loses the texture it had
    // from slot 12.
    p->LoadLivery(3);
    EXPECT_FALSE(body->mainTexture()) << "no such slot: no texture";
    Application::setPersistentDataPath(oldData);
    fs::remove_all(dir);
}

TEST_F(TexturePainterTest, TheFirstFourStickersAreFreeAndABoughtOneIsTheBrush) {
    for (int i = 0; i < 8; ++i) {
        auto* b = Engine::createObject("Sticker" + std::to_string(i))->AddComponent<Button>();
        // The lock picture must be the button's first child, because it is looked up by position.
        Engine::createObject("Lock")->transform()->SetParent(b->transform(), false);
        p->sticker.push_back(b);
    }
    auto locked = [&](int i) {
        return !p->sticker[size_t(i)]->interactable &&
               p->sticker[size_t(i)]->transform()->GetChild(0)->gameObject()->activeSelf();
    };
    p->intiStickers();
    for (int i = 0; i < 8; ++i) EXPECT_EQ(locked(i), i >= 4) << i;
    // Buying unlocks that one sticker alone and selects it as the brush straight away.
    p->BuyStickers(7);
    EXPECT_FALSE(locked(7));
    EXPECT_TRUE(locked(6));
    EXPECT_EQ(p->decalsIndex, 7);
    EXPECT_EQ(cursor->sprite, p->decals[7]);

    // Forgets the purchase of sticker 7, so the unlocking below can come only from the manager's
    // flag.
    Prefs().DeleteAll();
    auto* m = Engine::createObject("Manager")->AddComponent<Gearloft_Manager>();
    m->aMZ = true;
    Gearloft_Manager::Instance = m;
    p->intiStickers();
    for (int i = 0; i < 8; ++i) EXPECT_FALSE(locked(i)) << i;
    EXPECT_FALSE(Prefs().HasKey("Sticker0")) << "nothing stored";
}

}  // namespace
