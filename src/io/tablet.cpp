/*
 * Keeps one tablet context and the latest batch of its packets in shared variables, and turns raw
 * pressure into a percentage of the axis range. InitTablet comes first, since it sets the scale
 * and the context that the other calls test; ReadTabletPackets then refills the buffer that the
 * index-based readers look into.
 */
#include "io/tablet.h"

#include <cstdint>

namespace tav::io {

void* tabletContext = nullptr;
void* tabletWindow = nullptr;
int32_t tabletOriginX = 0, tabletOriginY = 0;
float pressureScale = 0.0f;
platform::TabletPacket tabletPackets[kTabletPackets] = {};
int32_t packetCount = 0;
int32_t lastPressure = 100;

namespace {

// trunc(raw x pressureScale), the raw value taken as unsigned, in single precision.
// Decision: a product beyond int32 (a raw value far above the axis, or an axis of range 0 whose
// scale is infinite) saturates, and 0 x infinity reads as 0.
int32_t ScaledPressure(uint32_t raw) noexcept
{
    const float p = static_cast<float>(raw) * pressureScale;
    // Only NaN differs from itself; it has to be caught before the cast, which is undefined for
    // it.
    if (!(p == p))
        return 0;
    if (p >= 2147483648.0f)
        return INT32_MAX;
    if (p <= -2147483648.0f)
        return INT32_MIN;
    return static_cast<int32_t>(p);
}
} // namespace

// If the context cannot be opened, the result is still the nonzero axis answer and the scale is
// already set.
int32_t InitTablet(void* window) noexcept
{
    tabletWindow = window;
    const platform::TabletDriver* driver = platform::LoadTabletDriver();
    if (!driver || !driver->queryPressureAxis)
        return 0;
    platform::TabletAxis axis;
    const int32_t found = driver->queryPressureAxis(&axis);
    if (found == 0)
        return 0;
    // With an axis of 0..1023 the scale is about 0.0978, so a raw 512 reads as 50.
    const uint32_t range = static_cast<uint32_t>(axis.maximum) - static_cast<uint32_t>(axis.minimum);
    pressureScale = static_cast<float>(100.0 / static_cast<double>(range));
    int32_t screenWidth = 0, screenHeight = 0;
    platform::GetScreenSize(&screenWidth, &screenHeight);
    void* context = driver->open ? driver->open(window, screenWidth, screenHeight) : nullptr;
    if (!context)
        return found;
    tabletContext = context;
    return driver->queueSizeSet ? driver->queueSizeSet(context, kTabletPackets) : 0;
}

int32_t SetTabletOrigin() noexcept
{
    if (!tabletContext)
        return 0;
    return platform::ClientOriginOnScreen(tabletWindow, &tabletOriginX, &tabletOriginY) ? 1 : 0;
}

void CloseTablet() noexcept
{
    const platform::TabletDriver* driver = platform::LoadTabletDriver();
    if (tabletContext && driver && driver->close)
        driver->close(tabletContext);
    // Clearing the context is what makes the readers ignore packets left in the buffer.
    tabletContext = nullptr;
}

void ResetTabletPressure() noexcept
{
    lastPressure = 10;
    const platform::TabletDriver* driver = platform::LoadTabletDriver();
    if (tabletContext && driver && driver->packetsGet)
        driver->packetsGet(tabletContext, 1000, nullptr);
}

int32_t ReadTabletPackets() noexcept
{
    const platform::TabletDriver* driver = platform::LoadTabletDriver();
    // Cleared first so that a failed fetch cannot leave the previous batch readable as current.
    packetCount = 0;
    if (tabletContext && driver && driver->packetsGet) {
        const int32_t got = driver->packetsGet(tabletContext, kTabletPackets, tabletPackets);
        // Keeps the count within the buffer: -1 becomes 0 and 300 becomes 256.
        packetCount = got < 0 ? 0 : got > kTabletPackets ? kTabletPackets : got;
    }
    return packetCount;
}

// Inside the batch a pressure of 0 is raised to 1. Past it, the last value is returned and then
// grows by 25 up to 100, so after a reset such reads give 10, 35, 60, 85, 100. Without a context
// the last value stays unchanged.
int32_t ReadTabletPressure(int32_t index) noexcept
{
    if (!tabletContext)
        return lastPressure;
    if (index >= 0 && index < packetCount) {
        int32_t p = ScaledPressure(tabletPackets[index].pressure);
        if (p == 0)
            p = 1;
        lastPressure = p;
        return p;
    }
    const int32_t current = lastPressure;
    lastPressure = lastPressure + 25 > 100 ? 100 : lastPressure + 25;
    return current;
}

int32_t ReadRawTabletPressure(int32_t index) noexcept
{
    // Decision: any index inside the 256-packet buffer may be read (older packets past the batch).
    if (!tabletContext || index < 0 || index >= kTabletPackets)
        return 0;
    return ScaledPressure(tabletPackets[index].pressure);
}

// The pointer leads into the shared buffer, so the next ReadTabletPackets may overwrite what it
// shows.
const platform::TabletPacket* PacketAt(int32_t index) noexcept
{
    return tabletContext && index >= 0 && index < packetCount ? &tabletPackets[index] : nullptr;
}

} // namespace tav::io
