// The export skin: every export body runs under Guarded, which turns any exception into the
// "<Name> Excpt" error text and the export's neutral result. Exceptions never cross an export.
#pragma once

#include <type_traits>

#include "engine/errors.h"

namespace tav {

template <class Body>
auto Guarded(const char* operation, Body&& body) noexcept -> std::invoke_result_t<Body&>
{
    using Result = std::invoke_result_t<Body&>;
    try {
        return body();
    } catch (...) {
        engine::SetOperationFault(operation);
        if constexpr (!std::is_void_v<Result>)
            return Result{};
    }
}

// As Guarded, with an explicit neutral result for exports whose neutral value is not zero.
template <class Result, class Body>
Result GuardedOr(const char* operation, Result neutral, Body&& body) noexcept
{
    try {
        return body();
    } catch (...) {
        engine::SetOperationFault(operation);
        return neutral;
    }
}

} // namespace tav
