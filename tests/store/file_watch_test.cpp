/*
 * Checks what a FileWatch reports about a file after take() has recorded it and something has then
 * happened to it. Each row of the case table starts in an empty folder with the same eight-byte
 * file, takes it, applies one change and asks look() once. The watch is given a callback that sums
 * the file's bytes, so a row can tell a mere touch or an identical rewrite from new contents, and
 * a different file at the same path from the same one rewritten.
 */
#include "platform/store/file_watch.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace eng {
namespace {
namespace fs = std::filesystem;

// Truncates and refills an existing file in place, so it stays the same file on disk; a missing
// one is created.
void write(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::in | std::ios::out | std::ios::trunc);
    out << bytes;
}

// Sets the file's modification time back to what it was: a copy within the same clock tick.
void keepTime(const fs::path& p, const timespec& mtime) {
    const timespec times[2] = {mtime, mtime};
    ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), times, 0), 0);
}

timespec mtimeOf(const fs::path& p) {
    struct stat st {};
    ::stat(p.c_str(), &st);
    return st.st_mtim;
}

TEST(FileWatchTest, TellsAnotherFileOrOtherBytesFromOursTouched) {
    using Seen = FileWatch::Seen;
    struct Case {
        const char* name;
        void (*change)(const fs::path& file, const fs::path& dir);
        Seen seen;
    };
    const Case cases[] = {
        {"untouched", [](const fs::path&, const fs::path&) {}, Seen::Same},
        {"removed", [](const fs::path& f, const fs::path&) { fs::remove(f); }, Seen::Missing},
        {"another renamed over it",
         [](const fs::path& f, const fs::path& dir) {
             write(dir / "other", "save one");
             fs::rename(dir / "other", f);
         },
         Seen::Replaced},
        {"same bytes, a new time",
         [](const fs::path& f, const fs::path&) {
             fs::last_write_time(f, fs::last_write_time(f) + std::chrono::hours(1));
         },
         Seen::Same},
        {"same bytes written again",
         [](const fs::path& f, const fs::path&) { write(f, "save one"); }, Seen::Same},
        {"other bytes, other size",
         [](const fs::path& f, const fs::path&) { write(f, "save three"); }, Seen::Rewritten},
        {"other bytes, same size and time",
         [](const fs::path& f, const fs::path&) {
             // "save one" and "save two" are both eight bytes and the old time is put back, so
             // size and time match what take() saw and only the bytes differ.
             const timespec before = mtimeOf(f);
             write(f, "save two");
             keepTime(f, before);
         },
         Seen::Rewritten},
    };
    const fs::path dir = fs::temp_directory_path() / fmt::format("gearloft-watch-{}", ::getpid());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir);
        fs::create_directories(dir);
        const fs::path file = dir / "settings.db";
        write(file, "save one");
        // Reads the file anew at each call, by path, so it sums whatever lies there at that
        // moment.
        FileWatch watch([&] {
            std::ifstream in(file, std::ios::binary);
            const std::string bytes{std::istreambuf_iterator<char>(in),
                                    std::istreambuf_iterator<char>()};
            return std::optional<std::uint64_t>(sumBytes(
                kSumStart, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()));
        });
        watch.take(file.string());
        c.change(file, dir);
        EXPECT_EQ(watch.look(file.string()), c.seen);
    }
    fs::remove_all(dir);
}

}  // namespace
}  // namespace eng
