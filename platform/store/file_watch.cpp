#include "platform/store/file_watch.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace eng {

namespace {

// File times come from a clock that ticks every few milliseconds: a copy made within the tick
// of our last write has its time. Past this, a later write always shows a later time.
constexpr std::int64_t kTimeTickNs = 100'000'000;

bool sameTime(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

std::int64_t nanos(const timespec& t) { return std::int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec; }

}  // namespace

std::uint64_t sumBytes(std::uint64_t sum, const unsigned char* bytes, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) sum = (sum ^ bytes[i]) * 1099511628211ull;
    return sum;
}

std::optional<FileId> fileId(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
    return FileId{st.st_dev, st.st_ino};
}

void removeIfSame(const std::string& path, const std::optional<FileId>& id) {
    if (id && fileId(path) == id) ::unlink(path.c_str());
}

void FileWatch::take(const std::string& path) {
    struct stat st {};
    taken_ = ::stat(path.c_str(), &st) == 0;
    if (!taken_) return;
    id_ = {st.st_dev, st.st_ino};
    size_ = st.st_size;
    mtime_ = st.st_mtim;
    bytes_ = sum_();
    racy_ = true;
}

FileWatch::Seen FileWatch::look(const std::string& path) {
    if (!taken_) return Seen::Unknown;
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return errno == ENOENT ? Seen::Missing : Seen::Unknown;
    if (FileId{st.st_dev, st.st_ino} != id_) return Seen::Replaced;
    const bool sameStat = st.st_size == size_ && sameTime(st.st_mtim, mtime_);
    if (sameStat && !racy_) return Seen::Same;
    // Time or size moved without us writing, or the time cannot tell yet: the same bytes mean
    // it is still ours (only touched, or untouched).
    if (st.st_size != size_) return Seen::Rewritten;
    const auto sum = bytes_ ? sum_() : std::nullopt;
    if (!sum) return sameStat ? Seen::Unknown : Seen::Rewritten;
    if (*sum != *bytes_) return Seen::Rewritten;
    mtime_ = st.st_mtim;
    racy_ = nanos(now) - nanos(mtime_) <= kTimeTickNs;
    return Seen::Same;
}

}  // namespace eng
