// Pen-tablet driver stand-in: the five driver calls the tablet code needs, loaded on first use.
#pragma once

#include <cstdint>

namespace tav::platform {

// One packet as the driver delivers it for status | x | y | normal pressure.
struct TabletPacket {
    uint32_t status;
    int32_t x;
    int32_t y;
    uint32_t pressure;
};
static_assert(sizeof(TabletPacket) == 16);

struct TabletAxis {
    int32_t minimum = 0;
    int32_t maximum = 0;
};

// The driver's entry points; a missing one makes the call answer 0.
struct TabletDriver {
    int32_t (*queryPressureAxis)(TabletAxis* axis) = nullptr;               // non-zero when a device answers
    void* (*open)(void* window, int32_t screenWidth, int32_t screenHeight) = nullptr; // context or null
    int32_t (*close)(void* context) = nullptr;
    int32_t (*packetsGet)(void* context, int32_t maxPackets, TabletPacket* out) = nullptr; // out may be null
    int32_t (*queueSizeSet)(void* context, int32_t packets) = nullptr;
};

// The driver in use: null when the system has none (the default on this platform).
const TabletDriver* LoadTabletDriver() noexcept;
// Tests install a driver of their own (null restores the system's).
void SetTabletDriverForTesting(const TabletDriver* driver) noexcept;

// Screen position of the window's client origin; false without a window system.
bool ClientOriginOnScreen(void* window, int32_t* x, int32_t* y) noexcept;

} // namespace tav::platform
