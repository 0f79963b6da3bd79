// Fuzz target: our BMP reader and its header query.
#include "fuzz_common.h"

using namespace tav::bindings;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    RunDecoder(DecodeBMP, data, size);
    IS3Dims dims;
    BMPDims(data, size, &dims);
    return 0;
}
