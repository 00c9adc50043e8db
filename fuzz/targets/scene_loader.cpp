// The scene and prefab loader on arbitrary bytes: either the file loads, or it fails with one
// LoadError naming the file, leaving nothing behind; nothing else escapes.
// Seeds: small scenes, one per kind of thing a file holds. The bundled scenes are too big to
// mutate well (a second or more a run), and the bundled-content tests cover them.
// fuzz-seeds: fuzz/seeds/scene_loader
// A few kilobytes can still instance the biggest prefabs dozens of times, which is slow, not a
// hang: inputs stay under 2 KB, and only ten seconds counts as one.
// fuzz-options: -max_len=2048 -timeout=10
#include "fuzz/fuzz_target.h"
#include "tests/content/load_check.h"

FUZZ_TARGET(scene_loader) {
    const auto r = gearloft::testing::checkContentLoad(
        std::string_view(reinterpret_cast<const char*>(data), size), "Fuzz");
    if (!r.broken.empty()) gearloft::fuzz::violated(r.broken);
}
