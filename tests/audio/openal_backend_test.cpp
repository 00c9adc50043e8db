/*
 * Checks WAV decoding and the OpenAL backend from clip file to audible result. The decoding tests
 * write tiny WAV files and compare the samples, or the exact error text, that come back. The
 * playback tests put an AudioSource in the world and step the engine and the backend together. For
 * loudness and pitch, OpenAL Soft mixes into a WAV file that is read back through the same
 * decoder, so those results rely on decoding being right. The environment variables that choose
 * the output are set before the backend is opened.
 */
#include "platform/audio/openal_backend.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "tests/core/world_fixture.h"

namespace eng {
namespace {

namespace fs = std::filesystem;

// RIFF numbers are little-endian, so the low byte goes first whatever the host's byte order.
void put16(std::ofstream& o, int v) { o.put(char(v & 255)).put(char((v >> 8) & 255)); }
void put32(std::ofstream& o, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) o.put(char((v >> (8 * i)) & 255));
}

// A WAV file with these sample bytes; format 1 (PCM) or 3 (float).
void writeWav(const fs::path& p, int format, int channels, int rate, int bits,
              const std::string& data) {
    std::ofstream o(p, std::ios::binary);
    o << "RIFF";
    // The RIFF size leaves out its own first 8 bytes: 4 for "WAVE", 24 for the format chunk and 8
    // for the data header make 36.
    put32(o, std::uint32_t(36 + data.size()));
    o << "WAVEfmt ";
    put32(o, 16);
    put16(o, format);
    put16(o, channels);
    put32(o, std::uint32_t(rate));
    put32(o, std::uint32_t(rate * channels * bits / 8));
    put16(o, channels * bits / 8);
    put16(o, bits);
    o << "data";
    put32(o, std::uint32_t(data.size()));
    o << data;
}

// Takes ints because values above 127, such as 0xFF, would be a narrowing error in a list of
// signed chars.
std::string bytes(std::initializer_list<int> b) {
    std::string s;
    for (int v : b) s.push_back(char(v));
    return s;
}

class OpenAlSoundTest : public testing::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        // The process id keeps test processes running side by side out of each other's folders.
        dir_ = fs::temp_directory_path() / ("gearloft-sound-" + std::to_string(getpid()));
        fs::create_directories(dir_ / "audio");
        Assets::setRoot(dir_.string());
    }
    void TearDown() override {
        WorldTest::TearDown();
        Assets::setRoot(oldRoot_);
        fs::remove_all(dir_);
    }
    fs::path dir_;
    // Read while the fixture is constructed, before SetUp changes the root, so TearDown can put it
    // back.
    std::string oldRoot_ = Assets::root();
};

TEST_F(OpenAlSoundTest, WaveFilesDecodeToSixteenBitSamples) {
    struct Case {
        const char* what;
        int format, channels, bits;
        std::string data;
        std::vector<std::int16_t> want;
        const char* why;  // nullptr: decodes
    };
    float half = 0.5f;
    std::string f(reinterpret_cast<const char*>(&half), 4);
    // 8-bit samples are unsigned around 128, so 128 is silence and 0 the lowest value. Wider ones
    // are signed and little-endian: bytes 0, 0x40 are 0x4000, or 16384, and the 24-bit case keeps
    // its top 16 bits. Float 0.5 is half of 32768.
    const Case cases[] = {
        {"8-bit", 1, 1, 8, bytes({128, 255, 0}), {0, 32511, -32768}, nullptr},
        {"16-bit stereo", 1, 2, 16, bytes({0, 0x40, 0, 0xC0}), {16384, -16384}, nullptr},
        {"24-bit", 1, 1, 24, bytes({0, 0, 0x40}), {16384}, nullptr},
        {"float", 3, 1, 32, f, {16384}, nullptr},
        // Telephone encodings, one byte a sample.
        {"mu-law", 7, 1, 8, bytes({0xFF, 0x80, 0x00}), {0, 32124, -32124}, nullptr},
        {"A-law", 6, 1, 8, bytes({0xD5, 0xAA, 0x2A}), {8, 32256, -32256}, nullptr},
        {"bare ADPCM", 2, 1, 16, bytes({0, 0}), {}, "Invalid MS ADPCM bits per sample of 16"},
        {"12-bit", 1, 1, 12, bytes({0, 0}), {}, "12-bit PCM format not supported"},
        {"no channels", 1, 0, 16, bytes({0, 0}), {}, "Invalid number of channels"},
    };
    for (const Case& c : cases) {
        writeWav(dir_ / "t.wav", c.format, c.channels, 8000, c.bits, c.data);
        Pcm16 pcm;
        std::string why;
        bool ok = decodeWav(dir_ / "t.wav", pcm, why);
        EXPECT_EQ(ok, c.why == nullptr) << c.what << ": " << why;
        if (c.why) {
            EXPECT_EQ(why, c.why) << c.what;
            continue;
        }
        // SDL rounds or truncates by the CPU's vector unit: a step either way is the same sound.
        ASSERT_EQ(pcm.samples.size(), c.want.size()) << c.what;
        for (size_t i = 0; i < c.want.size(); ++i)
            EXPECT_NEAR(pcm.samples[i], c.want[i], 1) << c.what << " [" << i << "]";
        EXPECT_EQ(pcm.channels, c.channels) << c.what;
        EXPECT_EQ(pcm.rate, 8000) << c.what;
    }
    // The temporary stream closes at the end of the statement, so the text is on disk before it is
    // decoded.
    std::ofstream(dir_ / "junk.wav") << "not a wave";
    Pcm16 pcm;
    std::string why;
    EXPECT_FALSE(decodeWav(dir_ / "junk.wav", pcm, why));
    EXPECT_EQ(why, "Could not find RIFF or WAVE identifiers (not a Waveform file)");
    EXPECT_FALSE(decodeWav(dir_ / "none.wav", pcm, why));
    EXPECT_EQ(why, "cannot be read");
}

// A data chunk whose header claims 4 GB holds what the file holds, and the samples that are
// there still play (the fuzz target's regressions check that it costs no more memory).
TEST_F(OpenAlSoundTest, ADataChunkLongerThanTheFileIsReadAsFarAsItGoes) {
    writeWav(dir_ / "t.wav", 1, 1, 8000, 16, bytes({0, 0x40, 0, 0xC0}));
    std::string file;
    {
        std::ifstream in(dir_ / "t.wav", std::ios::binary);
        file.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Byte 40 is the data chunk's size: 12 bytes of RIFF header, 24 of format chunk and 4 for
    // "data" come before it.
    file.replace(40, 4, bytes({0xF0, 0xFF, 0xFF, 0xFF}));
    Pcm16 pcm;
    std::string why;
    ASSERT_TRUE(decodeWavBytes(file, pcm, why)) << why;
    EXPECT_EQ(pcm.samples, (std::vector<std::int16_t>{16384, -16384}));
}

// What OpenAL Soft's wave output heard: loudness and the main frequency (from zero crossings).
struct Heard {
    double rms = 0, hz = 0;
};

Heard listen(const fs::path& file) {
    Pcm16 pcm;
    std::string why;
    EXPECT_TRUE(decodeWav(file, pcm, why)) << why;
    Heard h;
    // An empty recording stays at zero loudness and frequency, which also avoids dividing by zero
    // frames below.
    if (pcm.samples.empty()) return h;
    double sum = 0;
    int crossings = 0, frames = int(pcm.samples.size()) / pcm.channels;
    int previous = 0, active = 0;
    for (int i = 0; i < frames; ++i) {
        // Only the first channel is measured.
        int v = pcm.samples[size_t(i * pcm.channels)];
        sum += double(v) * v;
        // Frames near silence don't count towards the playing time, so a tone that ends early, as
        // at double pitch, still gives its true frequency.
        if (std::abs(v) > 200) ++active;
        if ((v >= 0) != (previous >= 0)) ++crossings;
        previous = v;
    }
    h.rms = std::sqrt(sum / frames) / 32768.0;
    // A wave crosses zero twice a cycle: 440 crossings in half a second of sound are 440 / 2 / 0.5
    // = 440 Hz.
    h.hz = active ? crossings / 2.0 / (double(active) / pcm.rate) : 0;
    return h;
}

TEST_F(OpenAlSoundTest, WhatASourcePlaysIsHeardWithItsVolumeAndPitch) {
    // A tone of 440 Hz, half a second.
    std::string tone;
    for (int i = 0; i < 11025; ++i) {
        int v = int(std::lround(std::sin(2 * M_PI * 440 * i / 22050.0) * 20000));
        tone.push_back(char(v & 255));
        tone.push_back(char((v >> 8) & 255));
    }
    writeWav(dir_ / "audio" / "tone.wav", 1, 1, 22050, 16, tone);
    const fs::path out = dir_ / "heard.wav";
    std::ofstream(dir_ / "alsoft.conf")
        << "[general]\ndrivers=wave\n[wave]\nfile=" << out.string() << "\n";
    setenv("ALSOFT_CONF", (dir_ / "alsoft.conf").string().c_str(), 1);

    auto play = [&](float volume, float pitch, bool mute) {
        auto backend = AudioBackend::open();
        if (!backend) return Heard{};
        GameObject* go = Engine::createObject("Speaker");
        auto* s = go->AddComponent<AudioSource>();
        s->clip = AudioClip::Load("tone");
        s->setVolume(volume);
        s->pitch = pitch;
        s->mute = mute;
        s->Play();
        // The wave output mixes in real time.
        for (int i = 0; i < 30; ++i) {
            // The engine steps first, so the backend's update sees the source's state for this
            // frame. Thirty sleeps of 15 ms give the mixer at least 450 ms of real time.
            Engine::frame(1.0 / 60.0);
            backend->update();
            std::this_thread::sleep_for(std::chrono::milliseconds(15));
        }
        EXPECT_EQ(backend->voices(), 1u);
        EXPECT_EQ(backend->clips(), 1u);
        // The backend is closed before the file is read, so the recording is no longer being
        // written.
        backend.reset();
        Destroy(go);
        Engine::frame(1.0 / 60.0);
        return listen(out);
    };
    Heard loud = play(1, 1, false);
    // Skips only when no file was made; a file holding silence goes on and fails the checks below.
    if (loud.rms == 0 && loud.hz == 0 && !fs::exists(out))
        GTEST_SKIP() << "OpenAL Soft has no wave output here";
    EXPECT_GT(loud.rms, 0.05);
    EXPECT_NEAR(loud.hz, 440, 45);
    Heard high = play(1, 2, false);
    EXPECT_NEAR(high.hz, 880, 90) << "the pitch doubles the tone";
    Heard quiet = play(0.25f, 1, false);
    // Comparing with the loud run cancels any gain common to both.
    EXPECT_NEAR(quiet.rms / loud.rms, 0.25, 0.08);
    AudioListener::setVolume(0.5f);
    Heard half = play(1, 1, false);
    // The global volume outlives the call, so it is restored before the muted run.
    AudioListener::setVolume(1);
    EXPECT_NEAR(half.rms / loud.rms, 0.5, 0.1) << "under the global volume";
    EXPECT_LT(play(1, 1, true).rms, 0.001) << "muted";
}

TEST_F(OpenAlSoundTest, AClipThatCannotBeDecodedIsABoundedSilence) {
    // Three channels at one sample a second: the header makes it a month long, and the
    // decoder plays only mono and stereo.
    writeWav(dir_ / "audio" / "month.wav", 1, 3, 1, 8, std::string(8'000'000, '\x80'));
    auto clip = AudioClip::Load("month");
    ASSERT_TRUE(clip);
    // 8,000,000 bytes at 3 bytes a frame and one frame a second last about 2,666,666 seconds, or
    // 30.9 days.
    EXPECT_GT(clip->length, 2.6e6f);
    setenv("ALSOFT_DRIVERS", "null", 1);
    auto backend = AudioBackend::open();
    // The null driver is needed only while opening, so the setting doesn't reach later tests.
    unsetenv("ALSOFT_DRIVERS");
    if (!backend) GTEST_SKIP() << "OpenAL Soft has no null output here";
    auto* s = Engine::createObject("Speaker")->AddComponent<AudioSource>();
    s->clip = clip;
    s->Play();
    Engine::frame(1.0 / 60.0);
    backend->update();
    // The undecodable clip still takes up a clip and a voice, as a playable one would.
    EXPECT_EQ(backend->clips(), 1u);
    EXPECT_EQ(backend->voices(), 1u);
    EXPECT_TRUE(
        Logger::contains("month.wav: no usable format and data (one or two channels); "
                         "played as silence"));
}

TEST_F(OpenAlSoundTest, NoSoundDeviceIsOneLogLineAndSilence) {
    // A driver name that matches nothing leaves OpenAL Soft no device to open, so the backend is
    // expected to be null.
    setenv("ALSOFT_DRIVERS", "none-such", 1);
    auto backend = AudioBackend::open();
    if (backend) GTEST_SKIP() << "OpenAL Soft found a device anyway";
    EXPECT_EQ(Logger::count("no sound device: the game runs without sound"), 1u);
}

}  // namespace
}  // namespace eng
