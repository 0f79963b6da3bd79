// Placeholder bodies; the pixel-access code replaces them.
#include "engine/pixels.h"

namespace tav::engine {

void LoadRGBA32Layer(const uint8_t*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) {}
int32_t GetRGBA32Layer(uint8_t*, int32_t, int32_t) { return 0; }
void GetRGBA64LayerRect(uint16_t*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) {}
void Clear(int32_t, int32_t, int32_t, int32_t) {}
void ClearMasked(int32_t, int32_t, int32_t, int32_t) {}

} // namespace tav::engine
