/*
 * Holds the one shared list of enabled objects for each kind the renderer draws.
 */
#include "platform/render/render_lists.h"

#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/render/particle_system.h"
#include "platform/render/projector.h"
#include "platform/render/renderer.h"

namespace eng::render_lists {

// A function-local static is built on the first call, so a list exists whenever something is first
// added, whatever the order of static initialisation.
#define GEARLOFT_RENDER_LIST(T, fn) \
    EnabledList<T>& fn() {          \
        static EnabledList<T> list; \
        return list;                \
    }
GEARLOFT_RENDER_LIST(Camera, cameras)
GEARLOFT_RENDER_LIST(Renderer, renderers)
GEARLOFT_RENDER_LIST(Light, lights)
GEARLOFT_RENDER_LIST(Projector, projectors)
GEARLOFT_RENDER_LIST(ParticleSystem, particleSystems)
#undef GEARLOFT_RENDER_LIST

}  // namespace eng::render_lists
