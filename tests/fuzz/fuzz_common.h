// Shared set-up of the file-reader fuzz targets: a pixel limit that keeps each run small, and a
// helper that runs one decoder and releases its picture.
#pragma once

#include "bindings/imaging_library.h"
#include "codecs/codec_internal.h"
#include "platform/platform.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // 4 million pixels: large enough for every real code path, small enough for fast runs.
    tav::bindings::imagePixelLimit = 4'000'000;
    return 0;
}

template <class Decoder>
void RunDecoder(Decoder decoder, const uint8_t* data, size_t size)
{
    int32_t w = 0, h = 0;
    uint8_t* pixels = decoder(data, size, &w, &h);
    if (pixels) {
        // Touch the first and the last byte so a wrong size shows under ASan.
        volatile uint8_t sink = pixels[0];
        sink = pixels[static_cast<size_t>(w) * static_cast<size_t>(h) * 4 - 1];
        (void)sink;
    }
    tav::platform::GlobalFree(pixels);
}
