// Pen-tablet driver: the five driver calls the tablet code needs, loaded on first use.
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

// Packet status bits.
inline constexpr uint32_t kTpsProximity = 0x01; // the pen left the tablet's range with this packet
inline constexpr uint32_t kTpsQueueErr = 0x02;  // events were lost before this packet
inline constexpr uint32_t kTpsInvert = 0x10;    // the eraser end is in use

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

// The evdev pen driver, or the one a test installed. Without a pen its queries answer 0 and leave
// the reason in the engine's error text.
const TabletDriver* LoadTabletDriver() noexcept;
// Tests install a driver of their own (null restores the system's).
void SetTabletDriverForTesting(const TabletDriver* driver) noexcept;

// Size of the screen the pen maps onto: the X display's, 1920 x 1080 without one.
void GetScreenSize(int32_t* width, int32_t* height) noexcept;

// Screen position of the window's client origin (the window is an X window id). Without a display,
// or for window 0, the origin is (0, 0); false (and the outputs unchanged) when X refuses the window.
bool ClientOriginOnScreen(void* window, int32_t* x, int32_t* y) noexcept;

} // namespace tav::platform
