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
#include "ProductAdapter/DRProgressRecords.h"
#include "ProductAdapter/DRRecoverRecords.h"

// A partition's free space that its file system did not tell.
constexpr uint64_t kFreeSpaceUnknown = ~0ull;

// A drive row's partition, as the drive page shows it.
struct tagDiskPartitionInfo {
    uint64_t diskSize;    // bytes
    uint64_t size;        // bytes
    uint64_t freeSpace;   // partition information id 5, kFreeSpaceUnknown without it
    uint64_t startSector;
    int32_t deviceIndex;
    int32_t partitionIndex;
    int32_t kind;         // 0 whole disk, 1 type 2048, 2 drive letter, 3 other partition, 4 raw space
    char name[80];        // UTF-8
    char identifier[80];  // UTF-8
};

// A drive row's file system and size.
struct tagSCAN_DISK_INFORMATION {
    int32_t fileSystemType;
    int32_t deviceIndex;
    uint64_t volumeSerial;  // left as the caller set it
    uint64_t diskSize;      // bytes
    char identifier[80];    // UTF-8, terminated
};

// The read information of the scanned device's file handle, field for field.
struct tagSCAN_DEVICE_READ_INFO {
    int64_t size;
    int64_t lastPosition;
    uint64_t lastLength;
    uint64_t statistics[4];
    // 1 while the device is smaller than it opened, or when a read met its end
    // early since the last record: a scan of it is not whole.
    uint64_t sourceShrank;
};
static_assert(sizeof(tagSCAN_DEVICE_READ_INFO) == 64, "eight 64-bit fields");

// Search by date range, as the page gives it.
struct tagFINDFILES_PARA_EX {
    uint64_t startDate;  // packed date; upper 32 bits the year
    uint64_t endDate;
    uint64_t largestSize;
    uint64_t smallestSize;
    int32_t dateKind;    // 1 access, 3 creation, any other modification
    int32_t nameOn;
    int32_t largestOn;
    int32_t smallestOn;
    int32_t startOn;
    int32_t endOn;
    const char* name;    // UTF-8, may be null
};

// Search by flag word, as the page gives it (the page's own text follows).
struct tagFINDFILES_PARA_NEW {
    uint64_t startDate;
    uint64_t endDate;
    uint64_t largestSize;
    uint64_t smallestSize;
    uint32_t flags;
    const char* name;  // UTF-8, may be null
};

static_assert(sizeof(tagFindFileShowListPara) >= kFindFileParaMinBytes, "the adapter's shortest search record");
static_assert(sizeof(tagFindFileNewShowListPara) >= kFindFileNewParaMinBytes, "the adapter's shortest search record");
static_assert(sizeof(NORV::tagSTARTRECOVERPARA) >= kStartRecoverParaMinBytes, "the adapter's shortest recovery record");
