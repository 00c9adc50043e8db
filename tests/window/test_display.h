#pragma once
// A private X server for tests and benchmarks that open the real window: Xvfb on a display
// number of its own (so parallel tests never share one), stopped when the process ends.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace gearloft::testing {

// Starts an Xvfb (1280x720x24) on a display number of its own; its pid and display name
// (":N"), or -1 with why when it cannot be had.
inline pid_t startXvfb(std::string& display, std::string& why) {
    const char* xvfb = "/usr/bin/Xvfb";
    if (!std::filesystem::exists(xvfb)) {
        why = "no Xvfb on this machine (tools/setup.sh installs it)";
        return -1;
    }
    int fds[2];
    if (pipe(fds) != 0) {
        why = "cannot make a pipe for Xvfb";
        return -1;
    }
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        int devnull = open("/dev/null", O_WRONLY);
        if (devnull >= 0) {
            dup2(devnull, 1);
            dup2(devnull, 2);
        }
        std::string fd = std::to_string(fds[1]);
        execl(xvfb, "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x720x24", "-nolisten",
              "tcp", "-noreset", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    while (poll(&p, 1, 10000) > 0) {
        char c = 0;
        if (read(fds[0], &c, 1) != 1 || c == '\n') break;
        number += c;
    }
    close(fds[0]);
    if (number.empty()) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        why = "Xvfb did not start";
        return -1;
    }
    display = ":" + number;
    return pid;
}

// Sets DISPLAY to a fresh Xvfb, shared by the whole test process. False with why when the
// machine has no Xvfb.
inline bool startTestDisplay(std::string& why) {
    static std::string display;
    static std::string failure;
    static bool tried = false;
    if (tried) {
        why = failure;
        return !display.empty();
    }
    tried = true;
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    static pid_t server = startXvfb(display, failure);
    if (server < 0) {
        display.clear();
        why = failure;
        return false;
    }
    setenv("DISPLAY", display.c_str(), 1);
    std::atexit([] {
        kill(server, SIGTERM);
        waitpid(server, nullptr, 0);
    });
    return true;
}

}  // namespace gearloft::testing
