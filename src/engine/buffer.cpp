#include "engine/buffer.h"

#include <cstdlib>

#include "platform/platform.h"

namespace tav {

int64_t allocationsUntilFailure = -1;

namespace {

// From this size on a block is worth large pages: faulting it in, and giving it back, then costs
// one fault per 2 MiB instead of one per 4 KiB.
constexpr size_t kLargeBlockBytes = size_t{2} << 20;

bool AllocationAllowed() noexcept
{
    if (allocationsUntilFailure == 0)
        return false;
    if (allocationsUntilFailure > 0)
        --allocationsUntilFailure;
    return true;
}

void* Advised(void* block, size_t bytes) noexcept
{
    if (block && bytes >= kLargeBlockBytes)
        platform::AdviseLargePages(block, bytes);
    return block;
}

} // namespace

void* AllocateBytes(size_t bytes) noexcept
{
    if (!AllocationAllowed())
        return nullptr;
    if (bytes < kLargeBlockBytes)
        return std::malloc(bytes);
    // Starting on a large-page boundary, every large page of the block can be one.
    void* block = nullptr;
    if (posix_memalign(&block, kLargeBlockBytes, bytes) != 0)
        return nullptr;
    return Advised(block, bytes);
}

void* AllocateZeroedBytes(size_t bytes) noexcept
{
    return AllocationAllowed() ? Advised(std::calloc(bytes, 1), bytes) : nullptr;
}

void FreeBytes(void* block) noexcept { std::free(block); }

} // namespace tav
