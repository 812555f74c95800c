// The share of work done as a whole percentage for a bar. The figures come
// from the engine's walks over a hostile disk: done may pass the total and
// either may be any 64-bit value.
#pragma once

#include <cstdint>

// done of total as 0 to 100, rounded down; 0 for a total of 0, 100 once done
// reaches the total.
int ProgressPercent(uint64_t done, uint64_t total);

// The bar of a task still running, now at shown, for its next figures: it
// never goes back, and stays short of full, which only a task that ended
// whole reaches.
int RunningPercent(int shown, uint64_t done, uint64_t total);
