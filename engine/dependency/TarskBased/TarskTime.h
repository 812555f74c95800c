// The engine's sleep and tick clock.
#pragma once

#include <cstdint>

// The time-out value that means "no limit" for every timed wait.
constexpr unsigned kTarskInfinite = 0xFFFFFFFFu;

void TarskBased_Sleep(unsigned ms);
// Milliseconds since the first call in the process (which returns 0); monotonic.
uint64_t TarskBased_GetTicks();
