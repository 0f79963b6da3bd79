#include "codecs/deflate.h"

#include <libdeflate.h>

namespace tav::codecs {

namespace {

// Decision: the engine passes the host's argA and argB through. For the deflate call argA is the
// output capacity and argB the level; for the inflate call argA is the stream's length in bytes, and
// the final 0 is unused. These are what a whole-buffer codec needs from its caller to stay inside
// the caller's buffers.
inline constexpr int kDefaultLevel = 6;

} // namespace

int32_t ZDeflateBuffer(const void* input, int32_t inputBytes, void* output, int32_t outputCapacity,
                       int32_t level)
{
    if (!input || !output || inputBytes < 0 || outputCapacity <= 0)
        return 0;
    libdeflate_compressor* compressor = libdeflate_alloc_compressor(level >= 1 && level <= 12 ? level : kDefaultLevel);
    if (!compressor)
        return 0;
    const size_t written = libdeflate_zlib_compress(compressor, input, static_cast<size_t>(inputBytes), output,
                                                    static_cast<size_t>(outputCapacity));
    libdeflate_free_compressor(compressor);
    return static_cast<int32_t>(written);
}

int32_t ZInflateBuffer(const void* input, int32_t inputBytes, void* output, int32_t outputCapacity, int32_t)
{
    if (!input || !output || inputBytes <= 0 || outputCapacity < 0)
        return 0;
    libdeflate_decompressor* decompressor = libdeflate_alloc_decompressor();
    if (!decompressor)
        return 0;
    size_t produced = 0;
    const libdeflate_result result =
        libdeflate_zlib_decompress(decompressor, input, static_cast<size_t>(inputBytes), output,
                                   static_cast<size_t>(outputCapacity), &produced);
    libdeflate_free_decompressor(decompressor);
    return result == LIBDEFLATE_SUCCESS ? static_cast<int32_t>(produced) : 0;
}

int64_t ZDeflateBound(int64_t inputBytes) noexcept
{
    return inputBytes < 0 ? 0 : static_cast<int64_t>(libdeflate_zlib_compress_bound(nullptr, static_cast<size_t>(inputBytes)));
}

} // namespace tav::codecs
