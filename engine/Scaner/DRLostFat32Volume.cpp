#include "Scaner/DRLostFat32Volume.h"

#include <algorithm>

#include "Common/CDRRefPtr.h"
#include "DataRecoveryCommon/DRUtility.h"
#include "FileParser/IDRFileNode.h"
#include "FileParser/IDRFileNodeList.h"
#include "FileSystem/IDRFileSystem.h"
#include "Scaner/DRLostVolume.h"

namespace NORV {

namespace {

constexpr uint64_t kUnknown = ~0ull;
constexpr unsigned long long kFat32NodeType = MakeFileTypeId("FAT32FAT");
constexpr unsigned long long kDirNodeType = MakeFileTypeId("FAT32FDT");
constexpr int kWalkLimit = 10;
constexpr uint64_t kMaxSectorsPerCluster = 128;
constexpr uint64_t kFirstDataCluster = 2;
// The boot sector's reserved-sector field is 16 bits wide.
constexpr uint64_t kMaxReservedSectors = 65535;
// A walk over a hostile group of many nodes that never score still ends.
constexpr size_t kMaxWalkNodes = 1 << 16;

bool IsClusterSize(uint64_t sectors)
{
    return sectors != 0 && sectors <= kMaxSectorsPerCluster && (sectors & (sectors - 1)) == 0;
}

uint64_t SectorOf(IDRFileNode& node, const TEST_FAT32_PARA& para)
{
    return node.GetNodePosition() / static_cast<uint64_t>(para.bytesPerSector);
}

// One table's sectors for `dataSectors` sectors of clusters: an entry per
// cluster and the two reserved entries.
uint64_t TableSectors(uint64_t dataSectors, const TEST_FAT32_PARA& para)
{
    const uint64_t bytes = 4 * (dataSectors / static_cast<uint64_t>(para.sectorsPerCluster)) + 8;
    const uint64_t b = static_cast<uint64_t>(para.bytesPerSector);
    return (bytes + b - 1) / b;
}

// The data sectors of the volume, capped at what 28-bit cluster numbers
// address; the sector count is cut to match. False when the data would
// start past the volume.
bool DataSectors(TEST_FAT32_PARA& para, uint64_t& dataSectors)
{
    const uint64_t front = para.firstDataSector - para.startSector;
    if (para.startSector > para.firstDataSector || front > para.sectorCount) return false;
    const uint64_t cap = static_cast<uint32_t>(0u - 8u * static_cast<uint32_t>(para.sectorsPerCluster));
    dataSectors = para.sectorCount - front;
    if (dataSectors > cap) {
        dataSectors = cap;
        para.sectorCount = front + cap;
    }
    return true;
}

void SetTables(TEST_FAT32_PARA& para, int count, uint64_t sectorsPerFat)
{
    para.fatCount = count;
    para.sectorsPerFat = sectorsPerFat;
}

// Without a known boot sector the volume starts as far in front of its
// first table as the reserved-sector field reaches; it still ends at the
// device's end, where its count was measured from.
bool PlaceByTable(TEST_FAT32_PARA& para)
{
    const uint64_t start = para.fatSector <= kMaxReservedSectors ? 0 : para.fatSector - kMaxReservedSectors;
    if (para.sectorCount <= start) return false;
    para.sectorCount -= start;
    para.startSector = start;
    return true;
}

// Tables of known start and length (two table nodes, or the given boot).
void LayOutKnownTables(TEST_FAT32_PARA& para, uint64_t front, int givenFatCount)
{
    const uint64_t perFat = para.sectorsPerFat;
    if (front == perFat || front % 2 == 1) {
        SetTables(para, 1, front);
    } else if (front == 2 * perFat) {
        SetTables(para, 2, front / 2);
    } else if (givenFatCount == 1) {
        SetTables(para, 1, front);
    } else {
        SetTables(para, givenFatCount > 1 ? givenFatCount : 2, front / 2);
    }
}

// Tables of known start and unknown length: one or two, by which split
// leaves a table long enough for the data.
bool LayOutSizedTables(TEST_FAT32_PARA& para, uint64_t front)
{
    uint64_t dataSectors = 0;
    if (!DataSectors(para, dataSectors)) return false;
    const uint64_t table = TableSectors(dataSectors, para);
    if (front % 2 == 1 || (2 * table > front && front <= table)) {
        SetTables(para, 1, front);
    } else if (2 * table <= front || front - table >= 2 * table - front) {
        SetTables(para, 2, front / 2);
    } else {
        SetTables(para, 1, front);
    }
    return true;
}

// Tables of unknown start: they fill the sectors in front of the data.
bool LayOutGuessedTables(TEST_FAT32_PARA& para, eFat32Layout form)
{
    const bool unknownStart = form == eFat32Layout::UnknownStart;
    if (unknownStart) para.startSector = 0;
    uint64_t dataSectors = 0;
    if (!DataSectors(para, dataSectors) || para.firstDataSector - para.startSector < 2) return false;
    const uint64_t table = TableSectors(dataSectors, para);
    const uint64_t room = para.firstDataSector - para.startSector - 1;  // behind the boot sector
    if (table >= room) {
        // One table right behind the boot sector, so that the data begins
        // where the nodes put it.
        SetTables(para, 1, room);
        para.fatSector = para.startSector + 1;
        para.reservedSectors = 1;
        return true;
    }
    SetTables(para, 2, std::max<uint64_t>(table / 2, 1));
    para.fatSector = para.firstDataSector - 2 * para.sectorsPerFat;
    if (unknownStart && !PlaceByTable(para)) return false;
    para.reservedSectors = static_cast<int32_t>(std::min(para.fatSector - para.startSector, kMaxReservedSectors + 1));
    return true;
}

// What the table copies at the head of a group say.
enum class eHeadTables {
    None,        // the head is no table: walk from it
    Walk,        // walk from the node after the tables
    Fixed,       // a directory block right after two tables fixed the cluster size
    TablesOnly,  // tables and nothing after them
};

// A directory block after both tables whose distance from the data fixes
// the cluster size.
bool FixesClusterSize(IDRFileNode& third, IDRFileNode& second, TEST_FAT32_PARA& para)
{
    const uint64_t index = third.GetNodeIndex();
    if (third.GetNodeType() != kDirNodeType || third.GetNodePosition() <= second.GetNodePosition() || index < 3) {
        return false;
    }
    const uint64_t sector = SectorOf(third, para);
    if (sector <= para.firstDataSector) return false;
    const uint64_t distance = sector - para.firstDataSector;
    const uint64_t clusters = index - kFirstDataCluster;
    if (distance % clusters != 0 || !IsClusterSize(distance / clusters)) return false;
    para.sectorsPerCluster = static_cast<int32_t>(distance / clusters);
    return true;
}

eHeadTables ReadHeadTables(IDRFileNodeList& group, TEST_FAT32_PARA& para, CDRRefPtr<IDRFileNode>& walkFrom)
{
    CDRRefPtr<IDRFileNode> head = HeadNodeOf(group);
    if (!head) return eHeadTables::TablesOnly;
    if (head->GetNodeType() != kFat32NodeType) {
        walkFrom = std::move(head);
        return eHeadTables::None;
    }
    para.fatSector = SectorOf(*head, para);
    CDRRefPtr<IDRFileNode> second = NodeAfter(group, head.Get());
    if (!second) return eHeadTables::TablesOnly;
    const uint64_t secondSector = SectorOf(*second, para);
    if (second->GetNodeType() != kFat32NodeType || secondSector <= para.fatSector) {
        walkFrom = std::move(second);
        return eHeadTables::Walk;
    }
    para.sectorsPerFat = secondSector - para.fatSector;
    para.firstDataSector = para.fatSector + 2 * para.sectorsPerFat;
    CDRRefPtr<IDRFileNode> third = NodeAfter(group, second.Get());
    if (!third) return eHeadTables::TablesOnly;
    if (FixesClusterSize(*third, *second, para)) return eHeadTables::Fixed;
    walkFrom = std::move(third);
    return eHeadTables::Walk;
}

// Walks from `from` until a candidate (a fresh copy of base per node) scores
// and differs from `avoid`, or `limit` nodes have scored.
bool WalkFat32(IDRFileNodeList& group, CDRRefPtr<IDRFileNode> from, const TEST_FAT32_PARA& base, int limit,
               const TEST_FAT32_PARA* avoid, TEST_FAT32_PARA& best)
{
    int scored = 0;
    size_t visited = 0;
    for (CDRRefPtr<IDRFileNode> node = std::move(from); node && scored < limit && visited < kMaxWalkNodes;
         node = NodeAfter(group, node.Get()), ++visited) {
        TEST_FAT32_PARA candidate = base;
        if (Test33Fat32Para(&group, node.Get(), candidate) <= 0) continue;
        ++scored;
        if (!avoid || !IsSameFat32Para(*avoid, candidate)) {
            best = candidate;
            return true;
        }
    }
    return false;
}

// Searches from the group's head: its tables, then a walk. False when
// nothing scored, unless the tables alone may make the volume.
bool SearchGroup(IDRFileNodeList& group, TEST_FAT32_PARA& base, const TEST_FAT32_PARA* avoid, bool tablesSuffice,
                 TEST_FAT32_PARA& best)
{
    CDRRefPtr<IDRFileNode> walkFrom;
    const eHeadTables tables = ReadHeadTables(group, base, walkFrom);
    if (tables == eHeadTables::Fixed) {
        best = base;
        return true;
    }
    if (tables == eHeadTables::TablesOnly) {
        best = base;
        return tablesSuffice;
    }
    const int limit = tables == eHeadTables::None ? kWalkLimit : 1;
    if (WalkFat32(group, std::move(walkFrom), base, limit, avoid, best)) return true;
    best = base;
    return tablesSuffice;
}

uint64_t LowestNodeSector(IDRFileNodeList& group, const TEST_FAT32_PARA& para)
{
    return group.GetMinOffset() / static_cast<uint64_t>(para.bytesPerSector);
}

IDRFileSystemDrv* Build(IDRFileNodeList& group, TEST_FAT32_PARA& best, eFat32Layout form, int givenFatCount,
                        IDRDevice* device, IDRDataManager* dataManager, IDRTaskCtrl* task, int mode)
{
    if (best.firstDataSector == 0 || !LayOutFat32Tables(best, form, givenFatCount)) return nullptr;
    return MakeFileSystemDrv(best, device, dataManager, task, mode, LowestNodeSector(group, best));
}

void PutLe(std::vector<uint8_t>& bytes, size_t offset, uint64_t value, size_t width)
{
    for (size_t k = 0; k < width; ++k) bytes[offset + k] = static_cast<uint8_t>(value >> (8 * k));
}

// Whether the boot sector written from the geometry puts the tables and the
// data where the search found them, every field within its width.
bool IsBuildable(const TEST_FAT32_PARA& para)
{
    if (!IsLostVolumeSectorSize(para.bytesPerSector) || para.bytesPerSector > 32768 ||
        !IsClusterSize(static_cast<uint64_t>(para.sectorsPerCluster)) || para.fatCount < 1 || para.fatCount > 2 ||
        para.startSector == kUnknown || para.fatSector < para.startSector || para.sectorsPerFat == 0 ||
        para.sectorsPerFat > 0xFFFFFFFFull) {
        return false;
    }
    const uint64_t reserved = para.fatSector - para.startSector;
    if (reserved == 0 || reserved > kMaxReservedSectors || static_cast<uint64_t>(para.reservedSectors) != reserved) {
        return false;
    }
    const uint64_t tables = static_cast<uint64_t>(para.fatCount) * para.sectorsPerFat;
    return tables <= ~0ull - para.fatSector && para.fatSector + tables == para.firstDataSector &&
           para.firstDataSector - para.startSector < para.sectorCount;
}

}  // namespace

int Test33Fat32Para(IDRFileNodeList* group, IDRFileNode* node, TEST_FAT32_PARA& candidate)
{
    if (!group || !node || candidate.bytesPerSector <= 0) return -1;
    CDRRefPtr<IDRFileNode> next = NodeAfter(*group, node);
    if (!next || next->GetNodePosition() <= node->GetNodePosition() || next->GetNodeIndex() <= node->GetNodeIndex()) {
        return -1;
    }
    const uint64_t nextSector = SectorOf(*next, candidate);
    const uint64_t distance = nextSector - SectorOf(*node, candidate);
    const uint64_t clusters = next->GetNodeIndex() - node->GetNodeIndex();
    if (clusters > distance) return -1;
    const uint64_t perCluster = distance / clusters;
    if (!IsClusterSize(perCluster)) return -1;
    // Cluster 2 must lie on the device: no wrap below sector 0.
    const uint64_t index = next->GetNodeIndex();
    if (index < kFirstDataCluster || index - kFirstDataCluster > nextSector / perCluster) return -1;
    const uint64_t firstData = nextSector - perCluster * (index - kFirstDataCluster);
    candidate.sectorsPerCluster = static_cast<int32_t>(perCluster);
    if (candidate.firstDataSector == 0 || candidate.firstDataSector == kUnknown) candidate.firstDataSector = firstData;
    return candidate.firstDataSector == firstData ? 1 : -1;
}

bool IsSameFat32Para(const TEST_FAT32_PARA& a, const TEST_FAT32_PARA& b)
{
    return a.bytesPerSector == b.bytesPerSector && a.firstDataSector == b.firstDataSector &&
           a.startSector == b.startSector && a.sectorCount == b.sectorCount &&
           a.sectorsPerCluster == b.sectorsPerCluster && a.fileSystemType == b.fileSystemType;
}

bool LayOutFat32Tables(TEST_FAT32_PARA& para, eFat32Layout form, int givenFatCount)
{
    para.fileSystemType = kFileSystemFat32;
    if (para.firstDataSector == 0 || para.firstDataSector == kUnknown || para.bytesPerSector <= 0 ||
        !IsClusterSize(static_cast<uint64_t>(para.sectorsPerCluster))) {
        return false;
    }
    if (para.fatSector == 0) {
        if (!LayOutGuessedTables(para, form)) return false;
    } else {
        if (para.fatSector >= para.firstDataSector) return false;
        if (form == eFat32Layout::UnknownStart && !PlaceByTable(para)) return false;
        if (para.startSector == kUnknown || para.startSector > para.fatSector) return false;
        // A given boot sector too far in front of the tables for the 16-bit
        // field: the volume is placed as for an unknown start.
        const uint64_t shift = para.fatSector - para.startSector > kMaxReservedSectors
                                   ? para.fatSector - kMaxReservedSectors - para.startSector
                                   : 0;
        if (shift >= para.sectorCount) return false;
        para.startSector += shift;
        para.sectorCount -= shift;
        const uint64_t front = para.firstDataSector - para.fatSector;
        if (para.sectorsPerFat != 0) {
            LayOutKnownTables(para, front, givenFatCount);
        } else if (!LayOutSizedTables(para, front)) {
            return false;
        }
        para.reservedSectors = static_cast<int32_t>(para.fatSector - para.startSector);
    }
    if (form == eFat32Layout::UnknownStart && para.sectorsPerFat != 0 && para.firstDataSector > para.startSector) {
        // Only as many clusters as one table addresses.
        unsigned long long entries = 0;
        unsigned long long addressable = 0;
        const uint64_t front = para.firstDataSector - para.startSector;
        if (!__builtin_mul_overflow(para.sectorsPerFat, static_cast<uint64_t>(para.bytesPerSector) / 4, &entries) &&
            entries > 2 &&
            !__builtin_mul_overflow(static_cast<uint64_t>(para.sectorsPerCluster), entries - 2, &addressable) &&
            front <= para.sectorCount && addressable < para.sectorCount - front) {
            para.sectorCount = front + addressable;
        }
    }
    para.sectorCount = std::min<uint64_t>(para.sectorCount, 0xFFFFFFFFull);
    return true;
}

IDRFileSystemDrv* MakeFileSystemDrv(const TEST_FAT32_PARA& para, IDRDevice* device, IDRDataManager* dataManager,
                                    IDRTaskCtrl* task, int mode, unsigned long long lowestNodeSector)
{
    if (!dataManager || !device || !task || !IsBuildable(para)) return nullptr;
    tagLostVolumePlace place;
    place.fileSystemType = para.fileSystemType;
    place.startSector = para.startSector;
    place.sectorCount = para.sectorCount;
    place.lowestNodeSector = lowestNodeSector;
    place.boot.assign(512, 0);
    PutLe(place.boot, 11, static_cast<uint64_t>(para.bytesPerSector), 2);
    PutLe(place.boot, 13, static_cast<uint64_t>(para.sectorsPerCluster), 1);
    PutLe(place.boot, 14, static_cast<uint64_t>(para.reservedSectors), 2);
    PutLe(place.boot, 16, static_cast<uint64_t>(para.fatCount), 1);
    PutLe(place.boot, 32, para.sectorCount, 4);
    PutLe(place.boot, 36, para.sectorsPerFat, 4);
    PutLe(place.boot, 44, kFirstDataCluster, 4);
    return MakeLostVolumeDrv(place, device, dataManager, task, mode);
}

IDRFileSystemDrv* TestFat32Unknown(IDRFileNodeList* group, IDRDevice* device, IDRDataManager* dataManager,
                                   IDRTaskCtrl* task, int mode, TEST_FAT32_PARA& para)
{
    if (!group || group->ListSize() < 3) return nullptr;
    TEST_FAT32_PARA base = para;
    TEST_FAT32_PARA best;
    if (!SearchGroup(*group, base, nullptr, false, best) || best.startSector != kUnknown) return nullptr;
    unsigned int bytesPerSector = 0;
    unsigned long long deviceSectors = 0;
    if (!ReadLostVolumeDevice(device, bytesPerSector, deviceSectors)) return nullptr;
    best.sectorCount = std::min<uint64_t>(best.sectorCount, deviceSectors);
    return Build(*group, best, eFat32Layout::UnknownStart, 0, device, dataManager, task, mode);
}

IDRFileSystemDrv* TestFat32WithBootFat32(IDRFileNodeList* group, IDRDevice* device, IDRDataManager* dataManager,
                                         IDRTaskCtrl* task, IDRFileSystemDrv*, int mode, TEST_FAT32_PARA& para)
{
    if (!group || group->ListSize() < 3) return nullptr;
    TEST_FAT32_PARA base;
    base.bytesPerSector = para.bytesPerSector;
    base.startSector = para.startSector;
    base.sectorCount = para.sectorCount;
    TEST_FAT32_PARA best;
    if (!SearchGroup(*group, base, &para, false, best) || best.startSector == kUnknown) return nullptr;
    if (best.fatSector == 0) best.fatSector = para.fatSector;
    return Build(*group, best, eFat32Layout::WithBoot, para.fatCount, device, dataManager, task, mode);
}

IDRFileSystemDrv* TestFat32WithBootNoFat32(IDRFileNodeList* group, IDRDevice* device, IDRDataManager* dataManager,
                                           IDRTaskCtrl* task, IDRFileSystemDrv*, int mode, TEST_FAT32_PARA& para)
{
    if (!group || group->ListSize() < 2) return nullptr;
    TEST_FAT32_PARA best;
    SearchGroup(*group, para, nullptr, true, best);
    if (best.startSector == kUnknown) return nullptr;
    return Build(*group, best, eFat32Layout::WithBoot, 0, device, dataManager, task, mode);
}

}  // namespace NORV
