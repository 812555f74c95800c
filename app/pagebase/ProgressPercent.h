// The share of work done as a whole percentage for a bar. The figures come
// from the engine's walks over a hostile disk: done may pass the total and
// either may be any 64-bit value.
#pragma once

#include <cstdint>

// done of total as 0 to 100, rounded down; 0 for a total of 0, 100 once done
// reaches the total.
int ProgressPercent(uint64_t done, uint64_t total);
