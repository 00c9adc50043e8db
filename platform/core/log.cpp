/*
 * Sends each log line to as many as three places through one shared LogState. Logger::write
 * appends to the open file first, moving a full one aside on the way, then hands the line to
 * capture(), which may echo it to stderr and stores it in memory. Trouble met while moving the
 * file goes straight to capture(), so it cannot loop back into the file code. No lock is taken
 * here, so callers must not log from two threads at once.
 */
#include "platform/core/log.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace eng {
namespace fs = std::filesystem;

namespace {
struct LogState {
    RecentWindow<LogLine> lines{Logger::kCaptureLimit};
    std::ofstream file;
    std::string path;
    // Counted up as lines are written, so the file system is asked only when a file is opened.
    std::uintmax_t fileSize = 0;
    bool echo = true;
    LogLevel echoLevel = LogLevel::Log;
};
// Built on first use, so a line logged while other statics are still being set up finds it ready.
LogState& state() {
    static LogState s;
    return s;
}
const char* prefix(LogLevel level) {
    switch (level) {
        case LogLevel::Warning:
            return "warning: ";
        case LogLevel::Error:
            return "error: ";
        default:
            return "";
    }
}

void capture(LogLevel level, std::string_view text) {
    auto& s = state();
    if (s.echo && level >= s.echoLevel)
        std::fprintf(stderr, "%s%.*s\n", prefix(level), int(text.size()), text.data());
    s.lines.push({level, std::string(text)});
}

void appendToFile(LogLevel level, std::string_view text) {
    auto& s = state();
    if (!s.file.is_open()) return;
    const std::string_view pre = prefix(level);
    // The extra 1 is the newline: a warning "low fuel" adds 9 + 8 + 1 = 18.
    const std::size_t adding = pre.size() + text.size() + 1;
    if (LogFiles::full(s.fileSize, adding)) {
        s.file.close();
        std::error_code ec;
        const bool moved = LogFiles::rotate(s.path, ec);
        // Not moved: carry on in the same file rather than lose what it holds, and try again
        // after another limit's worth.
        s.file.open(s.path, moved ? std::ios::trunc : std::ios::app);
        s.fileSize = 0;
        if (!moved) capture(LogLevel::Warning, "cannot move " + s.path + " aside: " + ec.message());
        if (!s.file.is_open()) {
            capture(LogLevel::Warning, "cannot open log file " + s.path);
            return;
        }
    }
    s.file << pre << text << '\n';
    s.file.flush();
    s.fileSize += adding;
}
}  // namespace

namespace LogFiles {

// Only the last extension is set apart: "a.b.log" becomes "a.b.1.log".
std::string olderName(const std::string& path) {
    fs::path p(path);
    fs::path older = p.parent_path() / p.stem();
    older += ".1";
    older += p.extension();
    return older.string();
}

// With kLimit at 1048576, a file of 1048570 bytes still takes 6 more but not 7.
bool full(std::uintmax_t size, std::size_t adding) { return size > 0 && size + adding > kLimit; }

bool rotate(const std::string& path, std::error_code& ec) {
    fs::rename(path, olderName(path), ec);
    return !ec;
}

}  // namespace LogFiles

namespace Debug {
void Log(std::string_view text) { Logger::write(LogLevel::Log, text); }
void LogWarning(std::string_view text) { Logger::write(LogLevel::Warning, text); }
void LogError(std::string_view text) { Logger::write(LogLevel::Error, text); }
}  // namespace Debug

void Logger::write(LogLevel level, std::string_view text) {
    appendToFile(level, text);
    capture(level, text);
}

void Logger::openFile(const std::string& path) {
    auto& s = state();
    if (s.file.is_open()) s.file.close();
    s.path = path;
    s.file.open(path, std::ios::app);
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    // Read after the open, which creates a file that was not there.
    s.fileSize = ec ? 0 : size;  // a file left by an earlier run counts
    if (!s.file.is_open()) write(LogLevel::Warning, "cannot open log file " + path);
}

void Logger::closeFile() { state().file.close(); }
void Logger::setEcho(bool toStderr) { state().echo = toStderr; }
void Logger::setEchoLevel(LogLevel lowest) { state().echoLevel = lowest; }
const RecentWindow<LogLine>& Logger::captured() { return state().lines; }
void Logger::clear() { state().lines.clear(); }

// Searches the captured text only, which holds no "warning: " or "error: " prefix; lines already
// pushed out of the window are not found.
bool Logger::contains(std::string_view needle) {
    for (const auto& l : state().lines)
        if (l.text.find(needle) != std::string::npos) return true;
    return false;
}

// Counts lines, not occurrences: "ab ab" counts once for "ab".
std::size_t Logger::count(std::string_view needle) {
    std::size_t n = 0;
    for (const auto& l : state().lines)
        if (l.text.find(needle) != std::string::npos) ++n;
    return n;
}

}  // namespace eng
