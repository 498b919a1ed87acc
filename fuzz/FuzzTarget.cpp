// The libFuzzer entry of one target: LUMENFACE_FUZZ_CHECK names its check.
// A fault is printed and aborts the run, so libFuzzer keeps the input.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string fault = lumenface::fuzz::LUMENFACE_FUZZ_CHECK({data, size});
    if (!fault.empty()) {
        std::fprintf(stderr, "fault: %s\n", fault.c_str());
        std::abort();
    }
    return 0;
}
