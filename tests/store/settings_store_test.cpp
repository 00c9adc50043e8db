/*
 * Tests the settings store against real files: values set in memory are handed over frame by frame
 * with commit() or flush(), saved by the store's writer thread, and read back by a second store,
 * by RawDb or as plain bytes. The fixture gives each test its own folder and an empty captured
 * log, since many tests also count what was logged. Faults come from a second connection holding
 * the write lock, a DiskShim under SQLite, files swapped or damaged, a small tmpfs, and helper
 * programs run as separate processes. Many tests end by opening the file again, to see what the
 * next launch would find.
 */
#include "platform/store/settings_store.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <bit>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <mutex>
#include <optional>
#include <regex>
#include <set>
#include <string_view>
#include <thread>

#include "platform/core/log.h"
#include "tests/store/disk_shim.h"

namespace eng {
namespace {
namespace fs = std::filesystem;

// A second, independent look at the file, so tests see what really reached the disk.
class RawDb {
public:
    // SQLite usually hands back a connection even when opening fails, which is why the message can
    // be read from db_ here and the destructor closes it either way. Closing a null pointer does
    // nothing.
    explicit RawDb(const std::string& path) {
        if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                            nullptr) != SQLITE_OK)
            ADD_FAILURE() << "cannot open " << path << ": " << sqlite3_errmsg(db_);
    }
    ~RawDb() { sqlite3_close(db_); }
    RawDb(const RawDb&) = delete;
    RawDb& operator=(const RawDb&) = delete;

    // First column of the first row as text, or nothing when there is no row.
    std::optional<std::string> query(const std::string& sql) {
        sqlite3_stmt* s = nullptr;
        // Three outcomes stay apart: no row leaves it empty, an SQL NULL becomes the text "NULL",
        // and any other value its text form. The text is copied before sqlite3_finalize, which
        // frees the memory it points to. A statement that does not compile fails the test and also
        // returns empty.
        std::optional<std::string> out;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &s, nullptr) != SQLITE_OK) {
            ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db_);
            return out;
        }
        if (sqlite3_step(s) == SQLITE_ROW) {
            const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
            out = t ? t : "NULL";
        }
        sqlite3_finalize(s);
        return out;
    }
    void exec(const char* sql) {
        ASSERT_EQ(sqlite3_exec(db_, sql, nullptr, nullptr, nullptr), SQLITE_OK)
            << sql << ": " << sqlite3_errmsg(db_);
    }

private:
    sqlite3* db_ = nullptr;
};

// A file that is missing reads as an empty string, the same as an empty one. The launch fault test
// relies on this when it compares a -wal that was there neither before nor after.
std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Counts since the last Logger::clear(), which SetUp calls, so a test starts at 0. The comparison
// adds 1 for an error line and 0 for the others.
std::size_t errorsLogged() {
    std::size_t n = 0;
    for (const auto& line : Logger::captured()) n += line.level == LogLevel::Error;
    return n;
}

class SettingsStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test programs running at the same time apart, the counter keeps
        // tests within one process apart, even when they share a name.
        static int counter = 0;
        // Parameterized names hold a '/', which must not become a folder of its own.
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(name.begin(), name.end(), '/', '-');
        dir_ = fs::temp_directory_path() /
               fmt::format("gearloft-store-{}-{}-{}", ::getpid(), ++counter, name);
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        Logger::clear();
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    std::string dbPath() const { return (dir_ / "settings.db").string(); }
    // Files moved aside, sorted by name.
    std::vector<fs::path> movedAside() const { return movedAside(dir_); }
    // Side files moved along with a save match too, so one save can give more than one path.
    // Sorting puts the database first, as its name is the beginning of the name with -wal behind
    // it; that is why the tests may take aside[0] for the database.
    static std::vector<fs::path> movedAside(const fs::path& folder) {
        std::vector<fs::path> out;
        for (const auto& e : fs::directory_iterator(folder))
            if (e.path().filename().string().find(".corrupt-") != std::string::npos)
                out.push_back(e.path());
        std::sort(out.begin(), out.end());
        return out;
    }

    fs::path dir_;
};

// Equality on floats would miss two things the round trip has to keep: -0.0f equals 0.0f, and a
// NaN does not even equal itself. The bit pattern tells them apart.
std::uint32_t bits(float f) { return std::bit_cast<std::uint32_t>(f); }

// A save in the old journal mode with many pages, for damaging its pages.
void writeBigSave(const std::string& path) {
    // 2000 rows of 100 characters and a key come to over 200,000 bytes, so the table spreads over
    // many pages behind the header page. With the DELETE journal mode everything is in the one
    // file once the statement ends, and the temporary RawDb closes it at the end of the line,
    // before the caller starts its damage.
    RawDb(path).exec(
        "PRAGMA journal_mode = DELETE;"
        "CREATE TABLE settings (key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value) "
        "WITHOUT ROWID;"
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
        "INSERT INTO settings SELECT 'key' || i, 2, printf('%.100c', 'x') FROM n");
}

TEST_F(SettingsStoreTest, AllTypesRoundTripAcrossReopen) {
    const float quietNaN = std::bit_cast<float>(std::uint32_t{0x7fc01234});
    const std::vector<std::pair<std::string, float>> floats = {
        {"f.negzero", -0.0f},
        {"f.tenth", 0.1f},
        {"f.max", std::numeric_limits<float>::max()},
        {"f.denorm", std::numeric_limits<float>::denorm_min()},
        {"f.inf", -std::numeric_limits<float>::infinity()},
        {"f.nan", quietNaN},
    };
    const std::vector<std::pair<std::string, std::string>> strings = {
        {"s.empty", ""},
        {"s.utf8", "Müller – 車"},
        {"s.nul", std::string("a\0b", 3)},
        {"s.sql", "x'); DROP TABLE settings; --"},
        {"it's a \"key\"", "odd keys are bound too"},
    };
    {
        SettingsStore store;
        ASSERT_TRUE(store.open(dbPath()));
        EXPECT_TRUE(store.isOpen());
        EXPECT_EQ(store.path(), dbPath());
        store.SetInt("i.min", INT_MIN);
        store.SetInt("i.max", INT_MAX);
        store.SetInt("TotalCoins", 1500);
        for (const auto& [k, v] : floats) store.SetFloat(k, v);
        for (const auto& [k, v] : strings) store.SetString(k, v);
        store.SetInt("retyped", 5);
        // Handed over as an integer first, so that the text set next has to replace a value from
        // an earlier frame and not just one from its own.
        store.commit();
        store.SetString("retyped", "now text");  // a write under a new type replaces the type
        store.close();                           // commits the last frame
        EXPECT_FALSE(store.isOpen());
    }

    SettingsStore store;
    ASSERT_TRUE(store.open(dbPath()));
    EXPECT_EQ(store.GetInt("i.min"), INT_MIN);
    EXPECT_EQ(store.GetInt("i.max"), INT_MAX);
    EXPECT_EQ(store.GetInt("TotalCoins"), 1500);
    for (const auto& [k, v] : floats) EXPECT_EQ(bits(store.GetFloat(k)), bits(v)) << k;
    for (const auto& [k, v] : strings) EXPECT_EQ(store.GetString(k), v) << k;
    EXPECT_EQ(store.GetString("retyped"), "now text");
    EXPECT_EQ(store.GetInt("retyped", -1), -1);

    const auto all = store.entries();
    // Three plain integers, the 6 floats, the 5 strings and the one retyped key: 15 entries.
    ASSERT_EQ(all.size(), 3 + floats.size() + strings.size() + 1);
    EXPECT_TRUE(std::is_sorted(all.begin(), all.end(),
                               [](const auto& a, const auto& b) { return a.key < b.key; }));
    auto entry = [&](const std::string& key) {
        return *std::find_if(all.begin(), all.end(), [&](const auto& e) { return e.key == key; });
    };
    EXPECT_EQ(entry("TotalCoins").type, SettingsStore::Type::Int);
    EXPECT_EQ(entry("TotalCoins").i, 1500);
    EXPECT_EQ(entry("f.tenth").type, SettingsStore::Type::Float);
    EXPECT_EQ(entry("f.tenth").f, 0.1f);
    EXPECT_EQ(entry("s.utf8").type, SettingsStore::Type::String);
    EXPECT_EQ(entry("s.utf8").s, "Müller – 車");

    // Values are stored typed, so the file stays readable with any SQLite tool.
    RawDb raw(dbPath());
    EXPECT_EQ(raw.query("SELECT typeof(value) FROM settings WHERE key = 'TotalCoins'"), "integer");
    EXPECT_EQ(raw.query("SELECT typeof(value) FROM settings WHERE key = 'f.tenth'"), "real");
    EXPECT_EQ(raw.query("SELECT typeof(value) FROM settings WHERE key = 's.empty'"), "text");
    // The value that looks like SQL was bound as data: the table is still there and no key begins
    // with its x.
    EXPECT_EQ(raw.query("SELECT count(*) FROM settings WHERE key LIKE 'x%'"), "0");
}

TEST_F(SettingsStoreTest, MissingKeysReadAsDefaults) {
    SettingsStore store;
    ASSERT_TRUE(store.open(dbPath()));
    store.SetInt("CurrentGun1", 1);

    EXPECT_EQ(store.GetInt("TotalCoins"), 0);
    EXPECT_EQ(store.GetInt("TotalCoins", 42), 42);
    EXPECT_EQ(store.GetFloat("MusicVolume"), 0.0f);
    EXPECT_EQ(store.GetFloat("MusicVolume", 1.0f), 1.0f);
    EXPECT_EQ(store.GetString("PLayerName"), "");
    EXPECT_EQ(store.GetString("PLayerName", "Driver"), "Driver");
    EXPECT_FALSE(store.HasKey("TotalCoins"));
    // Keys are exact: no case folding, no prefix matching.
    EXPECT_EQ(store.GetInt("CurrentGun10", 7), 7);
    EXPECT_EQ(store.GetInt("currentgun1", 7), 7);
    EXPECT_TRUE(store.HasKey("CurrentGun1"));
}

TEST_F(SettingsStoreTest, ReadUnderAnotherTypeGivesTheDefault) {
    SettingsStore store;
    ASSERT_TRUE(store.open(dbPath()));
    store.SetInt("int", 1);
    store.SetFloat("float", 2.5f);
    store.SetString("string", "3");

    struct Case {
        const char* key;
        int asInt;
        float asFloat;
        std::string asString;
    };
    // Each key gives its value only to the getter of its own type. The default shows through the
    // other two, 0, 0.0f or the "x" passed below; there is no conversion, so the string "3" does
    // not read as 3 and the integer 1 does not read as 1.0.
    const Case cases[] = {
        {"int", 1, 0.0f, "x"},
        {"float", 0, 2.5f, "x"},
        {"string", 0, 0.0f, "3"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(store.GetInt(c.key), c.asInt) << c.key;
        EXPECT_EQ(store.GetFloat(c.key), c.asFloat) << c.key;
        EXPECT_EQ(store.GetString(c.key, "x"), c.asString) << c.key;
        EXPECT_TRUE(store.HasKey(c.key));
    }
    EXPECT_EQ(store.GetInt("float", -9), -9);
    EXPECT_EQ(store.GetFloat("int", -9.0f), -9.0f);
}

TEST_F(SettingsStoreTest, DeletesArePersistedAndWritesAfterDeleteAllSurvive) {
    {
        SettingsStore store;
        ASSERT_TRUE(store.open(dbPath()));
        for (const char* k : {"a", "b", "c", "d"}) store.SetInt(k, 1);
        store.commit();

        store.DeleteKey("d");
        store.commit();

        // The erase cheat followed by the first-run set-up, all in one frame.
        store.DeleteAll();
        // b was set before the wipe and comes back with a new value, e is new, c is set and
        // deleted again, and a falls to the wipe. The order inside the frame decides: b = 5 and e
        // are all that may be left.
        store.SetInt("b", 5);
        store.SetString("e", "new");
        store.SetInt("c", 1);
        store.DeleteKey("c");
        EXPECT_FALSE(store.HasKey("a"));
        store.commit();
    }
    {
        SettingsStore store;
        ASSERT_TRUE(store.open(dbPath()));
        const auto all = store.entries();
        ASSERT_EQ(all.size(), 2u);
        EXPECT_EQ(all[0].key, "b");
        EXPECT_EQ(all[0].i, 5);
        EXPECT_EQ(all[1].key, "e");
        EXPECT_EQ(all[1].s, "new");

        store.DeleteAll();
    }  // the destructor saves the wipe
    SettingsStore store;
    ASSERT_TRUE(store.open(dbPath()));
    EXPECT_TRUE(store.entries().empty());
    EXPECT_EQ(RawDb(dbPath()).query("SELECT count(*) FROM settings"), "0");
}

TEST_F(SettingsStoreTest, FrameWritesReachTheFileOnlyAtCommit) {
    SettingsStore store;
    ASSERT_TRUE(store.open(dbPath()));
    // Opened after the store, so the settings table already exists. It reads through its own
    // connection and so sees only what was really committed to the file, not what the store holds
    // in memory.
    RawDb raw(dbPath());

    store.SetInt("TotalCoins", 200);
    store.SetInt("CurrentGun3", 1);
    store.SetFloat("MusicVolume", 0.5f);
    EXPECT_TRUE(store.hasPending());
    EXPECT_EQ(store.GetInt("TotalCoins"), 200);  // visible in memory at once
    EXPECT_EQ(raw.query("SELECT count(*) FROM settings"), "0");

    store.flush();
    EXPECT_FALSE(store.hasPending());
    EXPECT_EQ(raw.query("SELECT value FROM settings WHERE key = 'TotalCoins'"), "200");
    EXPECT_EQ(raw.query("SELECT value FROM settings WHERE key = 'CurrentGun3'"), "1");
    EXPECT_EQ(raw.query("SELECT value FROM settings WHERE key = 'MusicVolume'"), "0.5");

    // Writing back what is already stored queues nothing.
    store.SetInt("TotalCoins", 200);
    EXPECT_FALSE(store.hasPending());
}

TEST_F(SettingsStoreTest, WritesBeforeOpenAreKeptOverTheFile) {
    {
        SettingsStore store;
        ASSERT_TRUE(store.open(dbPath()));
        store.SetInt("TotalCoins", 10);
        store.SetInt("levelselection", 3);
        store.SetInt("RemoveAds", 1);
    }
    SettingsStore store;
    // Changes made with no file open wait in memory and win over the file when it is opened, key
    // by key: levelselection turns from 3 to 0, RemoveAds goes, and TotalCoins, which was not
    // touched, comes in from the file as 10.
    store.SetInt("levelselection", 0);
    store.DeleteKey("RemoveAds");
    ASSERT_TRUE(store.open(dbPath()));
    EXPECT_EQ(store.GetInt("TotalCoins"), 10);
    EXPECT_EQ(store.GetInt("levelselection", -1), 0);
    EXPECT_FALSE(store.HasKey("RemoveAds"));
    store.close();

    RawDb raw(dbPath());
    EXPECT_EQ(raw.query("SELECT value FROM settings WHERE key = 'levelselection'"), "0");
    EXPECT_EQ(raw.query("SELECT count(*) FROM settings WHERE key = 'RemoveAds'"), "0");
}

TEST_F(SettingsStoreTest, CorruptFileIsMovedAsideAndReplacedByAnEmptyStore) {
    struct Case {
        const char* name;
        void (*make)(const std::string& path);
        bool withWal = false;
    };
    const Case cases[] = {
        {"not a database",
         [](const std::string& path) {
             std::ofstream(path) << "this is not a database, just some text\n";
             std::ofstream(path + "-wal") << "stale journal";
         },
         true},
        {"damaged pages",
         [](const std::string& path) {
             writeBigSave(path);
             // Scribble over the pages after the header page.
             std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
             // The first 4096 bytes, with the header, stay whole, so the file still looks like a
             // database when opened and the damage shows only when pages behind it are read. The
             // junk covers the next 16 blocks of that size, 65,536 bytes.
             f.seekp(4096);
             const std::string junk(16 * 4096, '\x5a');
             f.write(junk.data(), std::streamsize(junk.size()));
         }},
        {"cut short",  // a copy that stopped half way
         [](const std::string& path) {
             writeBigSave(path);
             fs::resize_file(path, fs::file_size(path) / 2);
         }},
    };
    const std::regex asideName(R"(settings\.db\.corrupt-\d{8}T\d{6}Z)");

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        Logger::clear();
        c.make(dbPath());
        const std::string original = readFile(dbPath());

        SettingsStore store;
        ASSERT_TRUE(store.open(dbPath()));
        EXPECT_TRUE(store.entries().empty());

        const auto aside = movedAside();
        ASSERT_FALSE(aside.empty());
        EXPECT_TRUE(std::regex_match(aside[0].filename().string(), asideName))
            << aside[0].filename();
        EXPECT_EQ(readFile(aside[0]), original);  // moved, never rewritten
        if (c.withWal) {
            EXPECT_EQ(readFile(aside[0].string() + "-wal"), "stale journal");
        }

        EXPECT_EQ(errorsLogged(), 1u);
        ASSERT_FALSE(Logger::captured().empty());
        const std::string& line = Logger::captured().back().text;
        EXPECT_NE(line.find(dbPath()), std::string::npos) << line;
        EXPECT_NE(line.find(aside[0].string()), std::string::npos) << line;

        // The fresh store at the old path works like any other.
        store.SetInt("TotalCoins", 7);
        store.close();
        // The same object can be opened again after close(). The error count staying at 1 shows
        // that the fresh file was accepted without another complaint.
        ASSERT_TRUE(store.open(dbPath()));
        EXPECT_EQ(store.GetInt("TotalCoins"), 7);
        EXPECT_EQ(errorsLogged(), 1u);
    }
}

// SQLite reads these fine, so they are somebody's data: never moved, never written.
TEST_F(SettingsStoreTest, ReadableFileThatIsNotOursIsLeftAsItIs) {
    struct Case {
        const char* name;
        const char* sql;
        std::vector<std::pair<std::string, int>> readable;
    };
    // The first file offers nothing the store can use. The second has the right table and columns
    // but no primary key, so its rows can be read though the store will not write to it: open()
    // returns false and entries() still holds both.
    const Case cases[] = {
        {"foreign database", "CREATE TABLE scores (name TEXT, points INTEGER)", {}},
        {"settings table without its key",
         "CREATE TABLE settings (key TEXT, type INTEGER, value);"
         "INSERT INTO settings VALUES ('TotalCoins', 0, 5), ('CurrentGun3', 0, 1)",
         {{"TotalCoins", 5}, {"CurrentGun3", 1}}},
    };
    // Characters that would end the path or start parameters in an SQLite URI.
    const fs::path folder = dir_ / "saves ?mode=rwc#%41";
    const std::string db = (folder / "settings.db").string();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir_);
        fs::create_directories(folder);
        Logger::clear();
        RawDb(db).exec(c.sql);
        const std::string original = readFile(db);

        SettingsStore store;
        EXPECT_FALSE(store.open(db));
        EXPECT_FALSE(store.isOpen());
        ASSERT_EQ(store.entries().size(), c.readable.size());
        for (const auto& [key, value] : c.readable) EXPECT_EQ(store.GetInt(key, -1), value) << key;
        ASSERT_EQ(Logger::captured().size(), 1u);
        EXPECT_EQ(Logger::captured()[0].level, LogLevel::Error);
        EXPECT_TRUE(Logger::contains(db));

        // The run goes on in memory; nothing reaches the file, nothing more is logged.
        store.SetInt("TotalCoins", 900);
        store.commit();
        store.close();
        EXPECT_EQ(store.GetInt("TotalCoins"), 900);
        EXPECT_EQ(Logger::captured().size(), 1u);
        EXPECT_TRUE(movedAside(folder).empty());
        EXPECT_EQ(readFile(db), original);
    }
}

TEST_F(SettingsStoreTest, SecondBadFileInTheSameSecondDoesNotReplaceTheFirst) {
    for (const char* text : {"first bad file", "second bad file"}) {
        // The -wal and -shm of the store made in the first round go too, so the second round meets
        // nothing but its own bad file.
        for (const char* side : {"", "-wal", "-shm"}) fs::remove(dbPath() + side);
        std::ofstream(dbPath()) << text;
        SettingsStore store;
        ASSERT_TRUE(store.open(dbPath()));
    }
    // The name tells times apart only to the second, and both rounds usually fall within one. The
    // contents are compared as a set, so the test does not depend on which of the two names sorts
    // first.
    const auto aside = movedAside();
    ASSERT_EQ(aside.size(), 2u);
    std::set<std::string> contents{readFile(aside[0]), readFile(aside[1])};
    EXPECT_EQ(contents, (std::set<std::string>{"first bad file", "second bad file"}));
}

TEST_F(SettingsStoreTest, UnopenablePathWorksInMemoryOnly) {
    SettingsStore store;
    const std::string path = (dir_ / "missing-folder" / "settings.db").string();
    EXPECT_FALSE(store.open(path));
    EXPECT_FALSE(store.isOpen());
    EXPECT_EQ(errorsLogged(), 1u);
    EXPECT_TRUE(Logger::contains(path));

    store.SetInt("TotalCoins", 3);
    store.commit();
    EXPECT_EQ(store.GetInt("TotalCoins"), 3);
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(errorsLogged(), 1u);
}

TEST_F(SettingsStoreTest, FailingCommitKeepsValuesLogsOnceAndRetries) {
    SettingsStore store;
    ASSERT_TRUE(store.open(dbPath()));
    store.SetInt("TotalCoins", 1000);
    store.flush();

    RawDb other(dbPath());
    // The write lock stops the store from saving but not from reading. Queries made through other
    // while it holds the lock see the last committed state, which is why 1000 is expected below.
    other.exec("BEGIN IMMEDIATE");  // another writer holds the file

    // A purchase: coins taken and car granted in one frame, then more frames go by.
    store.SetInt("TotalCoins", 200);
    store.SetInt("CurrentGun3", 1);
    store.flush();
    // Each round changes a value and fails again: with the purchase that makes six failing flushes
    // and one error line, so only the first failure in a row is logged.
    for (int frame = 0; frame < 5; ++frame) {
        store.SetFloat("MusicVolume", 0.1f * float(frame));
        store.flush();
    }
    EXPECT_EQ(errorsLogged(), 1u);
    EXPECT_TRUE(Logger::contains(dbPath()));
    EXPECT_TRUE(store.hasPending());
    EXPECT_EQ(store.GetInt("TotalCoins"), 200);
    EXPECT_EQ(store.GetInt("CurrentGun3"), 1);
    // Nothing of the purchase is on disk: not the payment without the car.
    EXPECT_EQ(other.query("SELECT value FROM settings WHERE key = 'TotalCoins'"), "1000");
    EXPECT_EQ(other.query("SELECT count(*) FROM settings WHERE key = 'CurrentGun3'"), "0");

    other.exec("ROLLBACK");
    // Nothing new was set since, so this flush carries the purchase and the volume left over from
    // the failed ones, payment and car together.
    store.flush();
    EXPECT_FALSE(store.hasPending());
    EXPECT_EQ(other.query("SELECT value FROM settings WHERE key = 'TotalCoins'"), "200");
    EXPECT_EQ(other.query("SELECT value FROM settings WHERE key = 'CurrentGun3'"), "1");
    EXPECT_TRUE(Logger::contains("again"));

    // A new failure after a success is reported again.
    other.exec("BEGIN IMMEDIATE");
    store.SetInt("TotalCoins", 150);
    store.flush();
    store.flush();
    EXPECT_EQ(errorsLogged(), 2u);
    other.exec("ROLLBACK");
}

TEST_F(SettingsStoreTest, RemovedFileIsWrittenAgainFromMemory) {
    SettingsStore store;
    ASSERT_TRUE(store.open(dbPath()));
    store.SetInt("TotalCoins", 500);
    store.SetString("PLayerName", "Rin");
    store.flush();

    // A file can be removed while a connection has it open; the connection would go on writing to
    // the nameless file and the saves would be lost. The frame after the removal changes one key
    // only, yet all three must be in the new file, so it is filled from memory and not from the
    // frame.
    for (const char* side : {"", "-wal", "-shm"}) fs::remove(dbPath() + side);
    store.SetInt("CurrentGun2", 1);
    store.flush();
    EXPECT_FALSE(store.hasPending());
    EXPECT_TRUE(Logger::contains("was removed"));
    store.close();

    ASSERT_TRUE(store.open(dbPath()));
    EXPECT_EQ(store.GetInt("TotalCoins"), 500);
    EXPECT_EQ(store.GetString("PLayerName"), "Rin");
    EXPECT_EQ(store.GetInt("CurrentGun2"), 1);
    EXPECT_EQ(errorsLogged(), 0u);
}

// Polls until done() holds; false after half a minute, for a machine far too loaded.
template <class Done>
bool eventually(Done done) {
    // The steady clock does not jump when the system time is changed. done() is asked before the
    // time is looked at, so a condition that already holds never waits.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// ---- Another file put in place of the save while the game runs ----

// An older save as a player keeps it: one file, its journal folded in.
void writeBackup(const std::string& path) {
    SettingsStore backup;
    ASSERT_TRUE(backup.open(path));
    backup.SetInt("TotalCoins", 100);
    backup.SetInt("Restored", 1);
    backup.close();
    // close() must have folded the journal in: the callers rename or copy just the database, and
    // rows still in a -wal would be left behind.
    ASSERT_FALSE(fs::exists(path + "-wal"));
}

// The same file with another's bytes, as `cp FROM TO` leaves it.
void copyInPlace(const fs::path& from, const std::string& to) {
    // The source is read whole before the target is opened. Opening it for reading and writing
    // with truncation keeps the same file on disk, so the running store's open handle now sees the
    // new bytes, unlike after a rename.
    const std::string bytes = readFile(from);
    std::ofstream out(to, std::ios::binary | std::ios::in | std::ios::out | std::ios::trunc);
    out << bytes;
    ASSERT_TRUE(out.good());
}

// The saves in folder whose name holds part, without their side files.
std::vector<fs::path> filesWith(const fs::path& folder, std::string_view part) {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(folder)) {
        const std::string name = e.path().filename().string();
        const bool side = name.ends_with("-wal") || name.ends_with("-shm");
        if (name.find(part) != std::string::npos && !side) out.push_back(e.path());
    }
    return out;
}

TEST_F(SettingsStoreTest, SavePutInPlaceWhileRunningWinsAndThisRunsProgressIsKept) {
    enum class Next { Restored, Progress };
    // One way of putting a file in the store's place and what has to come of it. The two flags
    // split the outcomes: a usable save wins and the run's progress moves to a file beside it, an
    // unusable one is moved aside and the progress takes the path. With neither, the store just
    // goes on at its own path.
    struct Case {
        const char* name;
        void (*put)(const fs::path& dir, const std::string& db);
        Next next;      // what the next launch opens
        bool aside;     // what was put there is moved aside as unusable
        bool replaced;  // this run's progress went to a file beside
        const char* said;
        bool frameAfter = true;  // else the game quits right after
    };
    const Case cases[] = {
        {"backup renamed over it",
         [](const fs::path& dir, const std::string& db) {
             writeBackup((dir / "backup.db").string());
             fs::rename(dir / "backup.db", db);
         },
         Next::Restored, false, true, "another file was put in its place"},
        {"backup copied into it",
         [](const fs::path& dir, const std::string& db) {
             writeBackup((dir / "backup.db").string());
             copyInPlace(dir / "backup.db", db);
         },
         Next::Restored, false, true, "its contents were rewritten"},
        {"backup copied into it, then quitting",
         [](const fs::path& dir, const std::string& db) {
             writeBackup((dir / "backup.db").string());
             copyInPlace(dir / "backup.db", db);
         },
         Next::Restored, false, true, "its contents were rewritten", false},
        {"text renamed over it",
         [](const fs::path& dir, const std::string& db) {
             std::ofstream(dir / "notes.txt") << "not a save\n";
             fs::rename(dir / "notes.txt", db);
         },
         Next::Progress, true, false, "cannot be used"},
        {"text copied into it",
         [](const fs::path& dir, const std::string& db) {
             std::ofstream(dir / "notes.txt") << "not a save\n";
             copyInPlace(dir / "notes.txt", db);
         },
         Next::Progress, true, false, "cannot be used"},
        {"deleted, its journal left",
         [](const fs::path&, const std::string& db) { fs::remove(db); }, Next::Progress, false,
         false, "was removed"},
        // Same bytes, a new time: a backup tool's touch is not a new save.
        {"touched",
         [](const fs::path&, const std::string& db) {
             fs::last_write_time(db, fs::last_write_time(db) + std::chrono::hours(1));
         },
         Next::Progress, false, false, nullptr},
    };

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        Logger::clear();
        const std::string db = dbPath();

        SettingsStore store;
        ASSERT_TRUE(store.open(db));
        store.SetInt("TotalCoins", 500);
        store.SetString("PLayerName", "Rin");
        ASSERT_TRUE(store.flush());
        // Guards the cases themselves: only with frames still in the journal could a left-over
        // -wal be applied to the file put in its place.
        ASSERT_TRUE(fs::exists(db + "-wal"));  // the frames are in the journal, not the file

        c.put(dir_, db);
        const std::string put = fs::exists(db) ? readFile(db) : "";
        if (c.frameAfter) {
            store.SetInt("CurrentGun2", 1);
            // A file another program just wrote may still be on its way: it is given a moment.
            EXPECT_TRUE(eventually([&] { return store.flush(); }));
            EXPECT_EQ(store.GetInt("TotalCoins"), 500);  // the running game plays on as it was
        }
        // In the case that quits at once, close() is the first call after the swap and has to
        // notice it by itself.
        store.close();

        // Said once, naming where the progress went.
        if (c.said) {
            EXPECT_TRUE(Logger::contains(c.said));
            EXPECT_TRUE(Logger::contains(db));
        } else {
            EXPECT_TRUE(Logger::captured().empty());
        }
        EXPECT_EQ(errorsLogged(), c.aside ? 1u : 0u);
        // No journal of this run is left beside whatever the next launch opens.
        EXPECT_FALSE(fs::exists(db + "-wal"));
        EXPECT_FALSE(fs::exists(db + "-shm"));

        const auto aside = movedAside();
        ASSERT_EQ(aside.size(), c.aside ? 1u : 0u);
        if (c.aside) {
            EXPECT_EQ(readFile(aside[0]), "not a save\n");
            EXPECT_TRUE(Logger::contains(aside[0].string()));
        }
        const auto beside = filesWith(dir_, ".replaced-");
        ASSERT_EQ(beside.size(), c.replaced ? 1u : 0u);
        if (c.replaced) {
            EXPECT_TRUE(Logger::contains(beside[0].string()));
            EXPECT_FALSE(fs::exists(beside[0].string() + "-wal"));
            SettingsStore kept;
            ASSERT_TRUE(kept.open(beside[0].string()));
            EXPECT_EQ(kept.GetInt("TotalCoins"), 500);
            EXPECT_EQ(kept.GetString("PLayerName"), "Rin");
            EXPECT_EQ(kept.GetInt("CurrentGun2"), c.frameAfter ? 1 : 0);
        }

        if (c.next == Next::Restored) {
            // Compared inside EXPECT_TRUE so that a difference prints the short message and not
            // two whole binary files.
            EXPECT_TRUE(readFile(db) == put) << "the file put there was changed";
            EXPECT_EQ(RawDb(db).query("PRAGMA integrity_check"), "ok");
        }
        Logger::clear();
        SettingsStore next;
        ASSERT_TRUE(next.open(db));
        EXPECT_EQ(errorsLogged(), 0u);
        EXPECT_EQ(movedAside().size(), aside.size());
        if (c.next == Next::Restored) {
            EXPECT_EQ(next.GetInt("TotalCoins"), 100);
            EXPECT_EQ(next.GetInt("Restored"), 1);
            EXPECT_FALSE(next.HasKey("CurrentGun2"));
        } else {
            EXPECT_EQ(next.GetInt("TotalCoins"), 500);
            EXPECT_EQ(next.GetString("PLayerName"), "Rin");
            EXPECT_EQ(next.GetInt("CurrentGun2"), 1);
        }
    }
}

// ---- The writer thread ----

using gearloft::testing::DiskCall;
using gearloft::testing::DiskShim;

bool endsWith(std::string_view s, std::string_view end) {
    return s.size() >= end.size() && s.substr(s.size() - end.size()) == end;
}

TEST_F(SettingsStoreTest, AfterOpenOnlyTheWriterTouchesTheDiskAndSyncsEveryFrame) {
    struct Call {
        std::thread::id thread;
        DiskCall call;
        std::string file;
    };
    std::mutex mu;
    std::vector<Call> calls;
    // The hook runs on whichever thread makes the disk call, hence the lock. Returning false lets
    // each call through, so the run is only watched. The shim is declared before the store: it
    // must be the default VFS when the connection opens and still be there when it closes.
    DiskShim shim([&](DiskCall call, std::string_view file) {
        std::lock_guard lock(mu);
        calls.push_back({std::this_thread::get_id(), call, std::string(file)});
        return false;
    });
    auto callsSoFar = [&] {
        std::lock_guard lock(mu);
        return calls.size();
    };

    SettingsStore store;
    ASSERT_TRUE(store.open(dbPath()));
    // An index into calls that splits the list: what came before may be on the game's thread, what
    // follows may not.
    const std::size_t afterOpen = callsSoFar();
    // Each frame writes pages enough that the journal passes its checkpoint size several times.
    constexpr int kFrames = 200;
    // Ten strings of 3000 characters make about 30 KB a frame and 6 MB over 200 frames. The keys
    // go round 40 names, so each is rewritten every fourth frame; in frame 200 (200 * 10 + 0) % 40
    // is 0, which is why Livery0 must end in 200.
    const std::string livery(3000, 'x');
    for (int frame = 1; frame <= kFrames; ++frame) {
        for (int k = 0; k < 10; ++k)
            store.SetString(fmt::format("Livery{}", (frame * 10 + k) % 40),
                            fmt::format("{}{}", livery, frame));
        store.SetInt("frame", frame);
        // Waiting here keeps the frames from going to disk together, to count their syncs.
        ASSERT_TRUE(store.flush());
    }
    const std::size_t beforeClose = callsSoFar();
    store.close();

    const auto main = std::this_thread::get_id();
    int journalSyncs = 0, checkpointWrites = 0;
    for (std::size_t i = afterOpen; i < calls.size(); ++i) {
        const Call& c = calls[i];
        EXPECT_NE(c.thread, main) << "disk call " << int(c.call) << " on " << c.file;
        if (c.call == DiskCall::Sync && endsWith(c.file, "settings.db-wal")) ++journalSyncs;
        // Writes to the database itself are the checkpoints. Those of close() are left out by the
        // index, since the check is for one that came while frames were still being saved.
        if (c.call == DiskCall::Write && endsWith(c.file, "settings.db") && i < beforeClose)
            ++checkpointWrites;
    }
    EXPECT_GE(journalSyncs, kFrames);
    EXPECT_GT(checkpointWrites, 0) << "no checkpoint while the game ran";

    SettingsStore next;
    ASSERT_TRUE(next.open(dbPath()));
    EXPECT_EQ(next.GetInt("frame"), kFrames);
    EXPECT_EQ(next.GetString("Livery0"), fmt::format("{}{}", livery, kFrames));
}

// Frames handed over faster than a slow disk takes them, with deletes and a wipe among them,
// reach the file as the game left them, and quitting waits for all of it.
TEST_F(SettingsStoreTest, QuitWaitsForFramesOnASlowDiskAndKeepsTheirOrder) {
    // Atomic because the test sets it while the writer's thread reads it in the hook. It is
    // switched on only after open(), so that the delay falls on the saving of frames.
    std::atomic<bool> slow{false};
    DiskShim shim([&](DiskCall call, std::string_view) {
        if (slow && call == DiskCall::Sync)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return false;
    });
    using Frame = void (*)(SettingsStore&);
    // Traced in order: coins 100, gun 1 and the name; then coins 200 and gun 1 gone; then a wipe
    // and gun 2; then coins 300 and gun 1 again; then gun 2 gone, the volume and coins 400. What
    // is left is CurrentGun1, MusicVolume 0.5 and TotalCoins 400. With the wipe lost PLayerName
    // would still be there, and with it applied too late keys set after it would be missing.
    const Frame frames[] = {
        [](SettingsStore& s) {
            s.SetInt("TotalCoins", 100);
            s.SetInt("CurrentGun1", 1);
            s.SetString("PLayerName", "Rin");
        },
        [](SettingsStore& s) {
            s.SetInt("TotalCoins", 200);
            s.DeleteKey("CurrentGun1");
        },
        [](SettingsStore& s) {
            s.DeleteAll();
            s.SetInt("CurrentGun2", 1);
        },
        [](SettingsStore& s) {
            s.SetInt("TotalCoins", 300);
            s.SetInt("CurrentGun1", 1);
        },
        [](SettingsStore& s) {
            s.DeleteKey("CurrentGun2");
            s.SetFloat("MusicVolume", 0.5f);
            s.SetInt("TotalCoins", 400);
        },
    };
    for (const bool byDestructor : {false, true}) {
        SCOPED_TRACE(byDestructor ? "destructor" : "close()");
        // Clears what the first round left, whose store is already closed, so the second one
        // cannot pass on the first one's data.
        for (const char* side : {"", "-wal", "-shm"}) fs::remove(dbPath() + side);
        {
            SettingsStore store;
            ASSERT_TRUE(store.open(dbPath()));
            slow = true;
            for (const Frame frame : frames) {
                frame(store);
                // commit() hands the frame over without waiting for it, so several frames can be
                // unsaved when the store is closed.
                store.commit();
            }
            if (!byDestructor) {
                store.close();
                EXPECT_FALSE(store.hasPending());
            }
        }
        slow = false;
        RawDb raw(dbPath());
        EXPECT_EQ(raw.query("SELECT group_concat(key, ' ') FROM (SELECT key FROM settings ORDER "
                            "BY key)"),
                  "CurrentGun1 MusicVolume TotalCoins");
        EXPECT_EQ(raw.query("SELECT value FROM settings WHERE key = 'TotalCoins'"), "400");
        EXPECT_EQ(raw.query("SELECT value FROM settings WHERE key = 'MusicVolume'"), "0.5");
    }
    EXPECT_EQ(errorsLogged(), 0u);
}

TEST_F(SettingsStoreTest, WritersFailureReachesTheLogOnceThroughTheFramesAndIsRetriedAlone) {
    SettingsStore store;
    ASSERT_TRUE(store.open(dbPath()));
    RawDb other(dbPath());
    other.exec("BEGIN IMMEDIATE");

    store.SetInt("TotalCoins", 200);
    store.SetInt("CurrentGun3", 1);
    // commit() returns the frame's number, which saved() reaches once that frame is on disk. The
    // test compares the two instead of waiting a fixed time.
    const std::uint64_t purchase = store.commit();
    ASSERT_GT(purchase, 0u);
    // The game only goes on with its frames; the writer's news comes in through them.
    ASSERT_TRUE(eventually([&] {
        store.commit();
        return errorsLogged() > 0;
    }));
    for (int frame = 0; frame < 50; ++frame) {  // long enough for the writer to retry a few times
        store.commit();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(errorsLogged(), 1u);
    EXPECT_TRUE(Logger::contains("keeping the changes in memory and retrying"));
    EXPECT_TRUE(store.hasPending());
    EXPECT_LT(store.saved(), purchase);

    // Nothing new to save, no frame asks: the writer tries again by itself.
    other.exec("ROLLBACK");
    ASSERT_TRUE(eventually([&] { return store.saved() >= purchase; }));
    EXPECT_FALSE(store.hasPending());
    EXPECT_EQ(other.query("SELECT value FROM settings WHERE key = 'CurrentGun3'"), "1");
    // saved() moved without a commit(), but the log line for the recovery comes only through one,
    // so this second wait calls it.
    ASSERT_TRUE(eventually([&] {
        store.commit();
        return Logger::contains("again");
    }));
    EXPECT_EQ(errorsLogged(), 1u);
}

// A sync that fails after the frame's pages went to the journal: the frame is not counted,
// and the retry saves it whole.
TEST_F(SettingsStoreTest, FrameWhoseSyncFailedIsSavedByTheRetry) {
    // How many of the next journal syncs to fail. The hook counts it down and fails none once it
    // is 0, so a value of 1 breaks one save and lets the retry through. Syncs of other files are
    // left alone.
    std::atomic<int> failSyncs{0};
    DiskShim shim([&](DiskCall call, std::string_view file) {
        if (call != DiskCall::Sync || !endsWith(file, "settings.db-wal") || failSyncs <= 0)
            return false;
        --failSyncs;
        return true;
    });
    SettingsStore store;
    ASSERT_TRUE(store.open(dbPath()));
    store.SetInt("TotalCoins", 1500);
    ASSERT_TRUE(store.flush());

    failSyncs = 1;
    store.SetInt("TotalCoins", 200);
    store.SetInt("CurrentGun3", 1);
    EXPECT_FALSE(store.flush());
    EXPECT_EQ(errorsLogged(), 1u);
    EXPECT_TRUE(store.flush());
    EXPECT_TRUE(Logger::contains("again"));
    // The same at quitting, which gives the last frame its retry too.
    failSyncs = 1;
    store.SetString("PLayerName", "Rin");
    store.close();
    EXPECT_FALSE(store.hasPending());

    Logger::clear();
    SettingsStore next;
    ASSERT_TRUE(next.open(dbPath()));
    EXPECT_EQ(next.GetInt("TotalCoins"), 200);
    EXPECT_EQ(next.GetInt("CurrentGun3"), 1);
    EXPECT_EQ(next.GetString("PLayerName"), "Rin");
    EXPECT_EQ(errorsLogged(), 0u);
    EXPECT_FALSE(Logger::contains("was removed"));
}

#ifndef GEARLOFT_HELPER_DIR
#error "GEARLOFT_HELPER_DIR must name the folder of the test helper programs"
#endif

// The frames a killed game had been told were saved are all on disk, and so is a prefix of
// the rest: whole frames, in order.
TEST_F(SettingsStoreTest, KilledGameLosesOnlyFramesNotYetSavedAndNeverHalfOne) {
    // The helper saves frame after frame and prints a "saved" line with the number of a frame it
    // knows to be on disk. Frame 3, for one, sets a3 to 3, b3 to 6 and frame to 3, so half a frame
    // or a gap shows up in the checks at the end.
    const std::string helper = GEARLOFT_HELPER_DIR "/store_writer";
    ASSERT_TRUE(fs::exists(helper)) << helper;

    for (int delayMs : {150, 300, 450}) {
        SCOPED_TRACE(fmt::format("killed after {} ms", delayMs));
        const std::string path = (dir_ / fmt::format("kill-{}.db", delayMs)).string();

        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        // The child's output goes into the pipe. execl only returns when it failed, and _exit then
        // ends the child at once, without running the test program's own exit handlers or flushing
        // its buffers a second time.
        const pid_t pid = ::fork();
        ASSERT_NE(pid, -1);
        if (pid == 0) {
            ::dup2(fds[1], STDOUT_FILENO);
            ::close(fds[0]);
            ::close(fds[1]);
            ::execl(helper.c_str(), helper.c_str(), path.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        ::fcntl(fds[0], F_SETFL, O_NONBLOCK);
        std::string told;
        // The read end does not block, so the loop takes what is there and stops at -1 when the
        // pipe is empty for now, or at 0 once the writer is gone. told grows over the calls.
        auto readTold = [&] {
            char buf[4096];
            for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) told.append(buf, n);
        };
        // Looks at whole lines only, since the kill may cut the last one short. In "saved 12" and
        // a newline, start is 0 and end is 8, so the number is the 2 characters from position 6.
        // With no whole line yet the answer is 0, which the wait below takes as not started.
        auto lastSaved = [&] {
            const auto end = told.rfind('\n');
            if (end == std::string::npos) return 0;
            const auto start = told.rfind("saved ", end);
            return std::stoi(told.substr(start + 6, end - start - 6));
        };

        // A loaded machine may take a while to start the game: count the delay from its
        // first saved frame.
        const auto started = std::chrono::steady_clock::now();
        while (readTold(), lastSaved() == 0) {
            ASSERT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30))
                << "the game never saved";
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        const auto killAt = std::chrono::steady_clock::now() + std::chrono::milliseconds(delayMs);
        while (std::chrono::steady_clock::now() < killAt) {
            readTold();  // keeps the pipe from filling up
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        int status = 0;
        // With WNOHANG, 0 means the child is still running. A game that had ended by itself would
        // leave nothing to kill, and the round would test nothing.
        ASSERT_EQ(::waitpid(pid, &status, WNOHANG), 0) << "the game ended early, status " << status;
        ASSERT_EQ(::kill(pid, SIGKILL), 0);
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        // What the game wrote before it died is still in the pipe, and those lines were promises
        // too.
        readTold();
        ::close(fds[0]);
        const int saved = lastSaved();

        Logger::clear();
        SettingsStore store;
        ASSERT_TRUE(store.open(path));
        EXPECT_EQ(errorsLogged(), 0u);
        EXPECT_TRUE(movedAside().empty());
        const int frames = store.GetInt("frame");
        // More frames than the last one told is fine: a frame can reach the disk before its line
        // is printed. Fewer would be a broken promise.
        EXPECT_GE(frames, saved);
        for (int k = 1; k <= frames; ++k) {
            ASSERT_EQ(store.GetInt(fmt::format("a{}", k), -1), k) << "frame " << k;
            ASSERT_EQ(store.GetInt(fmt::format("b{}", k), -1), 2 * k) << "frame " << k;
        }
        // Nothing from the frames after.
        EXPECT_EQ(store.entries().size(), std::size_t(2 * frames + 1));
        EXPECT_FALSE(store.HasKey(fmt::format("a{}", frames + 1)));
        EXPECT_FALSE(store.HasKey(fmt::format("b{}", frames + 1)));
    }
}

// ---- Faults outside the file: the data folder, the disk, the process's rights and limits ----

// One run of tests/helpers/store_launch: its exit status and output lines.
struct Launch {
    // Stays -1 when the helper could not be run to a normal exit: no pipe, no child, or an end by
    // a signal. A test that expects 0 then fails.
    int status = -1;
    std::vector<std::string> lines;

    std::vector<std::string> starting(std::string_view prefix) const {
        std::vector<std::string> out;
        for (const auto& l : lines)
            if (l.rfind(prefix, 0) == 0) out.push_back(l.substr(prefix.size()));
        return out;
    }
    // Exit status 77 is the helper's way of saying that the run could not be done here; the caller
    // then skips instead of failing.
    bool skipped() const { return status == 77; }
};

Launch launch(const std::string& path, std::vector<std::string> args) {
    const std::string helper = GEARLOFT_HELPER_DIR "/store_launch";
    // The helper goes first, as argv[0] by custom, and the path last. argv points into the strings
    // of args, so it is filled only after the last insertion, which could move them, and it ends
    // in the null pointer execv needs.
    args.insert(args.begin(), helper);
    args.push_back(path);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    Launch out;
    int fds[2];
    if (::pipe(fds) != 0) return out;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(fds[1], STDOUT_FILENO);
        ::close(fds[0]);
        ::close(fds[1]);
        ::execv(helper.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(fds[1]);
    std::string text;
    char buf[4096];
    // Reads until the pipe closes, which needs the parent's own copy of the write end to be closed
    // before, or the loop would not end. It comes before waitpid, so a helper with more output
    // than the pipe holds cannot block while the parent waits for its exit.
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) text.append(buf, std::size_t(n));
    ::close(fds[0]);
    int status = 0;
    if (pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status))
        out.status = WEXITSTATUS(status);
    for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos;
         start = end + 1)
        out.lines.push_back(text.substr(start, end - start));
    return out;
}

// A small tmpfs of its own, to fill up or make read-only without touching the real disk.
class SmallDisk {
public:
    // A refused mount is kept as text instead of failing the test, so that the caller can skip
    // with a reason. Callers look at error() before they use the disk.
    explicit SmallDisk(fs::path at) : at_(std::move(at)) {
        fs::create_directories(at_);
        if (::mount("tmpfs", at_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=256k") != 0)
            error_ = fmt::format(
                "cannot mount a small tmpfs here ({}): this needs root with the "
                "right to mount",
                std::strerror(errno));
    }
    ~SmallDisk() {
        // Unmounts only what was mounted. MNT_DETACH takes the mount out of the tree even if a
        // file on it is still open, so the fixture's TearDown can remove the folder.
        if (error_.empty()) ::umount2(at_.c_str(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    const std::string& error() const { return error_; }
    const fs::path& path() const { return at_; }
    // Appends blocks until a write gets nothing in, and checks that the disk being full was the
    // reason. errno is read before close(), which may change it. unfill() frees the space by
    // removing the filler, after which fill() can be used again.
    void fill() {
        const int fd = ::open((at_ / "filler").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        ASSERT_GE(fd, 0) << std::strerror(errno);
        const std::string block(4096, '\0');
        while (::write(fd, block.data(), block.size()) > 0) {
        }
        const int why = errno;
        ::close(fd);
        ASSERT_EQ(why, ENOSPC);
    }
    void unfill() { fs::remove(at_ / "filler"); }
    void setReadOnly(bool readOnly) {
        // A remount sets the flags anew, so the two from the first mount are repeated; left out,
        // they would be dropped.
        const unsigned long flags = MS_REMOUNT | MS_NOSUID | MS_NODEV | (readOnly ? MS_RDONLY : 0);
        ASSERT_EQ(::mount(nullptr, at_.c_str(), nullptr, flags, nullptr), 0)
            << std::strerror(errno);
    }

private:
    fs::path at_;
    std::string error_;
};

// The data folder of one launch fault test, for the functions that break and mend it.
struct DataFolder {
    fs::path dir;
    std::string db;
    SmallDisk* disk;  // when the folder is a small tmpfs of its own
};

void noChange(const DataFolder&) {}
// This and the next three need the tmpfs: the rows of the table that name them have onSmallDisk
// set, and disk is null for the others.
void fillDisk(const DataFolder& f) { f.disk->fill(); }
void emptyDisk(const DataFolder& f) { f.disk->unfill(); }
void mountReadOnly(const DataFolder& f) { f.disk->setReadOnly(true); }
void mountWritable(const DataFolder& f) { f.disk->setReadOnly(false); }
// The folder lets anyone rename the file, so only the file itself is out of reach.
void lockFile(const DataFolder& f) {
    fs::permissions(f.dir, fs::perms::all);
    fs::permissions(f.db, fs::perms::none);
}
void unlockFile(const DataFolder& f) {
    fs::permissions(f.db, fs::perms::owner_read | fs::perms::owner_write);
    fs::permissions(f.dir, fs::perms::owner_all);
}
void lockFolder(const DataFolder& f) {
    using fs::perms;
    fs::permissions(f.dir, perms::owner_read | perms::owner_exec | perms::group_read |
                               perms::group_exec | perms::others_read | perms::others_exec);
}
void unlockFolder(const DataFolder& f) { fs::permissions(f.dir, fs::perms::owner_all); }

// A healthy save, a launch under a fault outside the file, then a normal launch.
struct LaunchFault {
    const char* name;
    bool onSmallDisk;  // the data folder is a small tmpfs (full disk, read-only mount)
    bool killedSave;   // the save was left by a killed game: its last frames only in the -wal
    void (*apply)(const DataFolder&);
    void (*undo)(const DataFolder&);
    std::vector<std::string> args;  // of the failing launch
    bool readable;                  // what the save holds can still be read under the fault
};

// Permission bits do not hold back root, so the two rows built on them run the helper with
// --as-nobody. The rows without a change to the folder put the fault into the helper's arguments
// instead. With no descriptor left nothing can be read; one is enough for the progress to be read,
// though open() still fails.
const LaunchFault kLaunchFaults[] = {
    {"FullDisk", true, false, fillDisk, emptyDisk, {}, true},
    {"UnreadableFile", false, false, lockFile, unlockFile, {"--as-nobody"}, false},
    {"NoFileDescriptorLeft", false, false, noChange, noChange, {"--free-fds", "0"}, false},
    {"OneFileDescriptorLeft", false, false, noChange, noChange, {"--free-fds", "1"}, true},
    {"TwoFileDescriptorsLeft", false, false, noChange, noChange, {"--free-fds", "2"}, true},
    {"ReadOnlyFolder", false, false, lockFolder, unlockFolder, {"--as-nobody"}, true},
    {"ReadOnlyMount", true, false, mountReadOnly, mountWritable, {}, true},
    {"ReadOnlyMountAfterAKill", true, true, mountReadOnly, mountWritable, {}, true},
};

void PrintTo(const LaunchFault& fault, std::ostream* out) { *out << fault.name; }

class LaunchFaultTest : public SettingsStoreTest,
                        public ::testing::WithParamInterface<LaunchFault> {};

TEST_P(LaunchFaultTest, SaveStaysInPlaceAndTheNextLaunchFindsIt) {
    const LaunchFault& fault = GetParam();
    // Filled only for the rows that need it, and declared before the stores below, so they are
    // closed before the disk is unmounted.
    std::optional<SmallDisk> disk;
    fs::path folder = dir_;
    if (fault.onSmallDisk) {
        disk.emplace(dir_ / "disk");
        if (!disk->error().empty()) GTEST_SKIP() << disk->error();
        folder = disk->path();
    }
    const std::string db = (folder / "settings.db").string();

    // The healthy save.
    if (fault.killedSave) {
        // --no-close leaves the last frames in the -wal, as a kill would; the size check after it
        // makes sure the row really starts from there.
        const Launch first =
            launch(db, {"--set", "TotalCoins=1500", "--set", "CurrentGun3=1", "--no-close"});
        ASSERT_EQ(first.status, 0);
        ASSERT_GT(fs::file_size(db + "-wal"), 0u);
    } else {
        // The store is closed at the end of this block, so the bytes read below are those of a
        // finished save.
        SettingsStore store;
        ASSERT_TRUE(store.open(db));
        store.SetInt("TotalCoins", 1500);
        store.SetInt("CurrentGun3", 1);
    }
    const std::string savedDb = readFile(db);
    const std::string savedWal = readFile(db + "-wal");

    const DataFolder data{folder, db, disk ? &*disk : nullptr};
    fault.apply(data);
    std::vector<std::string> args = fault.args;
    args.insert(args.end(), {"--set", "Launches=1"});
    const Launch failing = launch(db, args);
    // Undone before the first check, as a failed assertion leaves the test at once and would leave
    // the folder locked for the clean-up and the later reads.
    fault.undo(data);
    if (failing.skipped()) GTEST_SKIP() << failing.lines.at(0);
    ASSERT_EQ(failing.status, 0);

    // The run goes on in memory with whatever it could read, and says so once.
    EXPECT_EQ(failing.starting("open "), std::vector<std::string>{"0"});
    const std::vector<std::string> progress = {"CurrentGun3 int 1", "TotalCoins int 1500"};
    EXPECT_EQ(failing.starting("read "), fault.readable ? progress : std::vector<std::string>());
    const auto after = failing.starting("after ");
    EXPECT_NE(std::find(after.begin(), after.end(), "Launches int 1"), after.end());
    const auto logged = failing.starting("log ");
    ASSERT_EQ(logged.size(), 1u) << ::testing::PrintToString(logged);
    EXPECT_EQ(logged[0].rfind("error ", 0), 0u) << logged[0];
    EXPECT_NE(logged[0].find(db), std::string::npos) << logged[0];

    // Untouched, in place.
    EXPECT_TRUE(movedAside(folder).empty());
    EXPECT_EQ(readFile(db), savedDb);
    EXPECT_EQ(readFile(db + "-wal"), savedWal);

    Logger::clear();
    SettingsStore next;
    ASSERT_TRUE(next.open(db));
    EXPECT_EQ(next.GetInt("TotalCoins"), 1500);
    EXPECT_EQ(next.GetInt("CurrentGun3"), 1);
    EXPECT_FALSE(next.HasKey("Launches"));  // the failing run saved nothing
    EXPECT_EQ(errorsLogged(), 0u);
}

INSTANTIATE_TEST_SUITE_P(OutsideFaults, LaunchFaultTest, ::testing::ValuesIn(kLaunchFaults),
                         [](const auto& info) { return std::string(info.param.name); });

// A game killed a moment after a backup was put in place of its save, whether a frame saved
// since or it sat idle: the next launch opens the backup as it was, with no journal of the
// killed run, and the killed run's progress is in the file beside it.
TEST_F(SettingsStoreTest, KilledAfterASaveWasPutInPlaceLeavesItWhole) {
    struct Case {
        const char* name;
        const char* how;
        bool frameAfter;
    };
    const Case cases[] = {
        {"renamed over, a frame after", "--replace-with", true},
        {"copied into, a frame after", "--copy-over", true},
        {"renamed over an idle game", "--replace-with", false},
        {"copied into an idle game", "--copy-over", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        const std::string backup = (dir_ / "backup.db").string();
        writeBackup(backup);
        const std::string restored = readFile(backup);

        // The options follow the order of the story: progress is set, the backup is put in place,
        // perhaps one more frame follows, and the kill comes a second later. That second gives the
        // store time to notice the swap without a frame, which the two idle rows depend on.
        std::vector<std::string> args = {"--set", "TotalCoins=1500", c.how, backup};
        if (c.frameAfter) args.insert(args.end(), {"--then-set", "CurrentGun3=1"});
        args.insert(args.end(), {"--kill-after-ms", "1000"});
        const Launch killed = launch(dbPath(), args);
        ASSERT_EQ(killed.status, 0) << ::testing::PrintToString(killed.lines);

        EXPECT_TRUE(readFile(dbPath()) == restored) << "the backup was changed";
        EXPECT_FALSE(fs::exists(dbPath() + "-wal"));
        Logger::clear();
        {
            SettingsStore next;
            ASSERT_TRUE(next.open(dbPath()));
            EXPECT_EQ(errorsLogged(), 0u);
            EXPECT_TRUE(movedAside().empty());
            EXPECT_EQ(next.GetInt("TotalCoins"), 100);
            EXPECT_EQ(next.GetInt("Restored"), 1);
            EXPECT_FALSE(next.HasKey("CurrentGun3"));
        }
        const auto beside = filesWith(dir_, ".replaced-");
        ASSERT_EQ(beside.size(), 1u);
        SettingsStore kept;
        ASSERT_TRUE(kept.open(beside[0].string()));
        EXPECT_EQ(kept.GetInt("TotalCoins"), 1500);
        EXPECT_EQ(kept.GetInt("CurrentGun3"), c.frameAfter ? 1 : 0);
    }
}

TEST_F(SettingsStoreTest, DiskFillingUpWhileRunningLosesNoSavedProgress) {
    SmallDisk disk(dir_ / "disk");
    if (!disk.error().empty()) GTEST_SKIP() << disk.error();
    const std::string db = (disk.path() / "settings.db").string();
    // Big enough that every frame needs new pages in the journal.
    const std::string bulk(16 * 1024, 'x');

    SettingsStore store;
    ASSERT_TRUE(store.open(db));
    store.SetInt("TotalCoins", 1500);
    store.flush();

    disk.fill();
    store.SetInt("TotalCoins", 200);
    store.SetString("Livery", bulk);
    store.flush();
    // A second failing frame: together with the first it gives one error line, and both frames
    // stay pending and readable from memory.
    store.SetInt("CurrentGun3", 1);
    store.flush();
    EXPECT_TRUE(store.hasPending());
    EXPECT_EQ(store.GetInt("TotalCoins"), 200);
    EXPECT_EQ(errorsLogged(), 1u);

    disk.unfill();
    store.flush();
    EXPECT_FALSE(store.hasPending());
    EXPECT_TRUE(Logger::contains("again"));

    // A full disk at exit loses that last frame only.
    disk.fill();
    // Coins and the big name share a frame. As the name does not fit, the 50 must not be saved
    // either: the next launch finds 200.
    store.SetInt("TotalCoins", 50);
    store.SetString("PLayerName", bulk);
    store.close();
    EXPECT_EQ(errorsLogged(), 3u);  // the failed frame and the unsaved close
    disk.unfill();

    Logger::clear();
    SettingsStore next;
    ASSERT_TRUE(next.open(db));
    EXPECT_EQ(next.GetInt("TotalCoins"), 200);
    EXPECT_EQ(next.GetInt("CurrentGun3"), 1);
    EXPECT_EQ(next.GetString("Livery"), bulk);
    EXPECT_FALSE(next.HasKey("PLayerName"));
    EXPECT_EQ(errorsLogged(), 0u);
    EXPECT_TRUE(movedAside(disk.path()).empty());
}

}  // namespace
}  // namespace eng
