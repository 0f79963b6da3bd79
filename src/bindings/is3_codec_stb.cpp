// PSD and TGA pixels through stb_image (the system's build of it; its implementation lives in the
// library we link). stb_image trusts its input more than we do, so the header is checked first.
#include <stb_image.h>

#include <climits>

#include "bindings/is3_codec_internal.h"
#include "platform/platform.h"

namespace tav::bindings {

uint8_t* DecodeStb(const uint8_t* data, size_t size, int32_t* width, int32_t* height) noexcept
{
    if (!data || size < 18 || size > static_cast<size_t>(INT_MAX))
        return nullptr;
    const int length = static_cast<int>(size);
    int w = 0, h = 0, channels = 0;
    if (!stbi_info_from_memory(data, length, &w, &h, &channels) || !SaneSize(w, h))
        return nullptr;
    // A TGA's pixels (compressed at most 128:1 with 4 bytes per run) must fit in the file.
    if (static_cast<uint64_t>(w) * static_cast<uint64_t>(h) > static_cast<uint64_t>(size) * 128)
        return nullptr;
    int gw = 0, gh = 0;
    stbi_uc* pixels = stbi_load_from_memory(data, length, &gw, &gh, &channels, 4);
    if (!pixels)
        return nullptr;
    uint8_t* out = gw == w && gh == h ? AllocPixels(w, h, 4) : nullptr;
    if (out)
        std::memcpy(out, pixels, static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    stbi_image_free(pixels);
    if (out) {
        *width = w;
        *height = h;
    }
    return out;
}

} // namespace tav::bindings
