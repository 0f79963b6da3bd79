/*
 * Wraps malloc and free behind a countdown: at 2, two requests pass and later ones return null.
 */
#include "engine/buffer.h"

#include <cstdlib>

namespace tav {

int64_t allocationsUntilFailure = -1;

void* AllocateBytes(size_t bytes) noexcept
{
    if (allocationsUntilFailure == 0)
        return nullptr;
    if (allocationsUntilFailure > 0)
        --allocationsUntilFailure;
    return std::malloc(bytes);
}

void FreeBytes(void* block) noexcept { std::free(block); }

} // namespace tav
