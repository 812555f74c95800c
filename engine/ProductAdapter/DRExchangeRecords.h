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
#include "ProductAdapter/DRProgressRecords.h"

// Standard file information of one found file or folder.
struct tagSTD_FILEINFO {
    uint64_t accessTime;  // packed date (NORV::tagDRVTIME_): time word, then year
    uint64_t modifyTime;
    uint64_t createTime;
    uint64_t position;
    uint64_t size;        // bytes
    uint64_t fileId;      // id of the file record in the data manager
    uint8_t unused[2];
    uint8_t type;         // type code of the record
    uint8_t deletedType;  // the type code again when the record is deleted
    int32_t category;     // 1 desktop, 2 recycle bin, 4 drive, 5 folder, 6 file
    char name[512];       // UTF-8, not terminated when it fills the field
};
static_assert(offsetof(tagSTD_FILEINFO, fileId) == 40 && offsetof(tagSTD_FILEINFO, category) == 52 &&
                  offsetof(tagSTD_FILEINFO, name) == 56,
              "field order the pages read");

// One file's outcome in a recovery progress record; allocated by the
// recovery as one byte array (header, then the terminated UTF-8 name).
struct tagRecoverEntry {
    int32_t result;      // 0 success
    int32_t nameLength;  // including the terminator
    uint64_t size;       // bytes
    uint64_t extension;  // packed extension id, 0 without one
    char name[1];
};

// The page's record of a running recovery. The page allocates the entry
// array and sets the capacity; the recovery fills an entry, then advances the
// next index (release), so a page that reads the index (acquire) sees every
// entry below it whole. The current name is read and written under its lock.
struct tagRecoverProgessInfo {
    tagRecoverEntry** entries = nullptr;
    uint32_t capacity = 0;
    std::atomic<uint32_t> nextIndex{0};
    uint64_t unused = 0;
    std::atomic<uint64_t> bytesDone{0};
    std::atomic<uint64_t> currentFileSize{0};
    char currentName[1024] = {};
    std::mutex nameLock;

    // At most 1023 bytes of the name, terminated.
    void SetCurrentName(const char* text, size_t length)
    {
        std::lock_guard<std::mutex> hold(nameLock);
        std::memset(currentName, 0, sizeof(currentName));
        if (text) std::memcpy(currentName, text, length < sizeof(currentName) - 1 ? length : sizeof(currentName) - 1);
    }
    std::string GetCurrentName()
    {
        std::lock_guard<std::mutex> hold(nameLock);
        return std::string(currentName, strnlen(currentName, sizeof(currentName)));
    }
};

// A drive row's partition, as the drive page shows it.
struct tagDiskPartitionInfo {
    uint64_t diskSize;    // bytes
    uint64_t size;        // bytes
    uint64_t freeSpace;   // partition information id 5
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
    uint64_t reserved;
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

// The search's own copy of the criteria, the name held as a text of its own.
struct tagFINDFILES_PARA {
    uint64_t startDate = 0;
    uint64_t endDate = 0;
    uint64_t largestSize = 0;
    uint64_t smallestSize = 0;
    int32_t dateKind = 0;
    int32_t nameOn = 0;
    int32_t largestOn = 0;
    int32_t smallestOn = 0;
    int32_t startOn = 0;
    int32_t endOn = 0;
    std::string name;
};

// Parameter record of the date-range search task (10).
struct tagFindFileShowListPara {
    tagFINDFILES_PARA para;
    void* pStartItem = nullptr;
    std::string startName;  // UTF-8 name shown for the files of the start item
    ITreeCtrl* pTree = nullptr;
    IListCtrl* pList = nullptr;
    int32_t rowLayout = 1;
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

struct tagFINDFILES_PARA_INNEW {
    uint64_t startDate = 0;
    uint64_t endDate = 0;
    uint64_t largestSize = 0;
    uint64_t smallestSize = 0;
    uint32_t flags = 0;
    std::string name;
};

// Parameter record of the flag-word search task (11).
struct tagFindFileNewShowListPara {
    tagFINDFILES_PARA_INNEW para;
    void* pStartItem = nullptr;
    std::string startName;
    ITreeCtrl* pTree = nullptr;
    IListCtrl* pList = nullptr;
    int32_t rowLayout = 1;
};

namespace NORV {

// Parameter record of the recovery task (3).
struct tagSTARTRECOVERPARA {
    std::string folder;  // UTF-8, created by the page
    uint32_t callFlags = 0;  // tagCALLFUNCTIONPARA word
    tagTreeListInfo views;
    std::string secondText;
    tagRecoverProgessInfo* pProgress = nullptr;
    uint64_t totalSize = 0;
    uint64_t largestSize = 0;
    uint64_t largestSizeAgain = 0;
    uint64_t fileCount = 0;
};

}  // namespace NORV

static_assert(sizeof(tagFindFileShowListPara) >= kFindFileParaMinBytes, "the adapter's shortest search record");
static_assert(sizeof(tagFindFileNewShowListPara) >= kFindFileNewParaMinBytes, "the adapter's shortest search record");
static_assert(sizeof(NORV::tagSTARTRECOVERPARA) >= kStartRecoverParaMinBytes, "the adapter's shortest recovery record");
