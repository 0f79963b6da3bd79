// Imaging-library layer: sharpening, saturation and the mixed box blur.
// Images are (pixels, width, height, bytes per pixel, row stride in bytes), rows top to bottom;
// a destination never overlaps its source. Results: non-zero on success, 0 for bad arguments.
#pragma once

#include <cstdint>

namespace tav::bindings {

// Decision: the three operations are the plain textbook forms (difference from the local mean,
// distance from the Rec. 601 grey, box mean); their constant arguments are scaled so that the
// engine's levels (sharpen 5, saturation -2 .. 3, blur radius value / 5) give moderate results.
// Sharpens against the 3 x 3 mean (edges repeated): with S the sum of the nine pixels around and
// including c,  out = clamp(c + trunc((9 c - S) x level / 90), 0, 255),  i.e. the difference from
// the mean amplified by level / 10. Channel k (of 1 .. 4) is sharpened when bit k of channelMask is
// set and copied otherwise.
// True (the default) sums each row's columns once; false sums the nine pixels of every window.
// Both give identical bytes; tests compare them.
extern bool sharpenFastPath;
int32_t IS3SharpenImage(const uint8_t* src, int32_t width, int32_t height, int32_t bytesPerPixel, int32_t srcStride,
                        uint8_t* dst, int32_t dstStride, int32_t level, int32_t channelMask);

// Scales every pixel's distance from its grey in place: with L = 0.299 r + 0.587 g + 0.114 b,
// each colour channel becomes clamp(round(L + (c - L) x factor), 0, 255). factor 1 keeps the image,
// 0 makes it grey, negative values turn colours toward their complement. 3- or 4-byte images; the
// fourth byte (alpha) is kept.
int32_t IS3ModifyImageSaturation(uint8_t* pixels, int32_t width, int32_t height, int32_t bytesPerPixel,
                                 int32_t stride, double factor);

// Box blur of radius r (the mean of the (2r + 1)^2 pixels around, edges repeated, the sum divided
// with truncation), mixed with the source: out = trunc(s + (mean - s) x amount), amount limited to
// 0 .. 1. r <= 0 copies; r is limited to the larger side of the image. Channel k is blurred when bit
// k of channelMask is set and copied otherwise. 0 also when the working plane cannot be allocated.
int32_t ISE3BlurImage(const uint8_t* src, int32_t width, int32_t height, uint8_t* dst, int32_t bytesPerPixel,
                      int32_t srcStride, int32_t dstStride, int32_t radius, double amount, int32_t channelMask);

} // namespace tav::bindings
