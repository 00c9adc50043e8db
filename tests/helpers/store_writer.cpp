// Child process for the store's kill test: saves a few keys every frame, a frame a
// millisecond, until it is killed. Each time the store counts more frames as saved it prints
// "saved N" (frames 1 to N are on disk), unbuffered, so the test knows what must survive.
#include <fmt/format.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>

#include "platform/store/settings_store.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: store_writer <settings.db>\n");
        return 2;
    }
    eng::SettingsStore store;
    if (!store.open(argv[1])) return 1;
    std::uint64_t told = 0;
    for (int frame = 1;; ++frame) {
        store.SetInt("frame", frame);
        store.SetInt(fmt::format("a{}", frame), frame);
        store.SetInt(fmt::format("b{}", frame), frame * 2);
        // One unit a frame, numbered from 1 like the frames.
        if (store.commit() != std::uint64_t(frame)) return 3;
        if (const std::uint64_t saved = store.saved(); saved > told) {
            const std::string line = fmt::format("saved {}\n", saved);
            if (::write(STDOUT_FILENO, line.data(), line.size()) != ssize_t(line.size())) return 4;
            told = saved;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}
