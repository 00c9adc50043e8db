#pragma once
// The game executable the build made (CTest passes it as GEARLOFT_BIN), started as a player
// starts it, for tests of what only a whole run shows: exit status, stderr, the data folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern char** environ;

namespace gearloft::testing {

// Empty when the tests run without CTest; the caller skips then.
inline std::string gameBinary() {
    const char* bin = std::getenv("GEARLOFT_BIN");
    return bin ? bin : "";
}

struct GameRun {
    int status = -1;  // the exit status, or 128 + the signal that ended it
    std::string stderrText;
};

// Runs the game with these arguments and the test's environment plus `extraEnv`
// ("NAME=value"). Its stdout is dropped; its stderr goes to stderrFile and is read back, or
// is dropped when no file is given.
inline GameRun runGame(std::vector<std::string> args, const std::vector<std::string>& extraEnv = {},
                       const std::string& stderrFile = {}) {
    const std::string bin = gameBinary();
    args.insert(args.begin(), bin);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    if (stderrFile.empty())
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    else
        posix_spawn_file_actions_addopen(&actions, 2, stderrFile.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    int rc = posix_spawn(&pid, bin.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        ADD_FAILURE() << "cannot start " << bin;
        return {};
    }
    int status = 0;
    waitpid(pid, &status, 0);
    GameRun run;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (!stderrFile.empty()) {
        std::ifstream in(stderrFile);
        run.stderrText.assign(std::istreambuf_iterator<char>(in), {});
    }
    return run;
}

}  // namespace gearloft::testing
