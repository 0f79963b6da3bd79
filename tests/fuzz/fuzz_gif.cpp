// Fuzz target: GIF through giflib (first frame).
#include "fuzz_common.h"

using namespace tav::bindings;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    RunDecoder(DecodeGIF, data, size);
    return 0;
}
