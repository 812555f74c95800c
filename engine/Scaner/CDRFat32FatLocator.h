// Where a FAT32 volume's two allocation tables lie and whether the table
// length its boot parameters give fits the volume. Blocks of a table found
// while carving find or confirm the tables; when they disagree with the
// boot parameters, the parameters implied by where the blocks lie are
// handed to the file system (a rebuilt volume whose boot sector is lost or
// wrong).
#pragma once

#include <cstdint>
#include <vector>

namespace NORV {

class IDRFileSystem;

// What is known about the table length.
enum eFat32FatConfirm : int {
    kFat32FatUntested = -1,
    kFat32FatMisfits = 0,    // the table length does not fit the volume
    kFat32FatFits = 1,       // it fits the volume
    kFat32FatConfirmed = 2,  // a carved table block confirmed the boot parameters
    kFat32FatTrusted = 3,    // the driver's mode trusts the boot parameters
};

class CDRFat32FatLocator {
public:
    static constexpr unsigned long long kUnknown = ~0ULL;

    CDRFat32FatLocator(IDRFileSystem* fileSystem, int bytesPerSector);

    // Places both tables by the boot parameters (once per rebuild).
    void Prepare();
    // A carved table block at device byte offset `position`, whose parser
    // measured a table of parserFatSectors; -1 when it tells nothing, else
    // CheckConfirmFat's answer.
    int TakeFatBlock(unsigned long long position, unsigned long long parserFatSectors);
    // 1 when nothing is known or the length is settled, 0 when it fits, 4
    // when it does not, -1 for a volume without clusters.
    int CheckConfirmFat();
    void Trust() { m_confirm = kFat32FatTrusted; }

    int ConfirmState() const { return m_confirm; }
    unsigned long long FatStartSector() const { return m_fatStart; }
    unsigned long long Fat2StartSector() const { return m_fat2Start; }
    // Table entries: sectors per FAT x bytes per sector / 4 (0 before Prepare).
    unsigned long long FatEntryCount() const { return m_fatEntryCount; }
    unsigned long long TotalSectors() const;
    unsigned long long SectorsPerFat() const;
    // The boot parameter block as the locator keeps it (80 bytes).
    const std::vector<uint8_t>& Bpb() const { return m_bpb; }

private:
    int TakeAsFirstFat(unsigned long long sector, unsigned long long bootSector, unsigned long long distance,
                       unsigned long long parserFatSectors);
    int TakeAsSecondFat(unsigned long long sector, unsigned long long bootSector, unsigned long long dataStart,
                        unsigned long long distance);
    // Rewrites the parameters and hands them to the file system, unless
    // they are settled already.
    void Rewrite(unsigned long long reserved, unsigned long long fats, unsigned long long sectorsPerFat);
    unsigned long long ReservedSectors() const;
    unsigned long long FatCount() const;

    IDRFileSystem* m_fileSystem;
    unsigned long long m_bytesPerSector;
    std::vector<uint8_t> m_bpb;
    unsigned long long m_fatStart = kUnknown;
    unsigned long long m_fat2Start = kUnknown;
    unsigned long long m_fatEntryCount = 0;
    int m_confirm = kFat32FatUntested;
};

}  // namespace NORV
