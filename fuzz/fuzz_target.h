#pragma once
// Fuzz targets: each is a function over raw bytes, registered by name. The libFuzzer binaries
// (clang build, tools/fuzz.sh) and the regression test of the normal build call the same
// function, so every input a fuzzer once crashed on keeps being replayed by CTest.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace gearloft::fuzz {

using Body = void (*)(const std::uint8_t* data, std::size_t size);
std::map<std::string, Body>& targets();

struct Registration {
    Registration(const char* name, Body body) { targets()[name] = body; }
};

// A broken promise found by a target: printed and aborted, which both libFuzzer and the
// sanitizers report as a crash with the input that caused it.
[[noreturn]] void violated(std::string_view what);

}  // namespace gearloft::fuzz

// FUZZ_TARGET(scene_loader) { ... data, size ... }
// A comment line "// fuzz-seeds: DIR..." in the target's file names its seed corpora.
#define FUZZ_TARGET(NAME)                                                                    \
    static void gl_fuzz_##NAME(const std::uint8_t* data, std::size_t size);                 \
    [[maybe_unused]] static ::gearloft::fuzz::Registration gl_fuzz_reg_##NAME(#NAME,        \
                                                                               gl_fuzz_##NAME); \
    static void gl_fuzz_##NAME(const std::uint8_t* data, std::size_t size)
