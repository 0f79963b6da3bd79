// Fuzz target: the whole read path: type guessing from the first bytes, then the matching decoder, into a new block and into a buffer.
#include "fuzz_common.h"

using namespace tav::bindings;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    IS3Source* source = IS3OpenMemorySource(data, size);
    int32_t w = 0, h = 0;
    tav::platform::GlobalFree(IS3ReadImageToRGBA(source, &w, &h));
    // The seeds are 7 x 5: decoding straight into a buffer of that size takes the in-place paths.
    uint8_t buffer[7 * 5 * 4];
    IS3Seek(source, 0, 0);
    IS3ReadImageToRGBAInto(source, buffer, 7, 5);
    IS3CloseSource(source);
    return 0;
}
