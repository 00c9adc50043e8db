/*
 * Draws the opaque batches' depth as seen from the sun into the shadow framebuffer. An
 * orthographic box is fitted round the near part of the camera's view, the draw list is culled
 * against it, and what remains is drawn with the depth program. The sun and the framebuffer must
 * be set up before the call, and lightViewProj_ and shadowsOn_ are left set for what follows.
 */
#include <algorithm>
#include <chrono>
#include <cmath>

#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/render/render_settings.h"
#include "platform/render/scene_renderer.h"
#include "platform/services/display.h"

// The sun's shadow map, around the view of the first camera that draws to the screen.
namespace eng {

using namespace render_math;

void SceneRenderer::renderShadows(const Camera& cam) {
    const float dist = std::min(QualitySettings::current().shadowDistance, cam.farClipPlane);
    const Transform* ct = cam.transform();
    // A distance of 100 gives a radius of 51 about a point 50 ahead, one unit more than needed at
    // either end.
    const float radius = dist * 0.5f + 1;
    const Vector3 center = ct->position() + ct->forward() * (dist * 0.5f);
    const Vector3 dir = sun_->transform()->forward();
    // A sun pointing almost straight up or down would be parallel to the usual up vector and leave
    // the rotation undefined.
    const Vector3 up = std::fabs(dir.y) > 0.99f ? Vector3::forward() : Vector3::up();
    const Quaternion rot = Quaternion::LookRotation(dir, up);
    // Starting well behind the area catches casters between it and the sun.
    const float back = radius * 2 + 50;
    Matrix4x4 view = viewMatrix(center - dir * back, rot);
    Matrix4x4 proj = orthographic(radius, 1, 0.1f, back + radius * 2);
    lightViewProj_ = proj * view;

    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
    glViewport(0, 0, shadowSize_, shadowSize_);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glDisable(GL_CULL_FACE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    // Pushes stored depths away from the sun so that lit surfaces do not shadow themselves.
    glPolygonOffset(2.0f, 4.0f);
    depth_->use();
    depth_->set("uViewProj", lightViewProj_);
    const auto t0 = std::chrono::steady_clock::now();
    drawList_.prepareShadows(frustumPlanes(lightViewProj_), viewDraws_);
    stats_.prepareMs +=
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    uploadInstances(viewDraws_.instances);
    for (const DrawBatch& b : viewDraws_.pass(RenderPass::Opaque)) drawInstances(b);
    glDisable(GL_POLYGON_OFFSET_FILL);
    shadowsOn_ = true;
}

}  // namespace eng
