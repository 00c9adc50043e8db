// The settings store opening whatever it finds in the data folder, and saving and closing
// after it, while the disk may fail under it. Input: three bytes of fault plan, then the
// settings file; a "\n--wal--\n" line splits off its journal.
//   plan[0] % 12: which kind of disk call fails (0: none), plan[1]: from which call of that
//   kind on, plan[2] & 1: every call from then on (a full disk) or only that one.
// Promises: nothing crashes or throws; only a file SQLite itself finds corrupt or not a
// database is moved aside, byte for byte; with no fault, whatever SQLite can read from the
// file the store shows, and a file it does not take over stays untouched; whatever fails,
// the frame saved after opening is on disk whole or not at all, it is there when the store
// said it saved it, and nothing that could be read before is lost.
// No seed folder of its own: the hand-made saves in fuzz/regressions/ are the seeds.
// fuzz-seeds:
#include <sqlite3.h>
#include <unistd.h>

#include <bit>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <variant>

#include "fuzz/fuzz_target.h"
#include "platform/core/log.h"
#include "platform/store/settings_store.h"

namespace {
namespace fs = std::filesystem;
using gearloft::fuzz::violated;

// ---- A VFS that passes everything to the real one, failing the planned calls ----

enum class Fault {
    None,
    Open,
    Read,
    Write,
    Sync,
    Truncate,
    FileSize,
    Lock,
    ShmMap,
    ShmLock,
    Access,
    Delete,
    Count
};

struct Plan {
    Fault kind = Fault::None;
    int at = 0;
    bool persistent = false;
    bool armed = false;
    int seen[int(Fault::Count)] = {};
};
Plan plan;

bool fails(Fault f) {
    if (!plan.armed || plan.kind != f) return false;
    const int n = plan.seen[int(f)]++;
    // A wal-index lock that never comes free makes SQLite itself sleep about ten seconds per
    // statement before giving up, which no caller can shorten: only brief holders are played.
    const bool persistent = plan.persistent && f != Fault::ShmLock;
    return n == plan.at || (persistent && n > plan.at);
}

sqlite3_vfs* realVfs = nullptr;

struct FaultFile {
    sqlite3_file base;
    sqlite3_file* real;  // the real VFS's file, right behind this struct
};
sqlite3_file* real(sqlite3_file* f) { return reinterpret_cast<FaultFile*>(f)->real; }
const sqlite3_io_methods* io(sqlite3_file* f) { return real(f)->pMethods; }

int fClose(sqlite3_file* f) { return io(f)->xClose(real(f)); }
int fRead(sqlite3_file* f, void* buf, int n, sqlite3_int64 off) {
    return fails(Fault::Read) ? SQLITE_IOERR_READ : io(f)->xRead(real(f), buf, n, off);
}
int fWrite(sqlite3_file* f, const void* buf, int n, sqlite3_int64 off) {
    return fails(Fault::Write) ? SQLITE_FULL : io(f)->xWrite(real(f), buf, n, off);
}
int fTruncate(sqlite3_file* f, sqlite3_int64 size) {
    return fails(Fault::Truncate) ? SQLITE_IOERR_TRUNCATE : io(f)->xTruncate(real(f), size);
}
int fSync(sqlite3_file* f, int flags) {
    return fails(Fault::Sync) ? SQLITE_IOERR_FSYNC : io(f)->xSync(real(f), flags);
}
int fFileSize(sqlite3_file* f, sqlite3_int64* size) {
    return fails(Fault::FileSize) ? SQLITE_IOERR_FSTAT : io(f)->xFileSize(real(f), size);
}
// Another process holding the lock.
int fLock(sqlite3_file* f, int level) {
    return fails(Fault::Lock) ? SQLITE_BUSY : io(f)->xLock(real(f), level);
}
int fUnlock(sqlite3_file* f, int level) { return io(f)->xUnlock(real(f), level); }
int fCheckReservedLock(sqlite3_file* f, int* out) {
    return io(f)->xCheckReservedLock(real(f), out);
}
int fFileControl(sqlite3_file* f, int op, void* arg) {
    return io(f)->xFileControl(real(f), op, arg);
}
int fSectorSize(sqlite3_file* f) { return io(f)->xSectorSize(real(f)); }
int fDeviceCharacteristics(sqlite3_file* f) { return io(f)->xDeviceCharacteristics(real(f)); }
int fShmMap(sqlite3_file* f, int page, int size, int extend, void volatile** out) {
    if (fails(Fault::ShmMap)) return SQLITE_IOERR_SHMSIZE;
    return io(f)->xShmMap(real(f), page, size, extend, out);
}
int fShmLock(sqlite3_file* f, int offset, int n, int flags) {
    if ((flags & SQLITE_SHM_LOCK) && fails(Fault::ShmLock)) return SQLITE_BUSY;
    return io(f)->xShmLock(real(f), offset, n, flags);
}
void fShmBarrier(sqlite3_file* f) { io(f)->xShmBarrier(real(f)); }
int fShmUnmap(sqlite3_file* f, int deleteFlag) { return io(f)->xShmUnmap(real(f), deleteFlag); }

// Version 2: shared memory but no memory-mapped reads, which the store does not turn on.
const sqlite3_io_methods kFaultIo = {
    2,
    fClose,
    fRead,
    fWrite,
    fTruncate,
    fSync,
    fFileSize,
    fLock,
    fUnlock,
    fCheckReservedLock,
    fFileControl,
    fSectorSize,
    fDeviceCharacteristics,
    fShmMap,
    fShmLock,
    fShmBarrier,
    fShmUnmap,
    nullptr,
    nullptr,
};

int vOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
    auto* f = reinterpret_cast<FaultFile*>(file);
    f->base.pMethods = nullptr;
    f->real = reinterpret_cast<sqlite3_file*>(f + 1);
    f->real->pMethods = nullptr;
    if (fails(Fault::Open)) return SQLITE_CANTOPEN;  // out of descriptors, no permission
    const int rc = realVfs->xOpen(realVfs, name, f->real, flags, outFlags);
    if (f->real->pMethods) f->base.pMethods = &kFaultIo;  // SQLite closes what has methods
    return rc;
}
int vDelete(sqlite3_vfs*, const char* name, int syncDir) {
    return fails(Fault::Delete) ? SQLITE_IOERR_DELETE : realVfs->xDelete(realVfs, name, syncDir);
}
int vAccess(sqlite3_vfs*, const char* name, int flags, int* out) {
    return fails(Fault::Access) ? SQLITE_IOERR_ACCESS : realVfs->xAccess(realVfs, name, flags, out);
}
int vFullPathname(sqlite3_vfs*, const char* name, int n, char* out) {
    return realVfs->xFullPathname(realVfs, name, n, out);
}
void* vDlOpen(sqlite3_vfs*, const char* name) { return realVfs->xDlOpen(realVfs, name); }
void vDlError(sqlite3_vfs*, int n, char* out) { realVfs->xDlError(realVfs, n, out); }
void (*vDlSym(sqlite3_vfs*, void* handle, const char* name))(void) {
    return realVfs->xDlSym(realVfs, handle, name);
}
void vDlClose(sqlite3_vfs*, void* handle) { realVfs->xDlClose(realVfs, handle); }
int vRandomness(sqlite3_vfs*, int n, char* out) { return realVfs->xRandomness(realVfs, n, out); }
int vSleep(sqlite3_vfs*, int us) { return realVfs->xSleep(realVfs, us); }
int vCurrentTime(sqlite3_vfs*, double* out) { return realVfs->xCurrentTime(realVfs, out); }
int vGetLastError(sqlite3_vfs*, int n, char* out) {
    return realVfs->xGetLastError(realVfs, n, out);
}
int vCurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* out) {
    return realVfs->xCurrentTimeInt64(realVfs, out);
}

sqlite3_vfs& faultVfs() {
    static sqlite3_vfs vfs = [] {
        realVfs = sqlite3_vfs_find(nullptr);
        sqlite3_vfs v{};
        v.iVersion = 2;
        v.szOsFile = int(sizeof(FaultFile)) + realVfs->szOsFile;
        v.mxPathname = realVfs->mxPathname;
        v.zName = "gearloft-fault";
        v.xOpen = vOpen;
        v.xDelete = vDelete;
        v.xAccess = vAccess;
        v.xFullPathname = vFullPathname;
        v.xDlOpen = vDlOpen;
        v.xDlError = vDlError;
        v.xDlSym = vDlSym;
        v.xDlClose = vDlClose;
        v.xRandomness = vRandomness;
        v.xSleep = vSleep;
        v.xCurrentTime = vCurrentTime;
        v.xGetLastError = vGetLastError;
        v.xCurrentTimeInt64 = vCurrentTimeInt64;
        return v;
    }();
    return vfs;
}

// ---- An independent look at a file, with no faults ----

using Value = std::variant<int, float, std::string>;

bool corruptCode(int rc) { return (rc & 0xff) == SQLITE_CORRUPT || (rc & 0xff) == SQLITE_NOTADB; }

struct Verdict {
    bool corrupt = false;
    bool triggers = false;                  // the file's own SQL may change what the store writes
    std::map<std::string, Value> readable;  // settings the game can use, by SQL alone
};

// The stored format, said in SQL: the type tag picks which value kinds are valid. Keys that
// occur twice in some spelling are left out, as which row wins is the scan's order.
constexpr const char* kReadable =
    "SELECT key, type, value FROM settings WHERE typeof(key) = 'text' AND key IN "
    "(SELECT coalesce(CAST(key AS TEXT), '') FROM settings GROUP BY 1 HAVING count(*) = 1) AND ("
    "(type = 0 AND typeof(value) = 'integer' AND value BETWEEN -2147483648 AND 2147483647) OR "
    "(type = 1 AND typeof(value) = 'real' AND (abs(value) <= 3.4e38 OR abs(value) = 9e999)) OR "
    "(type = 1 AND typeof(value) = 'blob' AND length(value) = 4) OR "
    "(type = 2 AND typeof(value) = 'text'))";

Verdict inspect(const fs::path& db) {
    Verdict v;
    sqlite3* h = nullptr;
    int rc = sqlite3_open_v2(db.c_str(), &h, SQLITE_OPEN_READONLY, nullptr);
    auto query = [&](const char* sql, auto&& onRow) {
        sqlite3_stmt* s = nullptr;
        int r = sqlite3_prepare_v2(h, sql, -1, &s, nullptr);
        if (r == SQLITE_OK)
            while ((r = sqlite3_step(s)) == SQLITE_ROW) onRow(s);
        sqlite3_finalize(s);
        if (corruptCode(r)) v.corrupt = true;
    };
    if (rc != SQLITE_OK) {
        v.corrupt = corruptCode(rc);
    } else {
        query("PRAGMA integrity_check", [&](sqlite3_stmt* s) {
            const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
            if (!t || std::string_view(t) != "ok") v.corrupt = true;
        });
        query("SELECT 1 FROM sqlite_schema WHERE type = 'trigger'",
              [&](sqlite3_stmt*) { v.triggers = true; });
        query(kReadable, [&](sqlite3_stmt* s) {
            std::string key(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)),
                            std::size_t(sqlite3_column_bytes(s, 0)));
            switch (sqlite3_column_type(s, 2)) {
                case SQLITE_INTEGER:
                    v.readable.emplace(
                        key, Value(std::in_place_index<0>, int(sqlite3_column_int64(s, 2))));
                    break;
                case SQLITE_FLOAT:
                    v.readable.emplace(
                        key, Value(std::in_place_index<1>, float(sqlite3_column_double(s, 2))));
                    break;
                case SQLITE_BLOB: {
                    std::uint32_t bits = 0;
                    const auto* b = static_cast<const unsigned char*>(sqlite3_column_blob(s, 2));
                    for (int i = 3; i >= 0; --i) bits = bits << 8 | b[i];
                    v.readable.emplace(key,
                                       Value(std::in_place_index<1>, std::bit_cast<float>(bits)));
                    break;
                }
                default:
                    v.readable.emplace(
                        key,
                        Value(std::in_place_index<2>,
                              std::string(reinterpret_cast<const char*>(sqlite3_column_text(s, 2)),
                                          std::size_t(sqlite3_column_bytes(s, 2)))));
            }
        });
    }
    sqlite3_close(h);
    return v;
}

bool holds(const eng::SettingsStore& store, const std::string& key, const Value& value) {
    switch (value.index()) {
        case 0:
            return store.GetInt(key, ~std::get<0>(value)) == std::get<0>(value);
        case 1: {
            const float f = std::get<1>(value);
            const float other = std::bit_cast<float>(std::bit_cast<std::uint32_t>(f) ^ 1u);
            return std::bit_cast<std::uint32_t>(store.GetFloat(key, other)) ==
                   std::bit_cast<std::uint32_t>(f);
        }
        default:
            return store.GetString(key, std::get<2>(value) + "?") == std::get<2>(value);
    }
}

// ---- Files ----

std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
void writeFile(const fs::path& p, std::string_view bytes) {
    std::ofstream(p, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}
// Main files moved aside, without their side files.
std::set<fs::path> movedAside(const fs::path& dir) {
    auto endsWith = [](const std::string& s, std::string_view end) {
        return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
    };
    std::set<fs::path> out;
    for (const auto& e : fs::directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        if (name.find(".corrupt-") != std::string::npos && !endsWith(name, "-wal") &&
            !endsWith(name, "-shm") && !endsWith(name, "-journal"))
            out.insert(e.path());
    }
    return out;
}

fs::path workDir() {
    const fs::path base =
        fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    return base / ("gearloft-fuzz-store-" + std::to_string(::getpid()));
}

constexpr std::string_view kWalMark = "\n--wal--\n";
const std::string kFrameInt = "fuzz.frame.coins";
const std::string kFrameText = "fuzz.frame.name";

void run(const std::uint8_t* data, std::size_t size) {
    std::string_view in(reinterpret_cast<const char*>(data), size);
    Plan p;
    if (in.size() >= 3) {
        p.kind = Fault(std::uint8_t(in[0]) % int(Fault::Count));
        p.at = std::uint8_t(in[1]);
        p.persistent = (std::uint8_t(in[2]) & 1) != 0;
        in.remove_prefix(3);
    }
    std::string_view dbBytes = in, walBytes;
    const bool withWal = in.find(kWalMark) != std::string_view::npos;
    if (withWal) {
        dbBytes = in.substr(0, in.find(kWalMark));
        walBytes = in.substr(in.find(kWalMark) + kWalMark.size());
    }

    const fs::path dir = workDir();
    fs::remove_all(dir);
    fs::create_directories(dir / "data");
    fs::create_directories(dir / "look");
    const fs::path db = dir / "data" / "settings.db";
    writeFile(db, dbBytes);
    writeFile(dir / "look" / "settings.db", dbBytes);
    if (withWal) {
        writeFile(db.string() + "-wal", walBytes);
        writeFile(dir / "look" / "settings.db-wal", walBytes);
    }
    const Verdict before = inspect(dir / "look" / "settings.db");
    const bool faulty = p.kind != Fault::None;
    // A fuzzed file could already hold the frame written below.
    const bool frameKnown =
        before.readable.contains(kFrameInt) || before.readable.contains(kFrameText);

    plan = p;
    plan.armed = true;
    eng::SettingsStore store;
    const bool opened = store.open(db.string());
    plan.armed = false;

    const auto aside = movedAside(dir / "data");
    if (!aside.empty()) {
        if (!before.corrupt) violated("a file SQLite reads without complaint was moved aside");
        if (aside.size() != 1) violated("one bad file was moved aside more than once");
        const fs::path& moved = *aside.begin();
        if (readFile(moved) != dbBytes) violated("the file moved aside is not the file found");
        if (withWal && readFile(moved.string() + "-wal") != walBytes)
            violated("the journal moved aside is not the journal found");
    } else if (!faulty && !before.corrupt) {
        for (const auto& [key, value] : before.readable)
            if (!holds(store, key, value)) violated("a readable setting is missing after open");
        if (!opened) {
            if (readFile(db) != dbBytes) violated("a file left in place was changed");
            if (readFile(db.string() + "-wal") != walBytes)
                violated("the journal of a file left in place was changed");
        }
    }

    plan.armed = true;
    store.SetInt(kFrameInt, 1234);
    store.SetString(kFrameText, "frame");
    store.commit();
    if (store.GetInt(kFrameInt) != 1234 || store.GetString(kFrameText) != "frame")
        violated("the frame's values are gone from memory");
    store.close();
    plan.armed = false;
    const bool saidSaved = opened && !store.hasPending();

    eng::SettingsStore next;
    next.open(db.string());
    if (!before.corrupt && movedAside(dir / "data").size() != aside.size())
        violated("a readable save was found corrupt at the next launch");
    if (!frameKnown) {
        const bool hasInt = next.GetInt(kFrameInt) == 1234;
        const bool hasText = next.GetString(kFrameText) == "frame";
        if (!opened && hasInt) violated("a store running in memory wrote to the file");
        // A corrupt file may only show its damage once the next launch reads other pages.
        if (!before.corrupt && hasInt != hasText) violated("half a frame reached the file");
        if (!before.corrupt && saidSaved && !hasInt)
            violated("a frame reported saved is not in the file");
    }
    if (aside.empty() && !before.corrupt && !before.triggers)
        for (const auto& [key, value] : before.readable)
            if (key != kFrameInt && key != kFrameText && !holds(next, key, value))
                violated("a readable setting was lost");
    next.close();
    fs::remove_all(dir);
}

}  // namespace

FUZZ_TARGET(settings_store_open) {
    eng::Logger::setEcho(false);
    eng::Logger::clear();
    sqlite3_vfs_register(&faultVfs(), 1);
    try {
        run(data, size);
    } catch (const std::exception& e) {
        violated(std::string("threw: ") + e.what());
    } catch (...) {
        violated("threw something");
    }
    plan = Plan{};
    sqlite3_vfs_unregister(&faultVfs());
    eng::Logger::clear();
    eng::Logger::setEcho(true);
}
