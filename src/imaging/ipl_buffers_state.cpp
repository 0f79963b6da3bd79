#include "imaging/ipl_buffers.h"

namespace tav::imaging {

Buffer<uint8_t> IPLSrcBuffer32;
Buffer<uint8_t> IPLDstBuffer32;
Buffer<uint8_t> IPLSrcBuffer24;
Buffer<uint8_t> IPLDstBuffer24;

void FreeWorkingBuffers() noexcept
{
    IPLSrcBuffer32.Reset();
    IPLDstBuffer32.Reset();
    IPLSrcBuffer24.Reset();
    IPLDstBuffer24.Reset();
}

} // namespace tav::imaging
