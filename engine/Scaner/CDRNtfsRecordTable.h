// The NTFS fast scan's bookkeeping per MFT slot and per record number: the
// file record made from each slot, its parent's and its own record number,
// the slot holding each number, and the data-manager id of each folder.
// Numbers past the slots, or every number while the slots are not built (a
// volume rebuilt from carved records), keep their folder ids and records in
// maps. The slot count comes from a hostile MFT: it never passes the limit
// the volume's size sets.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "Common/CDRRefPtr.h"
#include "FileInfo/IDRFileInfo.h"

namespace NORV {

class CDRNtfsRecordTable {
public:
    static constexpr uint64_t kNoId = ~0ull;
    static constexpr uint32_t kNoIndex = ~0u;

    // Slots never pass `maxCount`, nor what 32-bit slot numbers can name.
    void SetLimit(uint64_t maxCount);
    uint64_t Count() const { return m_count; }
    // Raises the count to index + 1 (at most the limit) while it is not
    // frozen; the last index.
    uint64_t SetMaxIndex(uint64_t index);
    void Freeze(bool frozen) { m_frozen = frozen; }

    // Builds the slots once; false (nothing built) when memory runs out,
    // the failure recorded.
    bool Build();
    bool Ready() const { return m_ready; }
    // Releases every slot's record and the slots themselves.
    void Free();

    // Slot accessors; the index must be below Count() and the slots built.
    IDRFileInfo* Record(uint64_t index) const { return m_records[index].Get(); }
    void SetRecord(uint64_t index, CDRRefPtr<IDRFileInfo> record) { m_records[index] = std::move(record); }
    void ClearRecord(uint64_t index) { m_records[index] = nullptr; }
    uint32_t ParentOf(uint64_t index) const { return m_parentOf[index]; }
    void SetParentOf(uint64_t index, uint32_t parent) { m_parentOf[index] = parent; }
    uint32_t NumberOf(uint64_t index) const { return m_numberOf[index]; }
    void SetNumberOf(uint64_t index, uint32_t number) { m_numberOf[index] = number; }
    // The slot holding a record number, kNoIndex when none does.
    uint32_t IndexOfNumber(uint64_t number) const;
    void SetIndexOfNumber(uint64_t number, uint32_t index);

    // The data id of the folder with a record number, kNoId when none.
    uint64_t FolderDataId(uint64_t number) const;
    void SetFolderDataId(uint64_t number, uint64_t id);
    // Forgets the folder id of a number, so that a record can be filed anew.
    void ClearFolderDataId(uint64_t number);
    // Keeps the folder record of a number (in its slot when it has one).
    void SetFolderRecord(uint64_t number, IDRFileInfo* record);
    // Releases what the maps hold.
    void ClearOverflow();

private:
    bool InSlots(uint64_t number) const { return m_ready && number < m_count; }

    uint64_t m_limit = kNoIndex;
    uint64_t m_count = 0;
    bool m_frozen = false;
    bool m_ready = false;
    bool m_built = false;
    std::vector<CDRRefPtr<IDRFileInfo>> m_records;
    std::vector<uint32_t> m_parentOf;
    std::vector<uint32_t> m_numberOf;
    std::vector<uint32_t> m_indexOfNumber;
    std::vector<uint64_t> m_dataIdOf;
    std::map<uint64_t, uint64_t> m_overflowDataIds;
    std::map<uint64_t, CDRRefPtr<IDRFileInfo>> m_overflowRecords;
};

}  // namespace NORV
