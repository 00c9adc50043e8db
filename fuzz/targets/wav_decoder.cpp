// The WAV decoder on arbitrary bytes: either it gives samples or says why not, and whatever the
// headers claim, neither SDL nor the samples take more memory than a few times the file's size
// (a header may ask for 4 GB).
// Seeds: the game's own sounds.
// fuzz-seeds: content/audio
#include <SDL.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

#include "fuzz/fuzz_target.h"
#include "platform/core/wav.h"

namespace {

// The largest block SDL asks for while this lives.
class SdlAllocations {
public:
    SdlAllocations() {
        SDL_GetMemoryFunctions(&malloc_, &calloc_, &realloc_, &free_);
        biggest_ = 0;
        SDL_SetMemoryFunctions(
            [](size_t n) { return note(n), malloc_(n); },
            [](size_t n, size_t size) { return note(n * size), calloc_(n, size); },
            [](void* p, size_t n) { return note(n), realloc_(p, n); }, free_);
    }
    ~SdlAllocations() { SDL_SetMemoryFunctions(malloc_, calloc_, realloc_, free_); }
    SdlAllocations(const SdlAllocations&) = delete;
    SdlAllocations& operator=(const SdlAllocations&) = delete;
    static std::size_t biggest() { return biggest_; }

private:
    static void note(std::size_t n) { biggest_ = std::max(biggest_, n); }
    static inline SDL_malloc_func malloc_;
    static inline SDL_calloc_func calloc_;
    static inline SDL_realloc_func realloc_;
    static inline SDL_free_func free_;
    static inline std::size_t biggest_ = 0;
};

}  // namespace

FUZZ_TARGET(wav_decoder) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    // ADPCM, the densest encoding, is 4 bits a sample: 16-bit samples are 4 times its bytes.
    const std::size_t bound = 8 * size + 65536;
    eng::Pcm16 pcm;
    std::string why;
    bool ok;
    std::size_t biggest;
    {
        SdlAllocations sdl;
        ok = eng::decodeWavBytes(bytes, pcm, why);
        biggest = sdl.biggest();
    }
    if (biggest > bound) gearloft::fuzz::violated("SDL took more memory than the file could fill");
    if (ok && pcm.samples.size() * 2 > bound)
        gearloft::fuzz::violated("more samples than the file could hold");
    if (ok && (pcm.channels < 1 || pcm.rate < 1))
        gearloft::fuzz::violated("samples without channels or rate");
    if (!ok && why.empty()) gearloft::fuzz::violated("a refusal without a reason");
}
