#include "platform/tablet.h"

namespace tav::platform {

namespace {
const TabletDriver* testDriver = nullptr;
} // namespace

// Decision: no tablet driver library exists on this platform, so without a test driver every tablet
// call takes its "no tablet" branch.
const TabletDriver* LoadTabletDriver() noexcept { return testDriver; }

void SetTabletDriverForTesting(const TabletDriver* driver) noexcept { testDriver = driver; }

bool ClientOriginOnScreen(void*, int32_t* x, int32_t* y) noexcept
{
    if (x)
        *x = 0;
    if (y)
        *y = 0;
    return testDriver != nullptr;
}

} // namespace tav::platform
