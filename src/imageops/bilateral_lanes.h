// The bilateral filter's lane kernel, shared by its SSE2 and AVX2 forms (each file instantiates it
// for its own instruction set). Not part of the imaging layer's interface.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace bilateral {

// The planes with every edge repeated `pad` times, and the window as plane offsets with weights.
struct Window {
    int32_t pad = 0, paddedWidth = 0, paddedHeight = 0;
    size_t planeSize = 0;
    std::vector<ptrdiff_t> offset;
    std::vector<float> exponent; // log2 of each offset's spatial weight
};

// AVX2 form of the colour kernel below (8 lanes); planes is 3 or 4.
void ColourAvx2(int32_t planes, const float* plane, size_t planeSize, const Window& win, size_t i, float rangeScale,
                float* out) noexcept;

// Filters `S::kLanes` output pixels from centre index i for every window offset with the pixels' sums
// held in registers. Each lane does the same single-precision steps as the scalar pixel step, so the
// bytes do not depend on the lane width.
template <class S>
inline typename S::V Exp2Lanes(typename S::V power) noexcept
{
    const typename S::V x = S::Max(power, S::Set(-125.0f));
    const typename S::I i = S::Trunc(x);
    const typename S::V f = S::Sub(x, S::ToFloat(i));
    typename S::V p = S::Set(9.6181291e-3f);
    p = S::Add(S::Mul(p, f), S::Set(5.5504109e-2f));
    p = S::Add(S::Mul(p, f), S::Set(2.4022651e-1f));
    p = S::Add(S::Mul(p, f), S::Set(6.9314718e-1f));
    p = S::Add(S::Mul(p, f), S::Set(1.0f));
    return S::Mul(p, S::Exponent(i));
}

// Colour images (three colour planes, optionally alpha): lanes pixels from centre index i.
template <class S, int32_t kPlanes>
inline void ColourLanes(const float* plane, size_t planeSize, const Window& win, size_t i, float rangeScale,
                        float* out) noexcept
{
    using V = typename S::V;
    const V range = S::Set(rangeScale);
    V c[kPlanes], sum[kPlanes], total = S::Set(0.0f);
    for (int32_t k = 0; k < kPlanes; ++k)
        c[k] = S::Load(plane + planeSize * static_cast<size_t>(k) + i), sum[k] = S::Set(0.0f);
    for (size_t o = 0; o < win.offset.size(); ++o) {
        const float* q = plane + static_cast<ptrdiff_t>(i) + win.offset[o];
        V n[kPlanes];
        for (int32_t k = 0; k < kPlanes; ++k)
            n[k] = S::Load(q + planeSize * static_cast<size_t>(k));
        const V d = S::Add(S::Add(S::Abs(S::Sub(n[0], c[0])), S::Abs(S::Sub(n[1], c[1]))), S::Abs(S::Sub(n[2], c[2])));
        const V w = Exp2Lanes<S>(S::Add(S::Mul(S::Mul(d, d), range), S::Set(win.exponent[o])));
        total = S::Add(total, w);
        for (int32_t k = 0; k < kPlanes; ++k)
            sum[k] = S::Add(sum[k], S::Mul(w, n[k]));
    }
    S::Store(out, total);
    for (int32_t k = 0; k < kPlanes; ++k)
        S::Store(out + S::kLanes * (k + 1), sum[k]);
}

} // namespace bilateral
