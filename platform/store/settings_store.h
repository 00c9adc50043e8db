#pragma once
// Saved progress: ints, floats and strings under string keys.
//
// Threads: the store is used from the main thread only, and it owns one writer thread that
// is the only one to touch the file while it is open. Reads and writes work on memory; at
// the end of a frame commit() hands that frame's writes to the writer as one unit and
// returns without waiting on the disk. The writer commits the units in the order they were
// handed over, a unit never split between transactions (when it falls behind, the waiting
// units go together in one), and runs the journal's checkpoints too. What the writer has to
// report (a failing or mended save) reaches the log at a later commit().
//
// Durability: a unit counts as saved once its transaction is synced to disk (WAL journal,
// synchronous=FULL), so neither a killed process nor a power cut loses it, and a frame's
// changes are on disk whole or not at all. A unit that fails stays in memory, merged with
// the ones after it, and the writer retries it. Quitting (close() or the destructor) hands
// over what is pending and waits for the writer.
//
// Another file put in place of the open one (a backup renamed or copied over it) is left as it
// is for the next launch: the writer notices it before its next commit, or within a fifth of a
// second when idle, takes its own journal away and saves everything held to a new file beside
// it, named in the log. A file put there that SQLite cannot read is moved aside instead, and a
// removed one made again, both with everything held.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <variant>
#include <vector>

namespace eng {

class SettingsStore {
public:
    SettingsStore();   // in memory only until open()
    ~SettingsStore();  // as close()
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    // Opens or creates the file, on the calling thread, and starts the writer. A file SQLite
    // finds corrupt or not a database is moved aside and replaced by an empty store. Any other
    // failure (a foreign or read-only file, a full disk, no permission, no file descriptors)
    // leaves the file untouched and returns false after one log line: the store then holds
    // whatever could be read from the file and works in memory only. Writes made before open()
    // are kept and win over the file's values.
    bool open(const std::string& path);
    // Hands over pending writes, waits until the writer has tried them, stops it and closes
    // the file. What could not be saved stays pending in memory.
    void close();
    // True while attached to a file, also while saving to it keeps failing.
    bool isOpen() const;
    // The file opened, empty when not open; saves may have moved beside it since (see above).
    const std::string& path() const;

    int GetInt(const std::string& key) const;
    int GetInt(const std::string& key, int defaultValue) const;
    float GetFloat(const std::string& key) const;
    float GetFloat(const std::string& key, float defaultValue) const;
    std::string GetString(const std::string& key) const;
    std::string GetString(const std::string& key, const std::string& defaultValue) const;
    void SetInt(const std::string& key, int value);
    void SetFloat(const std::string& key, float value);
    void SetString(const std::string& key, const std::string& value);
    bool HasKey(const std::string& key) const;
    void DeleteKey(const std::string& key);
    void DeleteAll();

    // End of frame: everything written since the last commit goes to the writer as one unit.
    // Returns the unit's number (they count up from 1 over the store's life), or 0 when there
    // was nothing to hand over or no file is open.
    std::uint64_t commit();
    // commit(), then waits until the writer has tried everything handed over, once more for
    // a save that was failing. True when all of it is on disk. For quitting and tests; a
    // frame never calls it.
    bool flush();
    // The number of the last unit on disk; every unit before it is there too.
    std::uint64_t saved() const;
    // Something written is not on disk yet (not handed over, on its way, or failing).
    bool hasPending() const;

    enum class Type { Int, Float, String };
    struct Entry {
        std::string key;
        Type type;
        int i;
        float f;
        std::string s;
    };
    std::vector<Entry> entries() const;  // sorted by key

private:
    struct Writer;
    using Value = std::variant<int, float, std::string>;  // alternatives in Type's order
    using ValueMap = std::unordered_map<std::string, Value>;

    void adopt(ValueMap rows);
    void set(const std::string& key, Value value);
    const Value* find(const std::string& key) const;
    void report(bool wait);  // logs what the writer has said since the last time

    std::unique_ptr<Writer> writer_;  // while a file is open
    std::string path_;
    ValueMap values_;
    // Written since the last commit: keys to write from values_ (or delete when absent), after
    // an optional wipe. The latest value per key, so frames that write a key often stay small.
    std::unordered_set<std::string> dirty_;
    bool wipe_ = false;
    std::uint64_t handed_ = 0;  // the number of the last unit handed to the writer
    std::uint64_t saved_ = 0;   // saved() once the writer is gone
};

SettingsStore& Prefs();  // the process-wide store the game uses

}  // namespace eng
