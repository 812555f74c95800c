// A shorter no-answer bound for a case that hangs a disk on purpose: its
// stuck call is told and left without waiting out the program's 3 s. The
// program's bound is back once the case ends, however it ends.
#pragma once

#include <chrono>

#include "Common/CDRDeviceCall.h"

class CScopedNoAnswerBound {
public:
    explicit CScopedNoAnswerBound(std::chrono::milliseconds bound) { NORV::CDRDeviceCall::SetNoAnswerBound(bound); }
    ~CScopedNoAnswerBound() { NORV::CDRDeviceCall::SetNoAnswerBound(NORV::CDRDeviceCall::kNoAnswer); }
    CScopedNoAnswerBound(const CScopedNoAnswerBound&) = delete;
    CScopedNoAnswerBound& operator=(const CScopedNoAnswerBound&) = delete;
};
