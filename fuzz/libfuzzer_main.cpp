// The libFuzzer entry point of one target binary; GEARLOFT_FUZZ_NAME picks the target.
#include "fuzz/fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const gearloft::fuzz::Body body = gearloft::fuzz::targets().at(GEARLOFT_FUZZ_NAME);
    body(data, size);
    return 0;
}
