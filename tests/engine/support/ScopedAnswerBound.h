// A shorter bound for the listing's looks (diskarb::SetAnswerBound), for a
// case that hangs a disk the listing reads: each look at it gives up without
// waiting out the program's 2 s. The program's bound is back once the case
// ends, however it ends.
#pragma once

#include <chrono>

#include "diskarb/AnswerBound.h"

class CScopedAnswerBound {
public:
    explicit CScopedAnswerBound(std::chrono::milliseconds bound) { diskarb::SetAnswerBound(bound); }
    ~CScopedAnswerBound() { diskarb::SetAnswerBound(diskarb::kAnswerWithin); }
    CScopedAnswerBound(const CScopedAnswerBound&) = delete;
    CScopedAnswerBound& operator=(const CScopedAnswerBound&) = delete;
};
