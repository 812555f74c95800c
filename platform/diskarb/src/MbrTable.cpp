// Master boot record: four 16-byte entries at byte 446 and the signature 55 AA
// at byte 510. An extended entry points to a chain of extended boot records,
// each with one logical partition (relative to itself) and a link to the next
// (relative to the extended partition's start).
#include <algorithm>
#include <set>

#include "PartitionTable.h"

namespace diskarb {
namespace {

constexpr size_t kEntriesOffset = 446;
constexpr size_t kEntryBytes = 16;
constexpr size_t kSignatureOffset = 510;
constexpr size_t kDiskSignatureOffset = 440;
constexpr uint8_t kProtectiveType = 0xEE;
constexpr uint32_t kFirstLogicalNumber = 5;
// The kernel stops at 256 partitions a disk; so does the chain walk.
constexpr uint32_t kMaxLogicals = 252;

struct RawEntry {
    uint8_t status;
    uint8_t type;
    uint32_t startSector;
    uint32_t sectorCount;
};

class CMbrSectorView {
public:
    // A boot record: the signature, and status bytes that are 00 or 80 (a boot
    // sector of a file system has code there, which fails this test).
    static bool Check(ByteSpan s)
    {
        if (s.size < 512 || s.data[kSignatureOffset] != 0x55 || s.data[kSignatureOffset + 1] != 0xAA)
            return false;
        for (int i = 0; i < 4; ++i) {
            uint8_t status = s.data[kEntriesOffset + i * kEntryBytes];
            if (status != 0x00 && status != 0x80) return false;
        }
        return true;
    }
    explicit CMbrSectorView(ByteSpan s) : m_bytes(s) {}
    RawEntry Entry(int i) const
    {
        size_t off = kEntriesOffset + static_cast<size_t>(i) * kEntryBytes;
        return RawEntry{m_bytes.data[off], m_bytes.data[off + 4], ReadLe32(m_bytes, off + 8),
                        ReadLe32(m_bytes, off + 12)};
    }
    uint32_t DiskSignature() const { return ReadLe32(m_bytes, kDiskSignatureOffset); }

private:
    ByteSpan m_bytes;
};

bool IsExtended(uint8_t type) { return type == 0x05 || type == 0x0F || type == 0x85; }

// Keeps the entry when it starts inside the disk; cuts it at the disk's end.
void AddClamped(PartitionTable& table, PartitionEntry entry, uint64_t diskSectors)
{
    if (entry.startSector == 0 || entry.sectorCount == 0 || entry.startSector >= diskSectors) return;
    if (entry.sectorCount > diskSectors - entry.startSector)
        entry.sectorCount = diskSectors - entry.startSector;
    table.entries.push_back(entry);
}

void WalkExtended(const IByteSource& disk, uint32_t sectorBytes, uint64_t extStart,
                  uint64_t diskSectors, uint32_t& nextNumber, PartitionTable& table)
{
    std::set<uint64_t> visited;
    uint64_t ebr = extStart;
    for (uint32_t step = 0; step < kMaxLogicals; ++step) {
        if (ebr >= diskSectors || !visited.insert(ebr).second) return;
        std::vector<uint8_t> sector = disk.Read(ebr * sectorBytes, sectorBytes);
        ByteSpan span(sector);
        if (!CMbrSectorView::Check(span)) return;
        CMbrSectorView view(span);
        RawEntry logical = view.Entry(0);
        if (logical.type != 0 && !IsExtended(logical.type)) {
            PartitionEntry entry;
            entry.number = nextNumber++;
            entry.startSector = ebr + logical.startSector;
            entry.sectorCount = logical.sectorCount;
            entry.mbrType = logical.type;
            AddClamped(table, entry, diskSectors);
        }
        RawEntry link = view.Entry(1);
        if (!IsExtended(link.type) || link.startSector == 0) return;
        ebr = extStart + link.startSector;
    }
}

}  // namespace

bool IsProtectiveMbr(ByteSpan sector0)
{
    if (!CMbrSectorView::Check(sector0)) return false;
    CMbrSectorView view(sector0);
    for (int i = 0; i < 4; ++i)
        if (view.Entry(i).type == kProtectiveType) return true;
    return false;
}

PartitionTable ReadMbrTable(const IByteSource& disk, uint32_t sectorBytes, ByteSpan sector0)
{
    PartitionTable table;
    if (sectorBytes == 0 || !CMbrSectorView::Check(sector0)) return table;
    CMbrSectorView view(sector0);
    table.scheme = eTableScheme::Mbr;
    uint32_t signature = view.DiskSignature();
    for (int i = 0; i < 4; ++i) table.diskGuid[i] = static_cast<uint8_t>(signature >> (8 * i));

    const uint64_t diskSectors = disk.SizeBytes() / sectorBytes;
    uint32_t nextLogical = kFirstLogicalNumber;
    for (int i = 0; i < 4; ++i) {
        RawEntry raw = view.Entry(i);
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
