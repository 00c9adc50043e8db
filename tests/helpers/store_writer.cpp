// Child process for the store's kill test: saves a few keys every frame until it is killed.
#include <fmt/format.h>

#include <cstdio>

#include "platform/store/settings_store.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: store_writer <settings.db>\n");
        return 2;
    }
    eng::SettingsStore store;
    if (!store.open(argv[1])) return 1;
    for (int frame = 1;; ++frame) {
        store.SetInt("frame", frame);
        store.SetInt(fmt::format("a{}", frame), frame);
        store.SetInt(fmt::format("b{}", frame), frame * 2);
        store.commit();
    }
}
