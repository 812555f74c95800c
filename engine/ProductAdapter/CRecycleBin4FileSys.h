// The recycle bins of one file system found by a scan. A volume keeps
// each file deleted to the recycle bin under a new name beside a small record
// file holding its former path: "$I..." files (versions 1 and 2) in
// "$Recycle.Bin", one "INFO2" file per folder in "RECYCLER" / "RECYCLED".
// After the result trees are built, the recycle-bin folders below one
// top-level item of the path tree are renamed to the recycle-bin label and a
// tree of the former folders, holding the recycled items under their former
// names, is built below the first of them. Nothing is written to any disk.
//
// Record file, later kind, version 1 (544 bytes), little-endian:
//   0 8 version | 8 8 former size (all ones: invalid) | 16 8 deletion time
//   24 520 former path, UTF-16, zero-terminated
// Version 2 (28 + 2 n bytes): as version 1 up to 24, then
//   24 4 n (path units with the terminating zero) | 28 2n former path
// The size tells the version: 28 + 2 n, or 544 with bytes 26 and 27 zero,
// is version 2.
//
// INFO2: a 20-byte header (record count at 4), then records of 280 bytes
// (800 when the file holds 20 + 800 x count bytes):
//   0 260 former path, 8-bit | 260 4 record number | 264 4 drive
//   268 8 deletion time | 276 4 former size (all ones: invalid)
//   280 520 former path, UTF-16 (800-byte records; the first 129 units count)
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Common/CDRRefPtr.h"
#include "ProductAdapter/CDRProductAdapter.h"
#include "ProductAdapter/DRRecyclePaths.h"
#include "ProductAdapter/ITreeCtrl.h"

namespace NORV {

enum E_RECYCLE_BIN_TYPE : int {
    kRecycleBinEarlierKind = 0,  // "RECYCLER", "RECYCLED"
    kRecycleBinLaterKind = 1,    // "$Recycle.Bin"
};

// A recycled item of the later kind and its record file, paired by the key
// of their names.
struct RECYCLEBIN_RI_FILE_ITEM {
    int64_t itemId = kRecycleNoId;
    int64_t recordId = kRecycleNoId;
    void* folderItem = nullptr;  // tree item of a recycled folder
};

struct RECYCLEBIN_INFO2_ID_ITEMS {
    uint32_t number = 0;
    void* folderItem = nullptr;
    int64_t id = kRecycleNoId;
};

// One folder of the earlier kind: its "INFO2" file and its recycled items
// by record number.
struct RECYCLEBIN_INFO2_FILE_ITEM {
    int64_t info2Id = kRecycleNoId;
    std::map<uint32_t, RECYCLEBIN_INFO2_ID_ITEMS> items;
};

class CRecycleBin4FileSys {
public:
    // Record files are small: nothing larger is read.
    static constexpr size_t kMaxRecordFileBytes = 64 * 1024;
    static constexpr size_t kMaxInfo2Bytes = 800ull * 65536;

    CRecycleBin4FileSys(ITreeCtrl* pathTree, void* topItem, ITreeCtrl* deletedTree, CDRProductAdapter* adapter);
    ~CRecycleBin4FileSys();
    CRecycleBin4FileSys(const CRecycleBin4FileSys&) = delete;
    CRecycleBin4FileSys& operator=(const CRecycleBin4FileSys&) = delete;

    // The whole job; 0, or -1 without a path tree or top-level item.
    int AddRecycleBinTreeItems();

    // The former path of a record file of the later kind; 0, or -1 for no record.
    static int GetAllFilePathFromRecycleWin7(const uint8_t* data, size_t size, std::string& path);
    // Record n (1, 2, ...) of an "INFO2" file: its former size, or -1 when
    // the record is missing or invalid.
    static long long GetAllFilePathFromInfo2(const uint8_t* data, size_t size, uint32_t n, std::string& path,
                                             uint32_t& recordNumber);

    // The first bytes of a found file, at most maxBytes; 0, or -1 when it
    // has no record or stream or the read fails.
    int ReadFileBuffer(unsigned long long id, size_t maxBytes, std::vector<uint8_t>& data);

private:
    int FindTreeItems();
    int GetItemsS15Item(void* folder, E_RECYCLE_BIN_TYPE kind);
    int GetRIFileItemsFromRecycleWin7(void* folder);
    int GetItemsRecycleInfo2(void* folder);
    int RIFileItems2AllPathFileInfo();
    int Info2Items2AllPathFileInfo();
    int GetRecycleBinFolderNodes();
    void* InsertTreeItem(void* parent, const RECYCLE_FDT_FILEINFO& component);
    void* InsertRecycledView(void* parent, IDRFileInfo* record);
    int CopyRecycleBinItem(void* destination, void* source);
    bool IsFolder(int64_t id);
    void UnInit();

    void MarkRecycleBinFolder(void* item);
    void AddLaterKindName(const std::string& name, int64_t id, void* folderItem, bool subFolder);
    void AddEntryIfExtensionsMatch(const std::string& path, int64_t id, void* folderItem);
    void PlaceEntry(const PATH_FDT_FILEINFO& entry, std::vector<RECYCLE_FDT_FILEINFO>& previous);
    void CopyFolderFiles(void* destination, void* source, bool sourceIsFolder);
    bool IsInside(void* item, void* ancestor);
    std::string ItemName(void* item, int64_t& id);

    CDRRefPtr<CDRProductAdapter> m_adapter;  // one reference while the job runs
    ITreeCtrl* m_pathTree;
    void* m_topItem;
    ITreeCtrl* m_deletedTree;
    void* m_recycleBinItem = nullptr;
    std::vector<PATH_FDT_FILEINFO> m_pathEntries;
    std::vector<void*> m_earlierKindFolders;
    std::vector<void*> m_laterKindFolders;
    std::map<std::string, RECYCLEBIN_RI_FILE_ITEM> m_riItems;
    std::vector<RECYCLEBIN_INFO2_FILE_ITEM> m_info2Items;
};

// The rebuild's recycle-bin reader (DRRecycleBinHook): one
// CRecycleBin4FileSys for the top-level item.
int ReadRecycleBins(CDRProductAdapter* adapter, ITreeCtrl* pathTree, void* topItem, ITreeCtrl* deletedTree);

}  // namespace NORV
