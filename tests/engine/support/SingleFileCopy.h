// The single-file copy's road in the engine: the recovery task over one file
// record alone, as the preview's copy starts it, into a folder of its own.
#pragma once

#include <cstdint>
#include <string>

#include "ProductAdapter/CDRProductAdapter.h"

struct tagSingleCopy {
    int32_t outcome = -1;  // the row's outcome (kOutcome...); a failure without a row
    bool kept = false;
    std::string bytes;  // what the copy kept
};

// Recovers the file alone into the folder `folder` (made by the recovery).
tagSingleCopy CopySingle(NORV::CDRProductAdapter& adapter, unsigned long long id, const std::string& folder);
