/*
 * Moves the application's data path to a temporary folder for the length of one test and puts the
 * old path back afterwards. Derived tests step time with the frame helpers and look at written
 * files with the read helpers.
 */
#pragma once
// A clean world, every service back to its stand-in defaults, and a data folder of its own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/sdk/dispatch.h"
#include "platform/services/services.h"

namespace eng::testing {

class SdkTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id and random number together keep test processes that run side by side out of
        // each other's folders.
        std::random_device random;
        dir_ = std::filesystem::temp_directory_path() /
               ("gearloft-sdk-" + std::to_string(getpid()) + "-" + std::to_string(random()));
        std::filesystem::create_directories(dir_);
        oldDataPath_ = Application::persistentDataPath();
        // Switched before the services are reset, so that stored state is looked up in the new,
        // empty folder.
        Application::setPersistentDataPath(dir_.string());
        Engine::reset();
        sdk::installHooks();
        sdk::resetAll();
        // Cleared last, so messages from the resets are not counted by a test.
        Logger::clear();
    }
    void TearDown() override {
        sdk::resetAll();
        Engine::reset();
        Application::setPersistentDataPath(oldDataPath_);
        std::error_code ec;
        // The error_code form does not throw; a folder that cannot be removed does not fail the
        // test.
        std::filesystem::remove_all(dir_, ec);
    }
    static void frame() { Engine::frame(1.0 / 60.0); }
    static void frames(int n) { Engine::runFrames(n); }

    // A file that cannot be opened gives an empty list, the same as an empty file.
    std::vector<std::string> readLines(const std::string& name) const {
        std::ifstream in(dir_ / name);
        std::vector<std::string> out;
        for (std::string line; std::getline(in, line);) out.push_back(line);
        return out;
    }
    std::string readText(const std::string& name) const {
        std::ifstream in(dir_ / name);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    std::filesystem::path dir_;
    std::string oldDataPath_;
};

}  // namespace eng::testing
