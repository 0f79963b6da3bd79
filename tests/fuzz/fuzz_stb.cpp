// Fuzz target: PSD and TGA through our checks and stb_image, and our PSD resolution parse.
#include "fuzz_common.h"

using namespace tav::bindings;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    RunDecoder(DecodeStb, data, size);
    IS3Dims dims;
    PSDDims(data, size, &dims);
    return 0;
}
