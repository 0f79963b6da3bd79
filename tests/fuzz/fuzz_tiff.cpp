// Fuzz target: TIFF through libtiff and its header query (first two pages).
#include "fuzz_common.h"

using namespace tav::bindings;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    RunDecoder(DecodeTIFF, data, size);
    IS3Dims dims;
    TIFFDims(data, size, 0, &dims);
    TIFFDims(data, size, 1, &dims);
    return 0;
}
