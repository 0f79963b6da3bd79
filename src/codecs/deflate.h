// Imaging-library layer: whole-buffer zlib compression and expansion.
// Results: the number of bytes produced, 0 on failure.
#pragma once

#include <cstdint>

namespace tav::codecs {

// Compresses inputBytes bytes into a zlib stream of at most outputCapacity bytes; level 1..12
// (anything else: 6). 0 when the stream does not fit or an argument is invalid.
int32_t ZDeflateBuffer(const void* input, int32_t inputBytes, void* output, int32_t outputCapacity,
                       int32_t level);
// Expands a zlib stream of inputBytes bytes into at most outputCapacity bytes; the expanded size,
// 0 for a corrupt stream, one that does not fit, or an invalid argument. The last argument is unused.
int32_t ZInflateBuffer(const void* input, int32_t inputBytes, void* output, int32_t outputCapacity,
                       int32_t reserved);
// Largest stream ZDeflateBuffer can produce from inputBytes bytes at any level.
int64_t ZDeflateBound(int64_t inputBytes) noexcept;

} // namespace tav::codecs
