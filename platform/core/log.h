#pragma once
// Debug log: every line goes to gearloft.log in the data folder once it is opened and to an
// in-memory capture that tests and the console read; those of the echo level and above also
// go to stderr.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/core/recent_window.h"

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

// Files the game keeps appending to (the log, the services' records) would fill a phone in
// a long session: before a line would take one past kLimit bytes it moves to its older name,
// replacing the one there, and a new file starts. Each keeps at most twice kLimit on disk.
namespace LogFiles {
inline constexpr std::uintmax_t kLimit = std::uintmax_t(1) << 20;
// "dir/gearloft.log" -> "dir/gearloft.1.log"; a name without an extension gains ".1".
std::string olderName(const std::string& path);
// Whether a file of size bytes must move on before adding more (an empty one never does,
// so a single line longer than the limit is still written).
bool full(std::uintmax_t size, std::size_t adding);
// Moves path over its older name.
bool rotate(const std::string& path, std::error_code& ec);
}  // namespace LogFiles

class Logger {
public:
    static void write(LogLevel level, std::string_view text);
    // Appends to the file from now on; an unopenable file is reported once and skipped.
    static void openFile(const std::string& path);
    static void closeFile();
    static void setEcho(bool toStderr);
    // The lowest level echoed to stderr (Log: every line). The game's own runs echo warnings
    // and errors only, unless --verbose.
    static void setEchoLevel(LogLevel lowest);
    static const RecentWindow<LogLine>& captured();
    static void clear();
    static bool contains(std::string_view needle);
    static std::size_t count(std::string_view needle);
    // The capture keeps the latest lines only, so a long run does not grow without bound;
    // the file keeps the rest.
    static constexpr std::size_t kCaptureLimit = 5000;
};

}  // namespace eng
