// AVI recording.
#include "exports/guard.h"
#include "io/avi.h"
#include "tavwork.h"

using namespace tav;

extern "C" {

// Passes AVI recording calls on to io; when creating or writing throws, the caller gets 0 and the
// error text names the operation.
int32_t TAV_CreateAVI(const char* path, int32_t frameDuration)
{
    return Guarded("CreateAVI", [&] { return io::CreateAVI(path, frameDuration); });
}
int32_t TAV_WriteAVI(const char* bmpPath)
{
    return Guarded("WriteAVI", [&] { return io::WriteAVI(bmpPath); });
}
int32_t TAV_CloseAVI(void) { return io::CloseAVI(); }

} // extern "C"
