/*
 * Forwards sleeping to the shared core and reads ticks from one process-wide counter.
 */
#include "TarskBased/TarskTime.h"

#include "Core/Clock.h"

static_assert(kTarskInfinite == BaseCore::kInfinite, "one value means no limit in every timed wait");

void TarskBased_Sleep(unsigned ms) { BaseCore::Sleep(ms); }

uint64_t TarskBased_GetTicks()
{
    // Built on the first call, which therefore reads about 0.
    static const BaseCore::CTickCounter counter;
    return counter.ElapsedMs();
}
