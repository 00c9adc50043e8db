#include "platform/store/settings_store.h"

#include <fmt/chrono.h>
#include <fmt/format.h>
#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <limits>
#include <optional>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <variant>

#include "platform/core/log.h"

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

int run(sqlite3_stmt* s) {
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

// Picks "<path>.corrupt-<UTC time>" and moves the file and its side files there together, so
// the moved copy still opens with whatever its journal held.
bool moveAside(const std::string& path, std::string& aside, std::string& error) {
    static constexpr std::array<const char*, 3> kSideFiles = {"-wal", "-shm", "-journal"};
    const std::string stamp = fmt::format("{:%Y%m%dT%H%M%SZ}", fmt::gmtime(std::time(nullptr)));
    auto taken = [](const std::string& name) {
        std::error_code ec;
        if (fs::exists(fs::symlink_status(name, ec))) return true;
        for (const char* side : kSideFiles)
            if (fs::exists(fs::symlink_status(name + side, ec))) return true;
        return false;
    };
    aside = fmt::format("{}.corrupt-{}", path, stamp);
    // A second bad file within the same second must not replace the first one.
    for (int n = 2; taken(aside); ++n) aside = fmt::format("{}.corrupt-{}-{}", path, stamp, n);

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

}  // namespace

struct SettingsStore::Connection {
    sqlite3* db = nullptr;
    sqlite3_stmt* upsert = nullptr;
    sqlite3_stmt* erase = nullptr;
    sqlite3_stmt* eraseAll = nullptr;
    sqlite3_stmt* begin = nullptr;
    sqlite3_stmt* commit = nullptr;
    sqlite3_stmt* rollback = nullptr;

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

SettingsStore::SettingsStore() = default;
SettingsStore::~SettingsStore() { close(); }

SettingsStore::OpenResult SettingsStore::connect(const std::string& path, std::string& why) {
    std::error_code ec;
    const auto status = fs::status(path, ec);
    const bool existed = fs::exists(status);
    if (existed && !fs::is_regular_file(status)) {
        why = "not a regular file";
        return OpenResult::Failed;
    }
    // Only a file that was already there can be bad; a failure on a new one is the folder's.
    auto fail = [&](int rc, std::string what) {
        why = std::move(what);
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
        why = "it holds no settings table";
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
    for (const auto& [sql, out] : statements) {
        rc = conn->prepare(sql, out);
        // A plain SQL error here means the table's columns are not the ones we write.
        if (rc == SQLITE_ERROR) {
            why = fmt::format("wrong settings table: {}", conn->error());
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
        why = "the file is read-only";
        return OpenResult::Failed;
    }

    {
        Stmt q;
        rc = sqlite3_prepare_v2(conn->db, "PRAGMA journal_mode = WAL", -1, &q.s, nullptr);
        if (rc == SQLITE_OK) rc = sqlite3_step(q.s);
        if (rc != SQLITE_ROW) return fail(rc, conn->error());
        const auto* mode = reinterpret_cast<const char*>(sqlite3_column_text(q.s, 0));
        // Still safe in the old journal mode, only slower per frame.
        if (!mode || std::string_view(mode) != "wal")
            Debug::LogWarning(fmt::format("settings file {}: WAL journal not available", path));
    }
    // No busy timeout on purpose: a locked file must not stall the frame; the commit fails and
    // the next frame retries.
    rc = sqlite3_exec(conn->db, "PRAGMA synchronous = NORMAL", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return fail(rc, conn->error());

    sqlite3_db_config(conn->db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);

    if (skipped > 0)
        Debug::LogWarning(
            fmt::format("settings file {}: skipped {} unreadable entries", path, skipped));
    adopt(std::move(rows));
    conn_ = std::move(conn);
    return OpenResult::Ok;
}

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
    std::string why;
    OpenResult result = connect(path, why);
    if (result == OpenResult::Corrupt) {
        std::string aside, moveError;
        if (!moveAside(path, aside, moveError)) {
            Debug::LogError(fmt::format(
                "settings file {} cannot be used ({}) and moving it to {} failed ({}); settings "
                "stay in memory only",
                path, why, aside, moveError));
            return false;
        }
        Debug::LogError(fmt::format(
            "settings file {} cannot be used ({}); moved it to {} and starting with empty settings",
            path, why, aside));
        if (connect(path, why) != OpenResult::Ok) return inMemory(why, "");
    } else if (result != OpenResult::Ok) {
        // The file stays where and as it is, so the next launch that can write finds the
        // progress; this run shows what it could read and saves nothing.
        std::error_code ec;
        if (!fs::is_regular_file(path, ec)) return inMemory(why, "");
        int skipped = 0;
        std::optional<Rows> rows = readOnlyRows(path, skipped);
        if (!rows) return inMemory(why, " and the file is left as it is");
        const std::size_t count = rows->size();
        adopt(std::move(*rows));
        Debug::LogError(fmt::format(
            "cannot save settings to {} ({}); read {} settings from it{}; changes stay in memory "
            "only and the file is left as it is",
            path, why, count,
            skipped > 0 ? fmt::format(", skipped {} unreadable entries", skipped) : ""));
        return false;
    }
    path_ = path;
    failing_ = false;
    return true;
}

void SettingsStore::close() {
    if (!isOpen()) return;
    commit();
    if (hasPending())
        Debug::LogError(fmt::format("closing settings file {} with {} changes not saved", path_,
                                    dirty_.size() + (wipe_ ? 1 : 0)));
    conn_.reset();
    path_.clear();
    failing_ = false;
}

bool SettingsStore::isOpen() const { return !path_.empty(); }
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
        // While a file is attached, memory mirrors it plus the queue, so an unchanged value
        // needs no write; controllers that write back every frame then cost nothing on disk.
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

bool SettingsStore::hasPending() const { return wipe_ || !dirty_.empty(); }

bool SettingsStore::writePending(std::string& why) {
    Connection& c = *conn_;
    auto failed = [&] {
        why = c.error();
        // Some errors roll back by themselves; otherwise drop the half-written frame here.
        if (!sqlite3_get_autocommit(c.db)) run(c.rollback);
        return false;
    };
    if (run(c.begin) != SQLITE_DONE) return failed();
    if (wipe_ && run(c.eraseAll) != SQLITE_DONE) return failed();
    for (const auto& key : dirty_) {
        auto it = values_.find(key);
        if (it == values_.end()) {
            if (wipe_) continue;  // already gone with the wipe
            sqlite3_bind_text64(c.erase, 1, key.data(), key.size(), SQLITE_STATIC, SQLITE_UTF8);
            if (run(c.erase) != SQLITE_DONE) return failed();
            continue;
        }
        sqlite3_stmt* s = c.upsert;
        int rc = sqlite3_bind_text64(s, 1, key.data(), key.size(), SQLITE_STATIC, SQLITE_UTF8);
        const Value& v = it->second;
        if (const int* i = std::get_if<int>(&v)) {
            if (rc == SQLITE_OK) rc = sqlite3_bind_int(s, 2, kDiskInt);
            if (rc == SQLITE_OK) rc = sqlite3_bind_int(s, 3, *i);
        } else if (const float* f = std::get_if<float>(&v)) {
            if (rc == SQLITE_OK) rc = sqlite3_bind_int(s, 2, kDiskFloat);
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
            if (rc == SQLITE_OK) rc = sqlite3_bind_int(s, 2, kDiskString);
            if (rc == SQLITE_OK)
                rc =
                    sqlite3_bind_text64(s, 3, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8);
        }
        // A failed bind would leave a NULL in place of the value; never write that.
        if (rc != SQLITE_OK || run(s) != SQLITE_DONE) return failed();
    }
    if (run(c.commit) != SQLITE_DONE) return failed();
    return true;
}

bool SettingsStore::reconnect(std::string& why) {
    // The old handle would keep writing into the deleted file, and all of it would vanish at
    // exit: start a new file and write everything held in memory.
    conn_.reset();
    wipe_ = true;
    for (const auto& entry : values_) dirty_.insert(entry.first);
    if (connect(path_, why) != OpenResult::Ok) return false;
    Debug::LogWarning(
        fmt::format("settings file {} was removed; writing all settings to a new one", path_));
    return writePending(why);
}

void SettingsStore::commit() {
    if (!isOpen() || !hasPending()) return;
    std::error_code ec;
    const bool lost = !conn_ || (!fs::exists(path_, ec) && !ec);
    std::string why;
    if (lost ? reconnect(why) : writePending(why)) {
        wipe_ = false;
        dirty_.clear();
        if (failing_) Debug::Log(fmt::format("settings saved to {} again", path_));
        failing_ = false;
        return;
    }
    if (!failing_)
        Debug::LogError(fmt::format(
            "cannot save settings to {} ({}); keeping the changes in memory and retrying", path_,
            why));
    failing_ = true;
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
