// The single-file copy's road in the engine: the scan driver's start of one
// file record alone, as the preview's copy asks for it, into a folder of the
// recovery's own.
#pragma once

#include <cstdint>
#include <string>

#include "ProductAdapter/CDRProductAdapter.h"

struct tagSingleCopy {
    int32_t outcome = -1;  // the row's outcome (kOutcome...); a failure without a row
    bool kept = false;
    std::string bytes;  // what the copy kept
};

// Recovers the file alone into a folder the recovery makes at `folder`
// (or, with that name taken, beside it).
tagSingleCopy CopySingle(NORV::CDRProductAdapter& adapter, unsigned long long id, const std::string& folder);
