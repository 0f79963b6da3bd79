// Named effects of the transform chain: refresh, premultiply, one transform, the bilinear pass into
// the destination, unpremultiply, load. Values marked d in the controls' mapping are truncated and
// passed as doubles.
#include "bindings/imaging_library.h"
#include "imaging/effects_rows.h"
#include "imaging/ipl_buffers.h"

namespace tav::imaging {

using namespace rows;
using namespace tav::bindings;

namespace {

// The callable registers one transform and returns whether that worked; it runs after the clear,
// so effects must add their transform inside it and not before the call.
template <class AddTransform>
void Transformed(const EffectArgs& a, AddTransform&& add)
{
    UpdateSrcBuffer32();
    // Premultiplied colour keeps hidden colour in transparent pixels from bleeding into their
    // neighbours when the sampling blends them.
    PreFilter(IPLSrcBuffer32.data);
    // Registered transforms are held by the library between calls, so an earlier effect's entry is
    // dropped before the new one is added.
    ISE3ClearAllTransforms();
    // A failed add skips the processing, and either failure skips the load, leaving the layer as
    // it was.
    if (add() && ISE3TransformProcess(IPLSrcBuffer32.data, W(), H(), W() * 4, IPLDstBuffer32.data, W() * 4, 4, 2,
                                      a.backgroundColor)) {
        PostFilter(IPLDstBuffer32.data);
        Load(IPLDstBuffer32.data);
    }
}

// trunc(A x 0.01 x max side).
int32_t Radius(float amount) noexcept { return Trunc(amount * 0.01 * MaxSide()); }

} // namespace

// Each axis is scaled by its own side: 50 and 50 at 800 x 600 give 400 and 300.
void EllipticalEffect(const EffectArgs& a)
{
    Transformed(a, [&] {
        return ISE3AddEllipticalTransform(W(), H(), Trunc(a.amount[0] * 0.01 * W()), Trunc(a.amount[1] * 0.01 * H()), 0, 0,
                                          a.style1);
    });
}

// The radius is a percentage of the longer side, so 50 at 800 x 600 gives 400.
void LensEffect(const EffectArgs& a)
{
    Transformed(a, [&] { return ISE3AddLensTransform(W(), H(), Radius(a.amount[0]), 0, 0); });
}

// Amounts of 0 to 100 map to 0.5 to 5.5 for the first value and 3 to 83 for the other two, so none
// reaches zero.
void MarbleEffect(const EffectArgs& a)
{
    Transformed(a, [&] {
        return ISE3AddMarbleTransform(W(), H(), static_cast<float>(a.amount[0] * 0.01 * 5 + 0.5),
                                      static_cast<float>(a.amount[1] * 0.01 * 80 + 3),
                                      static_cast<float>(a.amount[2] * 0.01 * 80 + 3));
    });
}

void OffsetEffect(const EffectArgs& a)
{
    Transformed(a, [&] {
        return ISE3AddOffsetTransform(W(), H(), CentreOffset(a.amount[0], W()), CentreOffset(a.amount[1], H()), a.style1);
    });
}

// Only the radius and the centre depend on the canvas; the second amount is truncated and passed
// unscaled.
void PinchEffect(const EffectArgs& a)
{
    Transformed(a, [&] {
        return ISE3AddPinchTransform(W(), H(), Radius(a.amount[0]), Trunc(a.amount[1]), CentreOffset(a.amount[2], W()),
                                     CentreOffset(a.amount[3], H()));
    });
}

void RippleEffect(const EffectArgs& a)
{
    Transformed(a, [&] {
        return ISE3AddRippleTransform(W(), H(), Radius(a.amount[0]), Trunc(a.amount[1]), Trunc(a.amount[2]),
                                      CentreOffset(a.amount[3], W()), CentreOffset(a.amount[4], H()), a.style1);
    });
}

// The angle is centred on the middle of the range: 0 gives -180, 50 gives 0 and 100 gives 180.
void SpinEffect(const EffectArgs& a)
{
    Transformed(a, [&] {
        return ISE3AddSpinTransform(W(), H(), Radius(a.amount[0]), Trunc(a.amount[1] * 0.01 * 360 - 180),
                                    CentreOffset(a.amount[2], W()), CentreOffset(a.amount[3], H()));
    });
}

void SpinWaveEffect(const EffectArgs& a)
{
    Transformed(a, [&] {
        return ISE3AddSpinWaveTransform(W(), H(), Radius(a.amount[0]), Trunc(a.amount[1] * 0.01 * 360 - 180),
                                        Trunc(a.amount[2]), CentreOffset(a.amount[3], W()), CentreOffset(a.amount[4], H()));
    });
}

// The first value stays a float from 0 to 20, so small amounts keep their fraction: 3 gives 0.6.
void WaveEffect(const EffectArgs& a)
{
    Transformed(a, [&] {
        return ISE3AddWaveTransform(W(), H(), static_cast<float>(a.amount[0] * 0.01 * 20), Trunc(a.amount[1]), a.style1);
    });
}

void WowEffect(const EffectArgs& a)
{
    Transformed(a, [&] { return ISE3AddWowTransform(W(), H(), Radius(a.amount[0]), a.style1); });
}

void ZigZagEffect(const EffectArgs& a)
{
    Transformed(a, [&] {
        return ISE3AddZigZagTransform(W(), H(), static_cast<float>(a.amount[0] * 0.01 * 20), Trunc(a.amount[1]), a.style1);
    });
}

// Source as left, no premultiplying, nearest sampling (mode 0).
void FrostedGlassEffect(const EffectArgs& a)
{
    // Needs its own clear because it bypasses the shared helper. The source buffer must already
    // hold the image, since nothing here refills it.
    ISE3ClearAllTransforms();
    if (ISE3AddRandomTransform(W(), H(), Trunc(a.amount[0] * 0.5)) &&
        ISE3TransformProcess(IPLSrcBuffer32.data, W(), H(), W() * 4, IPLDstBuffer32.data, W() * 4, 4, 0, a.backgroundColor))
        Load(IPLDstBuffer32.data);
}

} // namespace tav::imaging
