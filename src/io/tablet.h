// Pen tablet: one context on the host window, packets fetched in batches, pressure scaled to 0..100.
#pragma once

#include <cstdint>

#include "platform/tablet.h"

namespace tav::io {

inline constexpr int32_t kTabletPackets = 256;

extern void* tabletContext;
extern void* tabletWindow;
extern int32_t tabletOriginX, tabletOriginY;
extern float pressureScale;
extern platform::TabletPacket tabletPackets[kTabletPackets];
extern int32_t packetCount;
extern int32_t lastPressure;

int32_t InitTablet(void* window) noexcept;
int32_t SetTabletOrigin() noexcept;
void CloseTablet() noexcept;
void ResetTabletPressure() noexcept;
int32_t ReadTabletPackets() noexcept;
int32_t ReadTabletPressure(int32_t index) noexcept;
int32_t ReadRawTabletPressure(int32_t index) noexcept;
// The packet at index of the last batch, or null without a context or past the batch.
const platform::TabletPacket* PacketAt(int32_t index) noexcept;

// v - origin, wrapping like the 32-bit registers the driver's values come from.
inline int32_t FromOrigin(int32_t v, int32_t origin) noexcept
{
    return static_cast<int32_t>(static_cast<uint32_t>(v) - static_cast<uint32_t>(origin));
}

} // namespace tav::io
