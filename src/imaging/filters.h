// The engine's own filter library of twenty named filters on RGBA32 images.
#pragma once

#include <cstdint>

#include "imaging/colour.h"

namespace tav::imaging {

// Runs the named filter on the working buffers (source IPLSrcBuffer32, destination IPLDstBuffer32,
// canvas size, stride canvasWidth x 4). Returns 0 (and does nothing) without both buffers.
int32_t ApplyNamedFilter(const char* name, int32_t chain, int32_t a1, int32_t a2, int32_t a3, int32_t a4, int32_t a5,
                         int32_t a6, int32_t i1, int32_t i2, int32_t f1, int32_t f2, int32_t f3, int32_t f4,
                         int32_t f5, int32_t f6, int32_t r, int32_t g, int32_t b);

// The same on an image of its own size (stride width x 4), as the brush-shape preparation uses it.
int32_t ApplyNamedFilterTo(uint8_t* source, uint8_t* destination, int32_t width, int32_t height, const char* name,
                           int32_t chain, int32_t a1, int32_t a2, int32_t a3, int32_t a4, int32_t a5, int32_t a6,
                           int32_t i1, int32_t i2, int32_t f1, int32_t f2, int32_t f3, int32_t f4, int32_t f5,
                           int32_t f6, int32_t r, int32_t g, int32_t b);

// The process-wide record every library call overwrites.
struct FilterContext {
    uint8_t* destination = nullptr; // written by every filter
    uint8_t* source = nullptr;      // read while ChainFlag is clear
    int32_t width = 0;
    int32_t height = 0;
    int32_t rowStride = 0;          // bytes per row of both images
    double P1 = 0, P2 = 0, P3 = 0, P4 = 0, P5 = 0, P6 = 0; // integer thousandths x 0.001
    int32_t I1 = 0;
    int32_t I2 = 0;                 // stored, read by no filter
    uint8_t F1 = 0, F2 = 0, F3 = 0, F4 = 0, F5 = 0, F6 = 0; // low bytes
    double C1 = 0, C2 = 0, C3 = 0;  // colour x (1 / 255), read by no filter
    uint8_t ChainFlag = 0;          // filters read the destination instead of the source
};
extern FilterContext filterContext;

// The filter names in matching order.
inline constexpr int32_t kFilterCount = 20;
extern const char* const kFilterNames[kFilterCount];

// Exact shortcuts (lookup tables, colour caches) are used when true; false runs every filter straight
// from its per-pixel arithmetic. Both give identical bytes; tests compare them.
extern bool filterFastPaths;


// Sum of colour-to-XYZ products through per-channel tables: X = (Xr[r] + Xg[g]) + Xb[b], and so on,
// where Xr[r] is the X of (r, 0, 0). Equal to RGBToXYZ for every byte triple because that conversion
// adds its three products in this order and a zero channel contributes exactly 0.
void RGBToXYZByTable(int32_t r, int32_t g, int32_t b, double& x, double& y, double& z) noexcept;
// HSL lightness through a (max, min) table: l depends only on the largest and smallest channel.
double HSLLightnessByTable(int32_t r, int32_t g, int32_t b) noexcept;

} // namespace tav::imaging
