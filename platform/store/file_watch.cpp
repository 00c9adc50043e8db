#include "platform/store/file_watch.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace eng {

namespace {

bool sameTime(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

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
}

FileWatch::Seen FileWatch::look(const std::string& path) {
    if (!taken_) return Seen::Unknown;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return errno == ENOENT ? Seen::Missing : Seen::Unknown;
    if (FileId{st.st_dev, st.st_ino} != id_) return Seen::Replaced;
    if (st.st_size == size_ && sameTime(st.st_mtim, mtime_)) return Seen::Same;
    // Time or size moved without us writing: the same bytes mean it was only touched.
    if (st.st_size != size_ || !bytes_) return Seen::Rewritten;
    if (const auto now = sum_(); !now || *now != *bytes_) return Seen::Rewritten;
    size_ = st.st_size;
    mtime_ = st.st_mtim;
    return Seen::Same;
}

}  // namespace eng
