/*
 * Checks clip loading, playback timing and volume by writing small wave files to a temporary
 * content folder and stepping the engine's clock with runFor, so seconds of sound need no waiting.
 * Clips come either from those files through Load or from Create, which takes just a name and a
 * length. The content root, the listener volume and the record of played sounds are shared by the
 * whole process, so the fixture sets them before a test and puts the root and volume back
 * afterwards.
 */
#include "platform/audio/audio.h"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>

#include "platform/core/reflection.h"
#include "tests/core/world_fixture.h"

using namespace eng;
using nlohmann::json;
namespace fs = std::filesystem;

namespace {

// Wave files store numbers low byte first, whatever the machine's own order: 8000 is 0x1F40 and is
// written as 40 1F.
void put16(std::string& s, std::uint16_t v) {
    s += char(v & 0xff);
    s += char(v >> 8);
}
void put32(std::string& s, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) s += char((v >> (8 * i)) & 0xff);
}

// The defaults describe one second of 16-bit stereo PCM. Tests override single fields with
// designated initialisers, which must follow the order of declaration.
struct WaveSpec {
    std::uint16_t format = 1, channels = 2, bits = 16;
    std::uint32_t rate = 8000;
    std::uint32_t dataBytes = 32000;
    bool withFmt = true, withData = true;
    bool extraChunk = true;  // an odd-sized chunk the reader must skip, pad byte included
};

// The body is built first because the RIFF header holds its size, counted from "WAVE" onwards
// without the header's own 8 bytes. With the defaults that is 4 + 12 + 24 + 32008 = 32048.
std::string wave(const WaveSpec& w) {
    std::string body = "WAVE";
    if (w.extraChunk) {
        body += "LIST";
        // The stored size is 3 although 4 bytes follow, since RIFF pads odd chunks without
        // counting the pad. A reader that steps on by just 3 would look for "fmt " one byte too
        // early.
        put32(body, 3);
        body += "abc";
        // Appended as a char: the string "\0" would add nothing.
        body += '\0';
    }
    if (w.withFmt) {
        body += "fmt ";
        put32(body, 16);
        put16(body, w.format);
        put16(body, w.channels);
        put32(body, w.rate);
        put32(body, w.rate * w.channels * (w.bits / 8));
        put16(body, std::uint16_t(w.channels * (w.bits / 8)));
        put16(body, w.bits);
    }
    if (w.withData) {
        body += "data";
        put32(body, w.dataBytes);
        body.append(w.dataBytes, '\0');
    }
    std::string out = "RIFF";
    put32(out, std::uint32_t(body.size()));
    return out + body;
}

class AudioTest : public eng::testing::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        // Kept so that TearDown can hand later tests the root they expect.
        oldRoot_ = Assets::root();
        // The process id keeps test programs that run at the same time out of each other's folder.
        root_ = fs::temp_directory_path() / fmt::format("gearloft_audio_{}", ::getpid());
        fs::create_directories(root_ / "audio");
        Assets::setRoot(root_.string());
        AudioSource::clearPlayedLog();
        AudioListener::setVolume(1);
    }
    void TearDown() override {
        // The root is restored before the folder goes, so it never names a deleted directory.
        Assets::setRoot(oldRoot_);
        fs::remove_all(root_);
        AudioListener::setVolume(1);
        WorldTest::TearDown();
    }
    // The stream is a temporary that closes at the end of the statement, so the clip can be loaded
    // straight away. Binary mode keeps the bytes unchanged.
    void writeClip(const std::string& name, const std::string& bytes) {
        std::ofstream(root_ / "audio" / (name + ".wav"), std::ios::binary) << bytes;
    }
    // The scene owns the returned source. The clip may be null.
    AudioSource* source(std::shared_ptr<AudioClip> clip, bool loop = false) {
        auto* s = Engine::createObject("Speaker")->AddComponent<AudioSource>();
        s->clip = std::move(clip);
        s->loop = loop;
        return s;
    }
    fs::path root_;
    std::string oldRoot_;
};

TEST_F(AudioTest, WaveLengthComesFromFormatAndData) {
    writeClip("engine", wave({}));  // 32000 / (8000*2*2)
    // 6000 / (4000 * 1 * 1) = 1.5 seconds.
    writeClip("horn", wave({.channels = 1, .bits = 8, .rate = 4000, .dataBytes = 6000}));
    auto engine = AudioClip::Load("engine");
    auto horn = AudioClip::Load("horn");
    ASSERT_TRUE(engine && horn);
    EXPECT_FLOAT_EQ(engine->length, 1.0f);
    EXPECT_EQ(engine->frequency, 8000);
    EXPECT_EQ(engine->channels, 2);
    EXPECT_FLOAT_EQ(horn->length, 1.5f);
    // mu-law: one byte a sample, two once decoded
    writeClip("phone", wave({.format = 7, .channels = 1, .bits = 8, .dataBytes = 4000}));
    auto phone = AudioClip::Load("phone");
    ASSERT_TRUE(phone);
    // 4000 stored bytes at 8000 a second. Dividing the decoded size, 8000 bytes, by the stored
    // one-byte width would wrongly give a full second.
    EXPECT_FLOAT_EQ(phone->length, 0.5f);
    EXPECT_EQ(phone->channels, 1);
    EXPECT_EQ(AudioClip::Load("engine"), engine);  // cached
    EXPECT_FALSE(Logger::contains("audio clip"));
}

TEST_F(AudioTest, BadClipsAreRefusedWithOneWarning) {
    std::string cut = wave({});
    // The RIFF header, "WAVE" and the LIST chunk take 24 bytes, so 30 leaves "fmt " and half of
    // its size field.
    cut.resize(30);  // the format chunk ends early
    struct Case {
        const char* name;
        std::string bytes;  // empty: no file at all
    };
    std::vector<Case> cases = {
        {"garbled", "RIFX\x10\0\0\0this is not a wave file"},
        {"nodata", wave({.withData = false})},
        {"nofmt", wave({.withFmt = false})},
        {"nochannels", wave({.channels = 0})},
        {"compressed", wave({.format = 2})},
        {"cut", cut},
        {"missing", ""},
    };
    for (auto& c : cases) {
        if (!c.bytes.empty()) writeClip(c.name, c.bytes);
        Logger::clear();
        EXPECT_EQ(AudioClip::Load(c.name), nullptr) << c.name;
        EXPECT_EQ(Logger::count(c.name), 1u) << c.name;
    }
    // A name from a file cannot reach outside the content folder.
    writeClip("../escape", wave({}));
    // The file exists and is a valid wave, so the refusal can only come from its name.
    EXPECT_EQ(AudioClip::Load("../escape"), nullptr);
    EXPECT_THROW(AudioClip::Create("quiet", -1), std::invalid_argument);
}

TEST_F(AudioTest, ClipPlaysOutInRealTimeEvenWhilePaused) {
    auto* s = source(AudioClip::Create("jingle", 1.0f));
    // Game time stands still from here on, yet runFor still moves the sound forward.
    Time::setTimeScale(0);
    s->Play();
    EXPECT_TRUE(s->isPlaying());
    Engine::runFor(0.5);
    EXPECT_TRUE(s->isPlaying());
    EXPECT_NEAR(s->time(), 0.5f, 1e-4);
    Engine::runFor(0.6);
    EXPECT_FALSE(s->isPlaying());
    EXPECT_EQ(s->time(), 0.0f);

    // Pausing holds the position; the rest plays after.
    s->Play();
    Engine::runFor(0.25);
    s->Pause();
    Engine::runFor(5);
    EXPECT_FALSE(s->isPlaying());
    s->UnPause();
    EXPECT_NEAR(s->time(), 0.25f, 1e-4);
    // 0.25 + 0.7 = 0.95 is still inside the one-second clip, and the next 0.1 takes it past the
    // end. The 5 seconds spent paused do not count.
    Engine::runFor(0.7);
    EXPECT_TRUE(s->isPlaying());
    Engine::runFor(0.1);
    EXPECT_FALSE(s->isPlaying());
}

TEST_F(AudioTest, LoopingPlaysUntilStoppedOrSwitchedOff) {
    auto* s = source(AudioClip::Create("music", 2.0f), true);
    s->Play();
    Engine::runFor(9);
    EXPECT_TRUE(s->isPlaying());
    // Nine seconds of a two-second loop are four full rounds and one second more.
    EXPECT_NEAR(s->time(), 1.0f, 1e-3);
    s->Stop();
    EXPECT_FALSE(s->isPlaying());

    std::vector<std::pair<const char*, std::function<void(bool)>>> switches = {
        {"deactivated", [&](bool on) { s->gameObject()->SetActive(on); }},
        {"disabled", [&](bool on) { s->setEnabled(on); }},
    };
    // Switching off ends the sound for good: switching on again does not resume it, and a Play
    // made in between is not remembered.
    for (auto& [what, set] : switches) {
        s->Play();
        set(false);
        EXPECT_FALSE(s->isPlaying()) << what;
        s->Play();  // a source that is off stays silent
        EXPECT_FALSE(s->isPlaying()) << what;
        set(true);
        EXPECT_FALSE(s->isPlaying()) << what;
    }

    s->Play();  // no clip: nothing happens
    // The clip is taken away while it plays, so Stop has to cope with a source that has none.
    s->clip.reset();
    s->Stop();
    s->Play();
    EXPECT_FALSE(s->isPlaying());
}

TEST_F(AudioTest, SceneSourceWithPlayOnAwakeStartsAndIsLogged) {
    writeClip("idle", wave({}));
    loadObjects(json::parse(R"({ "objects": [ { "name": "Car", "components": [
        { "type": "AudioSource", "clip": "idle", "loop": true, "playOnAwake": true,
          "volume": 4 } ] } ] })"),
                *Engine::activeScene(), "car.scene.json");
    auto* s = GameObject::Find("Car")->GetComponent<AudioSource>();
    EXPECT_TRUE(s->isPlaying());
    // The file asks for 4, so a volume read from a scene is held to the same limit as one set in
    // code.
    EXPECT_FLOAT_EQ(s->volume(), 1.0f);
    s->PlayOneShot(AudioClip::Create("beep", 0.1f));
    s->PlayOneShot(nullptr);
    // The two entries are idle, started by playOnAwake, and beep. The null one-shot leaves none.
    ASSERT_EQ(AudioSource::playedLog().size(), 2u);
    EXPECT_EQ(AudioSource::playedLog()[0], "idle@0.000");
    EXPECT_TRUE(AudioSource::wasPlayed("beep"));
    // Names match whole: "bee" is merely the start of "beep".
    EXPECT_FALSE(AudioSource::wasPlayed("bee"));

    // A missing clip fails the load instead of leaving a silent car.
    EXPECT_THROW(loadObjects(json::parse(R"({ "objects": [ { "name": "Van", "components": [
        { "type": "AudioSource", "clip": "nothere" } ] } ] })"),
                             *Engine::activeScene(), "van.scene.json"),
                 LoadError);
}

// Scripts tell that a sound plays through this field; nothing may set it but playback.
TEST_F(AudioTest, PlayingStateIsAReadOnlyField) {
    const FieldInfo* playing = Registry::find("AudioSource")->field("isPlaying");
    ASSERT_NE(playing, nullptr);
    auto* s = source(AudioClip::Create("siren", 1.0f));
    EXPECT_EQ(playing->toText(s), "false");
    s->Play();
    EXPECT_EQ(playing->toText(s), "true");
    // The refusal shows in the return value, and the sound plays on.
    EXPECT_FALSE(playing->fromText(s, "false"));
    EXPECT_TRUE(s->isPlaying());
    Engine::runFor(1.1);
    EXPECT_EQ(playing->toText(s), "false");

    // A copy of a playing source is a silent source, not a failed clone.
    s->Play();
    GameObject* copy = Instantiate(s->gameObject());
    ASSERT_NE(copy, nullptr);
    EXPECT_FALSE(copy->GetComponent<AudioSource>()->isPlaying());

    try {
        loadObjects(json::parse(R"({ "objects": [ { "name": "Radio", "components": [
            { "type": "AudioSource", "isPlaying": true } ] } ] })"),
                    *Engine::activeScene(), "radio.scene.json");
        ADD_FAILURE() << "a file set the playing state";
    } catch (const LoadError& e) {
        EXPECT_THAT(e.what(), ::testing::HasSubstr("Radio > AudioSource.isPlaying: read-only"));
    }
    // A refused file leaves no half-built object behind.
    EXPECT_EQ(GameObject::Find("Radio"), nullptr);
}

TEST_F(AudioTest, VolumesAreClamped) {
    for (auto [in, out] : {std::pair{-1.0f, 0.0f}, {0.4f, 0.4f}, {3.0f, 1.0f}}) {
        AudioListener::setVolume(in);
        EXPECT_FLOAT_EQ(AudioListener::volume(), out) << in;
    }
    AudioListener::setVolume(0.5f);
    auto* s = source(nullptr);
    s->setVolume(2);
    // The source's 2 is cut to 1 before it is multiplied by the listener's 0.5. Unclamped, the
    // product would be 1.
    EXPECT_FLOAT_EQ(s->effectiveVolume(), 0.5f);
    s->mute = true;
    EXPECT_FLOAT_EQ(s->effectiveVolume(), 0.0f);
}

}  // namespace
