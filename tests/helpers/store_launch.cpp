// Child process for the store's data-folder tests: one launch of the game's store, optionally
// as a user without rights or with few file descriptors left, which the test process itself
// cannot safely become. Prints what it read, what it holds after its writes, and its log:
//   open 0|1
//   read KEY TYPE VALUE      (one line per setting after open)
//   after KEY TYPE VALUE     (one line per setting after the writes, a few frames later)
//   log LEVEL TEXT           (every line the store logged)
// With --no-close it waits until its frames are saved and then ends like a killed game,
// leaving them in the journal.
// With --replace-with FILE (renamed over the settings file) or --copy-over FILE (its bytes
// written into the settings file) it does what a player restoring a backup does, once its
// frames are saved; --then-set KEY=INT writes in one more frame after that, and
// --kill-after-ms N ends like a killed game N ms later, without waiting on anything.
// Exits 77 when the machine does not allow the requested condition.
#include <fcntl.h>
#include <fmt/format.h>
#include <grp.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/log.h"
#include "platform/store/settings_store.h"

namespace {

constexpr int kSkip = 77;
constexpr uid_t kNobody = 65534;

[[noreturn]] void skip(const std::string& why) {
    std::printf("skip %s\n", why.c_str());
    std::exit(kSkip);
}

void dropPrivileges() {
    if (::geteuid() != 0) return;  // already a user that permissions apply to
    if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
        skip(fmt::format("cannot become an unprivileged user: {}", std::strerror(errno)));
    if (::setuid(0) == 0) skip("dropping root did not stick");
}

// Uses up every descriptor but `spare` under a low limit; returns the fillers to close later.
std::vector<int> leaveFreeDescriptors(int spare) {
    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, 64);
    if (::setrlimit(RLIMIT_NOFILE, &limit) != 0)
        skip(fmt::format("cannot lower the descriptor limit: {}", std::strerror(errno)));
    std::vector<int> fillers;
    for (int fd; (fd = ::open("/dev/null", O_RDONLY)) >= 0;) fillers.push_back(fd);
    if (errno != EMFILE || int(fillers.size()) < spare) skip("cannot use up the descriptors");
    for (int i = 0; i < spare; ++i) {
        ::close(fillers.back());
        fillers.pop_back();
    }
    return fillers;
}

void print(const char* label, const eng::SettingsStore& store) {
    for (const auto& e : store.entries()) {
        switch (e.type) {
            case eng::SettingsStore::Type::Int:
                std::printf("%s %s int %d\n", label, e.key.c_str(), e.i);
                break;
            case eng::SettingsStore::Type::Float:
                std::printf("%s %s float %.9g\n", label, e.key.c_str(), double(e.f));
                break;
            case eng::SettingsStore::Type::String:
                std::printf("%s %s string %s\n", label, e.key.c_str(), e.s.c_str());
                break;
        }
    }
}

// The same file with another's bytes, as `cp FROM TO` leaves it.
bool copyInPlace(const std::string& from, const std::string& to) {
    std::ifstream in(from, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::ofstream out(to, std::ios::binary | std::ios::in | std::ios::out | std::ios::trunc);
    out << bytes;
    return in.good() && out.good();
}

bool parseSet(const std::string& kv, std::vector<std::pair<std::string, int>>& into) {
    const auto eq = kv.find('=');
    if (eq == std::string::npos) return false;
    into.emplace_back(kv.substr(0, eq), std::atoi(kv.c_str() + eq + 1));
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::string path;
    bool asNobody = false;
    bool noClose = false;
    int freeFds = -1;
    int killAfterMs = -1;
    std::string replaceWith, copyOver;
    std::vector<std::pair<std::string, int>> writes, laterWrites;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--as-nobody") {
            asNobody = true;
        } else if (arg == "--no-close") {
            noClose = true;
        } else if (arg == "--free-fds" && i + 1 < argc) {
            freeFds = std::atoi(argv[++i]);
        } else if (arg == "--set" && i + 1 < argc) {
            if (!parseSet(argv[++i], writes)) return 2;
        } else if (arg == "--then-set" && i + 1 < argc) {
            if (!parseSet(argv[++i], laterWrites)) return 2;
        } else if (arg == "--replace-with" && i + 1 < argc) {
            replaceWith = argv[++i];
        } else if (arg == "--copy-over" && i + 1 < argc) {
            copyOver = argv[++i];
        } else if (arg == "--kill-after-ms" && i + 1 < argc) {
            killAfterMs = std::atoi(argv[++i]);
        } else if (path.empty() && arg.rfind("--", 0) != 0) {
            path = arg;
        } else {
            std::fprintf(
                stderr,
                "usage: store_launch [--as-nobody] [--free-fds N] [--no-close] [--set KEY=INT]... "
                "[--replace-with FILE | --copy-over FILE] [--then-set KEY=INT]... "
                "[--kill-after-ms N] <settings.db>\n");
            return 2;
        }
    }
    if (path.empty()) return 2;

    eng::Logger::setEcho(false);
    // Let the sanitizers' first look at the log's file object happen while descriptors are left.
    eng::Logger::closeFile();
    if (asNobody) dropPrivileges();
    std::vector<int> fillers;
    if (freeFds >= 0) fillers = leaveFreeDescriptors(freeFds);

    {
        eng::SettingsStore store;
        std::printf("open %d\n", store.open(path) ? 1 : 0);
        print("read", store);
        // A few frames of play, each saving at its end.
        for (int frame = 0; frame < 3; ++frame) {
            for (const auto& [key, value] : writes) store.SetInt(key, value);
            store.commit();
        }
        print("after", store);
        std::fflush(stdout);
        if (!replaceWith.empty() || !copyOver.empty()) {
            if (!store.flush()) return 3;
            std::error_code ec;
            if (!replaceWith.empty()) std::filesystem::rename(replaceWith, path, ec);
            if (ec || (!copyOver.empty() && !copyInPlace(copyOver, path))) return 4;
            for (const auto& [key, value] : laterWrites) store.SetInt(key, value);
            store.commit();
        }
        if (killAfterMs >= 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(killAfterMs));
            ::_exit(0);
        }
        if (noClose) {
            store.flush();
            ::_exit(0);
        }
        store.close();
    }
    for (int fd : fillers) ::close(fd);

    for (const auto& line : eng::Logger::captured()) {
        const char* level = line.level == eng::LogLevel::Error     ? "error"
                            : line.level == eng::LogLevel::Warning ? "warning"
                                                                   : "info";
        std::printf("log %s %s\n", level, line.text.c_str());
    }
    return 0;
}
