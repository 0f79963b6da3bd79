// PDF export of image files and scanner acquisition into the imported image.
#pragma once

#include <cstdint>

namespace tav::io {

int32_t PdfReset();
int32_t PdfAddImage(const char* path);
int32_t MakePDF(const char* path, bool slideShow);

int32_t IsTwain() noexcept;
int32_t TwainSelectSource() noexcept;
int32_t TwainAcquire();

} // namespace tav::io
