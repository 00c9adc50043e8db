#include "platform/core/wav.h"

#include <SDL.h>
#include <fmt/format.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <utility>

namespace eng {
namespace {

std::uint32_t le32(const char* p) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | std::uint8_t(p[i]);
    return v;
}

// SDL allocates a chunk by the size its header gives before reading it, 4 GB for a header
// that says so. Every chunk's size is brought within the file first (a RIFF file, or one of
// bare "WAVE" chunks, which SDL reads too); nothing else of the file is looked at here.
void clampChunks(std::string& d) {
    std::size_t pos = d.size();  // neither: SDL refuses it on its own
    if (d.size() >= 12 && std::memcmp(d.data(), "RIFF", 4) == 0)
        pos = 12;
    else if (d.size() >= 4 && std::memcmp(d.data(), "WAVE", 4) == 0)
        pos = 4;
    while (pos + 8 <= d.size()) {
        const std::size_t body = pos + 8, left = d.size() - body;
        const std::size_t size = le32(&d[pos + 4]);
        if (size > left) {
            for (int i = 0; i < 4; ++i) d[pos + 4 + i] = char((left >> (8 * i)) & 0xff);
            return;
        }
        pos = body + size + (size & 1);  // chunks are padded to even sizes
    }
}

struct SdlWav {
    SDL_AudioSpec spec{};
    Uint8* buf = nullptr;
    Uint32 len = 0;
    ~SdlWav() { SDL_FreeWAV(buf); }
};

// Takes the bytes to clamp them in place.
bool load(std::string bytes, SdlWav& w, std::string& why) {
    if (bytes.size() > std::size_t(INT_MAX)) {
        why = "too large";
        return false;
    }
    clampChunks(bytes);
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), int(bytes.size()));
    if (!rw || !SDL_LoadWAV_RW(rw, 1, &w.spec, &w.buf, &w.len)) {
        why = SDL_GetError();
        w.buf = nullptr;
        return false;
    }
    return true;
}

bool readFile(const std::filesystem::path& path, std::string& bytes, std::string& why) {
    std::ifstream in(path, std::ios::binary);
    if (in) bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (!in && !in.eof()) {
        why = "cannot be read";
        return false;
    }
    return true;
}

}  // namespace

namespace {
bool decode(std::string bytes, Pcm16& out, std::string& why) {
    SdlWav w;
    if (!load(std::move(bytes), w, why)) return false;
    SDL_AudioCVT cvt;
    if (SDL_BuildAudioCVT(&cvt, w.spec.format, w.spec.channels, w.spec.freq, AUDIO_S16SYS,
                          w.spec.channels, w.spec.freq) < 0) {
        why = SDL_GetError();
        return false;
    }
    if (w.len > Uint32(INT_MAX / std::max(cvt.len_mult, 1))) {
        why = "too large";  // SDL converts in buffers counted in int
        return false;
    }
    std::vector<Uint8> buf(std::size_t(w.len) * std::size_t(cvt.len_mult));
    if (w.len) std::memcpy(buf.data(), w.buf, w.len);
    cvt.buf = buf.data();
    cvt.len = int(w.len);
    if (cvt.needed && SDL_ConvertAudio(&cvt) < 0) {
        why = SDL_GetError();
        return false;
    }
    const std::size_t bytesOut = cvt.needed ? std::size_t(cvt.len_cvt) : std::size_t(w.len);
    out.channels = w.spec.channels;
    out.rate = w.spec.freq;
    out.samples.resize(bytesOut / sizeof(std::int16_t));
    if (!out.samples.empty()) std::memcpy(out.samples.data(), buf.data(), out.samples.size() * 2);
    return true;
}

}  // namespace

bool decodeWavBytes(std::string_view bytes, Pcm16& out, std::string& why) {
    return decode(std::string(bytes), out, why);
}

bool decodeWav(const std::filesystem::path& path, Pcm16& out, std::string& why) {
    std::string bytes;
    return readFile(path, bytes, why) && decode(std::move(bytes), out, why);
}

bool readWavFormat(const std::filesystem::path& path, WavFormat& out, std::string& why) {
    std::string bytes;
    SdlWav w;
    if (!readFile(path, bytes, why) || !load(std::move(bytes), w, why)) return false;
    const int frameBytes = w.spec.channels * int(SDL_AUDIO_BITSIZE(w.spec.format) / 8);
    if (frameBytes <= 0 || w.spec.freq <= 0) {
        why = "no channels or rate";
        return false;
    }
    out.channels = w.spec.channels;
    out.rate = w.spec.freq;
    out.seconds = double(w.len / std::uint32_t(frameBytes)) / double(w.spec.freq);
    return true;
}

}  // namespace eng
