#include "brush/image_brush.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "bindings/imaging_library.h"
#include "bindings/pattern_library.h"
#include "brush/brush_state.h"
#include "engine/canvas.h"
#include "platform/platform.h"

namespace tav::brush {

Picture64 imageBrush;
Picture64 sizedImageBrush;
Picture64 imageBrushStrip;
Buffer<uint8_t> rotationSource, rotationResult;
int32_t rotationSide = 0;
uint8_t rotationReady = 0;

namespace {

size_t Pixels(int32_t width, int32_t height) noexcept
{
    return static_cast<size_t>(width) * static_cast<size_t>(height);
}

// Replaces the picture with a fresh width x height block (throws on failure; the old one is gone).
void Make(Picture64& picture, int32_t width, int32_t height)
{
    picture.pixels.Reset();
    picture.width = picture.height = 0;
    picture.pixels.AllocateOrThrow(Pixels(width, height) * 4);
    picture.width = width;
    picture.height = height;
}

// RGBA32 bytes into the high bytes of a new RGBA64 picture.
void FromRGBA32(Picture64& picture, const uint8_t* rgba, int32_t width, int32_t height)
{
    Make(picture, width, height);
    for (size_t i = 0, n = Pixels(width, height) * 4; i < n; ++i)
        picture.pixels[i] = static_cast<uint16_t>(rgba[i] << 8);
}

// The file as packed RGBA32 (GlobalFree the block), or null.
uint8_t* ReadRGBA(const char* fileName, int32_t& width, int32_t& height)
{
    if (!fileName)
        return nullptr;
    bindings::IS3Source* source = bindings::IS3OpenFileSource(fileName);
    if (!source)
        return nullptr;
    uint8_t* rgba = bindings::IS3ReadImageToRGBA(source, &width, &height);
    bindings::IS3CloseSource(source);
    return rgba;
}

// The brush square of the blend buffer is usable: size within the brush area.
bool BlendSquareUsable() noexcept
{
    const int32_t size = brushState.size;
    return blendBuffer && size > 0 && size <= engine::brushAreaSize && engine::brushRowStride == engine::brushAreaSize * 4;
}

// Effect 51 of the script library: turns an RGBA32 image in place by `degrees`.
bool RotateInPlace(uint8_t* image, int32_t side, int32_t degrees)
{
    using namespace bindings;
    if (!VRN_Initialize())
        return false;
    bool ok = false;
    if (VRN_AddEffect(51, 1)) {
        VRN_SetEffectValue(0, 3, degrees);
        VRN_SetEffectValue(0, 4, 100);
        ok = VRN_ExecuteScriptOnImage(image, side, side) != 0;
    }
    VRN_Finish();
    return ok;
}

// d = trunc(amount x 2.559): 0 .. 255 for 0 .. 100.
// Decision: amounts outside 0 .. 100 give the nearest end (0 or 255), so a larger amount never keeps
// less of the buffer; the product is clamped in double, so no amount overflows the conversion.
uint32_t BlendAmount(int32_t amount) noexcept
{
    const double d = amount * 2.559;
    return d <= 0.0 ? 0u : d >= 255.0 ? 255u : static_cast<uint32_t>(d);
}

} // namespace

void LoadImageBrush(const char* fileName)
{
    int32_t width = 0, height = 0;
    uint8_t* rgba = ReadRGBA(fileName, width, height);
    if (!rgba)
        return;
    if (width > 0 && height > 0 && width <= engine::brushAreaSize && height <= engine::brushAreaSize) {
        try {
            FromRGBA32(imageBrush, rgba, width, height);
        } catch (...) {
            platform::GlobalFree(rgba);
            throw;
        }
    }
    platform::GlobalFree(rgba);
}

void LoadImageBrushFromRGBA32(const uint8_t* rgba, int32_t width, int32_t height)
{
    if (!rgba || width <= 0 || height <= 0 || width > engine::brushAreaSize || height > engine::brushAreaSize)
        return;
    FromRGBA32(imageBrush, rgba, width, height);
}

void LoadImageBrushArray(const char* fileName)
{
    int32_t width = 0, height = 0;
    uint8_t* rgba = ReadRGBA(fileName, width, height);
    if (!rgba)
        return;
    try {
        if (width > 0 && height > 0 && height <= engine::brushAreaSize) {
            FromRGBA32(imageBrushStrip, rgba, width, height);
            Make(imageBrush, height, height);
            std::fill(imageBrush.pixels.data, imageBrush.pixels.data + imageBrush.pixels.count, uint16_t{0});
        }
    } catch (...) {
        platform::GlobalFree(rgba);
        throw;
    }
    platform::GlobalFree(rgba);
}

void CopyFromImageBrushArray(float t)
{
    const Picture64& strip = imageBrushStrip;
    if (!strip.pixels || !imageBrush.pixels || strip.height <= 0)
        return;
    const int32_t frames = strip.width / strip.height;
    if (frames <= 0)
        return;
    // Decision: t of 1 or more names a frame past the strip; the index is clamped to the last frame.
    // The clamp is made on the float before it is converted, so 1e30 and infinity give the last
    // frame; negative t and NaN give the first.
    const float position = static_cast<float>(frames) * t;
    const int32_t frame = !(position > 0.0f)                          ? 0
                          : position >= static_cast<float>(frames - 1) ? frames - 1
                                                                       : static_cast<int32_t>(position);
    // The frame is copied into the picture as far as both extend.
    const int32_t side = strip.height;
    const int32_t columns = std::min(side, imageBrush.width), rows = std::min(side, imageBrush.height);
    for (int32_t y = 0; y < rows; ++y)
        std::memcpy(imageBrush.pixels.data + static_cast<size_t>(y) * imageBrush.width * 4,
                    strip.pixels.data + (static_cast<size_t>(y) * strip.width + static_cast<size_t>(frame) * side) * 4,
                    static_cast<size_t>(columns) * 8);
}

void SaveImageBrush(const char* fileName)
{
    if (!fileName || !imageBrush.pixels)
        return;
    Buffer<uint8_t> rgba;
    rgba.AllocateOrThrow(Pixels(imageBrush.width, imageBrush.height) * 4);
    for (size_t i = 0; i < rgba.count; ++i)
        rgba[i] = static_cast<uint8_t>(imageBrush.pixels[i] >> 8);
    bindings::IS3Dest* dest = bindings::IS3OpenFileDest(fileName, 0);
    if (!dest)
        return;
    bindings::IS3WritePNG(dest, rgba.data, imageBrush.width, imageBrush.height, imageBrush.width * 4, 8, 6, 2834, 2834,
                          1);
    bindings::IS3CloseDest(dest);
}

void FillImageBrush(int32_t r, int32_t g, int32_t b)
{
    const int32_t size = brushState.size;
    if (size <= 0)
        return;
    Make(imageBrush, size, size);
    const uint16_t colour[4] = {static_cast<uint16_t>((r & 0xFF) * 257), static_cast<uint16_t>((g & 0xFF) * 257),
                                static_cast<uint16_t>((b & 0xFF) * 257), 65535};
    for (size_t i = 0; i < imageBrush.pixels.count; ++i)
        imageBrush.pixels[i] = colour[i % 4];
}

void ColorImageBrush(int32_t r, int32_t g, int32_t b)
{
    if (!imageBrush.pixels) {
        const int32_t size = brushState.size;
        if (size <= 0)
            return;
        Make(imageBrush, size, size);
        std::fill(imageBrush.pixels.data, imageBrush.pixels.data + imageBrush.pixels.count, uint16_t{65535});
    }
    const uint16_t colour[3] = {static_cast<uint16_t>((r & 0xFF) * 257), static_cast<uint16_t>((g & 0xFF) * 257),
                                static_cast<uint16_t>((b & 0xFF) * 257)};
    for (size_t i = 0; i < imageBrush.pixels.count; i += 4)
        std::memcpy(imageBrush.pixels.data + i, colour, sizeof colour);
}

void CopyToImageBrush()
{
    if (!BlendSquareUsable())
        return;
    const int32_t size = brushState.size;
    Make(imageBrush, size, size);
    for (int32_t y = 0; y < size; ++y)
        std::memcpy(imageBrush.pixels.data + static_cast<size_t>(y) * size * 4,
                    blendBuffer.data + static_cast<size_t>(y) * engine::brushRowStride, static_cast<size_t>(size) * 8);
}

void SizeImageBrush()
{
    if (!imageBrush.pixels)
        return;
    const int32_t size = brushState.size;
    if (size <= 0)
        return;
    if (!sizedImageBrush.pixels || sizedImageBrush.width != size)
        Make(sizedImageBrush, size, size);
    const Picture64& from = imageBrush;
    auto* src = reinterpret_cast<const uint8_t*>(from.pixels.data);
    auto* dst = reinterpret_cast<uint8_t*>(sizedImageBrush.pixels.data);
    if (size == from.width) {
        // Decision: a picture that is not square is copied as far as it fits the size x size result;
        // rows it does not reach are transparent.
        std::fill(sizedImageBrush.pixels.data, sizedImageBrush.pixels.data + sizedImageBrush.pixels.count, uint16_t{0});
        std::memcpy(dst, src, Pixels(size, std::min(size, from.height)) * 8);
    } else if (size < from.width) {
        bindings::IS3DecimateImage(src, from.width, from.height, from.width * 8, dst, size, size, size * 8, 8, 1);
    } else {
        bindings::IS3ResizeImage(src, from.width, from.height, from.width * 8, dst, size, size, size * 8, 8, 0);
    }
    rotationReady = 0;
}

void CopyFromImageBrush(int32_t amount)
{
    SizeImageBrush();
    if (!sizedImageBrush.pixels || !BlendSquareUsable() || sizedImageBrush.width != brushState.size)
        return;
    const int32_t size = brushState.size;
    const uint32_t d = BlendAmount(amount);
    for (int32_t y = 0; y < size; ++y) {
        uint16_t* buffer = blendBuffer.data + static_cast<size_t>(y) * engine::brushRowStride;
        const uint16_t* sized = sizedImageBrush.pixels.data + static_cast<size_t>(y) * size * 4;
        for (int32_t i = 0; i < size * 4; ++i)
            buffer[i] = d == 0 ? sized[i] : static_cast<uint16_t>((d * buffer[i] + sized[i] * (255 - d)) >> 8);
    }
}

void RotateImageBrush(int32_t angle)
{
    if (!sizedImageBrush.pixels)
        return;
    const int32_t side = sizedImageBrush.width;
    const size_t bytes = Pixels(side, side) * 4;
    if (!rotationReady || !rotationSource || !rotationResult || rotationSide != side) {
        rotationReady = 0;
        if (!rotationSource.Allocate(bytes) || !rotationResult.Allocate(bytes))
            return;
        rotationSide = side;
        for (size_t i = 0; i < bytes; ++i)
            rotationSource[i] = static_cast<uint8_t>(sizedImageBrush.pixels[i] >> 8);
        rotationReady = 1;
    }
    // The alpha plane turns on its own in the first channel, then the colour turns and takes it back.
    Buffer<uint8_t> alpha;
    alpha.AllocateOrThrow(Pixels(side, side));
    std::memset(rotationResult.data, 0, bytes);
    for (size_t i = 0; i < alpha.count; ++i)
        rotationResult[4 * i] = rotationSource[4 * i + 3];
    // The effect turns by 360 - angle; an angle so far below zero that this leaves the int32 range is
    // taken modulo a whole turn first (the same position).
    const int64_t turn = int64_t{360} - angle;
    const int32_t degrees = static_cast<int32_t>(turn > INT32_MAX ? turn % 360 : turn);
    const bool alphaTurned = RotateInPlace(rotationResult.data, side, degrees);
    for (size_t i = 0; i < alpha.count; ++i)
        alpha[i] = rotationResult[4 * i];
    std::memcpy(rotationResult.data, rotationSource.data, bytes);
    if (RotateInPlace(rotationResult.data, side, degrees) && alphaTurned)
        for (size_t i = 0; i < alpha.count; ++i)
            rotationResult[4 * i + 3] = alpha[i];
}

void CopyFromImageBrushRotate(int32_t amount)
{
    if (!rotationResult || !rotationReady || !BlendSquareUsable() || rotationSide != brushState.size)
        return;
    const int32_t size = brushState.size;
    const uint32_t d = BlendAmount(amount), c = 255 - d;
    for (int32_t y = 0; y < size; ++y) {
        uint16_t* buffer = blendBuffer.data + static_cast<size_t>(y) * engine::brushRowStride;
        const uint8_t* p = rotationResult.data + static_cast<size_t>(y) * size * 4;
        for (int32_t i = 0; i < size * 4; ++i)
            buffer[i] = d == 0 ? static_cast<uint16_t>(p[i] * 256) : static_cast<uint16_t>(p[i] * c + ((d * buffer[i]) >> 8));
    }
}

} // namespace tav::brush
