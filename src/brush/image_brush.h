// Image brushes: a small RGBA64 picture (or a strip of square frames) sized to the brush, rotated and
// loaded into the blend buffer, so dabs in image-brush mode paint the picture.
#pragma once

#include <cstdint>

#include "engine/buffer.h"

namespace tav::brush {

struct Picture64 {
    Buffer<uint16_t> pixels; // RGBA64, rows packed
    int32_t width = 0;
    int32_t height = 0;
};
extern Picture64 imageBrush;
extern Picture64 sizedImageBrush; // size x size
extern Picture64 imageBrushStrip;
// Rotation work images (RGBA32, sized side): the unrotated copy and the rotated result.
extern Buffer<uint8_t> rotationSource, rotationResult;
extern int32_t rotationSide;
extern uint8_t rotationReady;

void LoadImageBrush(const char* fileName);
void LoadImageBrushFromRGBA32(const uint8_t* rgba, int32_t width, int32_t height);
void LoadImageBrushArray(const char* fileName);
void CopyFromImageBrushArray(float t);
void SaveImageBrush(const char* fileName);
void FillImageBrush(int32_t r, int32_t g, int32_t b);
void ColorImageBrush(int32_t r, int32_t g, int32_t b);
void CopyToImageBrush();
void SizeImageBrush();
void CopyFromImageBrush(int32_t amount);
void RotateImageBrush(int32_t angle);
void CopyFromImageBrushRotate(int32_t amount);

} // namespace tav::brush
