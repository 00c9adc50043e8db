/*
 * Resolves slash-separated names to objects. Both walks split the path, give up if a part is
 * empty, then match one name per level through walkNames, which hands the objects matching the
 * last name to the visitor. The objectsAtPath pair runs the same walks with a visitor that stores
 * each hit. The split names are views into the caller's path, so that text has to stay alive until
 * the walk returns.
 */
#include "platform/core/object_path.h"

#include <algorithm>

namespace eng {

std::vector<std::string_view> splitPath(std::string_view path) {
    std::vector<std::string_view> parts;
    for (;;) {
        const std::size_t slash = path.find('/');
        parts.push_back(path.substr(0, slash));
        if (slash == std::string_view::npos) return parts;
        path.remove_prefix(slash + 1);
    }
}

namespace {

struct Itself {
    GameObject* operator()(GameObject* go) const { return go; }
};
struct ObjectOf {
    GameObject* operator()(Transform* t) const { return t->gameObject(); }
};

// names can't be empty here: splitPath returns at least one part, and the recursion stops at size
// 1. For "Body/Wheel", candidates named Body recurse into their children with {"Wheel"}, and a
// match there is visited.
template <class Objects, class Get>
bool walkNames(const Objects& candidates, Get get, std::span<const std::string_view> names,
               const PathVisit& visit) {
    for (auto* c : candidates) {
        GameObject* go = get(c);
        if (go->name != names.front()) continue;
        if (names.size() == 1
                ? visit(go)
                : walkNames(go->transform()->children(), ObjectOf{}, names.subspan(1), visit))
            return true;
    }
    return false;
}

bool anyEmpty(const std::vector<std::string_view>& names) {
    return std::any_of(names.begin(), names.end(), [](std::string_view n) { return n.empty(); });
}

}  // namespace

bool walkPath(std::span<GameObject* const> candidates, std::string_view path,
              const PathVisit& visit) {
    const auto names = splitPath(path);
    if (anyEmpty(names)) return false;
    return walkNames(candidates, Itself{}, names, visit);
}

bool walkPathBelow(const Transform& parent, std::string_view path, const PathVisit& visit) {
    const auto names = splitPath(path);
    if (anyEmpty(names)) return false;
    return walkNames(parent.children(), ObjectOf{}, names, visit);
}

namespace {
// Returns false so the walk goes on to the last match. hits is held by reference and must outlive
// the visitor.
PathVisit collectInto(std::vector<GameObject*>& hits) {
    return [&hits](GameObject* go) {
        hits.push_back(go);
        return false;
    };
}
}  // namespace

std::vector<GameObject*> objectsAtPath(std::span<GameObject* const> candidates,
                                       std::string_view path) {
    std::vector<GameObject*> hits;
    walkPath(candidates, path, collectInto(hits));
    return hits;
}

std::vector<GameObject*> objectsAtPathBelow(const Transform& parent, std::string_view path) {
    std::vector<GameObject*> hits;
    walkPathBelow(parent, path, collectInto(hits));
    return hits;
}

}  // namespace eng
