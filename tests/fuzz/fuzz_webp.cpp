// Fuzz target: WebP through libwebp.
#include "fuzz_common.h"

using namespace tav::bindings;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    RunDecoder(DecodeWEBP, data, size);
    return 0;
}
