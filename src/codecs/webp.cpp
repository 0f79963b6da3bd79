// WebP reading through libwebp.
#include <webp/decode.h>

#include "codecs/codec_internal.h"
#include "platform/platform.h"

namespace tav::codecs {

// Checks the header's dimensions before allocating, then has libwebp decode straight into the RGBA
// buffer; width and height are written only on success.
uint8_t* DecodeWEBP(const uint8_t* data, size_t size, int32_t* width, int32_t* height) noexcept
{
    int w = 0, h = 0;
    if (!data || !WebPGetInfo(data, size, &w, &h) || !SaneSize(w, h))
        return nullptr;
    uint8_t* out = AllocPixels(w, h, 4);
    if (!out)
        return nullptr;
    // Each factor is widened first, so the product is not computed in int.
    const size_t bytes = static_cast<size_t>(w) * static_cast<size_t>(h) * 4;
    if (!WebPDecodeRGBAInto(data, size, out, bytes, w * 4)) {
        platform::GlobalFree(out);
        return nullptr;
    }
    *width = w;
    *height = h;
    return out;
}

} // namespace tav::codecs
