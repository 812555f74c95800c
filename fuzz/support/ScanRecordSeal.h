// A saved scan record's own seals put right: the body length in its header
// and the checksum at its end, so that an altered record reaches the checks
// behind them.
#pragma once

#include <cstdint>
#include <vector>

void SealScanRecord(std::vector<uint8_t>& bytes);
