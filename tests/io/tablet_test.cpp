/*
 * Drives the exported tablet calls with no driver library, then with two hand-written driver
 * tables that stand in for a pen. The tables' lambdas capture nothing, so what a pen reports lives
 * in namespace-scope variables. A test installs its table before TAV_InitTablet, reads a batch,
 * then queries it by index, and ends by closing the tablet and removing the table, since that
 * setting is shared by the process.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "io/tablet.h"
#include "platform/tablet.h"
#include "tavwork.h"

namespace {

using tav::platform::TabletAxis;
using tav::platform::TabletDriver;
using tav::platform::TabletPacket;

TEST(Tablet, WithoutDriverEverythingIsNeutral)
{
    // The last argument replaces a value the environment may already hold, so a real driver named
    // there is not picked up.
    setenv("TAVWORK_TABLET", "/nonexistent/pen", 1);
    EXPECT_EQ(TAV_InitTablet(nullptr), 0);
    EXPECT_EQ(TAV_SetTabletOrigin(), 0);
    EXPECT_EQ(TAV_ReadTabletPackets(), 0);
    EXPECT_EQ(TAV_ReadTabletPressure(0), 100);
    EXPECT_EQ(TAV_ReadRawTabletPressure(0), 0);
    for (int32_t i : {-1, 0, 255, 256})
        EXPECT_EQ(TAV_IsPacketInvert(i) + TAV_PacketStatus(i) + TAV_ReadTabletX(i) + TAV_ReadTabletY(i), 0);
    // Before the reset the pressure reads 100; after it the first read starts low, at 10.
    TAV_ResetTabletPressure();
    EXPECT_EQ(TAV_ReadTabletPressure(0), 10);
}

// A fake pen: range 0..1023, three packets.
TabletPacket fakePackets[3] = {{0x10, 100, 50, 1023}, {0, 110, 55, 0}, {0, 120, 60, 512}};
// Counts axis queries; the incremented count also serves as the query's nonzero result.
int32_t fakeQueried = 0;
const TabletDriver fakeDriver{
    [](TabletAxis* axis) { axis->minimum = 0; axis->maximum = 1023; return ++fakeQueried; },
    [](void*, int32_t, int32_t) -> void* { return &fakePackets; },
    [](void*) { return 1; },
    [](void*, int32_t max, TabletPacket* out) {
        if (!out)
            return 0;
        const int32_t n = max < 3 ? max : 3;
        for (int32_t i = 0; i < n; ++i)
            out[i] = fakePackets[i];
        return n;
    },
    [](void*, int32_t packets) { return packets == 256 ? 1 : 0; }};

TEST(Tablet, PacketsScalePressureAndRampPastTheBatch)
{
    tav::platform::SetTabletDriverForTesting(&fakeDriver);
    EXPECT_EQ(TAV_InitTablet(nullptr), 1);
    EXPECT_EQ(TAV_ReadTabletPackets(), 3);
    EXPECT_EQ(TAV_ReadTabletPressure(0), 100); // trunc(1023 x 100 / 1023)
    EXPECT_EQ(TAV_ReadTabletPressure(1), 1);   // raw 0 reads as 1
    EXPECT_EQ(TAV_IsPacketInvert(0), 1);
    EXPECT_EQ(TAV_IsPacketInvert(1), 0);
    EXPECT_EQ(TAV_ReadTabletX(2), 120);
    EXPECT_EQ(TAV_ReadTabletY(2), 60);
    EXPECT_EQ(TAV_PacketStatus(3), 0); // past the batch
    // Index 7 lies past the three packets, so its pressure comes from the ramp: 25 more per read,
    // and 85 + 25 is held at 100.
    TAV_ResetTabletPressure();
    for (int32_t want : {10, 35, 60, 85, 100, 100})
        EXPECT_EQ(TAV_ReadTabletPressure(7), want);
    TAV_CloseTablet();
    EXPECT_EQ(TAV_ReadTabletPackets(), 0);
    tav::platform::SetTabletDriverForTesting(nullptr);
}

// A pen whose axis spans 0..1 (scale 100) reporting the largest raw value, and one of range 0.
uint32_t extremeRaw = 0xFFFFFFFFu;
// Changed between rounds: 1 gives a scale of 100 / 1, 0 an infinite one.
int32_t extremeMax = 1;
const TabletDriver extremeDriver{
    [](TabletAxis* axis) { axis->minimum = 0; axis->maximum = extremeMax; return 1; },
    [](void*, int32_t, int32_t) -> void* { return &extremeRaw; },
    [](void*) { return 1; },
    [](void*, int32_t, TabletPacket* out) {
        if (!out)
            return 0;
        out[0] = {0, 0, 0, extremeRaw};
        out[1] = {0, 0, 0, 0};
        return 2;
    },
    [](void*, int32_t) { return 1; }};

TEST(Tablet, PressureBeyondIntRangeSaturates)
{
    tav::platform::SetTabletDriverForTesting(&extremeDriver);
    for (int32_t max : {1, 0}) {
        SCOPED_TRACE(max);
        // Set before TAV_InitTablet so that the axis query of the new session reports it.
        extremeMax = max;
        ASSERT_EQ(TAV_InitTablet(nullptr), 1);
        ASSERT_EQ(TAV_ReadTabletPackets(), 2);
        // 4294967296 x 100 (or x infinity) is past int32.
        EXPECT_EQ(TAV_ReadTabletPressure(0), INT32_MAX);
        EXPECT_EQ(TAV_ReadRawTabletPressure(0), INT32_MAX);
        EXPECT_EQ(TAV_ReadTabletPressure(1), 1); // 0 x scale, 0 x infinity -> 0 -> 1
        TAV_CloseTablet();
    }
    tav::platform::SetTabletDriverForTesting(nullptr);
}

} // namespace
