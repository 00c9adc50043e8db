#include "platform/store/settings_store.h"

#include <fmt/chrono.h>
#include <fmt/format.h>
#include <pthread.h>
#include <sched.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <iterator>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <variant>
#include <vector>

#include "platform/core/log.h"
#include "platform/store/file_watch.h"

namespace eng {
namespace fs = std::filesystem;

namespace {

// Type tags as written to the file; never renumber them.
constexpr int kDiskInt = 0;
constexpr int kDiskFloat = 1;
constexpr int kDiskString = 2;

constexpr const char* kCreateTable =
    "CREATE TABLE settings (key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value) "
    "WITHOUT ROWID";

struct Stmt {
    sqlite3_stmt* s = nullptr;
    ~Stmt() { sqlite3_finalize(s); }
};

int step(sqlite3_stmt* s) {
    const int rc = sqlite3_step(s);
    sqlite3_reset(s);
    return rc;
}

// Only SQLite's own verdict on the bytes makes a file bad. Everything else (a full disk, no
// permission, too few file descriptors, a read-only folder, a busy lock) lies outside the file,
// and moving a good save aside for it would lose the player's progress at the next launch.
bool corrupt(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

std::string sqliteError(sqlite3* db) {
    if (!db) return "out of memory";
    std::string text = sqlite3_errmsg(db);
    // "unable to open database file" alone does not say whether it was permissions or fds.
    // The errno is kept only for these two codes, and ENOENT then names a side file SQLite
    // gave up making (a read-only mount), which would only mislead.
    const int primary = sqlite3_errcode(db) & 0xff;
    const int e = sqlite3_system_errno(db);
    if ((primary == SQLITE_CANTOPEN || primary == SQLITE_IOERR) && e != 0 && e != ENOENT)
        text += fmt::format(" ({})", std::error_code(e, std::generic_category()).message());
    return text;
}

// SQLite turns a NaN REAL into NULL, so a NaN keeps its exact bits as a 4-byte blob instead.
std::array<unsigned char, 4> floatBytes(float f) {
    const auto bits = std::bit_cast<std::uint32_t>(f);
    return {static_cast<unsigned char>(bits), static_cast<unsigned char>(bits >> 8),
            static_cast<unsigned char>(bits >> 16), static_cast<unsigned char>(bits >> 24)};
}

float floatFromBytes(const unsigned char* b) {
    const std::uint32_t bits = std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 |
                               std::uint32_t(b[2]) << 16 | std::uint32_t(b[3]) << 24;
    return std::bit_cast<float>(bits);
}

bool sameValue(const std::variant<int, float, std::string>& a,
               const std::variant<int, float, std::string>& b) {
    if (a.index() != b.index()) return false;
    if (a.index() == 1)  // by bits: -0 and 0 differ, a NaN equals itself
        return std::bit_cast<std::uint32_t>(std::get<1>(a)) ==
               std::bit_cast<std::uint32_t>(std::get<1>(b));
    return a == b;
}

using Rows = std::unordered_map<std::string, std::variant<int, float, std::string>>;

// Reads the settings table into rows, later rows winning. Rows the game cannot use (an unknown
// type tag, a value of the wrong kind or out of range) are counted in skipped. Returns
// SQLITE_DONE once the whole table was read; on an error, rows keeps what came before it.
int readRows(sqlite3* db, Rows& rows, int& skipped) {
    Stmt q;
    int rc = sqlite3_prepare_v2(db, "SELECT key, type, value FROM settings", -1, &q.s, nullptr);
    if (rc != SQLITE_OK) return rc;
    while ((rc = sqlite3_step(q.s)) == SQLITE_ROW) {
        const auto* keyText = reinterpret_cast<const char*>(sqlite3_column_text(q.s, 0));
        std::string key(keyText ? keyText : "", std::size_t(sqlite3_column_bytes(q.s, 0)));
        const int kind = sqlite3_column_type(q.s, 2);
        std::optional<Rows::mapped_type> value;
        switch (sqlite3_column_int64(q.s, 1)) {
            case kDiskInt:
                if (kind == SQLITE_INTEGER) {
                    const sqlite3_int64 v = sqlite3_column_int64(q.s, 2);
                    if (v >= std::numeric_limits<int>::min() &&
                        v <= std::numeric_limits<int>::max())
                        value.emplace(std::in_place_index<0>, int(v));
                }
                break;
            case kDiskFloat:
                if (kind == SQLITE_FLOAT) {
                    const double d = sqlite3_column_double(q.s, 2);
                    if (!std::isfinite(d) || std::fabs(d) <= std::numeric_limits<float>::max())
                        value.emplace(std::in_place_index<1>, float(d));
                } else if (kind == SQLITE_BLOB) {
                    const auto* b = static_cast<const unsigned char*>(sqlite3_column_blob(q.s, 2));
                    if (sqlite3_column_bytes(q.s, 2) == 4)
                        value.emplace(std::in_place_index<1>, floatFromBytes(b));
                }
                break;
            case kDiskString:
                if (kind == SQLITE_TEXT) {
                    const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(q.s, 2));
                    value.emplace(std::in_place_index<2>,
                                  std::string(t, std::size_t(sqlite3_column_bytes(q.s, 2))));
                }
                break;
            default:
                break;
        }
        if (value)
            rows.insert_or_assign(std::move(key), std::move(*value));
        else
            ++skipped;
    }
    return rc;
}

// "file:" URI of a path with every byte that could end the path or start a parameter escaped,
// so a folder name with '?' or '#' in it cannot add parameters of its own.
std::string fileUri(const std::string& path, std::string_view params) {
    std::error_code ec;
    fs::path absolute = fs::absolute(path, ec);
    if (ec) absolute = path;
    std::string uri = "file://";
    for (const unsigned char c : absolute.string()) {
        if (std::isalnum(c) || c == '/' || c == '.' || c == '-' || c == '_' || c == '~')
            uri += char(c);
        else
            uri += fmt::format("%{:02X}", c);
    }
    return fmt::format("{}?{}", uri, params);
}

// What can still be read from a file the store cannot write to. First an ordinary read-only
// open, which sees the journal; then, where even the shared-memory side file cannot be made
// (a read-only folder, a full disk, no descriptors left for it), the main file on its own.
// Nothing here writes. An error here is no verdict on the file: the second way skips the
// journal, so a good file whose latest frames are still in it can look inconsistent.
std::optional<Rows> readOnlyRows(const std::string& path, int& skipped) {
    std::optional<Rows> best;
    int bestSkipped = 0;
    for (const char* params : {"mode=ro", "mode=ro&immutable=1"}) {
        sqlite3* db = nullptr;
        const int opened = sqlite3_open_v2(fileUri(path, params).c_str(), &db,
                                           SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
        Rows rows;
        int rowsSkipped = 0;
        const int rc = opened == SQLITE_OK ? readRows(db, rows, rowsSkipped) : opened;
        sqlite3_close(db);
        if (rc == SQLITE_DONE) {
            skipped = rowsSkipped;
            return rows;
        }
        // A read cut short still holds what came before the fault.
        if (!rows.empty() && (!best || rows.size() > best->size())) {
            best = std::move(rows);
            bestSkipped = rowsSkipped;
        }
    }
    skipped = bestSkipped;
    return best;
}

constexpr std::array<const char*, 3> kSideFiles = {"-wal", "-shm", "-journal"};

// "<path>.<tag>-<UTC time>", with a number after it when that name or one of its side files is
// taken: a second file within the same second must not replace the first one.
std::string freeName(const std::string& path, std::string_view tag) {
    const std::string stamp = fmt::format("{:%Y%m%dT%H%M%SZ}", fmt::gmtime(std::time(nullptr)));
    auto taken = [](const std::string& name) {
        std::error_code ec;
        if (fs::exists(fs::symlink_status(name, ec))) return true;
        for (const char* side : kSideFiles)
            if (fs::exists(fs::symlink_status(name + side, ec))) return true;
        return false;
    };
    std::string name = fmt::format("{}.{}-{}", path, tag, stamp);
    for (int n = 2; taken(name); ++n) name = fmt::format("{}.{}-{}-{}", path, tag, stamp, n);
    return name;
}

// Picks "<path>.corrupt-<UTC time>" and moves the file and its side files there together, so
// the moved copy still opens with whatever its journal held.
bool moveAside(const std::string& path, std::string& aside, std::string& error) {
    aside = freeName(path, "corrupt");
    std::error_code ec;
    fs::rename(path, aside, ec);
    if (ec) {
        error = ec.message();
        return false;
    }
    for (const char* suffix : kSideFiles) {
        const std::string side = path + suffix;
        if (!fs::exists(fs::symlink_status(side, ec))) continue;
        fs::rename(side, aside + suffix, ec);
        // Left behind, an old journal would be replayed into the fresh file.
        if (ec) {
            error = fmt::format("{}: {}", side, ec.message());
            return false;
        }
    }
    return true;
}

// The bytes of a connection's file, read through SQLite's own descriptor.
std::optional<std::uint64_t> sumDatabase(sqlite3* db) {
    sqlite3_file* f = nullptr;
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &f) != SQLITE_OK || !f ||
        !f->pMethods)
        return std::nullopt;
    sqlite3_int64 size = 0;
    if (f->pMethods->xFileSize(f, &size) != SQLITE_OK) return std::nullopt;
    std::array<unsigned char, 16384> buf;
    std::uint64_t sum = kSumStart;
    for (sqlite3_int64 at = 0; at < size;) {
        const int n = int(std::min<sqlite3_int64>(size - at, sqlite3_int64(buf.size())));
        if (f->pMethods->xRead(f, buf.data(), n, at) != SQLITE_OK) return std::nullopt;
        sum = sumBytes(sum, buf.data(), std::size_t(n));
        at += n;
    }
    return sum;
}

// The writer's handle on the file. Opened on the main thread, used only by the writer after.
struct Connection {
    sqlite3* db = nullptr;
    sqlite3_stmt* upsert = nullptr;
    sqlite3_stmt* erase = nullptr;
    sqlite3_stmt* eraseAll = nullptr;
    sqlite3_stmt* begin = nullptr;
    sqlite3_stmt* commit = nullptr;
    sqlite3_stmt* rollback = nullptr;
    int journalFrames = 0;  // in the write-ahead log after the last commit
    bool wal = false;       // else the old journal, which writes the file itself at each commit
    FileWatch watch{[this] { return sumDatabase(db); }};  // the file, as it was last written
    // Its journal and shared-memory files, once they exist, to remove them if the file goes.
    std::optional<FileId> walId, shmId;

    void noteSideFiles(const std::string& path) {
        if (!walId) walId = fileId(path + "-wal");
        if (!shmId) shmId = fileId(path + "-shm");
    }

    ~Connection() {
        for (sqlite3_stmt* s : {upsert, erase, eraseAll, begin, commit, rollback})
            sqlite3_finalize(s);
        sqlite3_close(db);
    }
    int prepare(const char* sql, sqlite3_stmt** out) {
        return sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, out, nullptr);
    }
    std::string error() const { return sqliteError(db); }
};

enum class OpenResult { Ok, Corrupt, Failed };

struct Opened {
    std::unique_ptr<Connection> conn;
    Rows rows;
    std::string why;                    // of a failure
    std::vector<std::string> warnings;  // for the log, on whichever thread may write it
};

OpenResult connect(const std::string& path, Opened& out) {
    std::error_code ec;
    const auto status = fs::status(path, ec);
    const bool existed = fs::exists(status);
    if (existed && !fs::is_regular_file(status)) {
        out.why = "not a regular file";
        return OpenResult::Failed;
    }
    // Only a file that was already there can be bad; a failure on a new one is the folder's.
    auto fail = [&](int rc, std::string what) {
        out.why = std::move(what);
        return existed && corrupt(rc) ? OpenResult::Corrupt : OpenResult::Failed;
    };

    auto conn = std::make_unique<Connection>();
    int rc = sqlite3_open_v2(path.c_str(), &conn->db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                             nullptr);
    if (rc != SQLITE_OK) return fail(rc, conn->error());
    // Until the file is known to be ours, closing it must not checkpoint or delete its -wal:
    // a bad file is moved aside with its journal as it was found, and a file left in place
    // stays as it was.
    sqlite3_db_config(conn->db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);

    // Look before writing anything: a file that is not ours is left as it is.
    int objects = 0;
    bool ours = false;
    {
        Stmt q;
        rc = sqlite3_prepare_v2(
            conn->db,
            "SELECT count(*), sum(type = 'table' AND name = 'settings') FROM sqlite_schema", -1,
            &q.s, nullptr);
        if (rc == SQLITE_OK) rc = sqlite3_step(q.s);
        if (rc != SQLITE_ROW) return fail(rc, conn->error());
        objects = sqlite3_column_int(q.s, 0);
        ours = sqlite3_column_int(q.s, 1) > 0;
    }
    if (!ours && objects > 0) {
        out.why = "it holds no settings table";
        return OpenResult::Failed;
    }
    if (!ours) {
        rc = sqlite3_exec(conn->db, kCreateTable, nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) return fail(rc, conn->error());
    }

    const std::pair<const char*, sqlite3_stmt**> statements[] = {
        {"INSERT INTO settings (key, type, value) VALUES (?1, ?2, ?3) "
         "ON CONFLICT (key) DO UPDATE SET type = excluded.type, value = excluded.value",
         &conn->upsert},
        {"DELETE FROM settings WHERE key = ?1", &conn->erase},
        {"DELETE FROM settings", &conn->eraseAll},
        // Take the write lock up front so a busy file fails before anything is half-written.
        {"BEGIN IMMEDIATE", &conn->begin},
        {"COMMIT", &conn->commit},
        {"ROLLBACK", &conn->rollback},
    };
    for (const auto& [sql, stmt] : statements) {
        rc = conn->prepare(sql, stmt);
        // A plain SQL error here means the table's columns are not the ones we write.
        if (rc == SQLITE_ERROR) {
            out.why = fmt::format("wrong settings table: {}", conn->error());
            return OpenResult::Failed;
        }
        if (rc != SQLITE_OK) return fail(rc, conn->error());
    }

    Rows rows;
    int skipped = 0;
    rc = readRows(conn->db, rows, skipped);
    if (rc != SQLITE_DONE) return fail(rc, conn->error());
    // SQLite falls back to reading when it may not write the file; every commit would fail.
    if (sqlite3_db_readonly(conn->db, "main") == 1) {
        out.why = "the file is read-only";
        return OpenResult::Failed;
    }

    {
        Stmt q;
        rc = sqlite3_prepare_v2(conn->db, "PRAGMA journal_mode = WAL", -1, &q.s, nullptr);
        if (rc == SQLITE_OK) rc = sqlite3_step(q.s);
        if (rc != SQLITE_ROW) return fail(rc, conn->error());
        const auto* mode = reinterpret_cast<const char*>(sqlite3_column_text(q.s, 0));
        conn->wal = mode && std::string_view(mode) == "wal";
        // Still safe in the old journal mode, only slower per save.
        if (!conn->wal)
            out.warnings.push_back(
                fmt::format("settings file {}: WAL journal not available", path));
    }
    // Every commit synced, so a power cut cannot take back a frame counted as saved. The cost
    // is the writer's, never the frame's. No busy timeout: the writer retries a locked file by
    // itself, and quitting must not sit out another process's lock.
    rc = sqlite3_exec(conn->db, "PRAGMA synchronous = FULL", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return fail(rc, conn->error());
    // Checkpoints are the writer's to run, after a save is counted, not inside the commit.
    sqlite3_wal_hook(
        conn->db,
        [](void* self, sqlite3*, const char*, int frames) {
            static_cast<Connection*>(self)->journalFrames = frames;
            return SQLITE_OK;
        },
        conn.get());

    sqlite3_db_config(conn->db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    // Anything written from here on is through this connection.
    conn->watch.take(path);
    conn->noteSideFiles(path);

    if (skipped > 0)
        out.warnings.push_back(
            fmt::format("settings file {}: skipped {} unreadable entries", path, skipped));
    out.rows = std::move(rows);
    out.conn = std::move(conn);
    return OpenResult::Ok;
}

// A value bound as the upsert's type and value; false when SQLite refused it.
bool bindValue(sqlite3_stmt* s, const std::variant<int, float, std::string>& v) {
    int rc = SQLITE_OK;
    if (const int* i = std::get_if<int>(&v)) {
        rc = sqlite3_bind_int(s, 2, kDiskInt);
        if (rc == SQLITE_OK) rc = sqlite3_bind_int(s, 3, *i);
    } else if (const float* f = std::get_if<float>(&v)) {
        rc = sqlite3_bind_int(s, 2, kDiskFloat);
        if (rc == SQLITE_OK) {
            if (std::isnan(*f)) {
                const auto bytes = floatBytes(*f);
                rc = sqlite3_bind_blob(s, 3, bytes.data(), int(bytes.size()), SQLITE_TRANSIENT);
            } else {
                rc = sqlite3_bind_double(s, 3, double(*f));
            }
        }
    } else {
        const auto& text = std::get<std::string>(v);
        rc = sqlite3_bind_int(s, 2, kDiskString);
        if (rc == SQLITE_OK)
            rc = sqlite3_bind_text64(s, 3, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8);
    }
    return rc == SQLITE_OK;
}

// SQLite's own default; past it the journal is folded into the file.
constexpr int kCheckpointFrames = 1000;
// A failing save is tried again this often even when no new frame brings writes, about once a
// frame, as the game did when it saved on the main thread.
constexpr auto kRetryEvery = std::chrono::milliseconds(20);
// With no frame writing, the writer still looks this often whether its file was replaced, so a
// game idling in a menu notices a restored save too and takes its own journal away from it.
constexpr auto kWatchEvery = std::chrono::milliseconds(200);
// While frames bring units the writer takes them this often by itself instead of being woken by
// each, a wake-up that cost the frame more than everything else its commit does. It dozes off
// (and a frame's commit wakes it again) after this many looks in a row found nothing.
constexpr auto kPollEvery = std::chrono::milliseconds(4);
constexpr int kEmptyPollsBeforeNap = 64;
// A file put in place of the save that SQLite cannot read is moved aside only once nothing has
// written to it for this long: a copy still on its way looks broken too.
constexpr auto kSettleFor = std::chrono::milliseconds(500);

bool gone(FileWatch::Seen seen) {
    return seen == FileWatch::Seen::Missing || seen == FileWatch::Seen::Replaced ||
           seen == FileWatch::Seen::Rewritten;
}

// SQLite's verdict on a file on its own, without its journal and without making side files:
// true only when it is no database or a damaged one, with the reason in why. A readable
// database, ours or anyone's, or a file it cannot judge, is false.
bool judgedBad(const std::string& path, std::string& why) {
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(fileUri(path, "mode=ro&immutable=1").c_str(), &db,
                             SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    if (rc == SQLITE_OK) {
        Rows rows;
        int skipped = 0;
        rc = readRows(db, rows, skipped);
    }
    if (rc != SQLITE_DONE) why = sqliteError(db);
    sqlite3_close(db);
    return corrupt(rc);
}

bool settled(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return true;
    const auto written = std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::seconds(st.st_mtim.tv_sec) +
            std::chrono::nanoseconds(st.st_mtim.tv_nsec)));
    return std::chrono::system_clock::now() - written >= kSettleFor;
}

// Moves src's elements to the end of dst. Swapping when dst is empty lets the buffers go
// round between the threads instead of being made and freed every frame.
template <class T>
void moveAll(std::vector<T>& src, std::vector<T>& dst) {
    if (dst.empty()) {
        dst.swap(src);
        return;
    }
    std::move(src.begin(), src.end(), std::back_inserter(dst));
    src.clear();
}

}  // namespace

// The writer thread and what it works on, in three parts: the writer's own fields, the main
// thread's own, and the shared ones under the mutex. Each thread reads the other's only before
// the writer starts or after it is joined.
//
// A frame never waits on the writer: it hands its unit over only if the lock is free (the
// writer holds it for moments, but may be preempted holding it; the next frame tries again),
// and it reuses units the writer gave back, so that memory made on one thread and freed on
// the other does not have them meet on the allocator's locks every frame.
struct SettingsStore::Writer {
    // One frame's writes. A key without a value is a delete.
    struct Unit {
        std::uint64_t number = 0;
        bool wipe = false;
        std::vector<std::pair<std::string, std::optional<Value>>> writes;
    };

    // The writer's.
    std::string path;    // the save the game opened
    std::string target;  // the file written to: path, or a new one beside it once path was replaced
    std::unique_ptr<Connection> conn;  // null while the file went and no new one could be made
    ValueMap disk;  // what the file holds, to write all of it again if the file goes
    // The units handed over and not on disk yet, merged: the latest value per key after an
    // optional wipe. Merged, a run of failing saves cannot grow it past the number of keys.
    std::unordered_map<std::string, std::optional<Value>> backlog;
    bool backlogWipe = false;
    std::uint64_t backlogLast = 0;  // the number of the last unit merged in
    bool failing = false;           // so a broken disk is reported once, not every frame
    bool quitting = false;          // the last pass: nothing is left to wait for
    int emptyPolls = 0;             // looks in a row that found no unit
    // How the last file went, for the log.
    FileWatch::Seen lostTo = FileWatch::Seen::Same;
    std::vector<Unit> units;     // taken from the inbox
    std::vector<Unit> done;      // emptied, to give back
    std::vector<LogLine> lines;  // said during a pass, posted at its end

    // The main thread's.
    std::vector<Unit> outgoing;  // not handed over yet
    std::vector<Unit> spare;     // given back, to fill again

    // Shared.
    std::mutex mu;
    std::vector<Unit> inbox;
    std::vector<Unit> returned;
    std::vector<LogLine> outbox;  // for the main thread to log: the log is not thread-safe
    std::uint64_t flushAsked = 0;
    std::uint64_t flushDone = 0;
    bool stop = false;
    bool napping = false;  // the writer waits to be woken for the next unit
    std::condition_variable wake;   // new units, a flush, or the stop
    std::condition_variable tried;  // a pass is over
    std::atomic<bool> news{false};  // the outbox has lines
    std::atomic<std::uint64_t> saved{0};
    // The file went from under the writer and what it held is not in a new one yet.
    std::atomic<bool> stranded{false};
    std::thread thread;

    Unit fresh();
    void handOver(bool wait);
    void run();
    void merge(Unit& unit);
    void attempt();
    bool save(std::string& why);
    void watch();
    void drop(FileWatch::Seen seen);
    bool rehome(std::string& why);
    bool write(std::string& why);
    void say(LogLevel level, std::string text) { lines.push_back({level, std::move(text)}); }
    bool behind() const {
        return stranded.load(std::memory_order_relaxed) ||
               backlogLast > saved.load(std::memory_order_relaxed);
    }
};

SettingsStore::Writer::Unit SettingsStore::Writer::fresh() {
    if (spare.empty()) return {};
    Unit unit = std::move(spare.back());
    spare.pop_back();
    return unit;
}

void SettingsStore::Writer::handOver(bool wait) {
    if (outgoing.empty()) return;
    std::unique_lock lock(mu, std::try_to_lock);
    if (!lock.owns_lock()) {
        if (!wait) return;  // the next frame's commit tries again
        lock.lock();
    }
    moveAll(outgoing, inbox);
    moveAll(returned, spare);
    const bool rouse = napping;  // otherwise its next look takes them
    lock.unlock();
    if (rouse) wake.notify_one();
}

void SettingsStore::Writer::run() {
#ifdef __linux__
    // Background work: woken by a frame's commit, the writer must not preempt the main thread
    // when they share a core, which a normal thread may do at wake-up and a batch one does not.
    const sched_param batch{};
    pthread_setschedparam(pthread_self(), SCHED_BATCH, &batch);
#endif
    std::unique_lock lock(mu);
    for (;;) {
        if (emptyPolls < kEmptyPollsBeforeNap) {
            wake.wait_for(lock, kPollEvery, [&] { return stop || flushAsked > flushDone; });
        } else {
            auto work = [&] { return stop || !inbox.empty() || flushAsked > flushDone; };
            napping = true;
            // A failing save is also retried when no frame brings anything new.
            wake.wait_for(lock, behind() ? kRetryEvery : kWatchEvery, work);
            napping = false;
        }
        emptyPolls = inbox.empty() ? emptyPolls + 1 : 0;
        moveAll(inbox, units);
        moveAll(done, returned);
        const std::uint64_t flushing = flushAsked;
        const bool stopping = stop;
        quitting = stopping;
        lock.unlock();

        // Units that came in together go into one transaction, so a writer that fell behind
        // catches up at the cost of one sync; each unit still lands whole.
        for (Unit& unit : units) {
            merge(unit);
            unit.writes.clear();
            done.push_back(std::move(unit));
        }
        units.clear();
        if (!behind()) watch();  // a save looks by itself
        if (behind()) attempt();
        // Quitting gives a failing save one more try, so that a disk that failed once just then
        // still gets the last frame.
        if (stopping && behind()) attempt();

        lock.lock();
        if (!lines.empty()) {
            moveAll(lines, outbox);
            news.store(true, std::memory_order_release);
        }
        flushDone = flushing;
        tried.notify_all();
        if (stopping) break;
    }
    lock.unlock();
    // Closing the last connection folds the journal into the file: here too, not at the caller.
    conn.reset();
}

void SettingsStore::Writer::merge(Unit& unit) {
    if (unit.wipe) {
        backlog.clear();
        backlogWipe = true;
    }
    for (auto& [key, value] : unit.writes)
        backlog.insert_or_assign(std::move(key), std::move(value));
    backlogLast = unit.number;
}

void SettingsStore::Writer::attempt() {
    std::string why;
    if (save(why)) {
        if (failing) say(LogLevel::Log, fmt::format("settings saved to {} again", target));
        failing = false;
        return;
    }
    if (why.empty()) return;  // waiting for another program to finish with the file
    if (!failing)
        say(LogLevel::Error,
            fmt::format(
                "cannot save settings to {} ({}); keeping the changes in memory and retrying",
                target, why));
    failing = true;
}

bool SettingsStore::Writer::save(std::string& why) {
    if (conn) {
        const FileWatch::Seen seen = conn->watch.look(target);
        if (!gone(seen)) return write(why);
        drop(seen);
    }
    return rehome(why);
}

void SettingsStore::Writer::watch() {
    if (!conn) return;
    const FileWatch::Seen seen = conn->watch.look(target);
    if (gone(seen)) drop(seen);
}

// The file at the target is no longer the one the connection has open. Writing on would go
// into a deleted file, lost at exit, or mix this run's journal with another save's pages.
void SettingsStore::Writer::drop(FileWatch::Seen seen) {
    // Folding the journal in at close would write this run's pages into the newcomer.
    sqlite3_db_config(conn->db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    const auto walId = conn->walId;
    const auto shmId = conn->shmId;
    conn.reset();
    // Left beside the newcomer, the old journal would be read as its own at the next launch.
    removeIfSame(target + "-wal", walId);
    removeIfSame(target + "-shm", shmId);
    // What the old file held is only in memory now: all of it goes to the next one.
    if (!backlogWipe)
        for (const auto& [key, value] : disk) backlog.try_emplace(key, value);
    backlogWipe = true;
    lostTo = seen;
    stranded.store(true, std::memory_order_release);
}

// Finds a file for everything held. Whatever was put in place of the save stays for the next
// launch, the player's restored backup winning, and this run's settings go to a new file
// beside it. Where nothing is left, or only something SQLite cannot read, the path itself
// takes them, as a launch would.
bool SettingsStore::Writer::rehome(std::string& why) {
    std::string next = target;
    std::string news;
    LogLevel level = LogLevel::Warning;
    std::error_code ec;
    const bool there = fs::exists(fs::symlink_status(target, ec));
    std::string bad;
    if (!there) {
        news =
            fmt::format("settings file {} was removed; writing all settings to a new one", target);
    } else if (!fs::exists(fs::symlink_status(target + "-wal", ec)) &&
               fs::is_regular_file(target, ec) && judgedBad(target, bad)) {
        if (!quitting && !settled(target)) return false;
        std::string aside, moveError;
        if (!moveAside(target, aside, moveError)) {
            why = fmt::format("{} was put in its place and moving it to {} failed ({})", bad, aside,
                              moveError);
            return false;
        }
        level = LogLevel::Error;
        news = fmt::format(
            "settings file {} was replaced by a file that cannot be used ({}); moved it to {} and "
            "writing all settings to {} again",
            target, bad, aside, target);
    } else {
        next = freeName(path, "replaced");
        news = fmt::format(
            "settings file {} was replaced while the game ran ({}); it stays for the next launch, "
            "and this run's settings are saved to {}",
            target,
            lostTo == FileWatch::Seen::Rewritten ? "its contents were rewritten"
                                                 : "another file was put in its place",
            next);
    }

    Opened again;
    const OpenResult result = connect(next, again);
    for (auto& w : again.warnings) say(LogLevel::Warning, std::move(w));
    if (result != OpenResult::Ok) {
        why = std::move(again.why);
        return false;
    }
    conn = std::move(again.conn);
    target = std::move(next);
    say(level, std::move(news));
    return write(why);
}

bool SettingsStore::Writer::write(std::string& why) {
    Connection& c = *conn;
    auto failed = [&] {
        why = c.error();
        // Some errors roll back by themselves; otherwise drop the half-written units here.
        if (!sqlite3_get_autocommit(c.db)) step(c.rollback);
        return false;
    };
    if (step(c.begin) != SQLITE_DONE) return failed();
    if (backlogWipe && step(c.eraseAll) != SQLITE_DONE) return failed();
    for (const auto& [key, value] : backlog) {
        if (!value) {
            if (backlogWipe) continue;  // already gone with the wipe
            sqlite3_bind_text64(c.erase, 1, key.data(), key.size(), SQLITE_STATIC, SQLITE_UTF8);
            if (step(c.erase) != SQLITE_DONE) return failed();
            continue;
        }
        sqlite3_stmt* s = c.upsert;
        // A failed bind would leave a NULL in place of the value; never write that.
        if (sqlite3_bind_text64(s, 1, key.data(), key.size(), SQLITE_STATIC, SQLITE_UTF8) !=
                SQLITE_OK ||
            !bindValue(s, *value) || step(s) != SQLITE_DONE)
            return failed();
    }
    if (step(c.commit) != SQLITE_DONE) return failed();
    c.noteSideFiles(target);
    if (!c.wal) c.watch.take(target);

    if (backlogWipe) disk.clear();
    for (auto& [key, value] : backlog) {
        if (value)
            disk.insert_or_assign(key, std::move(*value));
        else
            disk.erase(key);
    }
    backlog.clear();
    backlogWipe = false;
    stranded.store(false, std::memory_order_release);
    saved.store(backlogLast, std::memory_order_release);
    // After the units are counted: a checkpoint makes no frame wait longer to be on disk. A
    // passive one never waits on readers; what it cannot fold in now, a later one does. Never
    // into a file put in place of ours: the next pass finds it and moves on.
    if (c.journalFrames >= kCheckpointFrames && !gone(c.watch.look(target))) {
        sqlite3_wal_checkpoint_v2(c.db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        c.watch.take(target);
    }
    return true;
}

SettingsStore::SettingsStore() = default;
SettingsStore::~SettingsStore() { close(); }

void SettingsStore::adopt(ValueMap rows) {
    // Writes made before the file was read still count, on top of what it holds.
    if (wipe_) rows.clear();
    for (const auto& key : dirty_) {
        if (auto it = values_.find(key); it != values_.end())
            rows.insert_or_assign(key, it->second);
        else
            rows.erase(key);
    }
    values_ = std::move(rows);
}

bool SettingsStore::open(const std::string& path) {
    if (isOpen()) close();
    auto inMemory = [&](const std::string& why, std::string_view file) {
        Debug::LogError(fmt::format(
            "cannot open settings file {} ({}); settings stay in memory only{}", path, why, file));
        return false;
    };
    Opened opened;
    auto attach = [&] {
        const OpenResult result = connect(path, opened);
        for (const auto& w : opened.warnings) Debug::LogWarning(w);
        opened.warnings.clear();
        return result;
    };
    const OpenResult result = attach();
    if (result == OpenResult::Corrupt) {
        std::string aside, moveError;
        if (!moveAside(path, aside, moveError)) {
            Debug::LogError(fmt::format(
                "settings file {} cannot be used ({}) and moving it to {} failed ({}); settings "
                "stay in memory only",
                path, opened.why, aside, moveError));
            return false;
        }
        Debug::LogError(fmt::format(
            "settings file {} cannot be used ({}); moved it to {} and starting with empty settings",
            path, opened.why, aside));
        if (attach() != OpenResult::Ok) return inMemory(opened.why, "");
    } else if (result != OpenResult::Ok) {
        // The file stays where and as it is, so the next launch that can write finds the
        // progress; this run shows what it could read and saves nothing.
        std::error_code ec;
        if (!fs::is_regular_file(path, ec)) return inMemory(opened.why, "");
        int skipped = 0;
        std::optional<Rows> rows = readOnlyRows(path, skipped);
        if (!rows) return inMemory(opened.why, " and the file is left as it is");
        const std::size_t count = rows->size();
        adopt(std::move(*rows));
        Debug::LogError(fmt::format(
            "cannot save settings to {} ({}); read {} settings from it{}; changes stay in memory "
            "only and the file is left as it is",
            path, opened.why, count,
            skipped > 0 ? fmt::format(", skipped {} unreadable entries", skipped) : ""));
        return false;
    }

    auto writer = std::make_unique<Writer>();
    writer->path = path;
    writer->target = path;
    writer->conn = std::move(opened.conn);
    writer->disk = opened.rows;
    writer->saved = handed_;
    writer->backlogLast = handed_;
    adopt(std::move(opened.rows));
    try {
        writer->thread = std::thread(&Writer::run, writer.get());
    } catch (const std::system_error& e) {
        return inMemory(fmt::format("cannot start its writer: {}", e.what()), "");
    }
    writer_ = std::move(writer);
    path_ = path;
    return true;
}

void SettingsStore::close() {
    if (!writer_) return;
    commit();
    Writer& w = *writer_;
    w.handOver(true);
    {
        std::lock_guard lock(w.mu);
        w.stop = true;
    }
    w.wake.notify_one();
    w.thread.join();
    report(true);
    // What the writer could not save is pending again, as if written before the next open().
    if (w.behind()) {
        wipe_ = wipe_ || w.backlogWipe;
        for (const auto& entry : w.backlog) dirty_.insert(entry.first);
    }
    saved_ = w.saved;
    handed_ = saved_;
    const std::string path = std::move(w.path);
    writer_.reset();
    path_.clear();
    if (hasPending())
        Debug::LogError(fmt::format("closing settings file {} with {} changes not saved", path,
                                    dirty_.size() + (wipe_ ? 1 : 0)));
}

bool SettingsStore::isOpen() const { return writer_ != nullptr; }
const std::string& SettingsStore::path() const { return path_; }

const SettingsStore::Value* SettingsStore::find(const std::string& key) const {
    auto it = values_.find(key);
    return it == values_.end() ? nullptr : &it->second;
}

int SettingsStore::GetInt(const std::string& key) const { return GetInt(key, 0); }
int SettingsStore::GetInt(const std::string& key, int defaultValue) const {
    const Value* v = find(key);
    const int* i = v ? std::get_if<int>(v) : nullptr;
    return i ? *i : defaultValue;
}

float SettingsStore::GetFloat(const std::string& key) const { return GetFloat(key, 0.0f); }
float SettingsStore::GetFloat(const std::string& key, float defaultValue) const {
    const Value* v = find(key);
    const float* f = v ? std::get_if<float>(v) : nullptr;
    return f ? *f : defaultValue;
}

std::string SettingsStore::GetString(const std::string& key) const { return GetString(key, ""); }
std::string SettingsStore::GetString(const std::string& key,
                                     const std::string& defaultValue) const {
    const Value* v = find(key);
    const std::string* s = v ? std::get_if<std::string>(v) : nullptr;
    return s ? *s : defaultValue;
}

void SettingsStore::set(const std::string& key, Value value) {
    auto [it, added] = values_.try_emplace(key, std::move(value));  // moves only if added
    if (!added) {
        // While a file is attached, memory mirrors it plus the units on their way, so an
        // unchanged value needs no write; controllers that write back every frame then cost
        // nothing on disk.
        if (isOpen() && sameValue(it->second, value)) return;
        it->second = std::move(value);
    }
    dirty_.insert(key);
}

void SettingsStore::SetInt(const std::string& key, int value) {
    set(key, Value(std::in_place_index<0>, value));
}
void SettingsStore::SetFloat(const std::string& key, float value) {
    set(key, Value(std::in_place_index<1>, value));
}
void SettingsStore::SetString(const std::string& key, const std::string& value) {
    set(key, Value(std::in_place_index<2>, value));
}

bool SettingsStore::HasKey(const std::string& key) const { return values_.contains(key); }

void SettingsStore::DeleteKey(const std::string& key) {
    // Before open() the file's keys are unknown, so the delete is queued either way.
    if (values_.erase(key) > 0 || !isOpen()) dirty_.insert(key);
}

void SettingsStore::DeleteAll() {
    values_.clear();
    dirty_.clear();
    wipe_ = true;
}

std::uint64_t SettingsStore::saved() const {
    return writer_ ? writer_->saved.load(std::memory_order_acquire) : saved_;
}

bool SettingsStore::hasPending() const {
    return wipe_ || !dirty_.empty() || saved() < handed_ ||
           (writer_ && writer_->stranded.load(std::memory_order_acquire));
}

void SettingsStore::report(bool wait) {
    Writer& w = *writer_;
    if (!w.news.load(std::memory_order_acquire)) return;
    std::vector<LogLine> lines;
    {
        std::unique_lock lock(w.mu, std::try_to_lock);
        if (!lock.owns_lock()) {
            if (!wait) return;  // a later frame logs it
            lock.lock();
        }
        lines.swap(w.outbox);
        w.news.store(false, std::memory_order_relaxed);
    }
    for (const auto& line : lines) Logger::write(line.level, line.text);
}

std::uint64_t SettingsStore::commit() {
    if (!writer_) return 0;
    Writer& w = *writer_;
    report(false);
    if (!wipe_ && dirty_.empty()) {
        w.handOver(false);
        return 0;
    }
    Writer::Unit unit = w.fresh();
    unit.number = ++handed_;
    unit.wipe = wipe_;
    unit.writes.reserve(dirty_.size());
    for (const auto& key : dirty_) {
        if (auto it = values_.find(key); it != values_.end())
            unit.writes.emplace_back(key, it->second);
        else if (!wipe_)
            unit.writes.emplace_back(key, std::nullopt);
    }
    dirty_.clear();
    wipe_ = false;
    w.outgoing.push_back(std::move(unit));
    w.handOver(false);
    return handed_;
}

bool SettingsStore::flush() {
    if (!writer_) return !hasPending();
    commit();
    Writer& w = *writer_;
    w.handOver(true);
    std::unique_lock lock(w.mu);
    const std::uint64_t ticket = ++w.flushAsked;
    w.wake.notify_one();
    w.tried.wait(lock, [&] { return w.flushDone >= ticket; });
    lock.unlock();
    report(true);
    return !hasPending();
}

std::vector<SettingsStore::Entry> SettingsStore::entries() const {
    std::vector<Entry> out;
    out.reserve(values_.size());
    for (const auto& [key, value] : values_) {
        Entry e{key, Type::Int, 0, 0.0f, {}};
        if (const int* i = std::get_if<int>(&value)) {
            e.i = *i;
        } else if (const float* f = std::get_if<float>(&value)) {
            e.type = Type::Float;
            e.f = *f;
        } else {
            e.type = Type::String;
            e.s = std::get<std::string>(value);
        }
        out.push_back(std::move(e));
    }
    std::sort(out.begin(), out.end(), [](const Entry& a, const Entry& b) { return a.key < b.key; });
    return out;
}

SettingsStore& Prefs() {
    // Touch the log first so it is destroyed after the store, which may log while saving at exit.
    static const bool logReady = (Logger::captured(), true);
    (void)logReady;
    static SettingsStore store;
    return store;
}

}  // namespace eng
