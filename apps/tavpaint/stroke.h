// Brush presets and the stroke walker: turns pointer samples into dabs spaced along the path by the
// brush size, with pressure mapped to dab size and opacity. Knows nothing of the engine or toolkit.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tavpaint {

enum class BrushKind { Round, Grit, Smudge, Eraser, Mask, Image };

struct BrushSettings {
    std::string name = "Soft round";
    BrushKind kind = BrushKind::Round;
    int32_t size = 24;      // dab side in canvas pixels at full pressure
    int32_t opacity = 100;  // percent
    int32_t density = 256;  // grit pixels paint where their byte is below this
    int32_t softness = 255; // feathered share of the radius, 0..255
    int32_t gritCell = 0;   // 0: no grit
    int32_t gritCellThreshold = 150;
    int32_t gritPixelThreshold = 180;
    std::string gritSource; // a pattern script or picture whose grey is the grit; "" for the cells
    int32_t blendStrength = 0; // smudge and image brushes carry paint
    bool blendRemix = false;
    int32_t imagePattern = 0; // image brushes: which built-in picture
    bool pressureSize = true;
    bool pressureOpacity = true;
    double spacing = 0.15; // dab distance as a share of the dab size
};

// The presets offered in the tool panel.
std::vector<BrushSettings> BrushPresets();

struct StrokeSample {
    double x = 0, y = 0;
    double pressure = 1.0; // 0..1; the mouse gives 1
};

struct Dab {
    int32_t x = 0, y = 0;
    int32_t size = 1;    // side in canvas pixels
    int32_t opacity = 0; // percent
};

// Dab side and opacity for a pressure.
int32_t DabSize(const BrushSettings& brush, double pressure);
int32_t DabOpacity(const BrushSettings& brush, double pressure);

class Stroke {
public:
    // Starts a stroke: the first dab lands at the first sample.
    void Begin(const BrushSettings& brush, const StrokeSample& at);
    // Extends the path; returns the dabs placed on the way (also appended to Dabs()).
    std::vector<Dab> To(const StrokeSample& to);
    const std::vector<Dab>& Dabs() const { return dabs_; }

private:
    Dab MakeDab(double x, double y, double pressure) const;
    BrushSettings brush_;
    StrokeSample last_;
    double untilNext_ = 0; // path length left before the next dab
    std::vector<Dab> dabs_;
};

} // namespace tavpaint
