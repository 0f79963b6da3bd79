// Fuzz target: the whole read path: type guessing from the first bytes, then the matching decoder, into a new block and into a buffer.
#include <vector>

#include "fuzz_common.h"

using namespace tav::bindings;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    IS3Source* source = IS3OpenMemorySource(data, size);
    int32_t w = 0, h = 0;
    tav::platform::GlobalFree(IS3ReadImageToRGBA(source, &w, &h));
    // Decoding straight into a buffer of the picture's own size takes the in-place paths, whatever
    // size the input has; a buffer of another size is refused without a write.
    if (w > 0 && h > 0 && static_cast<int64_t>(w) * h <= 1 << 20) {
        std::vector<uint8_t> own(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
        IS3Seek(source, 0, 0);
        IS3ReadImageToRGBAInto(source, own.data(), w, h);
    }
    uint8_t other[7 * 5 * 4];
    IS3Seek(source, 0, 0);
    IS3ReadImageToRGBAInto(source, other, 7, 5);
    IS3CloseSource(source);
    return 0;
}
