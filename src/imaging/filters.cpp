// Placeholder bodies; the filter library replaces them.
#include "imaging/filters.h"

namespace tav::imaging {

int32_t ApplyNamedFilter(const char*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                         int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t)
{
    return 0;
}
int32_t ApplyNamedFilterTo(uint8_t*, uint8_t*, int32_t, int32_t, const char*, int32_t, int32_t, int32_t, int32_t,
                           int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                           int32_t, int32_t, int32_t, int32_t)
{
    return 0;
}

} // namespace tav::imaging
