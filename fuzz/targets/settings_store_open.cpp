// The settings store opening whatever it finds in the data folder, and saving and closing
// after it, while the disk may fail under it. Input: three bytes of fault plan, then the
// settings file; a "\n--wal--\n" line splits off its journal.
//   plan[0] % 12: which kind of disk call fails (0: none), plan[1]: from which call of that
//   kind on, plan[2] & 1: every call from then on (a full disk) or only that one.
// Saving happens on the store's writer thread, so the faults meet it there.
// Promises: nothing crashes or throws; only a file SQLite itself finds corrupt or not a
// database is moved aside, byte for byte; with no fault, whatever SQLite can read from the
// file the store shows, and a file it does not take over stays untouched; whatever fails,
// the two frames saved after opening reach the disk whole and in order or not at all, a frame
// is there when the store said it saved it, and nothing that could be read before is lost.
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
#include "tests/store/disk_shim.h"

namespace {
namespace fs = std::filesystem;
using gearloft::fuzz::violated;
using gearloft::testing::DiskCall;
using gearloft::testing::kDiskCallKinds;

// ---- The planned disk faults, played through the shim on whichever thread saves ----

struct Plan {
    int kind = 0;  // 0: none, else the DiskCall after it
    int at = 0;
    bool persistent = false;
    bool armed = false;
    int seen[kDiskCallKinds] = {};
};
Plan plan;

bool fails(DiskCall call) {
    if (!plan.armed || plan.kind != int(call) + 1) return false;
    const int n = plan.seen[int(call)]++;
    // A wal-index lock that never comes free makes SQLite itself sleep about ten seconds per
    // statement before giving up, which no caller can shorten: only brief holders are played.
    const bool persistent = plan.persistent && call != DiskCall::ShmLock;
    return n == plan.at || (persistent && n > plan.at);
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
const std::string kFrameLevel = "fuzz.frame.level";

void run(const std::uint8_t* data, std::size_t size) {
    std::string_view in(reinterpret_cast<const char*>(data), size);
    Plan p;
    if (in.size() >= 3) {
        p.kind = std::uint8_t(in[0]) % (kDiskCallKinds + 1);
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
    const bool faulty = p.kind != 0;
    // A fuzzed file could already hold the frame written below.
    const bool frameKnown = before.readable.contains(kFrameInt) ||
                            before.readable.contains(kFrameText) ||
                            before.readable.contains(kFrameLevel);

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

    // Two frames: the first tried alone, the second left to the close.
    plan.armed = true;
    store.SetInt(kFrameInt, 1234);
    store.SetString(kFrameText, "frame");
    const bool firstSaid = store.flush() && opened;
    store.SetInt(kFrameInt, 5678);
    store.SetInt(kFrameLevel, 2);
    store.commit();
    if (store.GetInt(kFrameInt) != 5678 || store.GetString(kFrameText) != "frame" ||
        store.GetInt(kFrameLevel) != 2)
        violated("the frames' values are gone from memory");
    store.close();
    plan.armed = false;
    const bool bothSaid = opened && !store.hasPending();

    eng::SettingsStore next;
    next.open(db.string());
    if (!before.corrupt && movedAside(dir / "data").size() != aside.size())
        violated("a readable save was found corrupt at the next launch");
    if (!frameKnown) {
        const int coins = next.GetInt(kFrameInt);
        const bool name = next.GetString(kFrameText) == "frame";
        const bool level = next.GetInt(kFrameLevel) == 2;
        const bool none = coins != 1234 && coins != 5678 && !name && !level;
        const bool first = coins == 1234 && name && !level;
        const bool both = coins == 5678 && name && level;
        if (!opened && !none) violated("a store running in memory wrote to the file");
        // A corrupt file may only show its damage once the next launch reads other pages.
        if (!before.corrupt) {
            if (coins == 5678 && level && !name)
                violated("a later frame reached the file without an earlier one");
            if (!none && !first && !both) violated("half a frame reached the file");
            if ((bothSaid && !both) || (firstSaid && !first && !both))
                violated("a frame reported saved is not in the file");
        }
    }
    if (aside.empty() && !before.corrupt && !before.triggers)
        for (const auto& [key, value] : before.readable)
            if (key != kFrameInt && key != kFrameText && key != kFrameLevel &&
                !holds(next, key, value))
                violated("a readable setting was lost");
    next.close();
    fs::remove_all(dir);
}

}  // namespace

FUZZ_TARGET(settings_store_open) {
    eng::Logger::setEcho(false);
    eng::Logger::clear();
    gearloft::testing::DiskShim shim([](DiskCall call, std::string_view) { return fails(call); });
    try {
        run(data, size);
    } catch (const std::exception& e) {
        violated(std::string("threw: ") + e.what());
    } catch (...) {
        violated("threw something");
    }
    plan = Plan{};
    eng::Logger::clear();
    eng::Logger::setEcho(true);
}
