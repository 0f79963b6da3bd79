// Fuzz target: PNG through libpng and its header query.
#include "fuzz_common.h"

using namespace tav::bindings;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    RunDecoder(DecodePNG, data, size);
    IS3Dims dims;
    PNGDims(data, size, &dims);
    return 0;
}
