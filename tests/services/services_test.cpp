/*
 * Checks the application and system services against the real machine: choosing the data folder,
 * the quit flag, opening web addresses, network reachability, memory size and the device id. Each
 * fixture test gets its own data folder, and overrides of process-wide state are undone
 * afterwards, environment variables by a guard object and the rest in TearDown. Outside programs
 * are replaced by a small script on a private PATH. A later run of the game is played by clearing
 * the cached system information and asking again.
 */
#include "platform/services/services.h"

#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/core/log.h"

namespace eng {
namespace {
namespace fs = std::filesystem;

// Sets (or unsets, for nullopt) an environment variable for one test and puts it back.
class EnvGuard {
public:
    // The old value is copied before the variable is changed, because the pointer from getenv may
    // not outlive the setenv call.
    EnvGuard(const char* name, std::optional<std::string> value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
    // A variable that was not set before is removed again and not left as an empty string, since
    // the two can mean different things.
    ~EnvGuard() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }
    // A copy would put the old value back a second time, possibly after another guard had set the
    // variable.
    EnvGuard(const EnvGuard&) = delete;
    EnvGuard& operator=(const EnvGuard&) = delete;

private:
    // Only the pointer is kept, so the name must outlive the guard; the tests pass string
    // literals.
    const char* name_;
    std::optional<std::string> old_;
};

// Process id and random number keep parallel runs apart.
fs::path makeTempRoot() {
    std::random_device random;
    auto root = fs::temp_directory_path() /
                ("gearloft-services-" + std::to_string(getpid()) + "-" + std::to_string(random()));
    fs::create_directories(root);
    return root;
}

// A file that cannot be opened reads as an empty string, so a comparison with expected content
// fails instead of throwing.
std::string readFile(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class ServicesTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = makeTempRoot();
        oldDataPath_ = Application::persistentDataPath();
        Application::setPersistentDataPath(root_.string());
        // The cached device id belongs to the folder used before, so it is dropped once the new
        // path is in place.
        SystemInfo::resetCacheForTests();
        Logger::clear();
    }
    void TearDown() override {
        // Tests install launchers that refer to their own local variables, so none may stay
        // behind. Null brings back the real launcher.
        Application::setUrlLauncher(nullptr);
        Application::setReachabilityOverride(std::nullopt);
        Application::setPersistentDataPath(oldDataPath_);
        SystemInfo::resetCacheForTests();
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    fs::path root_;
    std::string oldDataPath_;
};

// --- data folder ---

struct DataDirCase {
    // Serves as the test's name too, through the name generator and PrintTo.
    const char* name;
    bool explicitDir;
    std::optional<std::string> xdg;  // relative to the temp root unless it starts with '!'
    // False removes HOME altogether; true points it at "home" under the temp root.
    bool home;
    std::string expected;  // relative to the temp root
};

// GoogleTest finds this overload by the argument's type and prints the row's name in place of its
// raw bytes.
void PrintTo(const DataDirCase& c, std::ostream* os) { *os << c.name; }

class DataDir : public ServicesTest, public ::testing::WithParamInterface<DataDirCase> {};

TEST_P(DataDir, Resolves) {
    const auto& c = GetParam();
    std::optional<std::string> xdg;
    // "xdg" becomes a path under the temp root. "!relative/xdg" loses its mark and is passed on as
    // "relative/xdg", and "!" alone gives a variable that is set but empty.
    if (c.xdg) xdg = c.xdg->starts_with('!') ? c.xdg->substr(1) : (root_ / *c.xdg).string();
    // Both guards must be in place before the folder is resolved and stay until the second call is
    // done.
    EnvGuard xdgGuard("XDG_DATA_HOME", xdg);
    EnvGuard homeGuard("HOME", c.home ? std::optional((root_ / "home").string()) : std::nullopt);
    std::optional<std::string> given;
    if (c.explicitDir) given = (root_ / "given" / "nested").string();

    std::string dir = Application::resolveDataDir(given);
    EXPECT_EQ(dir, (root_ / c.expected).string());
    EXPECT_TRUE(fs::is_directory(dir));
    // a second run finds it already there
    EXPECT_EQ(Application::resolveDataDir(given), dir);
}

// An explicit folder wins over everything and is used as given, without the "gearloft" ending that
// the other two sources add. XDG_DATA_HOME counts only when it holds an absolute path; empty,
// relative or unset falls through to HOME. With an explicit folder HOME is not needed at all.
INSTANTIATE_TEST_SUITE_P(
    Services, DataDir,
    ::testing::Values(
        DataDirCase{"ExplicitWins", true, "xdg", true, "given/nested"},
        DataDirCase{"XdgWhenAbsolute", false, "xdg", true, "xdg/gearloft"},
        DataDirCase{"XdgRelativeIgnored", false, "!relative/xdg", true,
                    "home/.local/share/gearloft"},
        DataDirCase{"XdgEmptyIgnored", false, "!", true, "home/.local/share/gearloft"},
        DataDirCase{"HomeFallback", false, std::nullopt, true, "home/.local/share/gearloft"},
        DataDirCase{"ExplicitWithoutHome", true, std::nullopt, false, "given/nested"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ServicesTest, DataDirErrorsAreClear) {
    std::ofstream(root_ / "file") << "in the way";
    // A folder cannot be made below a regular file, so creation must fail, and the message has to
    // name the full path.
    auto blocked = (root_ / "file" / "data").string();
    try {
        Application::resolveDataDir(blocked);
        FAIL() << "expected an error";
    } catch (const std::runtime_error& e) {
        EXPECT_THAT(e.what(), ::testing::HasSubstr("cannot create data folder " + blocked));
    }
    // Here the path itself exists but is a file, which must not pass for a folder that is already
    // there.
    EXPECT_THROW(Application::resolveDataDir((root_ / "file").string()), std::runtime_error);
    // An explicit empty path is an error, whereas an empty XDG_DATA_HOME is merely skipped.
    EXPECT_THROW(Application::resolveDataDir(std::string()), std::runtime_error);

    // With no explicit folder and neither variable set there is nothing left to fall back on.
    EnvGuard xdg("XDG_DATA_HOME", std::nullopt);
    EnvGuard home("HOME", std::nullopt);
    EXPECT_THROW(Application::resolveDataDir(std::nullopt), std::runtime_error);
}

TEST_F(ServicesTest, QuitIsAFlagForTheFrameLoop) {
    // The fixture does not clear this flag, so the test starts and ends by doing so.
    Application::resetQuit();
    EXPECT_FALSE(Application::quitRequested());
    Application::Quit();
    Application::Quit();
    EXPECT_TRUE(Application::quitRequested());
    // Asking twice must log once.
    EXPECT_EQ(Logger::count("quit requested"), 1u);
    Application::resetQuit();
    EXPECT_FALSE(Application::quitRequested());
}

// --- opening addresses ---

TEST_F(ServicesTest, OpenUrlHandsWebAddressesToTheLauncherAsGiven) {
    std::vector<std::string> launched;
    Application::setUrlLauncher([&](const std::string& url) {
        launched.push_back(url);
        return true;
    });
    // Covers a query with a fragment, schemes in mixed case, user details with a port, and an IPv6
    // host in brackets.
    const std::vector<std::string> accepted = {
        "http://example.com",       "https://example.com/store?id=com.gearloft&x=1#top",
        "HTTPS://Example.com/",     "hTtP://user:pw@example.com:8080/a",
        "http://[2001:db8::1]:80/",
    };
    for (const auto& url : accepted) EXPECT_TRUE(Application::OpenURL(url)) << url;
    EXPECT_EQ(launched, accepted);
    EXPECT_FALSE(Logger::contains("refused"));

    // the launcher's own failure is what the caller sees
    Application::setUrlLauncher([](const std::string&) { return false; });
    EXPECT_FALSE(Application::OpenURL("https://example.com"));
}

TEST_F(ServicesTest, OpenUrlRefusesAnythingButWebAddresses) {
    bool called = false;
    // Sets the flag and returns true, so a false result from OpenURL can only come from its own
    // check, not from the launcher.
    Application::setUrlLauncher([&](const std::string&) { return called = true; });
    // Other schemes, no scheme at all, addresses whose host is empty even though a port, user or
    // path follows, and addresses with a space or line break in them.
    const std::vector<std::string> refused = {
        "file:///etc/passwd",
        "javascript:alert(1)",
        "ftp://example.com",
        "",
        "http://",
        "https://:443/path",
        "http:///path",
        "http://user@/",
        "http://[]/",
        "mailto:me@example.com",
        "example.com",
        "httpx://example.com",
        " http://example.com",
        "http://exa mple.com",
        "http://example.com\nwarning: forged",
    };
    for (const auto& url : refused) {
        // Cleared for every row so that exactly one warning can be counted per address.
        Logger::clear();
        EXPECT_FALSE(Application::OpenURL(url)) << url;
        EXPECT_EQ(Logger::count("refused to open address: "), 1u) << url;
        ASSERT_FALSE(Logger::captured().empty());
        EXPECT_EQ(Logger::captured().back().level, LogLevel::Warning);
        // The last row contains a line break; written out as it stands it would start a second
        // line in the log, so the message must not carry it.
        EXPECT_EQ(Logger::captured().back().text.find('\n'), std::string::npos);
    }
    EXPECT_FALSE(called);
    Logger::clear();
    Application::OpenURL("file:///etc/passwd");
    EXPECT_TRUE(Logger::contains("file:///etc/passwd"));
}

// The real launcher, against a stand-in xdg-open that records its arguments.
TEST_F(ServicesTest, OpenUrlStartsXdgOpenWithoutAShell) {
    auto bin = root_ / "bin";
    fs::create_directories(bin);
    auto record = root_ / "args";
    {
        std::ofstream script(bin / "xdg-open");
        // Writes the number of arguments and the first one to a temporary name, then moves the
        // file into place. The wait below looks only for the final name and so finds a complete
        // file. The script names /bin/mv in full because PATH is about to hold nothing but the
        // test's folder.
        script << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > '" << record.string()
               << ".tmp'\n/bin/mv '" << record.string() << ".tmp' '" << record.string() << "'\n";
    }
    // The script's stream was closed by the block above; Linux refuses to execute a file that is
    // still open for writing.
    fs::permissions(bin / "xdg-open", fs::perms::owner_all);
    EnvGuard path("PATH", bin.string());

    // would create the file if anything ran it through a shell
    auto marker = root_ / "shell-ran";
    // Packs a semicolon, a command substitution, an ampersand, backquotes and a pipe into one
    // address. ${IFS} would become a space in a shell, which keeps the address itself free of
    // spaces.
    std::string url = "https://example.com/a;b$(touch${IFS}" + marker.string() + ")&c=`id`|x";
    Application::setUrlLauncher(nullptr);
    ASSERT_TRUE(Application::OpenURL(url));

    // OpenURL can return before the script has written its record, so the test polls with a
    // generous limit. The steady clock is not moved by changes to the system time.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!fs::exists(record) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(fs::exists(record)) << "xdg-open never ran";
    // One argument, equal to the address character for character.
    EXPECT_EQ(readFile(record), "1\n" + url + "\n");
    EXPECT_FALSE(fs::exists(marker));
}

TEST_F(ServicesTest, OpenUrlWithoutXdgOpenIsLoggedNotFatal) {
    // With only an empty folder on PATH the program cannot be found, and the caller must get false
    // along with the log entry.
    auto empty = root_ / "empty-bin";
    fs::create_directories(empty);
    EnvGuard path("PATH", empty.string());
    Application::setUrlLauncher(nullptr);
    EXPECT_FALSE(Application::OpenURL("https://example.com"));
    EXPECT_TRUE(Logger::contains("xdg-open did not start"));
}

// --- network ---

TEST_F(ServicesTest, ReachabilityOverrideWinsAndClears) {
    // The real answer depends on the machine running the test, so it is recorded first and
    // compared at the end.
    auto machine = Application::internetReachability();
    Application::setReachabilityOverride(false);
    EXPECT_EQ(Application::internetReachability(), NetworkReachability::NotReachable);
    Application::setReachabilityOverride(true);
    EXPECT_EQ(Application::internetReachability(),
              NetworkReachability::ReachableViaLocalAreaNetwork);
    // Goes back to "not reachable" before clearing. On a machine with a local network, clearing
    // from the true override would look the same whether it worked or not.
    Application::setReachabilityOverride(false);
    EXPECT_EQ(Application::internetReachability(), NetworkReachability::NotReachable);
    Application::setReachabilityOverride(std::nullopt);
    EXPECT_EQ(Application::internetReachability(), machine);
}

// One address with its interface flags, and whether the two together count as a way out.
struct AddressCase {
    const char* address;
    unsigned flags;
    bool reachable;
};

TEST(NetworkInterfaces, WhichAddressesCountAsAWayOut) {
    const unsigned up = IFF_UP | IFF_RUNNING;
    const AddressCase cases[] = {
        {"10.0.0.5", up, true},
        {"192.168.1.20", up, true},
        {"1.2.3.127", up, true},
        {"128.0.0.1", up, true},
        {"127.0.0.1", up, false},
        {"127.255.3.4", up, false},
        {"192.168.1.20", IFF_RUNNING, false},
        {"10.0.0.5", up | IFF_LOOPBACK, false},
        {"2001:db8::1", up, true},
        {"fec0::1", up, true},
        {"::1", up, false},
        {"fe80::1", up, false},
        {"febf:ffff::1", up, false},
        {"2001:db8::1", 0, false},
    };
    for (const auto& c : cases) {
        // sockaddr_storage is large enough and aligned for both address families, so one buffer
        // serves either cast.
        sockaddr_storage storage{};
        auto* sa = reinterpret_cast<sockaddr*>(&storage);
        // A colon appears in IPv6 text but not in dotted IPv4, which is enough to choose the
        // family.
        if (std::string_view(c.address).find(':') != std::string_view::npos) {
            auto* v6 = reinterpret_cast<sockaddr_in6*>(&storage);
            v6->sin6_family = AF_INET6;
            // inet_pton returns 1 only for a valid address, so a typing mistake in the table stops
            // the test here.
            ASSERT_EQ(inet_pton(AF_INET6, c.address, &v6->sin6_addr), 1) << c.address;
        } else {
            auto* v4 = reinterpret_cast<sockaddr_in*>(&storage);
            v4->sin_family = AF_INET;
            ASSERT_EQ(inet_pton(AF_INET, c.address, &v4->sin_addr), 1) << c.address;
        }
        EXPECT_EQ(net::countsAsReachable(sa, c.flags), c.reachable)
            << c.address << " flags " << c.flags;
    }

    sockaddr_un local{};
    local.sun_family = AF_UNIX;
    EXPECT_FALSE(net::countsAsReachable(reinterpret_cast<sockaddr*>(&local), up));
    // Interface lists from the system can hold entries without an address, so null must be
    // answered with false.
    EXPECT_FALSE(net::countsAsReachable(nullptr, up));
}

// --- machine ---

TEST(SystemInfoMemory, MatchesTheKernelsFigure) {
    int mb = SystemInfo::systemMemorySize();
    EXPECT_GT(mb, 0);
    std::ifstream meminfo("/proc/meminfo");
    std::string key;
    long long kb = 0;
    while (meminfo >> key >> kb && key != "MemTotal:") meminfo.ignore(1 << 20, '\n');
    // The loop also ends when the file runs out, so this makes sure that `kb` belongs to the right
    // line.
    ASSERT_EQ(key, "MemTotal:");
    // The kernel reports kB. For 8000000 kB the figure is 7812.5 MB, and the allowed difference is
    // 78.125 + 1 = 79.125 MB.
    EXPECT_NEAR(mb, kb / 1024.0, kb / 1024.0 * 0.01 + 1);
}

TEST_F(ServicesTest, DeviceIdIsMadeOnceAndKept) {
    std::string id = SystemInfo::deviceUniqueIdentifier();
    EXPECT_THAT(id, ::testing::MatchesRegex("[0-9a-f]{32}"));
    EXPECT_EQ(SystemInfo::deviceUniqueIdentifier(), id);
    // The file holds the id and a line end, nothing more.
    EXPECT_EQ(readFile(root_ / "device_id"), id + "\n");

    // a later run reads the file rather than making a new one
    SystemInfo::resetCacheForTests();
    // The cache was just cleared, so the same id can only have come from the file.
    EXPECT_EQ(SystemInfo::deviceUniqueIdentifier(), id);
    EXPECT_TRUE(Logger::captured().empty());

    // another data folder is another install
    auto other = root_ / "other";
    fs::create_directories(other);
    // The cache is not cleared here on purpose: a changed data path alone must lead to the other
    // folder's id.
    Application::setPersistentDataPath(other.string());
    std::string otherId = SystemInfo::deviceUniqueIdentifier();
    EXPECT_NE(otherId, id);
    EXPECT_EQ(readFile(other / "device_id"), otherId + "\n");
    Application::setPersistentDataPath(root_.string());
    EXPECT_EQ(SystemInfo::deviceUniqueIdentifier(), id);
}

TEST_F(ServicesTest, GarbledDeviceIdFileIsReplacedAndLogged) {
    const std::string good = "0123456789abcdef0123456789abcdef";
    std::string withNul = good;
    // The string keeps its length of 32, so a check of length alone would accept it, and one that
    // stops at the NUL would see 16 characters.
    withNul[16] = '\0';
    // Near misses around the accepted form of 32 lowercase hex digits: wrong length, capital
    // letters, a final "g", and a NUL in the middle.
    const std::string garbled[] = {
        "",
        "not an id",
        good.substr(1),  // one short
        good + "0",      // one long
        "0123456789ABCDEF0123456789ABCDEF",
        "0123456789abcdef0123456789abcdeg",
        withNul,
    };
    for (const auto& content : garbled) {
        // Binary mode writes the bytes as they are, and the temporary stream is closed before the
        // id is asked for.
        std::ofstream(root_ / "device_id", std::ios::binary | std::ios::trunc) << content;
        SystemInfo::resetCacheForTests();
        Logger::clear();
        std::string id = SystemInfo::deviceUniqueIdentifier();
        EXPECT_THAT(id, ::testing::MatchesRegex("[0-9a-f]{32}")) << content;
        EXPECT_TRUE(Logger::contains("device id file")) << content;
        EXPECT_EQ(readFile(root_ / "device_id"), id + "\n");
        // Clearing the cache again proves that the replacement on disk is itself accepted, not
        // just remembered.
        SystemInfo::resetCacheForTests();
        EXPECT_EQ(SystemInfo::deviceUniqueIdentifier(), id);
    }

    // a hand-copied id with a Windows line end is still the same device
    std::ofstream(root_ / "device_id", std::ios::trunc) << good << "\r\n";
    // The file now ends in a carriage return and line feed; both must be ignored, with no warning
    // and no new id.
    SystemInfo::resetCacheForTests();
    Logger::clear();
    EXPECT_EQ(SystemInfo::deviceUniqueIdentifier(), good);
    EXPECT_FALSE(Logger::contains("device id file"));
}

TEST_F(ServicesTest, DeviceIdThatCannotBeSavedLastsTheRun) {
    // A folder that is not empty stands where the file belongs, so it can be neither read as an id
    // nor replaced by a file.
    fs::create_directories(root_ / "device_id" / "blocked");
    std::string id = SystemInfo::deviceUniqueIdentifier();
    EXPECT_THAT(id, ::testing::MatchesRegex("[0-9a-f]{32}"));
    EXPECT_TRUE(Logger::contains("cannot save the device id"));
    EXPECT_TRUE(Logger::contains("Is a directory"));
    // Nothing was saved, so the second call has to return the id from memory.
    EXPECT_EQ(SystemInfo::deviceUniqueIdentifier(), id);
    // The failed save must not leave its temporary file behind.
    EXPECT_FALSE(fs::exists(root_ / "device_id.tmp"));
}

}  // namespace
}  // namespace eng
