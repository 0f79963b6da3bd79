// The selection mask plane. None of these can fail: they allocate nothing.
#include "mask/mask.h"
#include "tavwork.h"

using namespace tav;

namespace {
// Gives C callers a flat set of mask functions, each a direct forward to the mask namespace with
// its numbers unchanged. The two Bytes overloads turn untyped pointers into byte pointers, and the
// constness of the argument picks the overload, so a read-only buffer cannot silently become
// writable. No pointer, size or range is tested on this side. None of the calls runs under
// Guarded, so an exception from a mask function would meet no handler here.
const uint8_t* Bytes(const void* p) { return static_cast<const uint8_t*>(p); }
uint8_t* Bytes(void* p) { return static_cast<uint8_t*>(p); }
} // namespace

extern "C" {

void TAV_EnableMask(int32_t flag) { mask::EnableMask(flag); }
void TAV_DisplayMask(int32_t flag) { mask::DisplayMask(flag); }
void TAV_SetMaskOptions(int32_t r1, int32_t g1, int32_t b1, int32_t r2, int32_t g2, int32_t b2, int32_t fullStrength)
{
    mask::SetMaskOptions(r1, g1, b1, r2, g2, b2, fullStrength);
}

void TAV_ClearMask(int32_t r, int32_t g, int32_t b) { mask::ClearMask(r, g, b); }
void TAV_InvertMask(void) { mask::InvertMask(); }
void TAV_CreateMaskFromImage(void) { mask::CreateMaskFromImage(); }
void TAV_CreateMaskFromAlpha(void) { mask::CreateMaskFromAlpha(); }
void TAV_CreateAlphaFromMask(void) { mask::CreateAlphaFromMask(); }
void TAV_CreateImageFromMask(void) { mask::CreateImageFromMask(); }

// Only a pitch goes along, while TAV_LoadMask also passes width and height; the caller must
// therefore size rgb24 for the mask before calling.
void TAV_SaveMask(void* rgb24, int32_t pitchBytes) { mask::SaveMask(Bytes(rgb24), pitchBytes); }
void TAV_LoadMask(const void* rgb24, int32_t pitchBytes, int32_t width, int32_t height)
{
    mask::LoadMask(Bytes(rgb24), pitchBytes, width, height);
}
void TAV_GetMaskData16(void* destination) { mask::GetMaskData16(destination); }
void TAV_SetMaskData16(const void* source) { mask::SetMaskData16(source); }
int32_t TAV_GetMask64(int32_t x, int32_t y) { return mask::GetMask64(x, y); }
// No capacity is passed, so destination must already have room for the longest encoded form a row
// can take.
int32_t TAV_GetMaskLineRLE(void* destination, int32_t row) { return mask::GetMaskLineRLE(Bytes(destination), row); }
void TAV_PutMaskLineRLE(const void* runs, int32_t row) { mask::PutMaskLineRLE(Bytes(runs), row); }

void TAV_CreateMaskFromRGBAImageColor(const void* rgba32, int32_t r, int32_t g, int32_t b, int32_t k)
{
    mask::CreateMaskFromRGBAImageColor(Bytes(rgba32), r, g, b, k);
}
void TAV_CreateMaskFromRGB24ImageColor(const void* rgb24, int32_t r, int32_t g, int32_t b, int32_t k)
{
    mask::CreateMaskFromRGB24ImageColor(Bytes(rgb24), r, g, b, k);
}
void TAV_CreateMaskFromRGBAImageColorRange(const void* rgba32, int32_t r, int32_t g, int32_t b, int32_t t, int32_t k)
{
    mask::CreateMaskFromRGBAImageColorRange(Bytes(rgba32), r, g, b, t, k);
}
void TAV_CreateMaskFromRGBAImageAlphaRange(const void* rgba32, int32_t a, int32_t t, int32_t k)
{
    mask::CreateMaskFromRGBAImageAlphaRange(Bytes(rgba32), a, t, k);
}
void TAV_CreateMaskFromRGBAImageLuminanceRange(const void* rgba32, int32_t r, int32_t g, int32_t b, int32_t t,
                                               int32_t k)
{
    mask::CreateMaskFromRGBAImageLuminanceRange(Bytes(rgba32), r, g, b, t, k);
}
void TAV_CreateMaskFromRGBAImageHueRange(const void* rgba32, int32_t r, int32_t g, int32_t b, int32_t t, int32_t k)
{
    mask::CreateMaskFromRGBAImageHueRange(Bytes(rgba32), r, g, b, t, k);
}
// The three tolerances are doubles and go through unscaled, unlike the single integer t of the
// other range functions.
void TAV_CreateMaskFromRGBAImageHSLRange(const void* rgba32, int32_t r, int32_t g, int32_t b, double hueTol,
                                         double satTol, double lumTol, int32_t k)
{
    mask::CreateMaskFromRGBAImageHSLRange(Bytes(rgba32), r, g, b, hueTol, satTol, lumTol, k);
}
void TAV_CreateMaskFromFloodMask(const void* floodMap, int32_t k) { mask::CreateMaskFromFloodMask(Bytes(floodMap), k); }
void TAV_CreateMaskFromDiff_RGBA32(const void* a, const void* b, int32_t value)
{
    mask::CreateMaskFromDiff_RGBA32(Bytes(a), Bytes(b), value);
}

// The rectangle is passed as x0, y0, x1, y1, not as an origin with a width and height as in
// TAV_MergeLayerIntoRect.
void TAV_ApplyMaskToAlphaRect_RGBA32(void* rgba32, int32_t pitchBytes, int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    mask::ApplyMaskToAlphaRect_RGBA32(Bytes(rgba32), pitchBytes, x0, y0, x1, y1);
}
void TAV_ApplyMaskToAlpha_RGBA32(void* rgba32) { mask::ApplyMaskToAlpha_RGBA32(Bytes(rgba32)); }
// Here a and t come before r, g and b, the reverse of TAV_CreateMaskFromRGBAImageColorRange. All
// six numbers are int32_t, so swapped arguments compile without a warning.
void TAV_ReplaceFromRGBAImageAlphaRange(void* rgba32, int32_t a, int32_t t, int32_t r, int32_t g, int32_t b,
                                        int32_t alpha)
{
    mask::ReplaceFromRGBAImageAlphaRange(Bytes(rgba32), a, t, r, g, b, alpha);
}

} // extern "C"
