// A read the listing gave up while its disk did not answer is a fact about
// that disk for every other reader of it: a run scanning the same medium
// reads nothing of what the listing missed, yet has to learn that the disk
// went silent under it. The listing knows no run; whoever keeps the runs'
// disks listens here.
#pragma once

#include <string>

namespace diskarb {

// Told on the listing's thread, with the medium whose read was given up as
// blockio::MediumKeyOf names it; quick, and never waits on a disk.
using GivenUpListener = void (*)(const std::string& medium);

// One listener for the process; null stops telling.
void ListenForGivenUpReads(GivenUpListener listener);

// The listing's readers tell each read they gave up.
void TellGivenUpRead(const std::string& medium);

}  // namespace diskarb
