#include "io/pdf_scanner.h"

#include "bindings/pdf_library.h"
#include "io/files.h"
#include "platform/platform.h"

#include <vector>

namespace tav::io {

int32_t PdfReset() { return bindings::I2PDF_Reset(); }
int32_t PdfAddImage(const char* path) { return bindings::I2PDF_AddImage(path); }

int32_t MakePDF(const char* path, bool slideShow)
{
    using namespace bindings;
    if (slideShow)
        I2PDF_SlideShow_Int(9, 1, 4);
    I2PDF_SilentRunning();
    I2PDF_SetDPI(96);
    I2PDF_DeleteImagesOnConvert();
    I2PDF_SetBorder_Int(20, 20, 20, 20);
    I2PDF_SetBorderColor_Int(196, 196, 196);
    char message[1024] = {};
    // Decision: a conversion that wrote no document answers 0, so the host never takes a missing
    // or partial PDF for a finished one; otherwise the result is the final reset's.
    const int32_t made = I2PDF_MakePDF(path, 0, message, sizeof message);
    const int32_t reset = I2PDF_Reset();
    return made ? reset : 0;
}

int32_t IsTwain() noexcept { return platform::TwainAvailable() ? 1 : 0; }
int32_t TwainSelectSource() noexcept { return platform::TwainSelectSource() ? 1 : 0; }

int32_t TwainAcquire()
{
    std::vector<uint8_t> rgba;
    int32_t width = 0, height = 0;
    return platform::TwainAcquire(rgba, width, height) ? NewRGBAFromDevice(rgba.data(), width, height) : 0;
}

} // namespace tav::io
