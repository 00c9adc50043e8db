/*
 * Lets the player place stickers on a canvas and bakes them into a livery texture. The brush
 * settings feed both the cursor, which previews the next sticker, and stamp(), which creates it
 * with the same sprite, tint, turn and scale. DecalsList and brushCounter form the undo history;
 * once it is full the canvas is baked into the base material and the history starts again from
 * zero. The saving flag keeps DoAction out while that delayed bake runs. Liveries are stored per
 * car as the slot plus kPaintedLivery, and that offset is taken off again to find the slot.
 */
#include "garage/texture_painter.h"

#include <cmath>
#include <filesystem>
#include <system_error>

#include "garage/car_selector.h"
#include "garage/change_color.h"
#include "garage/modification_manager.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/reflection.h"
#include "platform/core/scene_file.h"
#include "platform/render/camera.h"
#include "platform/render/png_save.h"
#include "platform/render/sprite_renderer.h"
#include "platform/render/texture_bake.h"
#include "platform/store/settings_store.h"
#include "platform/ui/widgets.h"
#include "shell/progress_keys.h"

namespace gearloft {
using namespace eng;

REGISTER_ENUM(Painter_BrushMode);
REGISTER_ENUM(TexturePainter::ActualZone);

REGISTER(TexturePainter)
    .FIELD(brushCursor)
    .FIELD(brushContainer)
    .FIELD(sceneCamera)
    .FIELD(canvasCam)
    .FIELD(cursorPaint)
    .FIELD(cursorDecal)
    .FIELD(canvasTexture)
    .FIELD(baseMaterial)
    .FIELD(rotation)
    .FIELD(decals)
    .FIELD(decalsIndex)
    .FIELD(flippedX)
    .FIELD(flippedY)
    .FIELD(DecalColor)
    .FIELD(redDecalColor)
    .FIELD(greenDecalColor)
    .FIELD(blueDecalColor)
    .FIELD(alphaDecalColor)
    .FIELD(DecalsList)
    .FIELD(UseBlink)
    .FIELD(mobile)
    .FIELD(moving)
    .FIELD(ISenabled)
    .FIELD(sizeSlider)
    .FIELD(rotationSlider)
    .FIELD(rotationText)
    .FIELD(MessageText)
    .FIELD(SaveSlotUItoggle)
    .FIELD(LoadSlotUItoggle)
    .FIELD(carManager)
    .FIELD(carColorManager)
    .FIELD(CarIndex)
    .FIELD(CarMaterial)
    .FIELD(HoodZone)
    .FIELD(LeftZone)
    .FIELD(RightZone)
    .FIELD(FrontZone)
    .FIELD(BackZone)
    .FIELD(_zone)
    .FIELD(brushCounter)
    .FIELD(MAX_BRUSH_COUNT)
    .FIELD(mode)
    .FIELD(brushSize)
    .FIELD(XBrushSize)
    .FIELD(YBrushSize)
    .FIELD(saving)
    .FIELD(CurrentTexture)
    .FIELD(CurrentTextureName)
    .FIELD(sticker)
    .method("SetBrushMode", &TexturePainter::SetBrushMode)
    .method("SetBrushDecal", &TexturePainter::SetBrushDecal)
    .method("SetBrushSize", &TexturePainter::SetBrushSize)
    .method("SetBrushSizeX", &TexturePainter::SetBrushSizeX)
    .method("SetBrushSizeY", &TexturePainter::SetBrushSizeY)
    .method("SetBrushRotation", &TexturePainter::SetBrushRotation)
    .method("RedDecalMaterial", &TexturePainter::RedDecalMaterial)
    .method("GreenDecalMaterial", &TexturePainter::GreenDecalMaterial)
    .method("BlueDecalMaterial", &TexturePainter::BlueDecalMaterial)
    .method("AlphaDecalMaterial", &TexturePainter::AlphaDecalMaterial)
    .method("FlipX", &TexturePainter::FlipX)
    .method("FlipY", &TexturePainter::FlipY)
    .method("MoveBrushRight", &TexturePainter::MoveBrushRight)
    .method("MoveBrushLeft", &TexturePainter::MoveBrushLeft)
    .method("MoveBrushUp", &TexturePainter::MoveBrushUp)
    .method("MoveBrushDown", &TexturePainter::MoveBrushDown)
    .method("BrushZone", &TexturePainter::BrushZone)
    .method("ApplyDecals", &TexturePainter::ApplyDecals)
    .method("Undo", &TexturePainter::Undo)
    .method("DeleteAll", &TexturePainter::DeleteAll)
    .method("SaveLivery", &TexturePainter::SaveLivery)
    .method("LoadLivery", &TexturePainter::LoadLivery)
    .method("OpenSaveSlots", &TexturePainter::OpenSaveSlots)
    .method("OpenLoadSlots", &TexturePainter::OpenLoadSlots)
    .method("intiStickers", &TexturePainter::intiStickers)
    .method("updateStickers", &TexturePainter::updateStickers)
    .method("BuyStickers", &TexturePainter::BuyStickers);

// Null without a cursor or when the cursor has no sprite renderer; the brush setters then still
// store their value, and stamps use it.
SpriteRenderer* TexturePainter::cursorSprite() const {
    return brushCursor ? brushCursor->GetComponent<SpriteRenderer>() : nullptr;
}

Transform* TexturePainter::cursorTransform() const {
    return brushCursor ? brushCursor->transform() : nullptr;
}

void TexturePainter::showCursor(bool on) {
    if (brushCursor) brushCursor->SetActive(on);
}

// Mirroring is done with a negative scale: flippedX -1, XBrushSize 2 and brushSize 0.5 give an x
// scale of -1. The cursor and the stamps both take their scale from here, so they match in size.
Vector3 TexturePainter::brushScale() const {
    return {flippedX * XBrushSize * brushSize, flippedY * YBrushSize * brushSize, brushSize};
}

void TexturePainter::rescaleCursor() {
    if (auto* t = cursorTransform()) t->setLocalScale(brushScale());
}

// Zero is paint and every other number is decal. The cursor gets that mode's stock sprite,
// replacing a sticker chosen earlier; decalsIndex is left alone.
void TexturePainter::SetBrushMode(int brushMode) {
    mode = brushMode == 0 ? Painter_BrushMode::PAINT : Painter_BrushMode::DECAL;
    if (auto* s = cursorSprite()) s->sprite = brushMode == 0 ? cursorPaint : cursorDecal;
}

// An index outside the list is still stored and blanks the cursor; stamp() makes the same range
// check, so its stamp has no sprite either.
void TexturePainter::SetBrushDecal(int dec) {
    decalsIndex = dec;
    if (auto* s = cursorSprite())
        s->sprite = dec >= 0 && size_t(dec) < decals.size() ? decals[size_t(dec)] : nullptr;
}

void TexturePainter::SetBrushSize(float v) {
    brushSize = v;
    rescaleCursor();
}
void TexturePainter::SetBrushSizeX(float v) {
    XBrushSize = v;
    rescaleCursor();
}
void TexturePainter::SetBrushSizeY(float v) {
    YBrushSize = v;
    rescaleCursor();
}

// The limits are exclusive: 86 becomes 90, while 85 and 95 stay as they are. Nothing snaps around
// 0 or 360.
void TexturePainter::SetBrushRotation(float angle) {
    // Near the quarter turns the slider snaps, so a straight sticker is easy to hit.
    for (float snap : {90.0f, 180.0f, 270.0f})
        if (angle > snap - 5 && angle < snap + 5) angle = snap;
    // The snapped angle is what gets stored, so the cursor, the label and later stamps agree.
    rotation = angle;
    if (auto* t = cursorTransform()) t->setLocalEulerAngles({0, 0, angle});
    if (rotationText) rotationText->text = formatFloat(angle) + "\u00b0";
}

namespace {
// The four channel fields are the source of the tint. A DecalColor set in some other way is lost
// at the next change of a channel, so change the channels instead. It must run before the cursor
// takes the colour.
void rebuild(TexturePainter& p) {
    p.DecalColor = {p.redDecalColor, p.greenDecalColor, p.blueDecalColor, p.alphaDecalColor};
}
}  // namespace

void TexturePainter::RedDecalMaterial(float v) {
    redDecalColor = v;
    rebuild(*this);
    if (auto* s = cursorSprite()) s->color = DecalColor;
}
void TexturePainter::GreenDecalMaterial(float v) {
    greenDecalColor = v;
    rebuild(*this);
    if (auto* s = cursorSprite()) s->color = DecalColor;
}
void TexturePainter::BlueDecalMaterial(float v) {
    blueDecalColor = v;
    rebuild(*this);
    if (auto* s = cursorSprite()) s->color = DecalColor;
}
void TexturePainter::AlphaDecalMaterial(float v) {
    alphaDecalColor = v;
    rebuild(*this);
    if (auto* s = cursorSprite()) s->color = DecalColor;
}

void TexturePainter::FlipX() {
    flippedX = -flippedX;
    rescaleCursor();
}
void TexturePainter::FlipY() {
    flippedY = -flippedY;
    rescaleCursor();
}

Routine TexturePainter::clearMovingLater() {
    co_await WaitSeconds{2};
    moving = false;
}

// (dx, dy) are the nudge for "Right" and "Up" on the left side; each zone turns them so the
// buttons move the cursor the way the player sees that side of the car.
void TexturePainter::nudge(float right, float up) {
    moving = true;
    showCursor(true);
    if (auto* t = cursorTransform()) {
        Vector3 p = t->localPosition();
        // Left and top move straight along the canvas axes, and right is turned half round. Back
        // and front are quarter turns in opposite directions: with right = 0.1, back adds 0.1 to y
        // and front takes 0.1 from y.
        switch (_zone) {
            case ActualZone::right: p.x -= right, p.y -= up; break;
            case ActualZone::left:
            case ActualZone::top: p.x += right, p.y += up; break;
            case ActualZone::back: p.y += right, p.x -= up; break;
            case ActualZone::front: p.y -= right, p.x += up; break;
        }
        t->setLocalPosition(p);
    }
    StartCoroutine(clearMovingLater());
}

void TexturePainter::MoveBrushRight(float speed) { nudge(speed, 0); }
void TexturePainter::MoveBrushLeft(float speed) { nudge(-speed, 0); }
void TexturePainter::MoveBrushUp(float speed) { nudge(0, speed); }
void TexturePainter::MoveBrushDown(float speed) { nudge(0, -speed); }

// The text must match exactly, capitals included; an unknown zone leaves both the cursor and _zone
// alone. "Hood" selects the zone called top. The table holds member pointers rather than
// positions, so the zone's present position is read at each call.
void TexturePainter::BrushZone(std::string zone) {
    struct Z {
        const char* text;
        Vector3 TexturePainter::*pos;
        ActualZone zone;
    };
    static const Z kZones[] = {{"Right", &TexturePainter::RightZone, ActualZone::right},
                               {"Left", &TexturePainter::LeftZone, ActualZone::left},
                               {"Hood", &TexturePainter::HoodZone, ActualZone::top},
                               {"Front", &TexturePainter::FrontZone, ActualZone::front},
                               {"Back", &TexturePainter::BackZone, ActualZone::back}};
    for (const Z& z : kZones) {
        if (zone != z.text) continue;
        if (auto* t = cursorTransform()) t->setLocalPosition(this->*z.pos);
        _zone = z.zone;
        return;
    }
}

// Moves the origin from the corner of the texture to its middle. With a size of 0.5, uv (0.5, 0.5)
// becomes (0, 0) and uv (0, 1) becomes (-0.5, 0.5). The size only shifts the point and does not
// scale it.
Vector3 TexturePainter::canvasPoint(Vector2 uv) const {
    const float s = canvasCam ? canvasCam->orthographicSize : 0.5f;
    return {uv.x - s, uv.y - s, 0};
}

// The caller must make sure brushCounter is below MAX_BRUSH_COUNT, because the new object is
// written at that index. If the prefab cannot be created, the result is null and the history is
// unchanged.
GameObject* TexturePainter::stamp(Vector3 local) {
    GameObject* go = Resources::Instantiate("DecalEntity");
    if (!go) return nullptr;
    go->transform()->setLocalEulerAngles({0, 0, rotation});
    if (auto* s = go->GetComponent<SpriteRenderer>()) {
        s->sprite = decalsIndex >= 0 && size_t(decalsIndex) < decals.size()
                        ? decals[size_t(decalsIndex)]
                        : nullptr;
        s->color = DecalColor;
    }
    if (brushContainer) go->transform()->SetParent(brushContainer->transform(), true);
    // Position and scale are meant in the container's space, so they are set once the parent is in
    // place.
    go->transform()->setLocalPosition(local);
    go->transform()->setLocalScale(brushScale());
    if (DecalsList.size() < size_t(MAX_BRUSH_COUNT)) DecalsList.resize(size_t(MAX_BRUSH_COUNT));
    DecalsList[size_t(brushCounter)] = go;
    ++brushCounter;
    return go;
}

// The colour screen's car takes precedence over CarIndex, so that the stored livery number belongs
// to the car being painted there.
int TexturePainter::liveryOfCar() const {
    return carColorManager ? carColorManager->CarSelected : CarIndex;
}

void TexturePainter::DoAction(bool hit, Vector2 uv) {
    if (saving) return;  // the bake of a full history is under way
    if (hit && brushCounter < MAX_BRUSH_COUNT) {
        if (GameObject* go = stamp(canvasPoint(uv))) {
            auto* s = go->GetComponent<SpriteRenderer>();
            // stamp() has already raised the counter, so the first sticker gets order 0 and the
            // cursor 1. Later stickers therefore lie over earlier ones, with the cursor on top.
            if (s) s->sortingOrder = brushCounter - 1;
            if (auto* c = cursorSprite()) c->sortingOrder = brushCounter;
        }
    }
    // Checked after stamping, so the sticker that fills the history starts the bake itself. The
    // cursor is hidden first to keep it out of the picture, and bakeNow shows it again.
    if (brushCounter >= MAX_BRUSH_COUNT) {
        showCursor(false);
        saving = true;
        startBake(Prefs().GetInt(Keys::Livery(liveryOfCar()), 0) - kPaintedLivery);
    }
    const int car = Gearloft_Manager::Instance ? Gearloft_Manager::Instance->SelectedCar : CarIndex;
    Prefs().SetInt(Keys::Decals(car), 1);
}

void TexturePainter::ApplyDecals() {
    auto* t = cursorTransform();
    if (!t) return;
    // A full history is baked into the background first, so the stamp never lands past it.
    if (brushCounter >= MAX_BRUSH_COUNT)
        bakeNow(Prefs().GetInt(Keys::Livery(liveryOfCar()), 0) - kPaintedLivery);
    // The cursor need not share the container's parent, so its world position is converted to the
    // container's space, which stamp() expects. Without a container the world position is used as
    // it is.
    const Vector3 local = brushContainer
                              ? brushContainer->transform()->InverseTransformPoint(t->position())
                              : t->position();
    stamp(local);
}

// Reaches back only to the last bake, since baking sets the counter to 0 and turns the stickers
// into background. The list entry is cleared so that it does not refer to a destroyed object.
void TexturePainter::Undo() {
    if (brushCounter <= 0) return;
    auto& newest = DecalsList[size_t(brushCounter - 1)];
    if (newest) Destroy(newest.get());
    newest = nullptr;
    --brushCounter;
}

// Everything under the container is destroyed, so nothing but stamps should be put there. The
// counter is left to the callers, and both reset it to 0 beforehand.
void TexturePainter::destroyStamps() {
    if (brushContainer)
        for (Transform* c : brushContainer->transform()->children()) Destroy(c->gameObject());
    for (auto& d : DecalsList) d = nullptr;
}

// Removes the stickers not yet baked; the background already in the base material stays.
void TexturePainter::DeleteAll() {
    brushCounter = 0;
    destroyStamps();
}

// The separator keeps larger numbers apart: car 1 slot 12 and car 11 slot 2 would both end in 112
// without it, but give "Livery_1_12" and "Livery_11_2". Car 1 slot 2 keeps the short form
// "Livery_12".
std::string TexturePainter::LiveryName(int car, int slot) {
    if (car >= 0 && car < 10 && slot >= 0 && slot < 10)
        return "Livery_" + std::to_string(car) + std::to_string(slot);
    return "Livery_" + std::to_string(car) + "_" + std::to_string(slot);
}

void TexturePainter::bakeNow(int slot) {
    brushCounter = 0;
    // LoadLivery builds the name from CarIndex and the slot in the same way, so the two must
    // change together or saved liveries will not be found.
    const std::string name = LiveryName(CarIndex, slot);
    std::shared_ptr<Texture> baked = canvasTexture ? bakeRenderTexture(canvasTexture, name) : nullptr;
    // The bake comes before destroyStamps because it takes the picture that holds the stickers. If
    // it yields nothing, the material keeps its old texture and CurrentTexture becomes null.
    if (baked && baseMaterial) baseMaterial->setMainTexture(baked);
    destroyStamps();
    CurrentTextureName = name;
    CurrentTexture = baked;
    showCursor(true);
}

Routine TexturePainter::SaveTexture(int slot) {
    // Gives the canvas time to be drawn again without the cursor, which both callers of startBake
    // have just hidden.
    co_await WaitSeconds{0.2f};
    bakeNow(slot);
    co_await WaitSeconds{0.1f};
    saving = false;
}

void TexturePainter::startBake(int slot) { StartCoroutine(SaveTexture(slot)); }

// The choice is recorded at once, but the texture is baked only after the delay in SaveTexture, so
// it is not ready when this returns.
void TexturePainter::SaveLivery(int slot) {
    if (carColorManager) carColorManager->SelectedLivery = slot + kPaintedLivery;
    Prefs().SetInt(Keys::Livery(liveryOfCar()), slot + kPaintedLivery);
    showCursor(false);
    startBake(slot);
    Debug::Log("Saving Livery Here");
}

void TexturePainter::LoadLivery(int slot) {
    const std::string name = LiveryName(CarIndex, slot);
    // A livery the player saved lives in the data folder; the built-in ones come with the game.
    std::shared_ptr<Texture> tex;
    std::string why;
    Image8 img;
    const std::string path = resourceImagePath(name, why);
    std::error_code ec;
    // The error_code form of exists does not throw; a path that cannot be checked counts as
    // missing, and the built-in texture is tried next.
    if (!path.empty() && std::filesystem::exists(path, ec) && loadImageFile(path, img))
        tex = Texture::FromImage(name, std::move(img));
    if (!tex) tex = Texture::Load(name);
    // The choice below is recorded even when this car has no material to dress.
    if (CarIndex >= 0 && size_t(CarIndex) < CarMaterial.size() && CarMaterial[size_t(CarIndex)])
        CarMaterial[size_t(CarIndex)]->setMainTexture(tex);
    if (carColorManager) carColorManager->SelectedLivery = slot + kPaintedLivery;
    Prefs().SetInt(Keys::Livery(liveryOfCar()), slot + kPaintedLivery);
}

// Opening one slot list closes the other. Only switching on acts, so the call that the other
// toggle may get for being switched off ends there.
void TexturePainter::OpenSaveSlots(bool enabled) {
    if (enabled && LoadSlotUItoggle) LoadSlotUItoggle->setIsOn(false);
}
void TexturePainter::OpenLoadSlots(bool enabled) {
    if (enabled && SaveSlotUItoggle) SaveSlotUItoggle->setIsOn(false);
}

namespace {
void dressSticker(Button* b, bool unlocked) {
    if (!b) return;
    b->interactable = unlocked;
    // The button's first child is the mark of a locked sticker, shown exactly while the button
    // cannot be pressed, so the order of the children matters.
    if (Transform* t = b->transform(); t->childCount() > 0)
        t->GetChild(0)->gameObject()->SetActive(!unlocked);
}
}  // namespace

void TexturePainter::intiStickers() {
    // With this flag set every sticker is usable, and the store is neither read nor written.
    if (Gearloft_Manager::Instance && Gearloft_Manager::Instance->aMZ) {
        for (auto& b : sticker) dressSticker(b.get(), true);
        return;
    }
    // The first four stickers are free: they are stored as owned on each run, and updateStickers
    // then unlocks them along with those bought earlier.
    for (int i = 0; i < 4; ++i) Prefs().SetInt(Keys::Sticker(i), 1);
    for (auto& b : sticker) dressSticker(b.get(), false);
    updateStickers();
}

void TexturePainter::updateStickers() {
    for (size_t i = 0; i < sticker.size(); ++i)
        dressSticker(sticker[i].get(), Prefs().GetInt(Keys::Sticker(int(i)), 0) == 1);
}

// Records ownership and takes no money itself. The id also goes to SetBrushDecal, so the sticker
// buttons and the decals list must be in the same order.
void TexturePainter::BuyStickers(int id) {
    Prefs().SetInt(Keys::Sticker(id), 1);
    updateStickers();
    SetBrushDecal(id);
}

}  // namespace gearloft
