#pragma once
// The frame loop and the object world: scenes, creation and destruction, lifecycle
// callbacks, timed sequences and delayed calls.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/object.h"
#include "platform/core/routine.h"
#include "platform/core/time.h"

namespace eng {

struct AsyncOperation {
    float progress = 0;
    bool isDone = false;
};

class Scene {
public:
    Scene(std::string n, int index) : name(std::move(n)), buildIndex(index) {}
    std::string name;
    int buildIndex = -1;
    std::vector<GameObject*> GetRootGameObjects() const;
    const std::vector<std::unique_ptr<GameObject>>& objects() const { return objects_; }

private:
    friend class Engine;
    std::vector<std::unique_ptr<GameObject>> objects_;
};

// A scene the game can load: built by code or read from a scene file.
struct SceneInfo {
    std::string name;
    int buildIndex = -1;
    std::vector<std::string> aliases;
    // Code-built scenes: makes the objects in the new active scene.
    std::function<void(Scene&)> build;
    // File scenes: makes the objects without waking them and returns the roots, or throws
    // and leaves nothing behind. A switch prepares first, so a bad file keeps the current
    // scene; the objects wake once the old scene is gone.
    std::function<std::vector<GameObject*>(Scene&)> prepare = {};
    std::string file = {};  // where a file scene comes from
};

class SceneManager {
public:
    // A name, alias or build index already taken by another scene, or a second file for the
    // same scene, throws std::invalid_argument. The same name again replaces the entry.
    static void registerScene(SceneInfo info);
    static void clearRegistry();
    static const SceneInfo* find(std::string_view nameOrAlias);
    static const SceneInfo* find(int buildIndex);
    static std::vector<const SceneInfo*> registered();
    // The switch happens at the start of the next frame. An unknown scene is logged.
    static void LoadScene(std::string_view name);
    static void LoadScene(int buildIndex);
    static std::shared_ptr<AsyncOperation> LoadSceneAsync(std::string_view name);
    static Scene& GetActiveScene();
};

// SceneChange: objects changed scene, as a load replaced the active scene (after the old one
// went, before the new one is built) or DontDestroyOnLoad moved them.
enum class Phase { Input, Physics, Render, EndOfFrame, SceneChange };

class Engine {
public:
    // Destroys every scene and pending call; registries and hooks stay.
    static void reset();
    // One frame of the loop, advancing real time by realDelta seconds.
    static void frame(double realDelta);
    static void runFrames(int n, double realDelta = 1.0 / 60.0);
    // Switches to a requested scene now, as the next frame would first thing: its objects
    // are created and awake, and nothing has started yet.
    static void loadPendingScene() { applySceneLoad(); }
    // Runs frames until the real clock has advanced by seconds (within a microsecond).
    static void runFor(double seconds, double realDelta = 1.0 / 60.0);

    // A new object in the active scene (or the given one), active and awake at once unless
    // building: then its callbacks wait for finishBuilding.
    static GameObject* createObject(std::string name, Scene* scene = nullptr,
                                    bool building = false);
    static void finishBuilding(const std::vector<GameObject*>& roots);
    // Removes objects that never woke (a failed load): no callbacks run.
    static void discardBuilding(const std::vector<GameObject*>& roots);
    static void destroy(Object* o, float delay = 0);
    static void destroyImmediate(Object* o);
    static void dontDestroyOnLoad(GameObject* go);

    static Scene* activeScene();
    static Scene* persistentScene();
    static std::vector<Scene*> loadedScenes();

    // Work that lives in other layers (input, physics, rendering, saving) hooks in here.
    static void addHook(Phase phase, std::function<void()> fn);

    // Scheduler, for Behaviour and the awaitables.
    static Coroutine startRoutine(Behaviour* owner, Routine r);
    static void stopRoutine(RoutineState* s);
    static void addInvoke(Behaviour* owner, std::string name, std::function<void()> fn, float delay,
                          float repeat);
    static void cancelInvokes(Behaviour* owner, const std::string* name);
    static bool isInvoking(const Behaviour* owner, const std::string& name);
    static size_t routineCount();

    // Calls fn on every active and enabled behaviour of the object, each shielded like the
    // lifecycle callbacks (`what` names the callback in the log). Behaviours added during the
    // calls wait for the next time.
    static void forEachBehaviour(GameObject* go, const char* what,
                                 const std::function<void(Behaviour&)>& fn);

private:
    friend class GameObject;
    friend class Behaviour;
    friend class Transform;
    static void propagateActive(GameObject* go, bool parentActive);
    static void awaken(Component* c);
    static void enableBehaviour(Behaviour* b);
    static void disableBehaviour(Behaviour* b);
    static void destroyTree(GameObject* go);
    static void destroyComponent(Component* c);
    static void moveToScene(GameObject* go, Scene* s);
    static void applySceneLoad();
    static void resumePass(int phase);
    static void runInvokes();
    static void processDestroys();
};

// Engine-style free functions, as the game code calls them.
inline void Destroy(Object* o, float delay = 0) { Engine::destroy(o, delay); }
template <class T>
void Destroy(const Ref<T>& r, float delay = 0) {
    Engine::destroy(r.get(), delay);
}
inline void DontDestroyOnLoad(GameObject* go) { Engine::dontDestroyOnLoad(go); }

}  // namespace eng
