// The PDF library's call shapes, each naming the function of the PDF writer that does the work.
#pragma once

#include <utility>

#include "io/pdf_writer.h"

namespace tav::bindings {


inline constexpr auto& I2PDF_AddImage = io::AddPdfPage;
inline constexpr auto& I2PDF_DeleteImagesOnConvert = io::DeletePdfSourcesAfterWriting;
inline constexpr auto& I2PDF_MakePDF = io::WritePdfDocument;
inline constexpr auto& I2PDF_Reset = io::ResetPdfDocument;
inline constexpr auto& I2PDF_SetBorderColor_Int = io::SetPdfBorderColour;
inline constexpr auto& I2PDF_SetBorder_Int = io::SetPdfBorder;
inline constexpr auto& I2PDF_SetDPI = io::SetPdfDpi;
inline constexpr auto& I2PDF_SilentRunning = io::SetPdfSilent;
inline constexpr auto& I2PDF_SlideShow_Int = io::SetPdfSlideShow;

} // namespace tav::bindings
