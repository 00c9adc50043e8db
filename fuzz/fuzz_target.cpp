/*
 * Keeps the target table in a function-local static, so registrations running during static
 * initialisation find it already built.
 */
#include "fuzz/fuzz_target.h"

#include <cstdio>
#include <cstdlib>

namespace gearloft::fuzz {

std::map<std::string, Body>& targets() {
    static std::map<std::string, Body> all;
    return all;
}

void violated(std::string_view what) {
    std::fprintf(stderr, "fuzz target: %.*s\n", int(what.size()), what.data());
    std::abort();
}

}  // namespace gearloft::fuzz
