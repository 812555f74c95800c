// GUID partition table, after "GUID Partition Table (GPT) Disk Layout" of the
// UEFI documents: a header at LBA 1, a copy at the disk's last LBA, and an
// array of entries, each protected by a CRC-32.
#include <zlib.h>

#include "PartitionTable.h"
#include "Utf16.h"

namespace diskarb {
namespace {

constexpr size_t kMinHeaderBytes = 92;
constexpr size_t kMinEntryBytes = 128;
constexpr size_t kMaxEntryBytes = 4096;
// Real tables hold 128 entries of 128 bytes (16 KiB); 1 MiB leaves ample room
// and bounds what a damaged header can make us read.
constexpr uint64_t kMaxEntryArrayBytes = 1u << 20;
constexpr size_t kNameOffset = 56;
constexpr size_t kNameBytes = 72;

uint32_t Crc32(const uint8_t* data, size_t length)
{
    return static_cast<uint32_t>(::crc32(::crc32(0L, Z_NULL, 0), data, static_cast<uInt>(length)));
}

class CGptHeaderView {
public:
    // Every field the reader uses, checked against the sector that holds it and
    // against the LBA it was read from.
    static bool Check(ByteSpan s, uint64_t lba)
    {
        static const char kMagic[] = "EFI PART";
        if (s.size < kMinHeaderBytes) return false;
        for (int i = 0; i < 8; ++i)
            if (s.data[i] != static_cast<uint8_t>(kMagic[i])) return false;
        uint32_t headerBytes = ReadLe32(s, 12);
        if (headerBytes < kMinHeaderBytes || headerBytes > s.size) return false;
        std::vector<uint8_t> copy(s.data, s.data + headerBytes);
        for (int i = 16; i < 20; ++i) copy[i] = 0;  // the CRC is taken with its own field zeroed
        if (Crc32(copy.data(), copy.size()) != ReadLe32(s, 16)) return false;
        if (ReadLe64(s, 24) != lba) return false;
        uint32_t entryBytes = ReadLe32(s, 84);
        if (entryBytes < kMinEntryBytes || entryBytes > kMaxEntryBytes || entryBytes % 8 != 0) return false;
        return ReadLe32(s, 80) <= kMaxEntryArrayBytes / entryBytes;
    }
    explicit CGptHeaderView(ByteSpan s) : m_bytes(s) {}
    uint64_t EntriesLba() const { return ReadLe64(m_bytes, 72); }
    uint32_t EntryCount() const { return ReadLe32(m_bytes, 80); }
    uint32_t EntryBytes() const { return ReadLe32(m_bytes, 84); }
    uint32_t EntriesCrc() const { return ReadLe32(m_bytes, 88); }
    Identifier DiskGuid() const { return ReadBytes<16>(m_bytes, 56); }

private:
    ByteSpan m_bytes;
};

// One entry; its size was checked against kMinEntryBytes by the header.
class CGptEntryView {
public:
    explicit CGptEntryView(ByteSpan s) : m_bytes(s) {}
    Identifier TypeGuid() const { return ReadBytes<16>(m_bytes, 0); }
    Identifier UniqueGuid() const { return ReadBytes<16>(m_bytes, 16); }
    uint64_t FirstLba() const { return ReadLe64(m_bytes, 32); }
    uint64_t LastLba() const { return ReadLe64(m_bytes, 40); }
    std::string Name() const { return Utf16LeToUtf8(m_bytes.Sub(kNameOffset, kNameBytes)); }

private:
    ByteSpan m_bytes;
};

// The header at lba and its entry array, when both pass their CRCs.
bool ReadAt(const IByteSource& disk, uint32_t sectorBytes, uint64_t lba, uint64_t diskSectors,
            PartitionTable& table)
{
    if (lba >= diskSectors) return false;
    std::vector<uint8_t> sector = disk.Read(lba * sectorBytes, sectorBytes);
    if (!CGptHeaderView::Check(ByteSpan(sector), lba)) return false;
    CGptHeaderView header{ByteSpan(sector)};
    const uint64_t arrayBytes = static_cast<uint64_t>(header.EntryCount()) * header.EntryBytes();
    if (header.EntriesLba() >= diskSectors) return false;
    std::vector<uint8_t> array = disk.Read(header.EntriesLba() * sectorBytes, static_cast<size_t>(arrayBytes));
    if (arrayBytes > 0 && array.empty()) return false;
    if (Crc32(array.data(), array.size()) != header.EntriesCrc()) return false;

    table.scheme = eTableScheme::Gpt;
    table.diskGuid = header.DiskGuid();
    for (uint32_t i = 0; i < header.EntryCount(); ++i) {
        CGptEntryView view(ByteSpan(array).Sub(static_cast<size_t>(i) * header.EntryBytes(), header.EntryBytes()));
        if (AllZero(view.TypeGuid())) continue;
        uint64_t first = view.FirstLba();
        uint64_t last = view.LastLba();
        if (first == 0 || last < first || first >= diskSectors) continue;
        if (last >= diskSectors) last = diskSectors - 1;
        PartitionEntry entry;
        entry.number = i + 1;
        entry.startSector = first;
        entry.sectorCount = last - first + 1;
        entry.typeGuid = view.TypeGuid();
        entry.uniqueGuid = view.UniqueGuid();
        entry.name = view.Name();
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
