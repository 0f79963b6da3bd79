// The selection mask plane: one 16-bit value per canvas pixel, 65535 paintable, 0 protected.
#pragma once

#include <cstdint>

#include "engine/buffer.h"

namespace tav::mask {

extern Buffer<uint16_t> maskPlane; // canvasWidth x canvasHeight, pitch canvasWidth values
extern uint8_t maskActive;         // the plane is in force (1 after canvas creation)
extern uint8_t displayMask;        // the compositor tints the protected area

// Tint options for the compositor: colours stored as component x 256.
struct MaskDisplayOptions {
    uint16_t colour1[3] = {};
    uint16_t colour2[3] = {};
    uint8_t fullStrength = 0;
};
extern MaskDisplayOptions maskOptions;

// The plane if it exists and covers the canvas, else null.
uint16_t* MaskIfPresent() noexcept;

} // namespace tav::mask
