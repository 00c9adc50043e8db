/*
 * Answers the game's questions about its machine from system calls, environment variables and a
 * small file in the data folder. The state lives in function-local statics; the URL launcher,
 * reachability and device id each have their own mutex, while the quit flag is atomic.
 * Reachability and the device id are cached, and overrides can replace the launcher, the
 * reachability answer and the platform. The data folder should be set before the device id is
 * asked for, because the id is stored there.
 */
#include "platform/services/services.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <thread>

#include "platform/core/log.h"

extern char** environ;

namespace eng {
namespace fs = std::filesystem;

namespace {

std::string& dataPath() {
    static std::string path;
    return path;
}

std::atomic<bool>& quitFlag() {
    static std::atomic<bool> flag{false};
    return flag;
}

// --- opening addresses ---

struct LauncherState {
    std::mutex mutex;
    std::function<bool(const std::string&)> launcher;
};

LauncherState& launcherState() {
    static LauncherState s;
    return s;
}

// Folds only A to Z, so the result does not depend on the locale.
bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        return lower(x) == lower(y);
    });
}

// A web page, with a host to go to. Control characters and spaces never belong in one.
bool isWebAddress(std::string_view url) {
    // Without the cast, bytes from 0x80 up would be negative where char is signed and would count
    // as control characters.
    if (std::ranges::any_of(url, [](char c) { return (unsigned char)c <= 0x20 || c == 0x7f; }))
        return false;
    auto schemeEnd = url.find("://");
    if (schemeEnd == std::string_view::npos) return false;
    auto scheme = url.substr(0, schemeEnd);
    if (!equalsIgnoreCase(scheme, "http") && !equalsIgnoreCase(scheme, "https")) return false;
    auto rest = url.substr(schemeEnd + 3);
    // The authority ends at the first slash, question mark or hash. With none of them,
    // find_first_of gives npos and substr keeps the whole rest.
    auto authority = rest.substr(0, rest.find_first_of("/?#"));
    // Drops user details so they are not taken for the host: "user@host:80" becomes "host:80", and
    // the port is cut off below.
    if (auto at = authority.rfind('@'); at != std::string_view::npos)
        authority = authority.substr(at + 1);
    std::string_view host;
    // An IPv6 host is written in brackets because it contains colons itself; cutting at the first
    // colon would break it.
    if (authority.starts_with('[')) {
        auto close = authority.find(']');
        if (close == std::string_view::npos) return false;
        host = authority.substr(1, close - 1);
    } else {
        host = authority.substr(0, authority.find(':'));
    }
    return !host.empty();
}

// No shell: the address is one argument to xdg-open and nothing in it is interpreted.
bool launchBrowser(const std::string& url) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // keep the launcher off our console's input
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    std::string program = "xdg-open";
    std::string argument = url;
    // argv takes pointers to mutable characters, hence the local string copies. The list must end
    // with a null pointer.
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t pid = 0;
    // posix_spawnp returns the error number itself, so rc is turned into the message and errno is
    // not used. Success means only that the launcher started, not that a page opened.
    int rc = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        Debug::LogWarning(fmt::format("cannot open {}: xdg-open did not start ({})", url,
                                      std::error_code(rc, std::generic_category()).message()));
        return false;
    }
    // Reap it off the main thread so a slow browser start never holds up a frame.
    try {
        std::thread([pid] {
            int status = 0;
            // A signal can interrupt the wait before the child has ended, so EINTR means wait
            // again. Any other error ends the loop.
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    } catch (const std::system_error&) {
        // no thread to spare: the page still opens, the child just waits to be reaped at exit
    }
    return true;
}

// --- reachability ---

struct ReachabilityState {
    std::mutex mutex;
    // While set, this answers every query and the interfaces are not read.
    std::optional<bool> forced;
    std::optional<NetworkReachability> cached;
    std::chrono::steady_clock::time_point cachedAt;
    bool failureReported = false;
};

ReachabilityState& reachabilityState() {
    static ReachabilityState s;
    return s;
}

constexpr auto kReachabilityCacheFor = std::chrono::seconds(1);

// Called with the state's mutex held.
NetworkReachability readInterfaces(ReachabilityState& s) {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) {
        // Reachability may be polled often, so a lasting failure is logged once and then stays
        // quiet.
        if (!s.failureReported) {
            Debug::LogWarning(
                fmt::format("cannot read network interfaces ({}); treating as offline",
                            std::error_code(errno, std::generic_category()).message()));
            s.failureReported = true;
        }
        return NetworkReachability::NotReachable;
    }
    bool reachable = false;
    // One usable interface is enough, so the walk stops there. The list is freed afterwards
    // whichever way the loop ended.
    for (auto* i = list; i && !reachable; i = i->ifa_next)
        reachable = net::countsAsReachable(i->ifa_addr, i->ifa_flags);
    freeifaddrs(list);
    return reachable ? NetworkReachability::ReachableViaLocalAreaNetwork
                     : NetworkReachability::NotReachable;
}

// --- device id ---

struct DeviceIdState {
    std::mutex mutex;
    bool cached = false;
    std::string dir;  // the data folder the cached id belongs to
    std::string id;
};

DeviceIdState& deviceIdState() {
    static DeviceIdState s;
    return s;
}

constexpr std::size_t kDeviceIdLength = 32;

// Upper-case hex digits are refused, since newDeviceId writes lower case only.
bool isDeviceId(std::string_view s) {
    return s.size() == kDeviceIdLength && std::ranges::all_of(s, [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

std::string newDeviceId() {
    std::random_device random;
    // Each value fills eight digits with leading zeros, so 0x1f gives 0000001f and four of them
    // always make the 32 characters isDeviceId asks for.
    return fmt::format("{:08x}{:08x}{:08x}{:08x}", random(), random(), random(), random());
}

enum class Stored { Missing, Valid, Bad };

Stored readDeviceId(const fs::path& path, std::string& id) {
    std::error_code ec;
    // symlink_status does not follow links, so a dangling link counts as present. It then reads as
    // empty and is reported Bad, not Missing.
    if (!fs::exists(fs::symlink_status(path, ec))) return Stored::Missing;
    std::ifstream in(path, std::ios::binary);
    // a little more than an id, enough to tell a garbled file without reading all of it
    char buffer[kDeviceIdLength + 8];
    in.read(buffer, sizeof buffer);
    std::string_view text(buffer,
                          static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)));
    // writeDeviceId ends the file with a newline, which must go before the length check. The
    // 40-byte buffer leaves room for 8 such characters after the id.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.remove_suffix(1);
    if (!isDeviceId(text)) return Stored::Bad;
    id = text;
    return Stored::Valid;
}

// Written beside and renamed over, so a crash mid-write never leaves half an id.
std::optional<std::string> writeDeviceId(const fs::path& path, const std::string& id) {
    fs::path temp = path;
    temp += ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << id << '\n';
        // Closing flushes the buffered text, so a full disk may show up only here. The stream is
        // therefore checked after the close and before the rename.
        out.close();
        if (!out) return std::string("cannot write ") + temp.string();
    }
    std::error_code ec;
    // The temporary file sits in the same folder, which keeps the rename within one file system,
    // where it replaces the old file in one step.
    fs::rename(temp, path, ec);
    if (ec) {
        std::error_code ignored;
        fs::remove(temp, ignored);
        return ec.message();
    }
    return std::nullopt;
}

}  // namespace

// --- Application ---

std::string Application::resolveDataDir(const std::optional<std::string>& explicitDir) {
    fs::path dir;
    if (explicitDir) {
        // An empty folder name is an error and does not fall through to the environment variables.
        if (explicitDir->empty()) throw std::runtime_error("the data folder given is empty");
        dir = *explicitDir;
    } else if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && fs::path(xdg).is_absolute()) {
        dir = fs::path(xdg) / "gearloft";
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        dir = fs::path(home) / ".local" / "share" / "gearloft";
    } else {
        throw std::runtime_error("cannot find a data folder: HOME is not set (use --data-dir)");
    }

    std::error_code ec;
    fs::path absolute = fs::absolute(dir, ec);
    if (!ec) dir = absolute.lexically_normal();
    // A trailing slash leaves an empty file name, so "/data/x/" becomes "/data/x". The root has no
    // relative part and is kept as it is.
    if (!dir.has_filename() && dir.has_relative_path()) dir = dir.parent_path();
    if (!ec) fs::create_directories(dir, ec);
    if (ec || !fs::is_directory(dir))
        throw std::runtime_error(fmt::format("cannot create data folder {}: {}", dir.string(),
                                             ec ? ec.message() : "a file is in the way"));
    return dir.string();
}

void Application::setPersistentDataPath(const std::string& dir) { dataPath() = dir; }
const std::string& Application::persistentDataPath() { return dataPath(); }

// Logged, so the debug log says why a run ended; once, however often it is asked.
void Application::Quit() {
    // exchange returns the previous value, so even with several threads asking at once only the
    // first one logs. After resetQuit the next request logs again.
    if (!quitFlag().exchange(true)) Debug::Log("quit requested");
}
bool Application::quitRequested() { return quitFlag().load(); }
void Application::resetQuit() { quitFlag().store(false); }

bool Application::OpenURL(const std::string& url) {
    if (!isWebAddress(url)) {
        // escaped, so a hostile address cannot forge lines in the log
        Debug::LogWarning(fmt::format("refused to open address: {:?}", url));
        return false;
    }
    // Copied under the lock and called after it is released, so a launcher may call setUrlLauncher
    // itself without deadlocking, and a slow one does not block other threads.
    std::function<bool(const std::string&)> launcher;
    {
        auto& s = launcherState();
        std::lock_guard lock(s.mutex);
        launcher = s.launcher;
    }
    return launcher ? launcher(url) : launchBrowser(url);
}

void Application::setUrlLauncher(std::function<bool(const std::string&)> launcher) {
    auto& s = launcherState();
    std::lock_guard lock(s.mutex);
    s.launcher = std::move(launcher);
}

NetworkReachability Application::internetReachability() {
    auto& s = reachabilityState();
    std::lock_guard lock(s.mutex);
    if (s.forced)
        return *s.forced ? NetworkReachability::ReachableViaLocalAreaNetwork
                         : NetworkReachability::NotReachable;
    auto now = std::chrono::steady_clock::now();
    // A reading serves calls for one second: taken at 0 s, it still answers at 0.4 s and is
    // renewed at 1.0 s. A failed read is cached as NotReachable in the same way. The steady clock
    // keeps changes to the system time from stretching or cutting that second.
    if (!s.cached || now - s.cachedAt >= kReachabilityCacheFor) {
        s.cached = readInterfaces(s);
        s.cachedAt = now;
    }
    return *s.cached;
}

void Application::setReachabilityOverride(std::optional<bool> reachable) {
    auto& s = reachabilityState();
    std::lock_guard lock(s.mutex);
    s.forced = reachable;
    // back to the machine: look again rather than trust a reading from before the override
    s.cached.reset();
}

// --- platform ---

namespace {
std::optional<RuntimePlatform>& platformOverride() {
    static std::optional<RuntimePlatform> forced;
    return forced;
}
}  // namespace

RuntimePlatform Application::platform() {
    // The override wins over the platform chosen at compile time.
    if (auto forced = platformOverride()) return *forced;
#if defined(__ANDROID__)
    return RuntimePlatform::Android;
#else
    return RuntimePlatform::LinuxPlayer;
#endif
}

void Application::setPlatformOverride(std::optional<RuntimePlatform> p) { platformOverride() = p; }

// --- SystemInfo ---

int SystemInfo::systemMemorySize() {
    constexpr std::int64_t kMiB = 1024 * 1024;
    std::int64_t mb = 0;
    long pages = sysconf(_SC_PHYS_PAGES);
    long pageSize = sysconf(_SC_PAGE_SIZE);
    if (pages > 0 && pageSize > 0) {
        // Widened before multiplying, as the byte count can exceed a 32-bit long. For example,
        // 2097152 pages of 4096 bytes give 8192 MB.
        mb = static_cast<std::int64_t>(pages) * pageSize / kMiB;
    } else {
        std::ifstream meminfo("/proc/meminfo");
        std::string key;
        std::int64_t kb = 0;
        // Each pass reads a label and its number, then ignore drops the rest of the line, such as
        // the unit. If MemTotal is not found, the result stays 0.
        while (meminfo >> key >> kb) {
            if (key == "MemTotal:") {
                mb = kb / 1024;
                break;
            }
            meminfo.ignore(INT_MAX, '\n');
        }
    }
    return static_cast<int>(std::min<std::int64_t>(mb, INT_MAX));
}

std::string SystemInfo::deviceUniqueIdentifier() {
    auto& s = deviceIdState();
    // Held through the file work too, so two threads asking first cannot each make and store a
    // different id.
    std::lock_guard lock(s.mutex);
    const std::string& dir = Application::persistentDataPath();
    // The cache counts only for the folder it was made with, so changing the data path makes the
    // next call look in the new folder.
    if (s.cached && s.dir == dir) return s.id;

    std::string id;
    if (dir.empty()) {
        id = newDeviceId();
        Debug::LogWarning("no data folder set; the device id lasts for this run only");
    } else {
        fs::path path = fs::path(dir) / "device_id";
        Stored stored = readDeviceId(path, id);
        if (stored != Stored::Valid) {
            if (stored == Stored::Bad)
                Debug::LogWarning(fmt::format(
                    "device id file {} was unreadable; replaced it with a new id", path.string()));
            id = newDeviceId();
            // A failed save is logged but the new id is still cached and returned, so the answer
            // stays the same for the rest of the run while the folder does not change.
            if (auto error = writeDeviceId(path, id))
                Debug::LogError(
                    fmt::format("cannot save the device id to {}: {}; it lasts for "
                                "this run only",
                                path.string(), *error));
        }
    }
    s.cached = true;
    s.dir = dir;
    s.id = id;
    return id;
}

void SystemInfo::resetCacheForTests() {
    auto& s = deviceIdState();
    std::lock_guard lock(s.mutex);
    // Clears only the memory. A saved device_id file stays, so the next call reads the same id
    // back from it.
    s.cached = false;
    s.dir.clear();
    s.id.clear();
}

// --- net ---

bool net::countsAsReachable(const sockaddr* address, unsigned int flags) {
    // getifaddrs can list an interface without an address, so null is an expected input here.
    if (!address || !(flags & IFF_UP) || (flags & IFF_LOOPBACK)) return false;
    if (address->sa_family == AF_INET) {
        const auto* v4 = reinterpret_cast<const sockaddr_in*>(address);
        // The whole 127 block is loopback, not just one address. In host order 0x7F000001 shifted
        // right by 24 gives 127.
        return (ntohl(v4->sin_addr.s_addr) >> 24) != 127;
    }
    if (address->sa_family == AF_INET6) {
        const auto* v6 = reinterpret_cast<const sockaddr_in6*>(address);
        return !IN6_IS_ADDR_LOOPBACK(&v6->sin6_addr) && !IN6_IS_ADDR_LINKLOCAL(&v6->sin6_addr);
    }
    // Other families, such as the link-layer entries Linux lists for each interface, say nothing
    // about an IP route.
    return false;
}

}  // namespace eng
