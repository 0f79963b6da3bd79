// The blob maker: a layer becomes a mid-grey or tone-compressed relief whose opacity follows its brightness.
#include "brush/texture.h"
#include "engine/layers.h"

namespace tav::brush {

namespace {

// Mode 1 pulls each channel towards the middle by how far the mean L lies from it:
// L > 32766: u = (L - 32767) / 65534, c -> trunc(c - c x u) (towards black);
// otherwise:  u = (32767 - L) / 65534, c -> trunc(u x (65535 - c) + c) (towards white).
inline uint16_t TowardsMiddle(uint32_t c, uint32_t mean) noexcept
{
    if (mean > 32766) {
        const double u = (mean - 32767) / 65534.0;
        return static_cast<uint16_t>(static_cast<int32_t>(c - c * u));
    }
    const double u = (32767 - mean) / 65534.0;
    return static_cast<uint16_t>(static_cast<int32_t>(u * (65535 - c) + c));
}

// Alpha above 8191 becomes trunc(L x 0.843 + 10239) (10239..65485); lower alpha stays.
inline uint16_t BlobAlpha(uint32_t alpha, uint32_t mean) noexcept
{
    return alpha > 8191 ? static_cast<uint16_t>(static_cast<int32_t>(mean * 0.843 + 10239)) : static_cast<uint16_t>(alpha);
}

} // namespace

// Walks the slot by its own width, height and row pitch.
// Decision: a record whose pitch is not width x 4 values (the layout its buffer was allocated with) is
// left alone rather than walked past its buffer.
void CreateBlobFromImage(int32_t slot, int32_t mode) noexcept
{
    engine::Layer* layer = engine::FilledSlot(slot);
    if (!layer || layer->width <= 0 || layer->height <= 0 || layer->stride != layer->width * 4)
        return;
    for (int32_t y = 0; y < layer->height; ++y) {
        uint16_t* pixel = layer->pixels + static_cast<size_t>(y) * static_cast<size_t>(layer->stride);
        for (int32_t x = 0; x < layer->width; ++x, pixel += 4) {
            const uint32_t mean = (uint32_t{pixel[0]} + pixel[1] + pixel[2]) / 3;
            if (mode == 1) {
                pixel[0] = TowardsMiddle(pixel[0], mean);
                pixel[1] = TowardsMiddle(pixel[1], mean);
                pixel[2] = TowardsMiddle(pixel[2], mean);
            } else {
                pixel[0] = pixel[1] = pixel[2] = 32767;
            }
            pixel[3] = BlobAlpha(pixel[3], mean);
        }
    }
}

} // namespace tav::brush
