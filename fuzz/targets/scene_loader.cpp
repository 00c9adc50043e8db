// The scene and prefab loader on arbitrary bytes: either the file loads, or it fails with one
// LoadError naming the file, leaving nothing behind; nothing else escapes.
// fuzz-seeds: content/scenes content/resources
#include "fuzz/fuzz_target.h"
#include "tests/content/load_check.h"

FUZZ_TARGET(scene_loader) {
    const auto r = gearloft::testing::checkContentLoad(
        std::string_view(reinterpret_cast<const char*>(data), size), "Fuzz");
    if (!r.broken.empty()) gearloft::fuzz::violated(r.broken);
}
