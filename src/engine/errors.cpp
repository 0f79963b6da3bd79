/*
 * Keeps one fixed buffer of error text that is cleared before each copy, so a shorter message
 * leaves no old tail and a null one leaves it empty.
 */
#include "engine/errors.h"

#include <cstdio>
#include <cstring>

namespace tav::engine {

char lastErrorText[kLastErrorBytes] = {};

void SetLastError(const char* text) noexcept
{
    std::memset(lastErrorText, 0, kLastErrorBytes);
    if (!text)
        return;
    size_t n = strnlen(text, kLastErrorBytes - 1);
    std::memcpy(lastErrorText, text, n);
}

void SetOperationFault(const char* operation) noexcept
{
    char text[kLastErrorBytes];
    std::snprintf(text, sizeof text, "%s Excpt", operation ? operation : "");
    SetLastError(text);
}

} // namespace tav::engine
