#pragma once
// Whether the file at a path is still the one a store wrote. Another program can put a file in
// its place (renamed over it: another inode) or copy one into it (same inode, other bytes), and
// an SQLite connection keeps going on its own open descriptor either way, mixing its journal
// with the newcomer. look() is meant to run before every commit: one stat(). It reads the file
// only when the size or modification time moved, to tell a touched file from new bytes, and
// in the first 100 ms after take(), while a copy could still carry the time of our own write.
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>

namespace eng {

// A file by identity only: what a rename over it changes.
struct FileId {
    dev_t dev = 0;
    ino_t ino = 0;
    bool operator==(const FileId&) const = default;
};
std::optional<FileId> fileId(const std::string& path);  // nothing when it cannot be stat'ed
// Removes path only when it is still that file: a newcomer's side file is never ours to drop.
void removeIfSame(const std::string& path, const std::optional<FileId>& id);

// FNV-1a, to be fed the file's bytes in order from kSumStart.
constexpr std::uint64_t kSumStart = 14695981039346656037ull;
std::uint64_t sumBytes(std::uint64_t sum, const unsigned char* bytes, std::size_t n);

class FileWatch {
public:
    // Sums the file as its owner reads it, without a descriptor of its own: closing a second
    // descriptor on a file drops every lock the process holds on it, SQLite's too. Nothing
    // when it cannot be read.
    using Sum = std::function<std::optional<std::uint64_t>()>;
    explicit FileWatch(Sum sum) : sum_(std::move(sum)) {}

    enum class Seen {
        Same,       // the file taken, as it was taken
        Missing,    // nothing at the path
        Replaced,   // another file at the path
        Rewritten,  // the same file with other contents
        Unknown,    // cannot tell (no permission to look, ...): carry on as if Same
    };

    // The file at path as it is now is ours: after opening it and after writing to it ourselves.
    // Its bytes are summed too, so that a later change of time alone (a touch, a backup tool)
    // is told from new contents.
    void take(const std::string& path);
    Seen look(const std::string& path);
    bool taken() const { return taken_; }
    FileId id() const { return id_; }

private:
    bool taken_ = false;
    FileId id_;
    off_t size_ = 0;
    timespec mtime_{};
    Sum sum_;
    std::optional<std::uint64_t> bytes_;
    bool racy_ = false;  // the time of the file may not tell a later write yet
};

}  // namespace eng
