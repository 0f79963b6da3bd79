// Imaging-library layer: file sources and whole-image reads.
#pragma once

#include <cstdint>

namespace tav::bindings {

struct IS3Source; // an open file being read

IS3Source* IS3OpenFileSource(const char* fileName);
void IS3CloseSource(IS3Source* source);
// Whole image as packed RGBA32 / RGB24; null on failure. Release the block with platform::GlobalFree.
uint8_t* IS3ReadImageToRGBA(IS3Source* source, int32_t* width, int32_t* height);
uint8_t* IS3ReadImageToRGB(IS3Source* source, int32_t* width, int32_t* height);

} // namespace tav::bindings
