/*
 * Keeps an NTFS scan's per-slot vectors and per-number maps, sized by a count that SetLimit caps
 * and SetMaxIndex raises before Build fixes it. Until Build succeeds, InSlots is false for every
 * number, so folder ids and records go to the maps. Afterwards, numbers below the count use the
 * vectors. Build runs only once, and a later Free leaves the table unbuilt for good.
 */
#include "Scaner/CDRNtfsRecordTable.h"

#include <algorithm>

#include "TarskBased/TarskGuard.h"

namespace NORV {

void CDRNtfsRecordTable::SetLimit(uint64_t maxCount)
{
    // Capping at kNoIndex keeps every slot index within the uint32_t that m_parentOf, m_numberOf
    // and m_indexOfNumber store.
    m_limit = std::min<uint64_t>(maxCount, kNoIndex);
    // Once built, the count stays at the vectors' size. Before that it shrinks to the new cap:
    // count 1000 and limit 600 give 600.
    if (!m_ready) m_count = std::min(m_count, m_limit);
}

uint64_t CDRNtfsRecordTable::SetMaxIndex(uint64_t index)
{
    // A count from a hostile table stops at the limit: past it the volume
    // holds no records.
    if (!m_frozen && !m_ready && index != ~0ull) m_count = std::max(m_count, std::min(index + 1, m_limit));
    // Index ~0ull is skipped because index + 1 would wrap to 0. With count 10, index 20 and limit
    // 15, the count becomes 15 and 14 is returned; with count 0 the result wraps to all ones.
    return m_count - 1;
}

bool CDRNtfsRecordTable::Build()
{
    // A second call returns the first call's outcome, even after a failure or a Free, and never
    // reallocates.
    if (m_built) return m_ready;
    m_built = true;
    // The fallback false comes back when the body fails partway.
    const bool built = TarskBased::Guarded(TARSK_HERE, false, [&] {
        const size_t count = static_cast<size_t>(m_count);
        m_records.resize(count);
        m_parentOf.assign(count, 0);
        m_numberOf.assign(count, 0);
        // Every number starts with no slot and no folder id, so lookups before any Set return the
        // "none" values.
        m_indexOfNumber.assign(count, kNoIndex);
        m_dataIdOf.assign(count, kNoId);
        return true;
    });
    // A partial allocation is released so that vectors of different sizes never remain.
    if (!built) Free();
    // InSlots depends on this, so a failed build keeps every number in the maps.
    m_ready = built;
    return built;
}

void CDRNtfsRecordTable::Free()
{
    // Swapped out, so that the memory really goes.
    std::vector<CDRRefPtr<IDRFileInfo>>().swap(m_records);
    std::vector<uint32_t>().swap(m_parentOf);
    std::vector<uint32_t>().swap(m_numberOf);
    std::vector<uint32_t>().swap(m_indexOfNumber);
    std::vector<uint64_t>().swap(m_dataIdOf);
    m_ready = false;
}

uint32_t CDRNtfsRecordTable::IndexOfNumber(uint64_t number) const
{
    return InSlots(number) ? m_indexOfNumber[number] : kNoIndex;
}

void CDRNtfsRecordTable::SetIndexOfNumber(uint64_t number, uint32_t index)
{
    if (InSlots(number)) m_indexOfNumber[number] = index;
}

uint64_t CDRNtfsRecordTable::FolderDataId(uint64_t number) const
{
    // kNoId is never a key, in the slots or in the map.
    if (number == kNoId) return kNoId;
    if (InSlots(number)) return m_dataIdOf[number];
    const auto found = m_overflowDataIds.find(number);
    return found == m_overflowDataIds.end() ? kNoId : found->second;
}

void CDRNtfsRecordTable::SetFolderDataId(uint64_t number, uint64_t id)
{
    if (number == kNoId || id == kNoId) return;
    if (InSlots(number)) {
        m_dataIdOf[number] = id;
        return;
    }
    // If the map insertion fails, the id simply goes unrecorded.
    TarskBased::Guarded(TARSK_HERE, 0, [&] {
        m_overflowDataIds[number] = id;
        return 0;
    });
}

void CDRNtfsRecordTable::ClearFolderDataId(uint64_t number)
{
    if (InSlots(number))
        m_dataIdOf[number] = kNoId;
    else
        m_overflowDataIds.erase(number);
}

void CDRNtfsRecordTable::SetFolderRecord(uint64_t number, IDRFileInfo* record)
{
    if (number == kNoId || !record) return;
    if (InSlots(number)) {
        // The record is shared anew only when it differs, so an unchanged slot keeps its reference
        // as it is.
        if (m_records[number].Get() != record) m_records[number] = CDRRefPtr<IDRFileInfo>::Share(record);
        return;
    }
    TarskBased::Guarded(TARSK_HERE, 0, [&] {
        // operator[] first inserts an empty pointer for a new number, and the comparison below
        // then fills it.
        CDRRefPtr<IDRFileInfo>& held = m_overflowRecords[number];
        if (held.Get() != record) held = CDRRefPtr<IDRFileInfo>::Share(record);
        return 0;
    });
}

void CDRNtfsRecordTable::ClearOverflow()
{
    // Only the maps are emptied; slot contents stay until Free.
    m_overflowDataIds.clear();
    m_overflowRecords.clear();
}

}  // namespace NORV
