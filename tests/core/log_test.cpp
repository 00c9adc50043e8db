// The debug log over a long run: the capture keeps a fixed window of the latest lines, and
// gearloft.log moves aside at its size limit without losing or splitting a line.
#include "platform/core/log.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

using namespace eng;
namespace fs = std::filesystem;

namespace {

// The Logger's capture, echo and open file are static and outlive a test, so both ends of the
// fixture reset them. Echo is off meanwhile, which keeps thousands of test lines off the console.
class LogTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device random;
        dir_ = fs::temp_directory_path() /
               ("gearloft-log-" + std::to_string(getpid()) + "-" + std::to_string(random()));
        fs::create_directories(dir_);
        Logger::setEcho(false);
        Logger::clear();
    }
    void TearDown() override {
        // The file is closed before its folder is removed. The error_code form of remove_all does
        // not throw, so a failed clean-up cannot hide a test's result.
        Logger::closeFile();
        Logger::clear();
        Logger::setEcho(true);
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    static std::vector<std::string> lines(const fs::path& file) {
        std::ifstream in(file);
        std::vector<std::string> out;
        for (std::string line; std::getline(in, line);) out.push_back(line);
        return out;
    }
    fs::path dir_;
};

TEST_F(LogTest, CaptureKeepsTheLatestLinesAfterManyMore) {
    const std::size_t limit = Logger::kCaptureLimit;
    for (std::size_t i = 0; i < limit * 3; ++i) Debug::Log("line " + std::to_string(i));
    Debug::LogWarning("last");

    const auto& got = Logger::captured();
    ASSERT_EQ(got.size(), limit);
    EXPECT_EQ(got.dropped(), 2 * limit + 1);
    EXPECT_EQ(got.front().text, "line " + std::to_string(2 * limit + 1));
    EXPECT_EQ(got.back().text, "last");
    EXPECT_EQ(got.back().level, LogLevel::Warning);
    EXPECT_FALSE(Logger::contains("line 0"));
    EXPECT_EQ(Logger::count("line "), limit - 1);

    Logger::clear();
    EXPECT_TRUE(Logger::captured().empty());
    // Clearing resets the dropped count as well as the lines.
    EXPECT_EQ(Logger::captured().dropped(), 0u);
}

TEST(LogFiles, OlderNameAndWhenAFileIsFull) {
    // The ".1" goes before the extension, or at the end of a name that has none.
    EXPECT_EQ(LogFiles::olderName("data/gearloft.log"), "data/gearloft.1.log");
    EXPECT_EQ(LogFiles::olderName("data/analytics.jsonl"), "data/analytics.1.jsonl");
    EXPECT_EQ(LogFiles::olderName("data/device_id"), "data/device_id.1");

    const auto limit = LogFiles::kLimit;
    struct Case {
        std::uintmax_t size;
        std::size_t adding;
        bool full;
    } cases[] = {{0, 10, false},
                 {0, limit * 2, false},  // an empty file takes even an oversized line
                 {limit - 10, 10, false},
                 {limit - 10, 11, true},
                 {limit, 1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.size) + " + " + std::to_string(c.adding));
        EXPECT_EQ(LogFiles::full(c.size, c.adding), c.full);
    }
}

TEST_F(LogTest, FileMovesAsideAtItsLimitKeepingEveryLineWhole) {
    const fs::path log = dir_ / "gearloft.log";
    const fs::path older = dir_ / "gearloft.1.log";
    {
        // An earlier run left the log just short of the limit.
        std::ofstream earlier(log);
        // The line break is a byte too, so the file is limit - 19 long and has 19 bytes left,
        // fewer than the first message needs.
        earlier << std::string(LogFiles::kLimit - 20, 'x') << '\n';
    }
    Logger::openFile(log.string());
    Debug::Log("first line of this run, longer than what is left");
    EXPECT_EQ(fs::file_size(older), LogFiles::kLimit - 19) << "the earlier run's log moved whole";
    EXPECT_EQ(lines(log),
              std::vector<std::string>{"first line of this run, longer than what is left"});

    // Well past two more rotations: only the two files remain, each within the limit.
    const std::string pad(90, '.');
    std::size_t written = 0;
    for (std::size_t bytes = 0; bytes < LogFiles::kLimit * 5 / 2; ++written) {
        const std::string text = std::to_string(written) + pad;
        Debug::LogError(text);
        // The 8 are the "error: " prefix and the line break, which the file holds besides the
        // text. Stopping at two and a half times the limit forces rotation without tying the test
        // to a line count.
        bytes += text.size() + 8;
    }
    Logger::closeFile();

    std::size_t files = 0;
    for (auto& entry : fs::directory_iterator(dir_)) ++files, (void)entry;
    EXPECT_EQ(files, 2u);
    EXPECT_LE(fs::file_size(log), LogFiles::kLimit);
    EXPECT_LE(fs::file_size(older), LogFiles::kLimit);
    // A line here is well under 200 bytes, so a file moved only when the next line did not fit has
    // less than that unused.
    EXPECT_GT(fs::file_size(older), LogFiles::kLimit - 200) << "moved only once full";

    // The older file then the current one: the latest lines in order, none cut or missing.
    auto kept = lines(older);
    auto current = lines(log);
    kept.insert(kept.end(), current.begin(), current.end());
    ASSERT_FALSE(kept.empty());
    // Lines are numbered from 0, so if the last k of them survive, the first is number written -
    // k. A line lost or repeated at the seam between the two files would break the count that
    // follows.
    const std::size_t firstKept = written - kept.size();
    for (std::size_t i = 0; i < kept.size(); ++i)
        ASSERT_EQ(kept[i], "error: " + std::to_string(firstKept + i) + pad) << "line " << i;
}

}  // namespace
