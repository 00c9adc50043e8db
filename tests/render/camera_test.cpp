/*
 * Covers how the main camera is chosen, how points map between world, viewport and screen and back
 * along rays, how render components load from scene JSON, and how layer masks are read. Cameras
 * come from one helper that tags an object and adds the component. The projection checks compare
 * against values worked out by hand from the camera's pose and the target's size. The loading
 * checks read a whole scene, then reach its components by object name and their fields through the
 * reflection registry. The screen size is global, so teardown resets it before the world is taken
 * down.
 */
#include "platform/render/camera.h"

#include "platform/core/reflection.h"
#include "platform/core/scene_file.h"
#include "platform/render/light.h"
#include "platform/render/particle_system.h"
#include "platform/render/render_settings.h"
#include "platform/services/display.h"
#include "tests/core/vector_near.h"
#include "tests/core/world_fixture.h"

using namespace eng;
using eng::testing::expectNear;
using nlohmann::json;

namespace {

class CameraTest : public eng::testing::WorldTest {
protected:
    // Without the reset, the 800 by 400 screen set by the projection test would carry over into
    // whatever test runs next.
    void TearDown() override {
        Screen::resetForTests();
        WorldTest::TearDown();
    }
    // The tag goes on before the component, so the camera is already tagged when it becomes
    // enabled.
    static Camera* camera(const char* name, const char* tag = Camera::kMainCameraTag) {
        GameObject* go = Engine::createObject(name);
        go->tag = tag;
        return go->AddComponent<Camera>();
    }
};

TEST_F(CameraTest, MainIsTheFirstEnabledTaggedCameraOnAnActiveObject) {
    EXPECT_EQ(Camera::main(), nullptr);
    Camera* minimap = camera("Minimap", "Untagged");
    EXPECT_EQ(Camera::main(), nullptr) << "a camera without the tag is never main";
    Camera* walk = camera("PlayerCam");
    Camera* car = camera("CarCam");
    EXPECT_EQ(Camera::main(), walk);

    walk->gameObject()->SetActive(false);  // the player gets into a car
    EXPECT_EQ(Camera::main(), car);
    walk->gameObject()->SetActive(true);
    // The walk camera was made first, but reactivating its object puts it behind the car camera,
    // which stayed enabled throughout. The order is that of enabling, not of creation.
    EXPECT_EQ(Camera::main(), car) << "the one enabled first wins";
    car->setEnabled(false);
    EXPECT_EQ(Camera::main(), walk);
    // The component stays enabled here, so a change of tag must take effect without any enabling
    // or disabling.
    walk->gameObject()->tag = "Untagged";
    EXPECT_EQ(Camera::main(), nullptr);
    car->setEnabled(true);
    // The car camera has just become the only tagged, enabled one. Destroying it must leave null,
    // not a pointer to the destroyed camera.
    Engine::destroyImmediate(car->gameObject());
    EXPECT_EQ(Camera::main(), nullptr);

    minimap->depth = 5;
    walk->depth = -1;
    // Lower depth comes first: walk at -1 precedes minimap at 5, although minimap was enabled
    // earlier. The tag plays no part in this list.
    auto all = Camera::allCameras();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0], walk);
    EXPECT_EQ(all[1], minimap);
}

TEST_F(CameraTest, ProjectsPointsAndCastsRaysBackThroughThem) {
    Screen::setSize(800, 400);
    Camera* cam = camera("Cam");
    cam->transform()->SetPositionAndRotation({10, 2, 0}, Quaternion::Euler(0, 90, 0));  // facing +x
    EXPECT_FLOAT_EQ(cam->aspect(), 2.0f);

    // The z of a viewport point is its distance along the view axis, here 20 - 10 = 10.
    expectNear(cam->WorldToViewportPoint({20, 2, 0}), {0.5f, 0.5f, 10});
    // The top edge of a 60 degree view, 10 m out, is tan(30 degrees) * 10 above the axis.
    const float up = std::tan(30 * Mathf::Deg2Rad) * 10;
    expectNear(cam->WorldToViewportPoint({20, 2 + up, 0}), {0.5f, 1, 10});
    // The camera's right is -z when it faces +x.
    expectNear(cam->WorldToViewportPoint({20, 2, -2 * up}), {1, 0.5f, 10});
    EXPECT_LT(cam->WorldToViewportPoint({0, 2, 0}).z, 0) << "behind the camera";
    // Viewport (0.5, 1) on 800 by 400 pixels is (400, 400), so screen y grows upwards.
    expectNear(cam->WorldToScreenPoint({20, 2 + up, 0}), {400, 400, 10}, 1e-2f);

    // The second point is off screen: 2 m out the view reaches about 1.15 m below the axis, and
    // the point is 3 m below. The round trip must therefore not clamp to the screen.
    for (Vector3 p : {Vector3{25, 5, 3}, Vector3{12, -1, -4}}) {
        Vector3 s = cam->WorldToScreenPoint(p);
        expectNear(cam->ScreenToWorldPoint(s), p, 1e-3f);
        Ray ray = cam->ScreenPointToRay(s);
        EXPECT_NEAR(ray.direction.magnitude(), 1, 1e-5f);
        // The ray starts on the near plane, so the distance has to be measured from its origin and
        // not from the camera.
        expectNear(ray.GetPoint(Vector3::Distance(ray.origin, p)), p, 1e-3f);
        EXPECT_NEAR(cam->WorldToViewportPoint(ray.origin).z, cam->nearClipPlane, 1e-4f);
    }

    // An orthographic camera drawing into a texture: sizes come from the texture.
    cam->orthographic = true;
    cam->orthographicSize = 2;
    cam->targetTexture = RenderTexture::Create("Canvas", 100, 100);
    EXPECT_EQ(cam->pixelWidth(), 100);
    // Orthographic size is half the height, and the square texture makes the half width 2 as well.
    // The point is 2 up and 2 to the right (-z), which is the top right corner, at depth 30 - 10 =
    // 20.
    expectNear(cam->WorldToViewportPoint({30, 4, -2}), {1, 1, 20});
    Ray straight = cam->ViewportPointToRay({0, 0, 0});
    expectNear(straight.direction, {1, 0, 0});
    // Viewport (0, 0) is the bottom left corner: y is 2 - 2 = 0, and left is +z, so z is 2.
    expectNear(straight.origin, {10 + cam->nearClipPlane, 0, 2});
}

TEST_F(CameraTest, RenderComponentsReadFromSceneFiles) {
    loadObjects(json::parse(R"({ "objects": [
        { "name": "Sun", "components": [ { "type": "Light", "lightType": "Directional",
            "intensity": 1.2, "shadows": true } ] },
        { "name": "Lamp", "components": [ { "type": "Light", "color": [1, 0.8, 0.5],
            "range": 25 } ] },
        { "name": "Main Camera", "tag": "MainCamera", "components": [ { "type": "Camera",
            "fieldOfView": 50, "clearFlags": "SolidColor", "backgroundColor": [0, 0, 0],
            "cullingMask": 257, "postEffects": ["Bloom"] } ] },
        { "name": "Rain", "components": [ { "type": "ParticleSystem", "emissionRate": 200,
            "playOnAwake": false, "startColor": [0.7, 0.7, 1, 0.5] } ] },
        { "name": "World", "components": [ { "type": "RenderSettings", "fog": true,
            "fogDensity": 0.02, "sun": { "ref": "Sun" } } ] } ] })"),
                *Engine::activeScene(), "look.scene.json");
    Camera* main = Camera::main();
    ASSERT_NE(main, nullptr);
    EXPECT_FLOAT_EQ(main->fieldOfView, 50);
    EXPECT_EQ(main->clearFlags, CameraClearFlags::SolidColor);
    // 257 is 256 + 1, the bits of layers 8 and 0.
    EXPECT_EQ(main->cullingMask, 257);
    EXPECT_EQ(main->postEffects, std::vector<std::string>{"Bloom"});
    // The console sets the mask by text.
    const FieldInfo* mask = Registry::find("Camera")->field("cullingMask");
    ASSERT_TRUE(mask && mask->fromText(main, "-1"));
    EXPECT_EQ(main->cullingMask, -1);
    auto* lamp = GameObject::Find("Lamp")->GetComponent<Light>();
    // The file gives Lamp no light type, so this is the default.
    EXPECT_EQ(lamp->lightType, LightType::Point);
    EXPECT_FLOAT_EQ(lamp->range, 25);
    auto* rain = GameObject::Find("Rain")->GetComponent<ParticleSystem>();
    EXPECT_FALSE(rain->isPlaying());
    // Scripts start and check an effect through its playing flag.
    const FieldInfo* playing = Registry::find("ParticleSystem")->field("isPlaying");
    ASSERT_TRUE(playing && playing->fromText(rain, "true"));
    EXPECT_TRUE(rain->isPlaying());
    EXPECT_EQ(playing->toText(rain), "true");
    EXPECT_EQ(rain->startColor, Color(0.7f, 0.7f, 1, 0.5f));
    ASSERT_TRUE(RenderSettings::instance);
    EXPECT_TRUE(RenderSettings::instance->fog);
    // The file refers to an object by name, and the field receives the Light on that object.
    ASSERT_TRUE(RenderSettings::instance->sun);
    EXPECT_EQ(RenderSettings::instance->sun->lightType, LightType::Directional);
    EXPECT_TRUE(RenderSettings::instance->sun->shadows);

    // An unknown enum name fails the load instead of falling back on the default.
    EXPECT_THROW(loadObjects(json::parse(R"({ "objects": [ { "name": "X", "components": [
        { "type": "Light", "lightType": "Neon" } ] } ] })"),
                             *Engine::activeScene(), "look.scene.json"),
                 LoadError);
    EXPECT_THROW(loadObjects(json::parse(R"({ "objects": [ { "name": "X", "components": [
        { "type": "Camera", "cullingMask": "everything" } ] } ] })"),
                             *Engine::activeScene(), "look.scene.json"),
                 LoadError);
}

TEST_F(CameraTest, TheCullingMaskHoldsOneBitALayer) {
    struct Case {
        int mask, layer;
        bool drawn;
    };
    // Only -1 draws layers outside 0..31. The last two rows guard the shift: if layer 32 wrapped
    // round to bit 0, mask 255 would wrongly draw it.
    const Case cases[] = {
        {-1, 0, true},         {-1, 31, true},       {-1, 40, true},  // all, even out of range
        {1, 0, true},          {1, 1, false},        {1 << 8, 8, true},
        {~(1 << 8), 8, false}, {~(1 << 8), 9, true}, {int(0x80000000u), 31, true},
        {0, 0, false},         {255, -1, false},     {255, 32, false},
    };
    Camera* cam = camera("Cam");
    for (const Case& c : cases) {
        cam->cullingMask = c.mask;
        EXPECT_EQ(cam->drawsLayer(c.layer), c.drawn) << "mask " << c.mask << " layer " << c.layer;
    }
}

}  // namespace
