#pragma once
// WAV files, decoded by SDL (PCM of 8 to 32 bits, float, A-law, mu-law, IMA and MS ADPCM) and
// nowhere else: the clip's length at load and the sound's samples for playing come from the
// same decoder.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

// Interleaved 16-bit samples at the file's own rate and channel count.
struct Pcm16 {
    int channels = 0, rate = 0;
    std::vector<std::int16_t> samples;
};

// The file's bytes decoded; false with why (SDL's reason) when SDL cannot decode them. A chunk
// that claims more than the file holds is read as far as it goes, so a header cannot ask for
// more memory than the file's own size.
bool decodeWavBytes(std::string_view bytes, Pcm16& out, std::string& why);
bool decodeWav(const std::filesystem::path& path, Pcm16& out, std::string& why);

// Channels, rate and length in seconds of a WAV file, through the same decoder.
struct WavFormat {
    int channels = 0, rate = 0;
    double seconds = 0;
};
bool readWavFormat(const std::filesystem::path& path, WavFormat& out, std::string& why);

}  // namespace eng
