// Fuzz target: the whole read path: type guessing from the first bytes, then the matching decoder.
#include "fuzz_common.h"

using namespace tav::bindings;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    IS3Source* source = IS3OpenMemorySource(data, size);
    int32_t w = 0, h = 0;
    tav::platform::GlobalFree(IS3ReadImageToRGBA(source, &w, &h));
    IS3CloseSource(source);
    return 0;
}
