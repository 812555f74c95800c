// The partitions of a master boot record. An extended entry points to a chain
// of extended boot records, each with one logical partition (relative to
// itself) and a link to the next (relative to the extended partition's start).
#include <algorithm>
#include <set>

#include "MbrSectorView.h"
#include "PartitionTable.h"

namespace diskarb {
namespace {

constexpr uint8_t kProtectiveType = 0xEE;
constexpr uint32_t kFirstLogicalNumber = 5;
// The kernel stops at 256 partitions a disk; so does the chain walk.
constexpr uint32_t kMaxLogicals = 252;

bool IsExtended(uint8_t type) { return type == 0x05 || type == 0x0F || type == 0x85; }

// Keeps the entry when it starts inside the disk; cuts it at the disk's end.
void AddClamped(PartitionTable& table, PartitionEntry entry, uint64_t diskSectors)
{
    if (entry.startSector == 0 || entry.sectorCount == 0 || entry.startSector >= diskSectors) return;
    if (entry.sectorCount > diskSectors - entry.startSector) entry.sectorCount = diskSectors - entry.startSector;
    table.entries.push_back(entry);
}

void WalkExtended(const IByteSource& disk, uint32_t sectorBytes, uint64_t extStart, uint64_t diskSectors,
                  uint32_t& nextNumber, PartitionTable& table)
{
    std::set<uint64_t> visited;
    uint64_t ebr = extStart;
    for (uint32_t step = 0; step < kMaxLogicals; ++step) {
        if (ebr >= diskSectors || !visited.insert(ebr).second) return;
        std::vector<uint8_t> sector = disk.Read(ebr * sectorBytes, sectorBytes);
        std::optional<CMbrSectorView> view = CMbrSectorView::From(ByteSpan(sector));
        if (!view) return;
        MbrEntry logical = view->Entry(0);
        if (logical.type != 0 && !IsExtended(logical.type)) {
            PartitionEntry entry;
            entry.number = nextNumber++;
            entry.startSector = ebr + logical.startSector;
            entry.sectorCount = logical.sectorCount;
            entry.mbrType = logical.type;
            AddClamped(table, entry, diskSectors);
        }
        MbrEntry link = view->Entry(1);
        if (!IsExtended(link.type) || link.startSector == 0) return;
        ebr = extStart + link.startSector;
    }
}

}  // namespace

bool IsProtectiveMbr(ByteSpan sector0)
{
    std::optional<CMbrSectorView> view = CMbrSectorView::From(sector0);
    if (!view) return false;
    for (int i = 0; i < CMbrSectorView::kEntries; ++i)
        if (view->Entry(i).type == kProtectiveType) return true;
    return false;
}

PartitionTable ReadMbrTable(const IByteSource& disk, uint32_t sectorBytes, ByteSpan sector0)
{
    PartitionTable table;
    std::optional<CMbrSectorView> view = CMbrSectorView::From(sector0);
    if (sectorBytes == 0 || !view) return table;
    table.scheme = eTableScheme::Mbr;
    uint32_t signature = view->DiskSignature();
    for (int i = 0; i < 4; ++i) table.diskGuid[i] = static_cast<uint8_t>(signature >> (8 * i));

    const uint64_t diskSectors = disk.SizeBytes() / sectorBytes;
    uint32_t nextLogical = kFirstLogicalNumber;
    for (int i = 0; i < CMbrSectorView::kEntries; ++i) {
        MbrEntry raw = view->Entry(i);
        if (raw.type == 0) continue;
        if (IsExtended(raw.type)) {
            WalkExtended(disk, sectorBytes, raw.startSector, diskSectors, nextLogical, table);
            continue;
        }
        PartitionEntry entry;
        entry.number = static_cast<uint32_t>(i + 1);
        entry.startSector = raw.startSector;
        entry.sectorCount = raw.sectorCount;
        entry.mbrType = raw.type;
        AddClamped(table, entry, diskSectors);
    }
    // Primaries keep their slot numbers; logical ones, found while walking, follow.
    std::stable_sort(table.entries.begin(), table.entries.end(),
                     [](const PartitionEntry& a, const PartitionEntry& b) { return a.number < b.number; });
    return table;
}

}  // namespace diskarb
