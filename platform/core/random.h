#pragma once
// The game's one source of randomness. Every draw the game makes goes through here, so that a
// script or a test that sets the seed gets the same spot offers, courses, opponents, rain and
// car-enter clips every run. Without a seed it starts from the clock on first use.
//
// Which calls the game uses:
//   Range(int, int)     picks: the car on offer at a test-drive spot, the shown test-drive
//                       spots, the stunt course, the drag-race opponent, a traffic car's model,
//                       a car-enter or crash clip, a random effect, a random body kit, whether
//                       it rains (Range(0, 2)) and the rain's emission rate (Range(150, 300))
//   Range(float, float) random looks (gloss in [0.4, 1])
//   value()             random looks (colour channels, metalness)
//   insideUnitSphere()  camera shake
//
// The sequence for a seed is our own generator and our own mapping to ranges, so it is the
// same on every machine and compiler.
#include <cstdint>

#include "platform/core/math.h"

namespace eng {

class Random {
public:
    // Restarts the sequence from seed; the same seed gives the same draws.
    static void InitState(int seed);
    // The seed in use (the clock's, when none was set).
    static int seed();
    // Whether the seed came from InitState rather than the clock.
    static bool seeded();

    // A float in [0, 1], both ends included.
    static float value();
    // A float in [minInclusive, maxInclusive]; the bounds may come in either order.
    static float Range(float minInclusive, float maxInclusive);
    // An int in [minInclusive, maxExclusive), uniformly; minInclusive when the range is empty.
    static int Range(int minInclusive, int maxExclusive);
    // A point inside the sphere of radius 1 around the origin, uniformly by volume.
    static Vector3 insideUnitSphere();

    // Forgets any seed: the next draw reseeds from the clock.
    static void reset();
};

}  // namespace eng
