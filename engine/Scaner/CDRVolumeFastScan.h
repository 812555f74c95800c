// What every fast scan over one volume's range shares, whatever its file
// system: the range in device bytes, bounded to 64 bits; the volume's root
// record with its volume-description block; the driver mode; the rule that
// another file system is the same volume; and the window reads no fast scan
// serves. Each file system's own walk stays in its driver.
#pragma once

#include <cstdint>
#include <vector>

#include "Scaner/CDRFastScan.h"

namespace NORV {

class CDRVolumeFastScan : public CDRFastScan {
public:
    ~CDRVolumeFastScan() override;

    // Same type, sector and cluster size, and the other at least as long.
    bool IsSameFileSystem(IDRFileSystem* fileSystem) override;

    // Fast scans read no windows and give no node streams.
    IDRFileStream* GetFileNodeStream(IDRFileNode* node) override;
    IDRShareMemory* ReadBuffer(unsigned long long offset, int length, ENUM_FS_DRV_READ_WAY way) override;
    // From the volume's start sector over VolumeLengthSectors(), in device
    // bytes; -1 (both 0) without a file system or sector size, or when the
    // range does not fit in 64 bits: sector numbers come from partition
    // tables and boot sectors, and such a range is damage.
    int GetStartEnd(unsigned long long& start, unsigned long long& end) override;
    int GetPhysicalMaxMin(unsigned long long& start, unsigned long long& end) override;
    eFileSystemDrvMode GetFileSystemMode() override;
    void SetFileSystemMode(eFileSystemDrvMode mode) override;

protected:
    CDRVolumeFastScan(IDRFileSystem* fileSystem, IDRDataManager* dataManager, IDRTaskCtrl* task,
                      eFileSystemDrvMode mode = kFileSystemDrvModeNone);

    // The bytes of the sectors positions count in; 0 when unknown. By
    // default the file system's, else 512.
    virtual unsigned long long SectorBytes() const;
    // The volume's length in those sectors; by default the file system's count.
    virtual unsigned long long VolumeLengthSectors() const;
    // VolumeLengthSectors() in bytes, the largest value when it does not fit.
    unsigned long long VolumeBytes() const;
    // A new volume root record of VolumeBytes() (not filed yet), its
    // description holding `image` found at `imagePosition` of the boot sector.
    CDRRefPtr<IDRFileInfo> MakeOwnVolumeRecord(const char* fallbackName, uint16_t imagePosition,
                                               ondisk::ByteSpan image);

    // a x b, the largest value when it does not fit in 64 bits.
    static uint64_t ProductOrMax(uint64_t a, uint64_t b);

    eFileSystemDrvMode m_mode;
};

}  // namespace NORV
