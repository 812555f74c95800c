// Records exchanged between the scan driver, the product adapter and the
// adapter's tasks: result-view handles, the selection word, task ids and the
// parameter records that StartTask reads.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ProductAdapter/IListCtrl.h"
#include "ProductAdapter/ITreeCtrl.h"

namespace NORV {
class IDRDevice;

enum NORV_TASK_ID : int {
    kTaskScan = 1,
    kTaskRecover = 3,
    kTaskScanPartition = 4,
    kTaskRename = 6,
    kTaskShowTree = 7,
    kTaskDevice = 9,
    kTaskFindFile = 10,
    kTaskFindFileNew = 11,
    kTaskRebuild = 12,
};
}  // namespace NORV

// The result views lent to the engine; null entries are allowed.
struct tagTreeListInfo {
    IListCtrl* pList = nullptr;
    IListCtrl* pPartitionList = nullptr;  // read by the partition search pages only
    ITreeCtrl* pPathTree = nullptr;
    ITreeCtrl* pFileTypeTree = nullptr;
    ITreeCtrl* pDeletedTree = nullptr;
};

// Selection word of recovery and preview: bit 0 the ticked list rows instead
// of a tree, bit 1 row records hold the file id first, bits 2 to 5 the tree type.
struct tagCALLFUNCTIONPARA {
    uint32_t word = 0;

    bool FromList() const { return (word & 1u) != 0; }
    bool RowIdFirst() const { return (word & 2u) != 0; }
    int TreeType() const { return static_cast<int>((word >> 2) & 0xFu); }
};

// The caller's content, copied as the record of a row without a file record.
struct tagLISTNOINFOPARAM {
    uint64_t value[3] = {0, 0, 0};
};

// Scan start (task 1). The scan driver appends its own parameters after the
// first 64 bytes; the adapter does not read them.
struct tagSTARTSCANPARA {
    NORV::IDRDevice* pDevice = nullptr;  // one reference, the scan driver's
    tagTreeListInfo views;
    uint8_t sceneMode = 0;        // 0 deleted files, 1 formatted, 2 deep, 3 lost partition
    uint32_t partitionIndex = 0;  // index in the device's partition list
};
inline constexpr int kStartScanParaMinBytes = 64;

// Partition search (task 4).
struct tagSCANPARTITIONPARA {
    NORV::IDRDevice* pDevice = nullptr;
    IListCtrl* pPartitionList = nullptr;
    int32_t deviceIndex = -1;  // its low 16 bits go into every row
};
inline constexpr int kScanPartitionParaMinBytes = 24;

// Folder listing (task 7).
struct tagSHOWTREECHILDPARA {
    void* pItem = nullptr;
    int32_t treeType = 0;  // E_TREE_TYPE
    tagTreeListInfo views;
    int32_t rowLayout = 0;  // non-zero: row records hold the file id first
};
inline constexpr int kShowTreeChildParaMinBytes = 64;
static_assert(sizeof(tagSHOWTREECHILDPARA) == kShowTreeChildParaMinBytes, "the scan driver sends exactly this");

// Shortest records of the kinds whose records belong to their own tasks.
inline constexpr int kStartRecoverParaMinBytes = 136;
inline constexpr int kFindFileParaMinBytes = 136;
inline constexpr int kFindFileNewParaMinBytes = 120;

// Records described with the operations that fill them.
struct tagSTD_FILEINFO;
struct tagProgessInfo;
struct tagPathValidInfo;
struct tagSCAN_DEVICE_READ_INFO;
struct tagDiskPartitionInfo;

enum E_ITEM_TYPE : int { kItemTypeFile = 0 };
enum E_LIST_TYPE : int { kListTypeFiles = 0 };
// Ticked file-type categories: 0 pictures, 1 documents, 2 videos, 3 audio,
// 4 mails, 5 archives, 6 other.
enum E_TYPE_ITEM_INDEX : int { kTypeItemPictures = 0, kTypeItemOther = 6 };
enum E_RENAME_DEEP_SCAN_FILE : int { kRenameDeepScanOff = 0, kRenameDeepScanOn = 1 };
enum CONFIG_FRAGMENT_REBUILD : int { kFragmentRebuildOff = 0 };
