// The mix-mode table of the 34-and-above family, shared by dabs and the blend-buffer mix.
// Every value is a 16-bit channel (0..65535) carried in int64 so that no intermediate wraps.
#pragma once

#include <cmath>
#include <cstdint>

namespace tav::brush {

// How a mode's per-channel value x becomes the result.
enum class ModeKind : uint8_t {
    kMix,     // result = mix(x), A' = sA
    kKeep,    // result = base colour, A' = dA
    kRaw,     // result = x without mix() (bit reduction), A' = sA
    kGrey,    // result and base = 32767, A' = L
    kUnknown, // a number the table does not name
};

constexpr int64_t Clamp16(int64_t v) noexcept { return v < 0 ? 0 : v > 65535 ? 65535 : v; }

// Soft light: fs = s / 65535, fb = b / 65535 rounded to float;
// fs < 0.5: fb (2fs + (1 - 2fs) fb), else sqrt(fb)(2fs - 1) + 2fb(1 - fs); x = trunc(that x 65535).
inline int64_t SoftLightChannel(int64_t s, int64_t b) noexcept
{
    const double fs = static_cast<double>(s) / 65535.0;
    const float fb = static_cast<float>(b) / 65535.0f;
    const double fbd = static_cast<double>(fb);
    const double v = fs < 0.5 ? fbd * (2.0 * fs + (1.0 - 2.0 * fs) * fbd)
                              : std::sqrt(fbd) * (2.0 * fs - 1.0) + 2.0 * fbd * (1.0 - fs);
    return static_cast<int64_t>(v * 65535.0);
}

// x for one channel of the per-channel modes 34..48, 261 and 262 (s source, b base).
inline int64_t ChannelModeX(int32_t mode, int64_t s, int64_t b) noexcept
{
    switch (mode) {
    case 34: return 65535 - (((65535 - b) * (65535 - s)) >> 16);
    case 35: return s <= b ? s : b;
    case 36: return b <= s ? s : b;
    case 37: return b > s ? b - s : s - b;
    case 38: {
        const int64_t t = 65535 - b - s;
        return 65535 - (t < 0 ? -t : t);
    }
    case 39: return b + s - ((b * s) >> 15);
    case 40: return b < 32767 ? (b * s) >> 15 : 65535 - (((65535 - b) * (65535 - s)) >> 15);
    case 41: return s < 32767 ? (b * s) >> 15 : 65535 - (((65535 - b) * (65535 - s)) >> 15);
    case 42: return SoftLightChannel(s, b);
    case 43: {
        if (s == 65535) return 65535;
        const int64_t v = (b * 65536) / (65535 - s);
        return v < 65535 ? v : 65535;
    }
    case 44: {
        if (s == 0) return 0;
        const int64_t v = 65535 - ((65535 - b) * 65536) / s;
        return v > 0 ? v : 0;
    }
    case 45: {
        if (s == 65535) return 65535;
        const int64_t v = b * b / (65535 - s);
        return v < 65535 ? v : 65535;
    }
    case 46: {
        if (b == 65535) return 65535;
        const int64_t v = s * s / (65535 - b);
        return v < 65535 ? v : 65535;
    }
    case 47: return b + s < 65535 ? b + s : 65535;
    case 48: return b + s - 65535 > 0 ? b + s - 65535 : 0;
    case 261: return s < 10922 ? 0 : s < 32767 ? 21845 : s < 54613 ? 43690 : 65535;
    case 262: return s < 21845 ? 0 : s <= 43689 ? 32767 : 65535;
    default: return s;
    }
}

// Evaluates the mode table for one pixel. s, b: source and base colour (R, G, B); lum = (sR + sG + sB) / 3;
// banks: the four bank colours (R, G, B used); shift: mixShift. Writes x per channel.
inline ModeKind EvaluateMode(int32_t mode, const int64_t s[3], const int64_t b[3], int64_t lum,
                             const uint16_t banks[4][4], int32_t shift, int64_t x[3]) noexcept
{
    auto bank = [&](int k) {
        for (int c = 0; c < 3; ++c)
            x[c] = banks[k][c];
        return ModeKind::kMix;
    };
    auto source = [&] {
        for (int c = 0; c < 3; ++c)
            x[c] = s[c];
        return ModeKind::kMix;
    };
    auto base = [&] {
        for (int c = 0; c < 3; ++c)
            x[c] = b[c];
        return ModeKind::kMix;
    };
    if ((mode >= 34 && mode <= 48) || mode == 261 || mode == 262) {
        for (int c = 0; c < 3; ++c)
            x[c] = ChannelModeX(mode, s[c], b[c]);
        return ModeKind::kMix;
    }
    switch (mode) {
    case 249: return bank(lum > 32766 ? 1 : 0);
    case 250: return bank(lum < 21845 ? 0 : lum < 43690 ? 1 : 2);
    case 251: return bank(lum < 16383 ? 0 : lum < 32767 ? 1 : lum < 49151 ? 2 : 3);
    case 252:
        // Two-segment gradient through banks 0, 1, 2 by luminance, t on a 0..256 scale.
        if (lum < 32767) {
            const int64_t t = (2 * lum) >> 8;
            for (int c = 0; c < 3; ++c)
                x[c] = (banks[1][c] * t + banks[0][c] * (256 - t)) >> 8;
        } else {
            const int64_t t = (2 * lum - 65534) >> 8;
            for (int c = 0; c < 3; ++c)
                x[c] = (banks[2][c] * t + banks[1][c] * (256 - t)) >> 8;
        }
        return ModeKind::kMix;
    case 253: return lum < 32767 ? bank(0) : base();
    case 254: return lum > 32767 ? bank(0) : base();
    case 255: return lum < 20479 ? bank(0) : lum > 49151 ? bank(1) : source();
    case 256: return lum > 20478 ? source() : ModeKind::kKeep;
    case 257: return lum < 49152 ? source() : ModeKind::kKeep;
    case 258: return lum > 20478 && lum < 49152 ? source() : ModeKind::kKeep;
    case 259: return lum < 12288 ? bank(0) : ModeKind::kKeep;
    case 260: return lum > 57342 ? bank(0) : ModeKind::kKeep;
    case 295: {
        const int n = shift & 31;
        for (int c = 0; c < 3; ++c)
            x[c] = (s[c] >> n) << n;
        return ModeKind::kRaw;
    }
    case 340: return ModeKind::kGrey;
    default: return ModeKind::kUnknown;
    }
}

} // namespace tav::brush
