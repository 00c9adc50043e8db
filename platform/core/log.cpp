/*
 * Sends a log line to stderr, to the open file and to a bounded in-memory list, all kept in one
 * shared state object. The Debug functions only pick a level and forward to Logger::write, while
 * contains and count scan the lines still held in memory.
 */
#include "platform/core/log.h"

#include <cstdio>
#include <fstream>

namespace eng {
namespace {
struct LogState {
    std::deque<LogLine> lines;
    std::ofstream file;
    bool echo = true;
};
LogState& state() {
    // Built on first use, so logging also works from the constructor of another static object.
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
}  // namespace

namespace Debug {
void Log(std::string_view text) { Logger::write(LogLevel::Log, text); }
void LogWarning(std::string_view text) { Logger::write(LogLevel::Warning, text); }
void LogError(std::string_view text) { Logger::write(LogLevel::Error, text); }
}  // namespace Debug

void Logger::write(LogLevel level, std::string_view text) {
    auto& s = state();
    // A string_view need not end in a zero byte, so its length goes in as the precision.
    if (s.echo) std::fprintf(stderr, "%s%.*s\n", prefix(level), int(text.size()), text.data());
    if (s.file.is_open()) {
        s.file << prefix(level) << text << '\n';
        // Flushed per line, so a later crash of the program does not lose it in the stream's
        // buffer.
        s.file.flush();
    }
    s.lines.push_back({level, std::string(text)});
    // A call adds one line, so dropping one is enough to hold the limit.
    if (s.lines.size() > kCaptureLimit) s.lines.pop_front();
}

void Logger::openFile(const std::string& path) {
    auto& s = state();
    if (s.file.is_open()) s.file.close();
    s.file.open(path, std::ios::app);
    // The file is closed at this point, so write() puts the warning only in the capture and, with
    // echo on, on stderr.
    if (!s.file.is_open()) write(LogLevel::Warning, "cannot open log file " + path);
}

void Logger::closeFile() { state().file.close(); }
void Logger::setEcho(bool toStderr) { state().echo = toStderr; }
const std::deque<LogLine>& Logger::captured() { return state().lines; }
void Logger::clear() { state().lines.clear(); }

bool Logger::contains(std::string_view needle) {
    for (const auto& l : state().lines)
        if (l.text.find(needle) != std::string::npos) return true;
    return false;
}

std::size_t Logger::count(std::string_view needle) {
    std::size_t n = 0;
    // Counts lines, not occurrences: a line holding the needle twice adds one.
    for (const auto& l : state().lines)
        if (l.text.find(needle) != std::string::npos) ++n;
    return n;
}

}  // namespace eng
