// Nothing throws out of a settings library: each exported operation answers
// its neutral result instead.
#pragma once

#include <utility>

namespace SettingCore {

template <class Result, class Body>
Result Guarded(Result failure, Body&& body) noexcept
{
    try {
        return std::forward<Body>(body)();
    } catch (...) {
        return failure;
    }
}

}  // namespace SettingCore
