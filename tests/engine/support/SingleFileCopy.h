// The single-file copy's road in the engine: a file's stream handed to the
// adapter's copy of one file, read as the page reads it, into a file of its own.
#pragma once

#include <cstdint>
#include <string>

#include "ProductAdapter/CDRProductAdapter.h"

struct tagSingleCopy {
    int32_t outcome = -1;  // the row's outcome (kOutcome...); a failure without a stream
    bool kept = false;
    std::string bytes;  // what the copy wrote, kept or not
};

// Copies the file of `size` bytes (the size its row holds) to `path`.
tagSingleCopy CopySingle(NORV::CDRProductAdapter& adapter, unsigned long long id, unsigned long long size,
                         const std::string& path);
