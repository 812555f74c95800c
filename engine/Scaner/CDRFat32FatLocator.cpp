/*
 * Keeps a copy of the FAT32 boot parameter block and works out where the two allocation tables
 * lie. Prepare derives both table starts and the entry count from the copy. TakeFatBlock places a
 * carved table block as the first or second table. When the reserved count, table count or table
 * length disagree and the tables are not past the fitting state, it rewrites them in the copy and
 * hands the copy back to the file system. CheckConfirmFat then tests the table length against the
 * volume's cluster count and records the outcome in m_confirm.
 */
#include "Scaner/CDRFat32FatLocator.h"

#include "ByteSpan.h"
#include "Fat32BootView.h"
#include "FileSystem/IDRFileSystem.h"

namespace NORV {

namespace {

using Bpb = CFat32BootView;

// The first table lies within the reserved area, which a 16-bit count bounds.
constexpr unsigned long long kMaxReservedSectors = 0x10000;
// A table may be longer than the volume needs, by less than this many sectors.
constexpr unsigned long long kMaxSpareFatSectors = 0x10000;
constexpr unsigned long long kFatEntryBytes = 4;
// Entries 0 and 1 hold the media byte and flags, not clusters.
constexpr unsigned long long kReservedEntryBytes = 8;

// Writes the low width bytes of value from offset, low byte first.
void PutField(std::vector<uint8_t>& bytes, size_t offset, unsigned long long value, size_t width)
{
    for (size_t k = 0; k < width; ++k) bytes[offset + k] = static_cast<uint8_t>(value >> (8 * k));
}

}  // namespace

// A sector size of 0 or less is kept as 0, which makes TakeFatBlock refuse every block.
CDRFat32FatLocator::CDRFat32FatLocator(IDRFileSystem* fileSystem, int bytesPerSector)
    : m_fileSystem(fileSystem),
      m_bytesPerSector(bytesPerSector > 0 ? static_cast<unsigned long long>(bytesPerSector) : 0),
      m_bpb(Bpb::kBlockBytes, 0)
{
    // The copy starts zeroed, so without a file system every field reads 0.
    if (m_fileSystem) m_fileSystem->GetBpb(m_bpb.data(), static_cast<int>(m_bpb.size()));
}

unsigned long long CDRFat32FatLocator::ReservedSectors() const
{
    return ReadLe16(ByteSpan(m_bpb), Bpb::kOffReservedSectors);
}

unsigned long long CDRFat32FatLocator::FatCount() const { return m_bpb[Bpb::kOffFatCount]; }

unsigned long long CDRFat32FatLocator::SectorsPerFat() const
{
    return ReadLe32(ByteSpan(m_bpb), Bpb::kOffSectorsPerFat);
}

unsigned long long CDRFat32FatLocator::TotalSectors() const
{
    const std::optional<CFat32BootView> view = CFat32BootView::FromBlock(ByteSpan(m_bpb));
    return view ? view->TotalSectors() : 0;
}

void CDRFat32FatLocator::Prepare()
{
    if (!m_fileSystem) return;
    // With boot sector 2048, 32 reserved sectors and 1000 sectors per table, the first table
    // starts at 2080 and the second at 3080. With 512-byte sectors the table holds 1000 * 512 / 4
    // = 128000 entries.
    m_fatStart = m_fileSystem->GetBootSector() + ReservedSectors();
    m_fat2Start = m_fatStart + SectorsPerFat();
    m_fatEntryCount = SectorsPerFat() * m_bytesPerSector / kFatEntryBytes;
}

int CDRFat32FatLocator::TakeFatBlock(unsigned long long position, unsigned long long parserFatSectors)
{
    if (!m_fileSystem || m_bytesPerSector == 0) return -1;
    // Once both starts are known, every further block is refused.
    if (m_fatStart != kUnknown && m_fat2Start != kUnknown) return -1;
    const unsigned long long sector = position / m_bytesPerSector;
    const unsigned long long bootSector = m_fileSystem->GetBootSector();
    const unsigned long long dataStart = m_fileSystem->GetSectorOfFirstCluser(2);
    // A table block must lie after the boot sector and before the data area.
    if (sector <= bootSector || sector >= dataStart) return -1;
    const unsigned long long distance = dataStart - sector;
    const unsigned long long sectorsPerFat = SectorsPerFat();
    if (m_fatStart != kUnknown) {
        if (sector < m_fatStart || sector - m_fatStart != sectorsPerFat) return -1;
        m_fat2Start = sector;
        return CheckConfirmFat();
    }
    if (m_fat2Start != kUnknown) {
        if (m_fat2Start < sector || m_fat2Start - sector != sectorsPerFat) return -1;
        if (sector != bootSector + ReservedSectors()) return -1;
        m_fatStart = sector;
        return CheckConfirmFat();
    }
    // A block below boot sector + 65536 is taken as the first table; one farther out is tried as
    // the second.
    if (sector < bootSector + kMaxReservedSectors)
        return TakeAsFirstFat(sector, bootSector, distance, parserFatSectors);
    return TakeAsSecondFat(sector, bootSector, dataStart, distance);
}

int CDRFat32FatLocator::TakeAsFirstFat(unsigned long long sector, unsigned long long bootSector,
                                       unsigned long long distance, unsigned long long parserFatSectors)
{
    m_fatStart = sector;
    const unsigned long long reserved = sector - bootSector;
    // Two tables split the distance to the data evenly.
    const unsigned long long half = FatCount() == 2 && distance % 2 == 0 ? 1 : 0;
    const unsigned long long fats = 1 + half;
    const unsigned long long sectorsPerFat = distance >> half;
    // The tables are confirmed only when every derived value matches the copy and the parser's
    // table length.
    if (reserved == ReservedSectors() && fats == FatCount() && sectorsPerFat == SectorsPerFat() &&
        sectorsPerFat == parserFatSectors && m_confirm <= kFat32FatFits)
        m_confirm = kFat32FatConfirmed;
    Rewrite(reserved, fats, sectorsPerFat);
    return CheckConfirmFat();
}

int CDRFat32FatLocator::TakeAsSecondFat(unsigned long long sector, unsigned long long bootSector,
                                        unsigned long long dataStart, unsigned long long distance)
{
    // The block is the second of two tables of `distance` sectors: the
    // first would start that far in front of it.
    if (dataStart <= 2 * distance) return -1;
    const unsigned long long firstFat = dataStart - 2 * distance;
    if (firstFat < 1 || firstFat >= kMaxReservedSectors) return -1;
    if (sector - bootSector < distance) return -1;
    // Boot 0, data at 6000 and a block at 4000 give a distance of 2000, a first table at 2000 and
    // 2000 reserved sectors.
    const unsigned long long reserved = sector - bootSector - distance;
    if (reserved >= kMaxReservedSectors) return -1;
    m_fat2Start = sector;
    // Values that already match need no rewrite.
    if (reserved == ReservedSectors() && FatCount() == 2 && SectorsPerFat() == distance) return CheckConfirmFat();
    Rewrite(reserved, 2, distance);
    return CheckConfirmFat();
}

void CDRFat32FatLocator::Rewrite(unsigned long long reserved, unsigned long long fats, unsigned long long sectorsPerFat)
{
    // Once m_confirm is past the fitting state, the copy is no longer changed.
    if (m_confirm > kFat32FatFits) return;
    PutField(m_bpb, Bpb::kOffSectorsPerFat, sectorsPerFat, 4);
    PutField(m_bpb, Bpb::kOffFatCount, fats, 1);
    PutField(m_bpb, Bpb::kOffReservedSectors, reserved, 2);
    m_fileSystem->SetBpb(m_bpb.data(), static_cast<int>(m_bpb.size()));
}

int CDRFat32FatLocator::CheckConfirmFat()
{
    if (m_fatStart == kUnknown && m_fat2Start == kUnknown) return 1;
    if (m_confirm >= kFat32FatFits) return 1;
    const unsigned long long sectorsPerCluster =
        m_fileSystem ? static_cast<unsigned long long>(m_fileSystem->GetSectorsPerCluser()) : 0;
    if (sectorsPerCluster == 0 || m_bytesPerSector == 0) return -1;
    // 1000000 sectors at 8 per cluster are 125000 entries, or 500008 bytes with the two reserved
    // entries, which is 977 sectors of 512. A table of 977 to 66512 sectors fits.
    const unsigned long long neededBytes =
        m_fileSystem->GetCountSector() / sectorsPerCluster * kFatEntryBytes + kReservedEntryBytes;
    const unsigned long long needed = (neededBytes + m_bytesPerSector - 1) / m_bytesPerSector;
    const unsigned long long sectorsPerFat = SectorsPerFat();
    if (sectorsPerFat >= needed && sectorsPerFat - needed < kMaxSpareFatSectors) {
        m_confirm = kFat32FatFits;
        return 0;
    }
    m_confirm = kFat32FatMisfits;
    return 4;
}

}  // namespace NORV
