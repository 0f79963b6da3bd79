/*
 * Supplies the brush presets and places dabs along a pointer path. Begin copies the brush, drops
 * the previous stroke's dabs and places the first one; each To then walks a straight segment from
 * the last sample. The distance still to go is carried between calls, so Begin must come before
 * To.
 */
#include "stroke.h"

#include <algorithm>
#include <cmath>

namespace tavpaint {

std::vector<BrushSettings> BrushPresets()
{
    std::vector<BrushSettings> presets;
    // The first preset is the struct's defaults unchanged. The document tests pick presets by
    // position, 0 for this one and 1 for the grit pencil, so the order matters.
    BrushSettings round;
    presets.push_back(round);

    BrushSettings grit;
    grit.name = "Grit pencil", grit.kind = BrushKind::Grit, grit.size = 10, grit.softness = 64;
    grit.gritCell = 2, grit.density = 200, grit.pressureOpacity = false;
    presets.push_back(grit);

    BrushSettings smudge;
    smudge.name = "Smudge", smudge.kind = BrushKind::Smudge, smudge.size = 32, smudge.softness = 255;
    smudge.blendStrength = 220, smudge.blendRemix = true, smudge.pressureSize = false;
    presets.push_back(smudge);

    BrushSettings eraser;
    eraser.name = "Eraser", eraser.kind = BrushKind::Eraser, eraser.size = 32, eraser.softness = 128;
    eraser.pressureOpacity = false;
    presets.push_back(eraser);

    BrushSettings mask;
    mask.name = "Mask brush", mask.kind = BrushKind::Mask, mask.size = 40, mask.softness = 128;
    mask.pressureOpacity = false;
    presets.push_back(mask);

    BrushSettings stars;
    stars.name = "Image: stars", stars.kind = BrushKind::Image, stars.size = 40, stars.softness = 0;
    stars.blendStrength = 256, stars.imagePattern = 0, stars.spacing = 0.9, stars.pressureOpacity = false;
    presets.push_back(stars);

    // Copied from stars, so a change to that preset's size or blend strength carries over here
    // too.
    BrushSettings leaves = stars;
    leaves.name = "Image: rings", leaves.imagePattern = 1, leaves.spacing = 0.6;
    presets.push_back(leaves);
    return presets;
}

int32_t DabSize(const BrushSettings& brush, double pressure)
{
    const double p = std::clamp(pressure, 0.0, 1.0);
    // Size 24 at pressure 0.5 gives 24 * 0.55 = 13.2, cut to 13. Zero pressure still leaves a
    // tenth of the size, and the result is at least 1.
    const double side = brush.pressureSize ? brush.size * (0.1 + 0.9 * p) : brush.size;
    return std::max<int32_t>(1, static_cast<int32_t>(side));
}

int32_t DabOpacity(const BrushSettings& brush, double pressure)
{
    const double p = std::clamp(pressure, 0.0, 1.0);
    return brush.pressureOpacity ? std::max<int32_t>(1, static_cast<int32_t>(100 * p)) : 100;
}

Dab Stroke::MakeDab(double x, double y, double pressure) const
{
    // Floor keeps the rounding in one direction left of or above the canvas: -0.5 goes to -1,
    // where a plain cast would give 0.
    return Dab{static_cast<int32_t>(std::floor(x)), static_cast<int32_t>(std::floor(y)), DabSize(brush_, pressure),
               DabOpacity(brush_, pressure)};
}

void Stroke::Begin(const BrushSettings& brush, const StrokeSample& at)
{
    brush_ = brush;
    last_ = at;
    dabs_.clear();
    const Dab first = MakeDab(at.x, at.y, at.pressure);
    dabs_.push_back(first);
    untilNext_ = std::max(1.0, first.size * brush_.spacing);
}

// Dabs sit at fixed path lengths from the start: each segment is walked from its start point with
// the distance left over from the segment before, so the same path gives the same dabs however the
// pointer samples split it into segments.
std::vector<Dab> Stroke::To(const StrokeSample& to)
{
    std::vector<Dab> placed;
    const double dx = to.x - last_.x, dy = to.y - last_.y;
    const double length = std::hypot(dx, dy);
    double at = 0;
    // A repeated sample has length 0 and places nothing; the test also keeps the division below
    // from dividing by zero. The one-pixel minimum on untilNext_ makes the walk advance.
    while (length > 0 && at + untilNext_ <= length) {
        at += untilNext_;
        const double t = at / length;
        const double pressure = last_.pressure + (to.pressure - last_.pressure) * t;
        const Dab dab = MakeDab(last_.x + dx * t, last_.y + dy * t, pressure);
        placed.push_back(dab);
        // The gap follows the dab just placed, so light pressure brings the dabs closer together.
        untilNext_ = std::max(1.0, dab.size * brush_.spacing);
    }
    // With a gap of 3 and a segment of 10, dabs land at 3, 6 and 9. One pixel is left over, so the
    // next dab is due 2 pixels into the following segment.
    untilNext_ -= length - at;
    last_ = to;
    dabs_.insert(dabs_.end(), placed.begin(), placed.end());
    return placed;
}

} // namespace tavpaint
