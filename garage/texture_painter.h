#pragma once
// The livery painter: stickers stamped as sprites onto a flat canvas that a camera renders
// into the car body's texture, baked into one plain texture when the history fills or the
// livery is kept.
#include <memory>
#include <string>
#include <vector>

#include "platform/core/enum_names.h"
#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/core/routine.h"
#include "platform/render/material.h"
#include "platform/render/texture.h"

namespace eng {
class Camera;
class SpriteRenderer;
class Slider;
class Text;
class Toggle;
class Button;
}  // namespace eng

namespace gearloft {

class CarSelector;
class ChangeColor;

#define GL_PAINTER_BRUSH_MODES(X) X(PAINT) X(DECAL)
ENG_ENUM(Painter_BrushMode, GL_PAINTER_BRUSH_MODES)

class TexturePainter : public eng::Behaviour {
public:
#define GL_PAINTER_ZONES(X) X(right) X(left) X(top) X(back) X(front)
    ENG_NESTED_ENUM(ActualZone, GL_PAINTER_ZONES)
#undef GL_PAINTER_ZONES

    eng::Ref<eng::GameObject> brushCursor;     // carries a SpriteRenderer
    eng::Ref<eng::GameObject> brushContainer;  // origin = canvas centre
    eng::Ref<eng::Camera> sceneCamera;
    eng::Ref<eng::Camera> canvasCam;  // orthographicSize = canvas offset s
    std::shared_ptr<eng::Texture> cursorPaint, cursorDecal;
    std::shared_ptr<eng::RenderTexture> canvasTexture;
    std::shared_ptr<eng::Material> baseMaterial;
    float rotation = 0;
    std::vector<std::shared_ptr<eng::Texture>> decals;
    int decalsIndex = 0;
    float flippedX = 1, flippedY = 1;
    eng::Color DecalColor{1, 1, 1, 1};
    float redDecalColor = 1, greenDecalColor = 1, blueDecalColor = 1, alphaDecalColor = 1;
    std::vector<eng::Ref<eng::GameObject>> DecalsList;
    bool UseBlink = true;
    bool mobile = false;
    bool moving = false;
    bool ISenabled = false;
    eng::Ref<eng::Slider> sizeSlider, rotationSlider;
    eng::Ref<eng::Text> rotationText;
    eng::Ref<eng::Text> MessageText;
    eng::Ref<eng::Toggle> SaveSlotUItoggle, LoadSlotUItoggle;
    eng::Ref<CarSelector> carManager;
    eng::Ref<ChangeColor> carColorManager;
    int CarIndex = 0;
    std::vector<std::shared_ptr<eng::Material>> CarMaterial;
    eng::Vector3 HoodZone, LeftZone, RightZone, FrontZone, BackZone;
    ActualZone _zone = ActualZone::left;
    int brushCounter = 0;
    int MAX_BRUSH_COUNT = 1000;
    Painter_BrushMode mode = Painter_BrushMode::PAINT;
    float brushSize = 0.08209562f;
    float XBrushSize = 1, YBrushSize = 1;
    bool saving = false;
    std::shared_ptr<eng::Texture> CurrentTexture;
    std::string CurrentTextureName;
    std::vector<eng::Ref<eng::Button>> sticker;

    // Brush state.
    void SetBrushMode(int brushMode);
    void SetBrushDecal(int dec);
    void SetBrushSize(float newBrushSize);
    void SetBrushSizeX(float newBrushSize);
    void SetBrushSizeY(float newBrushSize);
    void SetBrushRotation(float angle);
    void RedDecalMaterial(float red);
    void GreenDecalMaterial(float green);
    void BlueDecalMaterial(float blue);
    void AlphaDecalMaterial(float alpha);
    void FlipX();
    void FlipY();
    // (flippedX * XBrushSize * brushSize, flippedY * YBrushSize * brushSize, brushSize)
    eng::Vector3 brushScale() const;

    // Cursor placement.
    void MoveBrushRight(float speed);
    void MoveBrushLeft(float speed);
    void MoveBrushUp(float speed);
    void MoveBrushDown(float speed);
    void BrushZone(std::string zone);

    // Stamping and history.
    // A stamp at the canvas point `uv` came from: (u - s, v - s, 0).
    eng::Vector3 canvasPoint(eng::Vector2 uv) const;
    // The touch release: a stamp at the hit's canvas point (none when hit is false).
    void DoAction(bool hit, eng::Vector2 uv);
    void ApplyDecals();
    void Undo();
    void DeleteAll();

    // Baking and slots.
    eng::Routine SaveTexture(int slot);
    void SaveLivery(int slot);
    void LoadLivery(int slot);
    void OpenSaveSlots(bool enabled);
    void OpenLoadSlots(bool enabled);
    int liveryOfCar() const;

    // Sticker unlocks: the first four are always free; "Sticker" + i = 1 unlocks button i.
    void intiStickers();
    void updateStickers();
    void BuyStickers(int id);  // the car whose "Livery" key the painter writes

    // "Livery_" + car + slot; both below 10 keep the joined digits (Livery_44), otherwise a
    // separator keeps car 1 slot 12 apart from car 11 slot 2.
    static std::string LiveryName(int car, int slot);
    // The painted livery number stored for slot.
    static constexpr int kPaintedLivery = 99;

private:
    eng::SpriteRenderer* cursorSprite() const;
    eng::Transform* cursorTransform() const;
    void rescaleCursor();
    void showCursor(bool on);
    void nudge(float dx, float dy);
    eng::Routine clearMovingLater();
    // Makes one stamp with the brush at the canvas point; null when the template is missing.
    eng::GameObject* stamp(eng::Vector3 local);
    void startBake(int slot);
    // The bake at once: the canvas read back as the new background, the stamps destroyed.
    void bakeNow(int slot);
    void destroyStamps();
};

}  // namespace gearloft
