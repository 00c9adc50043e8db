// Child process for the store's kill test: saves a few keys every frame until it is killed.
#include <cstdio>
#include <string>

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
        store.SetInt("a" + std::to_string(frame), frame);
        store.SetInt("b" + std::to_string(frame), frame * 2);
        store.commit();
    }
}
