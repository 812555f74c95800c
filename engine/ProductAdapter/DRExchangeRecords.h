// Records the facade fills for the pages and the parameter records of the
// recovery and search tasks. Fields follow one another in the order the pages
// read them; counters that a task advances while a page polls are atomic.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>

#include "ProductAdapter/DRAdapterRecords.h"
#include "ProductAdapter/DRFileSearchRecords.h"
#include "ProductAdapter/DRPageRecords.h"
#include "ProductAdapter/DRProgressRecords.h"
#include "ProductAdapter/DRRecoverRecords.h"
#include "Scaner/DRSourceLoss.h"

// The read information of the scanned device's file handle, field for field.
struct tagSCAN_DEVICE_READ_INFO {
    int64_t size;
    int64_t lastPosition;
    uint64_t lastLength;
    // [0] unreadable sectors, [2] why the source is not whole
    // (eSourceLossCause), [3] 1 once the device is gone.
    uint64_t statistics[4];
    // 1 while the device is smaller than it opened or than a volume being
    // scanned, or when a read met its end early since the last record: a
    // scan of it is not whole.
    uint64_t sourceShrank;
};
static_assert(sizeof(tagSCAN_DEVICE_READ_INFO) == 64, "eight 64-bit fields");

static_assert(sizeof(tagFindFileShowListPara) >= kFindFileParaMinBytes, "the adapter's shortest search record");
static_assert(sizeof(tagFindFileNewShowListPara) >= kFindFileNewParaMinBytes, "the adapter's shortest search record");
static_assert(sizeof(NORV::tagSTARTRECOVERPARA) >= kStartRecoverParaMinBytes, "the adapter's shortest recovery record");
