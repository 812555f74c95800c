// The lost NTFS volume test: the first MFT records of a group (records 0
// and 1, from the MFT itself or from its mirror) give the volume's start,
// cluster and record sizes and where the MFT and its mirror lie; a lone
// record is placed by the default MFT location when the mode allows. The
// test answers with the given driver when the group is part of its volume,
// or builds an NTFS driver over a boot sector written for the geometry.
#pragma once

#include <cstdint>

namespace NORV {

class IDRDataManager;
class IDRDevice;
class IDRFileNodeList;
class IDRFileSystemDrv;
class IDRTaskCtrl;

// The geometry handed to the NTFS driver's making; sectors are device sectors.
struct TEST_NTFS_PARA {
    int32_t sectorsPerCluster = 0;
    int32_t recordBytes = 0;
    int32_t bytesPerSector = 512;
    uint8_t flag = 0;
    uint64_t mftSector = 0;  // of MFT record 0
    uint64_t mftCluster = 0;
    uint64_t mirrorCluster = 0;
    uint64_t startSector = ~0ull;  // the boot sector; all ones while unknown
    uint64_t sectorCount = 0;
    uint64_t fileSystemType = 7;
    uint64_t reserved = 0;
    int64_t mode = 0;  // handed to the new driver
};

// The boot sector's clusters-per-record byte: whole clusters when the record
// holds at least one, else minus the power of two of the record's bytes
// (-10 when no power up to 2^31 holds it).
int8_t NtfsClustersPerRecord(uint64_t recordBytes, uint64_t clusterBytes);

// An NTFS driver over a boot sector written from the geometry; null when the
// geometry does not hold on the device or anything is missing.
IDRFileSystemDrv* MakeFileSystemDrv(const TEST_NTFS_PARA& para, IDRDevice* device, IDRDataManager* dataManager,
                                    IDRTaskCtrl* task, unsigned long long lowestNodeSector);

// The test: a driver with one reference (the given one with a reference
// added, or a new one), or null.
IDRFileSystemDrv* TestNtfsVolume(IDRFileNodeList* group, IDRFileSystemDrv* given, IDRDevice* device,
                                 IDRDataManager* dataManager, IDRTaskCtrl* task, int mode);

}  // namespace NORV
