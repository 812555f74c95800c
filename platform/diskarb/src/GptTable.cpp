// GUID partition table, after "GUID Partition Table (GPT) Disk Layout" of the
// UEFI documents: a header at LBA 1, a copy at the disk's last LBA, and an
// array of entries, each protected by a CRC-32.
#include "GptHeaderView.h"
#include "PartitionTable.h"

namespace diskarb {
namespace {

// The header at lba and its entry array, when both pass their CRCs.
bool ReadAt(const IByteSource& disk, uint32_t sectorBytes, uint64_t lba, uint64_t diskSectors, PartitionTable& table)
{
    if (lba >= diskSectors) return false;
    std::vector<uint8_t> sector = disk.Read(lba * sectorBytes, sectorBytes);
    std::optional<CGptHeaderView> header = CGptHeaderView::From(ByteSpan(sector), lba);
    if (!header) return false;
    const uint64_t arrayBytes = static_cast<uint64_t>(header->EntryCount()) * header->EntryBytes();
    if (header->EntriesLba() >= diskSectors) return false;
    std::vector<uint8_t> array = disk.Read(header->EntriesLba() * sectorBytes, static_cast<size_t>(arrayBytes));
    if (arrayBytes > 0 && array.empty()) return false;
    if (!header->EntriesMatchCrc(ByteSpan(array))) return false;

    table.scheme = eTableScheme::Gpt;
    table.diskGuid = header->DiskGuid();
    for (uint32_t i = 0; i < header->EntryCount(); ++i) {
        const size_t entryBytes = header->EntryBytes();
        std::optional<CGptEntryView> view = CGptEntryView::From(ByteSpan(array).Sub(i * entryBytes, entryBytes));
        if (!view || AllZero(view->TypeGuid())) continue;
        uint64_t first = view->FirstLba();
        uint64_t last = view->LastLba();
        if (first == 0 || last < first || first >= diskSectors) continue;
        if (last >= diskSectors) last = diskSectors - 1;
        PartitionEntry entry;
        entry.number = i + 1;
        entry.startSector = first;
        entry.sectorCount = last - first + 1;
        entry.typeGuid = view->TypeGuid();
        entry.uniqueGuid = view->UniqueGuid();
        entry.name = view->Name();
        table.entries.push_back(entry);
    }
    return true;
}

}  // namespace

PartitionTable ReadGptTable(const IByteSource& disk, uint32_t sectorBytes)
{
    PartitionTable table;
    if (sectorBytes == 0) return table;
    const uint64_t diskSectors = disk.SizeBytes() / sectorBytes;
    // The backup header at the last LBA stands in when the primary is damaged.
    if (!ReadAt(disk, sectorBytes, 1, diskSectors, table) && diskSectors > 2)
        ReadAt(disk, sectorBytes, diskSectors - 1, diskSectors, table);
    return table;
}

}  // namespace diskarb
