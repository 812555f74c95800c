// The lost exFAT volume test: a group of carved exFAT structures (table,
// up-case table, root and other directory blocks) is scored against candidate
// geometries: how the directory blocks are spaced gives the cluster sizes to
// try, the root directory or the given volume places the cluster heap, and
// an exFAT driver is built over a boot sector written for the best one. The
// layout is the published exFAT on-disk format.
#pragma once

#include <cstdint>

namespace NORV {

class IDRDataManager;
class IDRDevice;
class IDRFileNode;
class IDRFileNodeList;
class IDRFileSystemDrv;
class IDRTaskCtrl;

// An exFAT candidate geometry; sectors are device sectors.
struct TEST_EXFAT_PARA {
    int32_t fatCount = 1;
    int32_t sectorsPerCluster = 0;  // a power of two; 0 while unknown
    // Sector of the table. 64-bit so that a table past the first 2^31
    // sectors of a large disk keeps its place.
    uint64_t fatSector = 0;
    int32_t bytesPerSector = 512;
    uint64_t firstDataSector = 0;  // sector of cluster 2; 0 while unknown
    uint64_t startSector = ~0ull;  // the boot sector; all ones while unknown
    uint64_t sectorCount = 0;
    uint64_t fatLength = 0;
    uint64_t fileSystemType = 253;
    uint64_t clusterCount = 0;
    uint64_t rootCluster = 4;
};

// The given volume's layout as the search measures candidates by it.
struct TEST_FAT_PARA {
    int32_t fatCount = 1;
    int32_t sectorsPerCluster = 0;
    uint64_t fatSector = 0;
    uint64_t firstDataSector = 0;
    uint64_t fatLength = 0;
    int64_t fileSystemType = -1;  // -1: no given volume
    uint64_t rootCluster = 4;
};

// Searches: from the group alone, beside a given exFAT volume, beside a
// given volume of another type. `mask` holds the cluster sizes (in sectors)
// not to propose. Each gives a new driver with one reference, or null.
IDRFileSystemDrv* TestExfatUnknown(IDRFileNodeList* group, IDRDevice* device, IDRDataManager* dataManager,
                                   IDRTaskCtrl* task, int mode, TEST_EXFAT_PARA& para, TEST_FAT_PARA& layout,
                                   unsigned long long mask);
IDRFileSystemDrv* TestExfatWithBootExfat(IDRFileNodeList* group, IDRDevice* device, IDRDataManager* dataManager,
                                         IDRTaskCtrl* task, IDRFileSystemDrv* given, int mode, TEST_EXFAT_PARA& para,
                                         TEST_FAT_PARA& layout, unsigned long long mask);
IDRFileSystemDrv* TestExfatWithBootNoExfat(IDRFileNodeList* group, IDRDevice* device, IDRDataManager* dataManager,
                                           IDRTaskCtrl* task, IDRFileSystemDrv* given, int mode, TEST_EXFAT_PARA& para,
                                           TEST_FAT_PARA& layout, unsigned long long mask);

// The best level (0, or 8 to 30) a candidate reaches from `node` on, the
// candidate holding its geometry; -1 when the nodes give no usable spacing.
int Test33ExfatPara(IDRFileNodeList* group, IDRFileNode* node, TEST_EXFAT_PARA& candidate, const TEST_FAT_PARA& layout,
                    unsigned long long mask);
bool IsSameExfatPara(const TEST_EXFAT_PARA& a, const TEST_EXFAT_PARA& b);

// An exFAT driver over a boot sector written from the geometry; an unknown
// start is placed just in front of the table. Null when the geometry does not
// hold on the device or anything is missing.
IDRFileSystemDrv* MakeFileSystemDrv(const TEST_EXFAT_PARA& para, IDRDevice* device, IDRDataManager* dataManager,
                                    IDRTaskCtrl* task, int mode, unsigned long long lowestNodeSector);

}  // namespace NORV
