// PDF export and scanner acquisition.
#include "exports/guard.h"
#include "io/pdf_scanner.h"
#include "tavwork.h"

using namespace tav;

extern "C" {

// Offers PDF building and TWAIN acquisition to C callers, returning the io functions' int32_t
// results. Images are added one call at a time, so the pending set lives between calls on the io
// side.
int32_t TAV_I2PDF_Reset(void) { return Guarded("I2PDF_Reset", [] { return io::PdfReset(); }); }
int32_t TAV_I2PDF_AddImage(const char* path)
{
    return Guarded("I2PDF_AddImage", [&] { return io::PdfAddImage(path); });
}
int32_t TAV_I2PDF_MakePDF(const char* path)
{
    return Guarded("I2PDF_MakePDF", [&] { return io::MakePDF(path, false); });
}
int32_t TAV_I2PDF_MakePDFSlideshow(const char* path)
{
    // The true is the only difference from TAV_I2PDF_MakePDF, which passes false to the same
    // function.
    return Guarded("I2PDF_MakePDFSlideshow", [&] { return io::MakePDF(path, true); });
}
int32_t TAV_IsTwain(void) { return io::IsTwain(); }
int32_t TAV_TwainSelectSource(void) { return io::TwainSelectSource(); }
int32_t TAV_TwainAcquire(void)
{
    return Guarded("TwainAcquire", [] { return io::TwainAcquire(); });
}

} // extern "C"
