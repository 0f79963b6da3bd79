// Fuzz target: JPEG through libjpeg-turbo and its header query.
#include "fuzz_common.h"

using namespace tav::bindings;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    RunDecoder(DecodeJPG, data, size);
    IS3Dims dims;
    JPGDims(data, size, &dims);
    return 0;
}
