// A shorter bound for the probe of a disk that stopped answering
// (CDRFileHandle::SetProbeBound), for a case that hangs a disk on purpose:
// each probe of it gives up without waiting out the program's 3 s. The
// program's bound is back once the case ends, however it ends.
#pragma once

#include <chrono>

#include "Scaner/CDRFileHandle.h"

class CScopedProbeBound {
public:
    explicit CScopedProbeBound(std::chrono::milliseconds bound) { NORV::CDRFileHandle::SetProbeBound(bound); }
    ~CScopedProbeBound() { NORV::CDRFileHandle::SetProbeBound(NORV::CDRFileHandle::kProbeWithin); }
    CScopedProbeBound(const CScopedProbeBound&) = delete;
    CScopedProbeBound& operator=(const CScopedProbeBound&) = delete;
};
