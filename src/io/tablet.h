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

} // namespace tav::io
