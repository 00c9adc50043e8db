#include "view/outline/smooth_normals.h"

#include <bit>
#include <cmath>
#include <cstdint>

namespace gearloft {

using eng::Vector3;

namespace {

// -0 and +0 are the same point in space: a mirrored half of a mesh meets the other at x = -0.
std::uint32_t bitsOf(float f) { return std::bit_cast<std::uint32_t>(f == 0.0f ? 0.0f : f); }

struct Key {
    std::uint32_t x, y, z;
    bool operator==(const Key&) const = default;
};

std::uint64_t hashOf(const Key& k) {
    std::uint64_t h = k.x * 0x9E3779B97F4A7C15ull;
    h ^= (h >> 29) ^ (k.y * 0xC2B2AE3D27D4EB4Full);
    h ^= (h >> 32) ^ (k.z * 0x165667B19E3779F9ull);
    return h ^ (h >> 31);
}

}  // namespace

std::vector<Vector3> smoothNormals(const std::vector<Vector3>& positions,
                                   const std::vector<Vector3>& normals) {
    const size_t n = positions.size();
    std::vector<Vector3> out(n);
    for (size_t i = 0; i < n && i < normals.size(); ++i) out[i] = normals[i];
    if (n == 0) return out;

    // Open addressing over a power-of-two table at most half full: a million vertices in one
    // allocation, where a node-based map would allocate per position.
    size_t cap = 16;
    while (cap < n * 2) cap <<= 1;
    const size_t mask = cap - 1;
    std::vector<std::int32_t> slots(cap, -1);  // a group's index
    std::vector<Key> keys;
    std::vector<Vector3> sums;
    std::vector<std::int32_t> counts;
    std::vector<std::int32_t> groupOf(n);
    keys.reserve(n);
    sums.reserve(n);
    counts.reserve(n);

    for (size_t i = 0; i < n; ++i) {
        const Key k{bitsOf(positions[i].x), bitsOf(positions[i].y), bitsOf(positions[i].z)};
        size_t s = size_t(hashOf(k)) & mask;
        while (slots[s] >= 0 && !(keys[size_t(slots[s])] == k)) s = (s + 1) & mask;
        if (slots[s] < 0) {
            slots[s] = std::int32_t(keys.size());
            keys.push_back(k);
            sums.push_back(Vector3{});
            counts.push_back(0);
        }
        const auto g = size_t(slots[s]);
        groupOf[i] = std::int32_t(g);
        sums[g] = sums[g] + out[i];
        ++counts[g];
    }

    for (size_t g = 0; g < sums.size(); ++g) {
        if (counts[g] < 2) continue;
        const Vector3 s = sums[g];
        const float len = std::sqrt(s.x * s.x + s.y * s.y + s.z * s.z);
        sums[g] = len > 0.00001f ? Vector3{s.x / len, s.y / len, s.z / len} : Vector3{};
    }
    for (size_t i = 0; i < n; ++i) {
        const auto g = size_t(groupOf[i]);
        if (counts[g] > 1) out[i] = sums[g];
    }
    return out;
}

}  // namespace gearloft
