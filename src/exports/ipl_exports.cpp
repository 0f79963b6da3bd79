// Working buffers and flips.
#include "exports/guard.h"
#include "imaging/ipl_buffers.h"
#include "tavwork.h"

using namespace tav;
using namespace tav::imaging;

extern "C" {

// Manages the 32-bit and 24-bit source and destination working buffers and runs the flips and mask
// step that use them. Allocation and freeing are separate calls, so the host must pair them
// itself. Exceptions in the guarded calls become error text. The integer passed to the init call
// is ignored.
int32_t TAV_IPLInit(int32_t) { return IPLInit(); }
int32_t TAV_IPLExit(void) { return IPLExit(); }

void TAV_IPLAllocSrcBuffer32(void)
{
    Guarded("IPLAllocSrcBuffer32", [] { AllocSrcBuffer32(); });
}
int32_t TAV_IPLUpdateSrcBuffer32(void)
{
    // The only buffer call here that returns a value; an exception makes it 0.
    return Guarded("IPLUpdateSrcBuffer32", [] { return UpdateSrcBuffer32(); });
}
// Takes no size, so the caller's block has to be as large as the imaging code expects.
void TAV_IPLSetSrcBuffer32(const void* pixels) { SetSrcBuffer32(pixels); }
void TAV_IPLFreeSrcBuffer32(void)
{
    Guarded("IPLFreeSrcBuffer32", [] { FreeSrcBuffer32(); });
}
void TAV_IPLAllocDstBuffer32(void)
{
    Guarded("IPLAllocDstBuffer32", [] { AllocDstBuffer32(); });
}
void TAV_IPLSetDstBuffer32(const void* pixels) { SetDstBuffer32(pixels); }
void TAV_IPLFreeDstBuffer32(void)
{
    Guarded("IPLFreeDstBuffer32", [] { FreeDstBuffer32(); });
}
void TAV_IPLAllocSrcBuffer24(void)
{
    Guarded("IPLAllocSrcBuffer24", [] { AllocSrcBuffer24(); });
}
void TAV_IPLFreeSrcBuffer24(void)
{
    Guarded("IPLFreeSrcBuffer24", [] { FreeSrcBuffer24(); });
}
void TAV_IPLAllocDstBuffer24(void)
{
    Guarded("IPLAllocDstBuffer24", [] { AllocDstBuffer24(); });
}
void TAV_IPLFreeDstBuffer24(void)
{
    Guarded("IPLFreeDstBuffer24", [] { FreeDstBuffer24(); });
}
void TAV_ApplyMaskToAlpha_IPLSrcRGBA(void)
{
    // Takes no arguments: mask and pixels both come from state held elsewhere, which has to be
    // ready beforehand.
    Guarded("ApplyMaskToAlpha_IPLSrcRGBA", [] { ApplyMaskToAlphaIPLSrcRGBA(); });
}
void TAV_IPLFlipHorizontal(void)
{
    Guarded("IPLFlipHorizontal", [] { IPLFlipHorizontal(); });
}
void TAV_IPLFlipVertical(void)
{
    Guarded("IPLVlipVertical", [] { IPLFlipVertical(); });
}

} // extern "C"
