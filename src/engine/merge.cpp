// Placeholder bodies; the merge kernel replaces them.
#include "engine/merge.h"

namespace tav::engine {

void MergeKernel(const uint16_t*, int32_t, int32_t, int32_t, int32_t, int32_t, const uint16_t*, uint16_t*,
                 int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, uint8_t, uint8_t)
{
}
void MergeRGBA32IntoLayer(const uint8_t*, uint16_t*, int32_t, int32_t, int32_t, uint8_t) {}
void MergeRect(uint16_t*, int32_t, int32_t, int32_t, int32_t) {}

} // namespace tav::engine
