#pragma once
// Scene and prefab files (JSON), read in two passes: every object and component is made,
// then fields, references and events are set, then the objects wake. A prefab instance in a
// file is read as a file of its own, then the instance's overrides are applied. Bad data fails
// the whole load with one message and leaves nothing behind.
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/json_file.h"
#include "platform/core/math.h"

namespace eng {

// Every content error: "<file>: <object path> > <Type>.<field>: <what>".
struct LoadError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Objects nest at most this deep within content (and JSON at most kMaxJsonDepth within a
// file). Deeper content is refused before anything recurses over it.
inline constexpr int kMaxObjectDepth = 100;

// Reads a file's "objects" into the scene (under parent when given) and returns the roots.
std::vector<GameObject*> loadObjects(const nlohmann::json& doc, Scene& scene,
                                     const std::string& label, Transform* parent = nullptr);
// The same, but nothing wakes: finish with Engine::finishBuilding(roots), or throw the
// objects away unseen with Engine::discardBuilding(roots).
std::vector<GameObject*> buildObjects(const nlohmann::json& doc, Scene& scene,
                                      const std::string& label, Transform* parent = nullptr);
// File text as JSON; errors are LoadErrors that start with the label.
nlohmann::json parseContent(std::string_view text, const std::string& label);
nlohmann::json readJsonFile(const std::string& path);
void loadSceneFile(const std::string& path, Scene& scene);
// Registers a scene file under the name, build index and aliases its header gives.
void registerSceneFile(const std::string& path);
// Every *.scene.json in the folder.
void registerSceneFolder(const std::string& dir);
// Reads every registered scene file and prefab as a load would, without waking anything or
// leaving anything behind, so bad content shows at start-up and not when a player gets there.
// Throws the first LoadError.
void validateContent();
// The two halves of it, for checks of one file against a library already known good.
void validateScenes();
void validatePrefab(const std::string& name);
// One registered scene, with the prefabs it instances (a code-built scene has nothing to read).
void validateScene(const SceneInfo& scene);

// Copies an object with its children and components, straight from the live objects;
// references inside the copy point into the copy, references outside it stay as they were.
GameObject* Instantiate(GameObject* original, Transform* parent = nullptr);
GameObject* Instantiate(GameObject* original, Vector3 position, Quaternion rotation,
                        Transform* parent = nullptr);

// Prefabs instantiated by name.
class Resources {
public:
    // A name already registered from another file throws LoadError.
    static void registerPrefab(const std::string& name, const std::string& path);
    // Every *.prefab.json in the folder, named by file name without the suffix.
    static void registerFolder(const std::string& dir);
    static bool has(const std::string& name);
    static void clear();
    // A copy of the named prefab in the active scene (or under parent); nullptr and a log
    // error when the name is unknown or its file is bad.
    static GameObject* Instantiate(const std::string& name, Transform* parent = nullptr);
};

}  // namespace eng
