/*
 * Feeds Velmora_Ids real files and checks which identifiers it takes and what it logs. A test
 * writes config/ads.json under a temporary content root, then adds the component, which has read
 * the file by the time AddComponent returns, so no frame has to run. The fields and the captured
 * log are then compared with the file's text. The file must therefore be written before the
 * component is made, and a second config needs a new component.
 */
#include "ads/ad_ids.h"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/console.h"
#include "platform/core/assets.h"
#include "platform/runtime.h"
#include "tests/core/world_fixture.h"

using namespace eng;
using gearloft::Console;
using gearloft::Velmora_Ids;
using ::testing::HasSubstr;
using ::testing::Not;
namespace fs = std::filesystem;

namespace {

class AdIdsTest : public eng::testing::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        // The process id keeps test processes running at the same time out of each other's files.
        dir_ = fs::temp_directory_path() / fmt::format("gearloft-ids-{}", getpid());
        fs::create_directories(dir_ / "config");
        Assets::setRoot(dir_.string());
    }
    void TearDown() override {
        // The root goes back before the directory is deleted, so that no later test looks for
        // content in a removed folder.
        Assets::setRoot(Runtime::defaultContentDir());
        fs::remove_all(dir_);
        WorldTest::TearDown();
    }
    std::string writeConfig(const std::string& text) {
        // Opening the stream truncates the file, so a second call replaces the first config.
        // Binary mode keeps "\n" as one byte on every platform. The returned path is the prefix
        // the expected log messages start with.
        const fs::path p = dir_ / "config" / "ads.json";
        std::ofstream(p, std::ios::binary) << text;
        return p.string();
    }
    static std::string wholeLog() {
        std::string all;
        for (auto& l : Logger::captured()) all += l.text + '\n';
        return all;
    }
    fs::path dir_;
};

// The parser's own message quotes the text it stopped in, which is the key itself when the
// fault sits inside the key's string: only the file, line and column may reach the log.
TEST_F(AdIdsTest, BrokenConfigIsReportedByPositionNeverByText) {
    struct Case {
        const char* what;
        std::string text;
        const char* at;
    };
    // The positions are line:column, counted from 1. In the first case the value's opening quote
    // is at column 26 and the backslash at 32, so 2:33 is the q that makes the escape invalid.
    // 1:31 is the tab itself. In the third case the string runs on past the brace, and 3:39 is the
    // line break that a JSON string may not contain.
    const Case cases[] = {
        {"stray backslash", "{\n  \"Applovin_Max_SDKKey\": \"sk-12\\q34secret\"\n}", "2:33"},
        {"raw tab", "{\"Applovin_Max_SDKKey\": \"sk-12\t34secret\"}", "1:31"},
        {"missing quote", "{\n\"a\": 1,\n\"Applovin_Max_SDKKey\": \"sk-1234secret}\n", "3:39"},
        {"empty file", "", "1:1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Engine and log start afresh per case, so the single message expected below belongs to
        // this config alone.
        Engine::reset();
        Logger::clear();
        const std::string path = writeConfig(c.text);
        auto* ids = Engine::createObject("AdService")->AddComponent<Velmora_Ids>();
        EXPECT_EQ(ids->Applovin_Max_SDKKey, "");
        EXPECT_EQ(ids->Applovin_Rewarded_adUnitId, "rewarded-unit") << "defaults kept";
        // This has to be an ASSERT: the next lines index the first entry, which does not exist in
        // an empty log.
        ASSERT_EQ(Logger::captured().size(), 1u) << wholeLog();
        EXPECT_EQ(Logger::captured()[0].level, LogLevel::Error);
        EXPECT_EQ(Logger::captured()[0].text,
                  fmt::format("{}:{}: not valid JSON; the ad identifiers keep their defaults", path,
                              c.at));
        // Each key in the table begins with sk-12 and ends in secret, so the two searches catch a
        // quote of the text before the fault as well as after it.
        EXPECT_THAT(wholeLog(), Not(HasSubstr("sk-12")));
        EXPECT_THAT(wholeLog(), Not(HasSubstr("secret")));
    }
}

// A value of another kind is refused aloud by its key and kind (never by what it holds); the
// rest of the file is taken.
TEST_F(AdIdsTest, AValueOfTheWrongKindIsRefusedByItsKey) {
    // One good value stands beside a number and an array, which shows that a refused value does
    // not stop the others from being read.
    const std::string path = writeConfig(R"({"Applovin_Mrec_adUnitId": "mrec-9",
        "Applovin_Rewarded_adUnitId": 4711, "Applovin_Max_SDKKey": ["sk-1234secret"]})");
    auto* ids = Engine::createObject("AdService")->AddComponent<Velmora_Ids>();
    EXPECT_EQ(ids->Applovin_Mrec_adUnitId, "mrec-9");
    EXPECT_EQ(ids->Applovin_Rewarded_adUnitId, "rewarded-unit") << "its default";
    EXPECT_EQ(ids->Applovin_Max_SDKKey, "");
    ASSERT_EQ(Logger::captured().size(), 2u) << wholeLog();
    EXPECT_EQ(Logger::captured()[0].level, LogLevel::Warning);
    EXPECT_EQ(
        Logger::captured()[0].text,
        path + ": Applovin_Rewarded_adUnitId: expected string, got int; it keeps its default");
    EXPECT_EQ(Logger::captured()[1].text,
              path + ": Applovin_Max_SDKKey: expected string, got array; it keeps its default");
    EXPECT_THAT(wholeLog(), Not(HasSubstr("secret")));

    Engine::reset();
    Logger::clear();
    // This is valid JSON with the wrong root. It overwrites the same file, so path is still right
    // for the message below.
    writeConfig(R"(["mrec-9"])");
    ids = Engine::createObject("AdService")->AddComponent<Velmora_Ids>();
    EXPECT_EQ(ids->Applovin_Mrec_adUnitId, "mrec-unit");
    ASSERT_EQ(Logger::captured().size(), 1u) << wholeLog();
    EXPECT_EQ(Logger::captured()[0].text,
              path + ": expected a JSON object, got array; the ad identifiers keep their defaults");
}

// The credentials are read by the game but are no registered field, so neither an expect
// that fails nor a dump can print them.
TEST_F(AdIdsTest, CredentialsAreOutOfTheConsolesReach) {
    writeConfig(R"({"Applovin_Max_SDKKey": "key-7f3a", "Applovin_Max_UserId": "user-51c2",
                    "Solar_AppKey": "0123456789abcdef", "Applovin_Mrec_adUnitId": "mrec-9"})");
    auto* ids = Engine::createObject("AdService")->AddComponent<Velmora_Ids>();
    // Proves first that the credentials were loaded. With empty fields the searches for leaks
    // below would pass without testing anything.
    ASSERT_EQ(ids->Applovin_Max_UserId, "user-51c2");
    ASSERT_EQ(ids->Applovin_Max_SDKKey, "key-7f3a");
    ASSERT_EQ(ids->Solar_AppKey, "0123456789abcdef");

    std::ostringstream out;
    Console console(out);
    // The expected value x is wrong on purpose: a failed expect prints the value it found, which
    // is the way a credential could get out.
    EXPECT_EQ(console.execute("expect field Velmora_Ids.Applovin_Mrec_adUnitId x").message,
              R"(found "mrec-9")")
        << "the unit identifiers stay readable";
    for (const char* field : {"Applovin_Max_UserId", "Applovin_Max_SDKKey", "Solar_AppKey"}) {
        // Reading and writing are both tried, and both must fail at the field lookup, before a
        // value is touched.
        for (const std::string& line : {fmt::format("expect field Velmora_Ids.{} x", field),
                                        fmt::format("set Velmora_Ids.{} x", field)}) {
            auto r = console.execute(line);
            EXPECT_EQ(r.status, Console::kError) << line;
            EXPECT_THAT(r.message, HasSubstr("has no field")) << line;
        }
    }
    std::string dumps;
    for (const char* line : {"print tree", "print prefs", "print log"})
        dumps += console.execute(line).message;
    for (const char* secret : {"user-51c2", "key-7f3a", "0123456789abcdef"})
        EXPECT_THAT(dumps, Not(HasSubstr(secret)));
    // The refused set command left the value as it was.
    EXPECT_EQ(ids->Applovin_Max_UserId, "user-51c2");
}

}  // namespace
