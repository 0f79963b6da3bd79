// PDF-document layer: a list of image files turned into one PDF, as plain bordered pages or a slide show.
// Results: 1 on success, 0 on failure.
#pragma once

#include <cstdint>

namespace tav::io {

int32_t ResetPdfDocument();
int32_t AddPdfPage(const char* path);
int32_t SetPdfSilent();
int32_t SetPdfDpi(int32_t dpi);
int32_t DeletePdfSourcesAfterWriting();
int32_t SetPdfBorder(int32_t left, int32_t top, int32_t right, int32_t bottom);
int32_t SetPdfBorderColour(int32_t r, int32_t g, int32_t b);
// transition style (0..9), transition seconds, seconds each page is shown
int32_t SetPdfSlideShow(int32_t transition, int32_t transitionSeconds, int32_t pageSeconds);
int32_t WritePdfDocument(const char* path, int32_t options, char* message, int32_t messageBytes);

} // namespace tav::io
