/*
 * Runs a shell script once per table row in a throwaway directory and compares its exit code,
 * standard error and logged package-manager calls with that row. SetUp builds the directory and
 * the fake commands, run launches the script there, and the test body reads back what it left.
 * State passes between them only through files in that directory and FAKE_ variables on the
 * command line, so run must come before any read.
 */
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "platform/runtime.h"

namespace fs = std::filesystem;

namespace {

// The set-up script decides between root, sudo and a message, and must install exactly what
// is missing. It runs here on a PATH of stand-ins for dpkg-query, id, apt-get and sudo, so
// nothing is installed and the answer does not depend on this machine's packages.
struct SetupCase {
    const char* name;
    const char* uid;
    // Whether a sudo command exists on the script's PATH at all.
    bool sudo;
    const char* missing;  // package names dpkg-query reports as not installed
    // Pasted unquoted into the shell command, so each word becomes a separate argument.
    const char* args;
    // Returned by every apt-get call, so with 100 the update already fails and no install line is
    // expected.
    int aptStatus;
    int exitCode;  // -1: any failure
    // The exact log, one line per call in order; empty means apt-get must not run.
    const char* aptCalls;
    const char* stderrText;  // exact; {} is the script's path
};

const SetupCase kCases[] = {
    {"RootNothingMissing", "0", false, "", "", 0, 0, "", ""},
    {"RootInstallsOnlyTheMissing", "0", false, "make cmake", "", 0, 0,
     "DEBIAN_FRONTEND=noninteractive apt-get update -qq\n"
     "DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends make cmake\n",
     ""},
    {"ExtraNamesFromTheCommandLine", "0", false, "clang-14", "clang-14 libclang-rt-14-dev", 0,
     0,
     "DEBIAN_FRONTEND=noninteractive apt-get update -qq\n"
     "DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends clang-14\n",
     ""},
    // sudo resets the environment: the front-end setting must still reach apt-get.
    {"UserGoesThroughSudo", "1000", true, "cmake", "", 0, 0,
     "sudo DEBIAN_FRONTEND=noninteractive apt-get update -qq\n"
     "sudo DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends cmake\n",
     ""},
    {"UserWithoutSudoGetsOneLine", "1000", false, "make cmake", "clang-14", 0, 1, "",
     "missing packages (make cmake) need root and there is no sudo; run as root: bash "
     "{} clang-14\n"},
    {"UserWithoutSudoNeedsNothingWhenAllIsThere", "1000", false, "", "", 0, 0, "", ""},
    {"FailedAptFailsTheSetup", "0", false, "cmake", "", 100, -1,
     "DEBIAN_FRONTEND=noninteractive apt-get update -qq\n", ""},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in SetupCase's namespace;
// without it a failure would dump the struct's raw bytes.
void PrintTo(const SetupCase& c, std::ostream* os) { *os << c.name; }

class SetupScriptTest : public ::testing::TestWithParam<SetupCase> {
protected:
    void SetUp() override {
        // Process id plus case name keeps parallel test processes out of each other's directories.
        dir_ = fs::temp_directory_path() /
               fmt::format("gearloft-setup-{}-{}", ::getpid(), GetParam().name);
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "bin");
        // A copy, so the path in the message is known and free of characters to quote.
        fs::copy_file(fs::path(eng::Runtime::defaultContentDir()).parent_path() / "tools/setup.sh",
                      dir_ / "setup.sh");
        // The bin directory is the script's whole PATH, so a real tool it calls by bare name must
        // be linked here or it is not found.
        for (const char* tool : {"grep", "env", "dirname", "basename"})
            fs::create_symlink(which(tool), dir_ / "bin" / tool);
        // The empty loop leaves p holding the last argument, the package name. Padding both sides
        // with spaces matches whole words only: with "cmake" missing, " make " is not found in "
        // cmake ".
        tool("dpkg-query",
             "for p; do :; done\n"
             "case \" $FAKE_MISSING \" in *\" $p \"*) exit 1 ;; esac\n"
             "printf 'install ok installed'\n");
        tool("id", "echo \"$FAKE_UID\"\n");
        tool("apt-get",
             "echo \"${SUDO_USER:+sudo }DEBIAN_FRONTEND=${DEBIAN_FRONTEND:-} apt-get $*\" "
             ">>\"$FAKE_LOG\"\n"
             "exit \"$FAKE_APT_STATUS\"\n");
        // env -i drops the caller's environment, as sudo would, so DEBIAN_FRONTEND survives only
        // if the script passes it as an argument after sudo. The log path and status must be
        // handed on for the fake apt-get to work.
        if (GetParam().sudo)
            tool("sudo", fmt::format("exec {} -i PATH=\"$PATH\" FAKE_LOG=\"$FAKE_LOG\" "
                                     "FAKE_APT_STATUS=\"$FAKE_APT_STATUS\" SUDO_USER=player \"$@\"\n",
                                     which("env").string()));
    }
    void TearDown() override { fs::remove_all(dir_); }

    static fs::path which(const char* name) {
        std::istringstream path(std::getenv("PATH"));
        for (std::string d; std::getline(path, d, ':');)
            if (::access((fs::path(d) / name).c_str(), X_OK) == 0) return fs::path(d) / name;
        ADD_FAILURE() << name << " not on PATH";
        return name;
    }
    void tool(const char* name, const std::string& body) {
        const fs::path p = dir_ / "bin" / name;
        // The temporary stream closes at the end of this statement, so the script is fully written
        // before it is made executable and run.
        std::ofstream(p) << "#!/bin/sh\n" << body;
        ::chmod(p.c_str(), 0755);
    }
    // A file that was never created reads as an empty string, which is how a run without apt-get
    // calls matches an empty aptCalls.
    std::string read(const char* name) {
        std::ifstream in(dir_ / name);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    int run() {
        const SetupCase& c = GetParam();
        const std::string cmd = fmt::format(
            "cd '{0}' && env -i PATH='{0}/bin' FAKE_UID={1} FAKE_MISSING='{2}' FAKE_LOG='{0}/apt' "
            "FAKE_APT_STATUS={3} /bin/bash setup.sh {4} >out 2>err",
            dir_.string(), c.uid, c.missing, c.aptStatus, c.args);
        const int status = std::system(cmd.c_str());
        // -2 marks a run that did not exit normally; being negative, it also fails the "any
        // failure" check, which wants a code above 0.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
    }

    fs::path dir_;
};

TEST_P(SetupScriptTest, InstallsWhatIsMissingTheRightWay) {
    const SetupCase& c = GetParam();
    const int code = run();
    if (c.exitCode == -1) EXPECT_GT(code, 0);
    else EXPECT_EQ(code, c.exitCode) << read("err");
    EXPECT_EQ(read("apt"), c.aptCalls);
    // The text comes from the table at run time, hence fmt::runtime. An empty text stays empty, so
    // any stray output on standard error fails the case.
    EXPECT_EQ(read("err"), fmt::format(fmt::runtime(c.stderrText), (dir_ / "setup.sh").string()));
    // Success after an install says so; a failure never does.
    EXPECT_EQ(read("out").find("installed in") != std::string::npos,
              code == 0 && *c.aptCalls != '\0')
        << read("out");
}

// Case names become part of the test names, so they must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(Tools, SetupScriptTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
