// The records the interface's pages name in their fixed signatures: a drive
// row's file system and partition, the two search criteria as the pages give
// them and the detail record of one file. Nothing else is declared here, so a
// page that sees this header sees only these records.
#pragma once

#include <cstddef>
#include <cstdint>

// A partition's free space that its file system did not tell.
constexpr uint64_t kFreeSpaceUnknown = ~0ull;

// A drive row's partition, as the drive page shows it.
struct tagDiskPartitionInfo {
    uint64_t diskSize;   // bytes
    uint64_t size;       // bytes
    uint64_t freeSpace;  // partition information id 5, kFreeSpaceUnknown without it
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

// Search by date range, as the page gives it.
struct tagFINDFILES_PARA_EX {
    uint64_t startDate;  // packed date; upper 32 bits the year
    uint64_t endDate;
    uint64_t largestSize;
    uint64_t smallestSize;
    int32_t dateKind;  // 1 access, 3 creation, any other modification
    int32_t nameOn;
    int32_t largestOn;
    int32_t smallestOn;
    int32_t startOn;
    int32_t endOn;
    const char* name;  // UTF-8, may be null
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

// The detail record of one file (FileInfo2StdInfo).
struct tagSTD_FILEINFO {
    uint64_t accessTime = 0;  // packed NORV::tagDRVTIME_
    uint64_t modifyTime = 0;
    uint64_t createTime = 0;
    uint64_t position = 0;
    uint64_t size = 0;
    uint64_t fileId = 0;
    uint16_t unused = 0;
    uint8_t type = 0;
    uint8_t deletedType = 0;
    int32_t itemKind = 0;
    char name[512] = {};
};
static_assert(offsetof(tagSTD_FILEINFO, type) == 50, "record layout");
static_assert(offsetof(tagSTD_FILEINFO, name) == 56, "record layout");
