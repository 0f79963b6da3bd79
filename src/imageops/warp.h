// Imaging-library layer: the transform chain (offset, bump-map displacement) and the push warp.
// Images are (pixels, width, height, bytes per pixel 1 .. 4, row stride in bytes), rows top to
// bottom; a destination never overlaps its source. Results: non-zero on success.
#pragma once

#include <cstdint>

#include "imageops/flood_fill.h"

namespace tav::imageops {

// The drawing operations' own transform chain (offset with edge modes, bump-map displacement),
// kept apart from the effects' chain of ise_effects.h, whose offset knows no edge modes.
namespace warp {

// The chain holds up to kMaxTransforms transforms, applied in the order added. Each maps a pixel
// of the result back to the point of the source it shows; TransformProcess samples there.
inline constexpr int32_t kMaxTransforms = 8;

// Edge modes of the offset transform: what the result shows where the moved image does not reach.
// Decision: 0 and 1 both fill with the process colour (a host passes 0 or 1 for "no edge handling",
// and the pan offers its colour for that case), 2 to 4 are the usual wrap, smear and mirror.
inline constexpr int32_t kEdgeColour = 0;  // the process colour (1 and every unlisted value alike)
inline constexpr int32_t kEdgeWrap = 2;    // the image repeats: it comes back in at the other side
inline constexpr int32_t kEdgeRepeat = 3;  // the nearest edge pixel is smeared outward
inline constexpr int32_t kEdgeMirror = 4;  // the image is reflected at its edges

// Empties the chain; always succeeds.
int32_t ClearAllTransforms() noexcept;
// Moves the image by (dx, dy): result (x, y) shows source (x - dx, y - dy), with edgeMode above.
// 0 for a non-positive size or a full chain.
int32_t AddOffsetTransform(int32_t width, int32_t height, double dx, double dy, int32_t edgeMode) noexcept;
// Displaces by the slope of a grey height map h = map / 255 (rows of mapWidth bytes, repeated as
// tiles when smaller than the image): result (x, y) shows source
//   (x + amount x (h(x+1, y) - h(x-1, y)) / 2,  y + amount x (h(x, y+1) - h(x, y-1)) / 2),
// neighbours at the map's edges repeated, the point kept inside the image (edge pixels smeared)
// so the displacement never uncovers anything.
// Decision: a displacement by brightness slope (a bump map bends the picture like a relief under
// glass); the background colour is then never needed, since a displaced border filled with it would
// eat up to `amount` pixels into every picture. The map is read when the chain is processed and must
// stay valid until then. 0 for a null map, a non-positive size or a full chain.
int32_t BumpMapDisplacementTransform(int32_t width, int32_t height, double amount, const uint8_t* map,
                                     int32_t mapWidth, int32_t mapHeight) noexcept;
// Runs the chain from src into dst (same width and height, which must be those the transforms were
// added for). mode 0 takes the nearest pixel, any other mode interpolates bilinearly between the
// four around the point, rounding to the nearest byte.
// Decision: rounding (not truncation) here, so an interpolation between equal bytes gives that byte
// back whatever the floating-point weights sum to. A point that rounds to no pixel of the image
// is uncovered and takes colour (bytes in image order: byte k is colour >> 8k). An empty chain
// copies. 0 for bad images, overlapping buffers or a chain added for another size.
int32_t TransformProcess(const uint8_t* src, int32_t width, int32_t height, int32_t srcStride, uint8_t* dst,
                         int32_t dstStride, int32_t bytesPerPixel, int32_t mode, uint32_t colour) noexcept;

// Number of transforms in the chain, for tests.
int32_t TransformCount() noexcept;

// True (the default) lets a chain of offsets work out each column's and each row's source once;
// false maps every pixel through the chain. Both give identical bytes; tests compare them.
extern bool transformFastPaths;

} // namespace warp

// One push stroke: the content at `from` moves to `to`, dragging its neighbourhood with it. With
// v = to - from and the radius R = 2 |v|, result pixel p within R of `to` shows the source at
//   p - v x (1 - |p - to|^2 / R^2)^2      (bilinear, edges repeated),
// so `to` shows `from` exactly and the pull fades to nothing at R; pixels farther away are copied.
// Decision: the call carries no brush size, so the radius follows the stroke; twice its length keeps
// the map from folding over (its slope stays below 0.77).
// from == to copies. dst has the stride of src. option is the caller's flag word, not needed here.
int32_t PushImage(const uint8_t* src, int32_t width, int32_t height, int32_t bytesPerPixel, int32_t stride,
                  uint8_t* dst, Point from, Point to, int32_t option) noexcept;

} // namespace tav::imageops
