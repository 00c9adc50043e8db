#include "platform/core/random.h"

#include <chrono>

namespace eng {
namespace {

// xoshiro128**: small state, good statistics, and defined here so a seed means the same
// sequence everywhere (the standard library's distributions are not specified exactly).
struct Generator {
    std::uint32_t s[4] = {0, 0, 0, 0};
    int seed = 0;
    bool initialised = false;
    bool fromScript = false;

    static std::uint32_t rotl(std::uint32_t x, int k) { return (x << k) | (x >> (32 - k)); }

    void init(int newSeed, bool scripted) {
        seed = newSeed;
        fromScript = scripted;
        initialised = true;
        // splitmix64 spreads one 32-bit seed over the whole state, never all zero.
        std::uint64_t z = std::uint64_t(std::uint32_t(newSeed));
        for (auto& word : s) {
            z += 0x9E3779B97F4A7C15ull;
            std::uint64_t x = z;
            x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
            x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
            word = std::uint32_t((x ^ (x >> 31)) >> 32);
        }
    }

    std::uint32_t next() {
        if (!initialised) {
            auto ticks = std::chrono::system_clock::now().time_since_epoch().count();
            init(int(std::uint32_t(ticks ^ (ticks >> 32))), false);
        }
        const std::uint32_t result = rotl(s[1] * 5, 7) * 9;
        const std::uint32_t t = s[1] << 9;
        s[2] ^= s[0];
        s[3] ^= s[1];
        s[1] ^= s[2];
        s[0] ^= s[3];
        s[2] ^= t;
        s[3] = rotl(s[3], 11);
        return result;
    }

    // Uniform in [0, bound) without modulo bias (Lemire's multiply-and-reject).
    std::uint32_t below(std::uint32_t bound) {
        std::uint64_t m = std::uint64_t(next()) * bound;
        auto low = std::uint32_t(m);
        if (low < bound) {
            const std::uint32_t threshold = std::uint32_t(-bound) % bound;
            while (low < threshold) {
                m = std::uint64_t(next()) * bound;
                low = std::uint32_t(m);
            }
        }
        return std::uint32_t(m >> 32);
    }
};

Generator& gen() {
    static Generator g;
    return g;
}

}  // namespace

void Random::InitState(int seed) { gen().init(seed, true); }

int Random::seed() {
    if (!gen().initialised) gen().next();
    return gen().seed;
}

bool Random::seeded() { return gen().initialised && gen().fromScript; }

void Random::reset() { gen() = Generator{}; }

float Random::value() {
    // 24 bits fill a float's mantissa exactly, so 0 and 1 are both reachable.
    return float(gen().next() >> 8) / float((1u << 24) - 1);
}

float Random::Range(float minInclusive, float maxInclusive) {
    return minInclusive + (maxInclusive - minInclusive) * value();
}

int Random::Range(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive) return minInclusive;
    auto span = std::uint32_t(std::int64_t(maxExclusive) - minInclusive);
    return int(std::int64_t(minInclusive) + gen().below(span));
}

Vector3 Random::insideUnitSphere() {
    for (;;) {
        Vector3 p{Range(-1.0f, 1.0f), Range(-1.0f, 1.0f), Range(-1.0f, 1.0f)};
        if (p.sqrMagnitude() <= 1.0f) return p;
    }
}

}  // namespace eng
