/*
 * Defines the shared working buffers and start-up record, frees the buffers together and checks
 * one against the current canvas.
 */
#include "imaging/ipl_buffers.h"

#include "engine/canvas.h"

namespace tav::imaging {

Buffer<uint8_t> IPLSrcBuffer32;
Buffer<uint8_t> IPLDstBuffer32;
Buffer<uint8_t> IPLSrcBuffer24;
Buffer<uint8_t> IPLDstBuffer24;

LibraryPart libraryInitOrder[kLibraryParts] = {};
uint8_t libraryCore3Active = 0;

void FreeWorkingBuffers() noexcept
{
    IPLSrcBuffer32.Reset();
    IPLDstBuffer32.Reset();
    IPLSrcBuffer24.Reset();
    IPLDstBuffer24.Reset();
}

uint8_t* CanvasSized(const Buffer<uint8_t>& buffer, size_t bytesPerPixel) noexcept
{
    // A buffer larger than needed also passes, so shrinking the canvas keeps it usable.
    return buffer.data && buffer.count >= engine::CanvasPixels() * bytesPerPixel ? buffer.data : nullptr;
}

} // namespace tav::imaging
