// The scanning page's time texts: the elapsed time and the estimate of the
// time left from the scan's progress.
#pragma once

#include <QString>

#include <cstdint>

// The captions of the elapsed-time and left-time rows, each row's text
// before its figure.
QString ElapsedTimeCaption();
QString LeftTimeCaption();
// Milliseconds as "HH:MM:SS" (hours may take more digits).
QString FormatTimestamp(unsigned int milliseconds);
// The remaining time of a scan from its elapsed time and progress:
// elapsed × left / (total − left), clamped to the 32-bit range; 0 when
// nothing is done yet.
uint32_t ScanLeftTimeMs(uint32_t elapsedMs, uint64_t total, uint64_t left);
// The left-time row: "paused" while paused, "estimating" until the scan has
// run long enough and done enough for its rate to tell, then the estimate.
QString LeftTimeRowText(bool paused, uint32_t elapsedMs, uint64_t total, uint64_t left);
