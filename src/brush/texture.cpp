// Placeholder bodies; the texture plane's builder and the adjustments replace them.
#include "brush/texture.h"

#include "engine/canvas.h"

namespace tav::brush {

Buffer<uint8_t> texturePlane;

uint8_t* TextureIfPresent() noexcept
{
    return texturePlane && texturePlane.count >= engine::CanvasPixels() ? texturePlane.data : nullptr;
}

void CreateTexture(int32_t) {}
void DeleteTexture() noexcept { texturePlane.Reset(); }
int32_t AdjustRGBA32RectByMaskAndTexture(uint8_t*, int32_t, int32_t, int32_t, int32_t) { return 0; }
void AdjustRGBA32ByMaskAndTexture(uint8_t*, int32_t, int32_t) {}

} // namespace tav::brush
