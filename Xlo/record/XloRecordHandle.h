// The record handle the C interface hands out: the record type and the
// record, which is missing when its allocation failed.
#pragma once

#include <cstdint>
#include <memory>

#include "xloData.h"

struct __xloCLTHandle {
    uint8_t type = 0;
    std::unique_ptr<xlo::xloData> record;
};
