#pragma once
// Object paths, written one way for lookups by code, scene files, prefab overrides and the
// console: names from an object down through its children, split by '/' ("Body/Wheel FL").
// A name is taken as written, spaces and all; an empty name (an empty path, or a slash at the
// start, at the end or doubled) names no object.
#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "platform/core/object.h"

namespace eng {

// The parts between the slashes, empty ones included: "a//b/" is {"a", "", "b", ""}.
std::vector<std::string_view> splitPath(std::string_view path);

// Called on each object a path leads to; returning true ends the walk.
using PathVisit = std::function<bool(GameObject*)>;

// Walks from these candidates: the path's first name picks among them, each name after it
// among the children of the objects before, all that fit at each step (a name two siblings
// share leads on through both). Objects are visited depth first, in child order. True when a
// visit ended the walk.
bool walkPath(std::span<GameObject* const> candidates, std::string_view path,
              const PathVisit& visit);
// The same from the children of `parent`.
bool walkPathBelow(const Transform& parent, std::string_view path, const PathVisit& visit);

// Every object the path leads to, so a caller can refuse a path that fits two.
std::vector<GameObject*> objectsAtPath(std::span<GameObject* const> candidates,
                                       std::string_view path);
std::vector<GameObject*> objectsAtPathBelow(const Transform& parent, std::string_view path);

}  // namespace eng
