// Files the NTFS fast scan's records into the device's data manager as a
// folder tree: the volume's root item stands for the root directory, each
// record goes under its parent folder (filed first when it is not yet), and
// records whose parent is lost go under unnamed folders beside the root.
// Parent links come from a hostile MFT: the walk up to a parent keeps an
// explicit stack with a mark per slot, so a cycle of any length ends and no
// chain can exhaust the thread's stack.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "Common/CDRRefPtr.h"
#include "DataManager/IDRDataManager.h"
#include "FileInfo/IDRFileInfo.h"
#include "Scaner/CDRNtfsRecordTable.h"

namespace NORV {

class CDRTaskCtrl;

class CDRNtfsFolderTree {
public:
    static constexpr uint64_t kNoId = CDRNtfsRecordTable::kNoId;
    static constexpr uint64_t kRootDirectory = 5;

    // Makes the volume's root record (type 9), not yet filed; null on failure.
    using MakeRootFunc = std::function<CDRRefPtr<IDRFileInfo>()>;

    CDRNtfsFolderTree(IDRDataManager* dataManager, CDRNtfsRecordTable& table, MakeRootFunc makeRoot);

    // The root record, filed on first use (with the desktop and recycle-bin
    // folders when the store already held items); null when it cannot be.
    CDRRefPtr<IDRFileInfo> RootRecord();
    void SetRootRecord(IDRFileInfo* record);
    void ReleaseRoot() { m_rootRecord = nullptr; }
    uint64_t RootId() const { return m_rootId; }
    void SetRootId(uint64_t id) { m_rootId = id; }
    // The root item's id, filing it first; kNoId when it cannot be.
    uint64_t EnsureRoot();

    // The folder id of a record number; the root directory is the root item.
    uint64_t FolderDataId(uint64_t number);
    // A new unnamed folder under the root item for lost parent `number`.
    uint64_t NewUnnamedFolder(uint64_t number);
    // A placeholder "Dir <number>" inside the unnamed folder, marked
    // unknown-name, that the real folder takes over when it arrives.
    uint64_t NewPlaceholder(uint64_t number);
    uint64_t UnnamedFolderId() const { return m_unnamedId; }

    // Files the record of slot `index` (its parent first); the folder id it
    // got, or the id of the folder it went into.
    uint64_t Insert(uint64_t index);
    // Files every slot in order, with progress on the task when given.
    void RebuildFolders(CDRTaskCtrl* task);

private:
    struct tagStep {
        bool needsParent = false;
        uint64_t parentIndex = 0;
        uint64_t id = kNoId;
    };
    tagStep Resolve(uint64_t index, const uint64_t* parentResult);
    tagStep ResolveFolder(uint64_t index, IDRFileInfo& record, const uint64_t* parentResult);
    tagStep ResolveFile(uint64_t index, IDRFileInfo& record, const uint64_t* parentResult);
    // The parent folder id of a slot's record, or the slot to file first.
    tagStep ParentOf(uint64_t index, bool folder, const uint64_t* parentResult);
    // A lost parent: files share its unnamed folder, folders the last one.
    uint64_t LostParent(uint64_t number, bool folder);
    uint64_t FileInto(uint64_t parent, IDRFileInfo& record);
    // Empties the slot when its record could not be filed.
    void DropUnfiled(uint64_t index);
    // Whether an item is an unnamed folder or placeholder a record may take over.
    static bool IsStandIn(IDRFileInfo& item, bool placeholder);
    bool MarkSlots();

    IDRDataManager* m_dataManager;
    CDRNtfsRecordTable& m_table;
    MakeRootFunc m_makeRoot;
    CDRRefPtr<IDRFileInfo> m_rootRecord;
    uint64_t m_rootId = kNoId;
    uint64_t m_unnamedId = kNoId;
    std::vector<uint8_t> m_onStack;  // one mark per slot, set while the slot waits for its parent
    std::vector<uint64_t> m_stack;
};

}  // namespace NORV
