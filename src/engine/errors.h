// The engine-wide last-error text.
#pragma once

#include <cstddef>

namespace tav::engine {

inline constexpr size_t kLastErrorBytes = 512;
extern char lastErrorText[kLastErrorBytes];

// Stores at most 511 characters; the rest of the 512 bytes is zero.
void SetLastError(const char* text) noexcept;
// Stores "<operation> Excpt" without allocating.
void SetOperationFault(const char* operation) noexcept;

} // namespace tav::engine
