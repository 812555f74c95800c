// The lost FAT32 volume test: a group of carved allocation-table and
// directory blocks gives the geometry of the volume they came from (where
// cluster 2 lies, the cluster size, where the tables lie), and a FAT32
// driver is built over a boot sector written for that geometry. The layout
// is the published FAT32 on-disk format.
#pragma once

#include <cstdint>

namespace NORV {

class IDRDataManager;
class IDRDevice;
class IDRFileNode;
class IDRFileNodeList;
class IDRFileSystemDrv;
class IDRTaskCtrl;

// A FAT32 candidate geometry; sectors are device sectors.
struct TEST_FAT32_PARA {
    int32_t fatCount = 2;
    int32_t sectorsPerCluster = 8;
    int32_t reservedSectors = 0;
    // Sector of the first table; 0 while unknown. 64-bit so that tables past
    // the first 2^31 sectors of a large disk keep their place.
    uint64_t fatSector = 0;
    int32_t bytesPerSector = 512;
    uint64_t firstDataSector = 0;  // sector of cluster 2; 0 while unknown
    uint64_t startSector = ~0ull;  // the boot sector; all ones while unknown
    uint64_t sectorCount = 0;
    uint64_t sectorsPerFat = 0;  // 0 while unknown
    uint64_t fileSystemType = 12;
};

// Searches: from the group alone, beside a given FAT32 volume (para holds its
// geometry), beside a given volume of another type. Each gives a new driver
// with one reference, or null.
IDRFileSystemDrv* TestFat32Unknown(IDRFileNodeList* group, IDRDevice* device, IDRDataManager* dataManager,
                                   IDRTaskCtrl* task, int mode, TEST_FAT32_PARA& para);
IDRFileSystemDrv* TestFat32WithBootFat32(IDRFileNodeList* group, IDRDevice* device, IDRDataManager* dataManager,
                                         IDRTaskCtrl* task, IDRFileSystemDrv* given, int mode, TEST_FAT32_PARA& para);
IDRFileSystemDrv* TestFat32WithBootNoFat32(IDRFileNodeList* group, IDRDevice* device, IDRDataManager* dataManager,
                                           IDRTaskCtrl* task, IDRFileSystemDrv* given, int mode, TEST_FAT32_PARA& para);

// Two directory blocks of one volume lie as many clusters apart as their
// cluster numbers differ: 1 when `node` and the node after it agree with the
// candidate (whose cluster size and, when unknown, first data sector they
// set), else -1.
int Test33Fat32Para(IDRFileNodeList* group, IDRFileNode* node, TEST_FAT32_PARA& candidate);
bool IsSameFat32Para(const TEST_FAT32_PARA& a, const TEST_FAT32_PARA& b);

// Lays the tables out in front of the candidate's data. The unknown-start
// form also places the volume; givenFatCount is the given FAT32 volume's
// table count (0 for none). False when the geometry cannot be laid out.
enum class eFat32Layout { WithBoot, UnknownStart };
bool LayOutFat32Tables(TEST_FAT32_PARA& para, eFat32Layout form, int givenFatCount);

// A FAT32 driver over a boot sector written from the geometry; null when the
// geometry does not hold on the device or anything is missing.
IDRFileSystemDrv* MakeFileSystemDrv(const TEST_FAT32_PARA& para, IDRDevice* device, IDRDataManager* dataManager,
                                    IDRTaskCtrl* task, int mode, unsigned long long lowestNodeSector);

}  // namespace NORV
