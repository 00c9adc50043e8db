#pragma once
// Counters kept in the save format are 32-bit ints. Sums and differences stop at the int
// range instead of wrapping: a wrapped coin count would turn a rich player into a debtor,
// and signed overflow is undefined behaviour besides.
#include <climits>
#include <cstdint>

namespace eng {

constexpr int clampToInt(std::int64_t v) {
    return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : static_cast<int>(v);
}
constexpr int saturatingAdd(int a, int b) { return clampToInt(std::int64_t(a) + b); }
constexpr int saturatingSub(int a, int b) { return clampToInt(std::int64_t(a) - b); }

}  // namespace eng
