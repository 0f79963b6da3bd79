// Fuzz target: our EMF record walker, rendering at 64 x 48.
#include "fuzz_common.h"

using namespace tav::bindings;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tav::platform::GlobalFree(RenderEMF(data, size, 64, 48, 0x00336699));
    return 0;
}
