#pragma once
// Saved progress: ints, floats and strings under string keys. Reads come from memory; writes
// take effect at once and reach the SQLite file at the end of the frame, one transaction per
// frame, so a frame's changes are saved whole or not at all. Main thread only.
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
    ~SettingsStore();  // commits what is pending, closes
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    // Opens or creates the file. A file SQLite finds corrupt or not a database is moved aside
    // and replaced by an empty store. Any other failure (a foreign or read-only file, a full
    // disk, no permission, no file descriptors) leaves the file untouched and returns false
    // after one log line: the store then holds whatever could be read from the file and works
    // in memory only. Writes made before open() are kept and win over the file's values.
    bool open(const std::string& path);
    void close();  // commits pending writes, closes the file
    // True while attached to a file, also while saving to it keeps failing.
    bool isOpen() const;
    const std::string& path() const;  // empty when not open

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

    // End of frame: everything written since the last commit goes to the file in one
    // transaction. On failure the values stay in memory and the next commit retries.
    void commit();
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
    struct Connection;
    enum class OpenResult { Ok, Corrupt, Failed };
    using Value = std::variant<int, float, std::string>;  // alternatives in Type's order
    using ValueMap = std::unordered_map<std::string, Value>;

    OpenResult connect(const std::string& path, std::string& why);
    void adopt(ValueMap rows);
    bool writePending(std::string& why);
    bool reconnect(std::string& why);
    void set(const std::string& key, Value value);
    const Value* find(const std::string& key) const;

    std::unique_ptr<Connection> conn_;  // null in memory-only mode or while the file is lost
    std::string path_;
    ValueMap values_;
    // The queue: keys to write from values_ (or delete when absent), after an optional wipe.
    // Keeping the latest value per key means a long run of failed commits cannot grow it.
    std::unordered_set<std::string> dirty_;
    bool wipe_ = false;
    bool failing_ = false;  // so a broken disk is reported once, not every frame
};

SettingsStore& Prefs();  // the process-wide store the game uses

}  // namespace eng
