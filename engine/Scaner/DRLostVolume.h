// What the lost-volume tests share: the device as the tests see it, the
// group's nodes in order, and the last step of every test, which checks the
// geometry a search derived from carved nodes and builds a driver over a
// synthesized boot sector.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "Common/CDRRefPtr.h"
#include "FileParser/IDRFileNode.h"

namespace NORV {

class IDRDataManager;
class IDRDevice;
class IDRFileNodeList;
class IDRFileSystem;
class IDRFileSystemDrv;
class IDRTaskCtrl;

// The device's sector size and length in its sectors; false without a
// description or with a sector size that is 0 or not a multiple of 512.
bool ReadLostVolumeDevice(IDRDevice* device, unsigned int& bytesPerSector, unsigned long long& sectors);

// Whether a sector size reads like one (not 0, a multiple of 512).
bool IsLostVolumeSectorSize(long long bytesPerSector);

// A given FAT32 volume's layout from its parameter block; sectors are
// device sectors.
struct tagGivenFat32Layout {
    int32_t fatCount = 0;
    int32_t sectorsPerCluster = 0;
    int32_t reservedSectors = 0;
    uint64_t fatSector = 0;        // of the first table
    uint64_t firstDataSector = 0;  // of cluster 2
    uint64_t sectorsPerFat = 0;
};

// The layout of the FAT32 volume whose boot sector is at startSector;
// nothing when its parameter block does not read as one.
std::optional<tagGivenFat32Layout> ReadGivenFat32Layout(IDRFileSystem& fileSystem, uint64_t startSector);

// The group's head node and the node after one, each with a reference.
CDRRefPtr<IDRFileNode> HeadNodeOf(IDRFileNodeList& group);
CDRRefPtr<IDRFileNode> NodeAfter(IDRFileNodeList& group, IDRFileNode* node);

// A volume a search placed: where it lies and what its boot sector says.
struct tagLostVolumePlace {
    unsigned long long fileSystemType = 0;
    unsigned long long startSector = 0;  // device sector of the boot sector
    unsigned long long sectorCount = 0;
    // The lowest device sector of the group's nodes: the volume cannot
    // start past the structures that revealed it.
    unsigned long long lowestNodeSector = 0;
    std::vector<uint8_t> boot;  // 512 bytes
};

// Whether the place lies on a device of `deviceSectors`: counted, starting
// at or before the nodes, and ending within the device.
bool IsLostVolumePlaceable(const tagLostVolumePlace& place, unsigned long long deviceSectors);

// The file system over the place and its driver with one reference, the
// driver's mode set; null when anything is missing, the place does not fit
// the device, or a factory refuses.
IDRFileSystemDrv* MakeLostVolumeDrv(const tagLostVolumePlace& place, IDRDevice* device, IDRDataManager* dataManager,
                                    IDRTaskCtrl* task, int mode);

}  // namespace NORV
