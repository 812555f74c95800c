// How long the listing, and every look beside it at a disk or at a file by
// its name (a read, an open, a stat), waits before it takes the disk or file
// for one that does not answer. A read of a disk that answers takes well
// under the program's bound; a case that hangs a disk on purpose sets it
// short rather than waiting it out at every look.
#pragma once

#include <chrono>

namespace diskarb {

// The program's bound.
inline constexpr std::chrono::milliseconds kAnswerWithin{2000};

std::chrono::milliseconds AnswerBound();
void SetAnswerBound(std::chrono::milliseconds bound);

}  // namespace diskarb
