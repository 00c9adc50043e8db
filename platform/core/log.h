#pragma once
// Debug log: every line goes to stderr, to gearloft.log in the data folder once it is
// opened, and to an in-memory capture that tests and the console read.
#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

namespace eng {

enum class LogLevel { Log, Warning, Error };

struct LogLine {
    LogLevel level;
    std::string text;
};

namespace Debug {
void Log(std::string_view text);
void LogWarning(std::string_view text);
void LogError(std::string_view text);
}  // namespace Debug

class Logger {
public:
    static void write(LogLevel level, std::string_view text);
    // Appends to the file from now on; an unopenable file is reported once and skipped.
    static void openFile(const std::string& path);
    static void closeFile();
    static void setEcho(bool toStderr);
    static const std::deque<LogLine>& captured();
    static void clear();
    static bool contains(std::string_view needle);
    static std::size_t count(std::string_view needle);
    // Oldest lines are dropped past this many, so a long run does not grow without bound.
    static constexpr std::size_t kCaptureLimit = 200000;
};

}  // namespace eng
