/*
 * Works out where a lost NTFS volume lay from a group of carved MFT-record nodes, optionally
 * beside a volume a given driver already mounts, and builds a driver over a boot sector written
 * for that place. TestNtfsVolume reads the given volume and the device, then reads the group's
 * head records into a geometry: records 0 and 1 together place the volume by themselves, while a
 * lone record needs the mode bits. UnknownVolume or KnownVolume turn that geometry into a
 * TEST_NTFS_PARA. MakeFileSystemDrv checks the result with IsBuildable, writes the boot fields and
 * hands them to MakeLostVolumeDrv. A group that matches the given NTFS volume exactly returns the
 * given driver instead of building a new one.
 */
#include "Scaner/DRLostNtfsVolume.h"

#include <cstring>
#include <vector>

#include "ByteSpan.h"
#include "Common/CDRRefPtr.h"
#include "FileParser/IDRFileNode.h"
#include "FileParser/IDRFileNodeList.h"
#include "FileSystem/CDRFileSystemNtfs.h"
#include "FileSystem/IDRFileSystem.h"
#include "Scaner/DRLostVolume.h"
#include "Scaner/IDRFileSystemDrv.h"

namespace NORV {

namespace {

constexpr uint64_t kUnknown = ~0ull;
// When set, no given boot sector is used: a lone record keeps an unknown start and only
// UnknownVolume places the volume.
constexpr int kModeUnknownVolume = 0x10;
// Lets a lone record be placed as if the MFT sat at kDefaultMftCluster.
constexpr int kModeDefaultPlace = 0x40;
// Beside a given volume, lets a lone record be built with no MFT place at all (mftSector,
// mftCluster and mirrorCluster all 0).
constexpr int kModeGivenPlace = 0x400;
// Asks KnownVolume to run a pair's volume to the device's end even when its start equals the given
// boot sector; it is also set on the result whenever a pair's start differs.
constexpr int kModeOwnStart = 0x08;
// Set on the result when records 0 and 1 placed the volume.
constexpr int kModeFromPair = 0x80;
// Where the format tools put the MFT of a large volume, in clusters.
constexpr uint64_t kDefaultMftCluster = 786432;
constexpr uint64_t kDefaultMirrorCluster = 2;
// A group of this many records holds the MFT's own; fewer are its mirror's copies.
constexpr int kMftGroupSize = 5;
// Custom info layout read here: cluster bytes at 0, record bytes at 4, record number at 16, first
// cluster at 32.
constexpr size_t kRecordInfoBytes = 40;
// The MFT cluster in the 80 parameter bytes from boot byte 11.
constexpr size_t kBpbMftCluster = 0x30 - 11;

// What an MFT-record node says of itself.
struct tagRecordInfo {
    int32_t bytesPerCluster = 0;
    int32_t recordBytes = 0;
    uint64_t recordNumber = kUnknown;
    uint64_t firstCluster = kUnknown;
};

tagRecordInfo RecordInfoOf(IDRFileNode& node)
{
    uint8_t bytes[kRecordInfoBytes] = {};
    // Bytes 16 to 39 start as all ones, so a node that fills fewer bytes leaves the record number
    // and first cluster at kUnknown; the zeroed sizes are rejected later by ReadGroup.
    std::memset(bytes + 16, 0xFF, 24);
    node.GetCustomInfo(bytes, sizeof(bytes));
    const ByteSpan b(bytes, sizeof(bytes));
    tagRecordInfo info;
    info.bytesPerCluster = static_cast<int32_t>(ReadLe32(b, 0));
    info.recordBytes = static_cast<int32_t>(ReadLe32(b, 4));
    info.recordNumber = ReadLe64(b, 16);
    info.firstCluster = ReadLe64(b, 32);
    return info;
}

// The given driver's volume as far as the test compares with it.
struct tagGivenVolume {
    bool present = false;
    bool ntfs = false;
    uint64_t bootSector = kUnknown;
    uint64_t sectorCount = 0;
    uint64_t clusterBytes = 0;
    uint64_t recordBytes = 0;
    uint64_t mftCluster = 0;
};

// True with present left false when there is no driver or no file system; false only when the
// sector size is not one a lost volume may have.
bool ReadGiven(IDRFileSystemDrv* given, tagGivenVolume& out)
{
    CDRRefPtr<IDRFileSystem> fileSystem =
        given ? CDRRefPtr<IDRFileSystem>::Adopt(given->GetFileSystem()) : CDRRefPtr<IDRFileSystem>();
    if (!fileSystem) return true;
    const int bytesPerSector = fileSystem->GetBytesPerSector();
    if (!IsLostVolumeSectorSize(bytesPerSector)) return false;
    out.present = true;
    out.bootSector = fileSystem->GetBootSector();
    out.sectorCount = fileSystem->GetCountSector();
    out.ntfs = fileSystem->GetFileSystemType() == kFileSystemNtfs;
    // For another file system the NTFS fields stay 0, and IsGivenVolume also checks ntfs, so such
    // a volume never matches.
    if (!out.ntfs) return true;
    out.clusterBytes = static_cast<uint64_t>(fileSystem->GetSectorsPerCluser()) * static_cast<uint64_t>(bytesPerSector);
    uint8_t bpb[80] = {};
    fileSystem->GetBpb(bpb, sizeof(bpb));
    // The parameter bytes start at boot byte 11, so the MFT cluster at boot byte 0x30 sits at
    // index 37 here.
    out.mftCluster = ReadLe64(ByteSpan(bpb, sizeof(bpb)), kBpbMftCluster);
    // recordBytes stays 0 for any other file system class; ReadGroup rejects a zero record size,
    // so IsGivenVolume cannot match then.
    if (auto* ntfs = dynamic_cast<CDRFileSystemNtfs*>(fileSystem.Get())) out.recordBytes = ntfs->GetMftRecordSize();
    return true;
}

// The geometry the head records give.
struct tagGroupGeometry {
    bool pair = false;
    uint64_t bytesPerCluster = 0;
    uint64_t recordBytes = 0;
    uint64_t headPosition = 0;
    uint64_t headRecord = 0;
    uint64_t start = kUnknown;
    uint64_t mftSector = kUnknown;
    uint64_t mftCluster = kUnknown;
    uint64_t mirrorCluster = kUnknown;
};

// Records 0 and 1 of one geometry: the MFT's own (five or more records) place
// the volume by the MFT's cluster, the mirror's copies by the mirror's.
bool PlacePair(const tagRecordInfo& head, const tagRecordInfo& second, int groupSize, unsigned deviceBytesPerSector,
               tagGroupGeometry& out)
{
    // Example: 4096-byte clusters, MFT at cluster 4, a group of five or more, head at byte
    // 1,064,960, so start = (1,064,960 - 16,384) / 512 = 2048 and mftSector = 2080. With mirror
    // copies at cluster 2 and the head at byte 1,056,768, start is again 2048, and mftSector =
    // 16,384 / 512 + 2048 = 2080.
    out.pair = true;
    out.mftCluster = head.firstCluster;
    out.mirrorCluster = second.firstCluster;
    const uint64_t anchorCluster = groupSize >= kMftGroupSize ? out.mftCluster : out.mirrorCluster;
    unsigned long long anchorBytes = 0;
    unsigned long long mftBytes = 0;
    // Rejects an anchor that would lie before device byte 0 and any cluster product that overflows
    // 64 bits.
    if (__builtin_mul_overflow(out.bytesPerCluster, anchorCluster, &anchorBytes) || anchorBytes > out.headPosition ||
        __builtin_mul_overflow(out.bytesPerCluster, out.mftCluster, &mftBytes)) {
        return false;
    }
    out.start = (out.headPosition - anchorBytes) / deviceBytesPerSector;
    out.mftSector = groupSize >= kMftGroupSize ? out.headPosition / deviceBytesPerSector
                                               : mftBytes / deviceBytesPerSector + out.start;
    return out.mftSector >= out.start;
}

// With a second node, the two must be records 0 and 1 with equal cluster and record sizes. A lone
// head keeps its record number for PlaceLoneRecord and takes the given boot sector as its start
// unless kModeUnknownVolume is set.
bool ReadGroup(IDRFileNodeList& group, const tagGivenVolume& given, int mode, unsigned deviceBytesPerSector,
               tagGroupGeometry& out)
{
    CDRRefPtr<IDRFileNode> head = HeadNodeOf(group);
    if (!head) return false;
    const tagRecordInfo first = RecordInfoOf(*head);
    out.headPosition = head->GetNodePosition();
    out.headRecord = first.recordNumber;
    CDRRefPtr<IDRFileNode> next = NodeAfter(group, head.Get());
    if (next) {
        const tagRecordInfo second = RecordInfoOf(*next);
        if (first.recordNumber != 0 || second.recordNumber != 1 || first.bytesPerCluster <= 0 ||
            first.bytesPerCluster != second.bytesPerCluster || first.recordBytes <= 0 ||
            first.recordBytes != second.recordBytes) {
            return false;
        }
        out.bytesPerCluster = static_cast<uint64_t>(first.bytesPerCluster);
        out.recordBytes = static_cast<uint64_t>(first.recordBytes);
        // The group's size decides whether the pair is anchored by the MFT's cluster or by the
        // mirror's.
        return PlacePair(first, second, group.ListSize(), deviceBytesPerSector, out);
    }
    if (first.bytesPerCluster <= 0 || first.recordBytes <= 0) return false;
    out.bytesPerCluster = static_cast<uint64_t>(first.bytesPerCluster);
    out.recordBytes = static_cast<uint64_t>(first.recordBytes);
    out.start = (mode & kModeUnknownVolume) ? kUnknown : given.bootSector;
    return true;
}

void TakeGeometry(const tagGroupGeometry& geometry, TEST_NTFS_PARA& para)
{
    para.mftSector = geometry.mftSector;
    para.mftCluster = geometry.mftCluster;
    para.mirrorCluster = geometry.mirrorCluster;
    para.startSector = geometry.start;
}

// A lone record placed from the group alone: by the default MFT cluster when
// it lies far enough in, else by an MFT in cluster 1. A record closer to the
// device's start than that has no place: an MFT in cluster 2 would have to
// begin before the device's first sector.
bool PlaceLoneRecord(const tagGroupGeometry& geometry, unsigned deviceBytesPerSector, TEST_NTFS_PARA& para)
{
    // offset is the byte distance from record 0 back to the head record, so position - offset is
    // where the MFT begins.
    unsigned long long offset = 0;
    unsigned long long defaultBytes = 0;
    if (__builtin_mul_overflow(geometry.recordBytes, geometry.headRecord, &offset) ||
        __builtin_mul_overflow(geometry.bytesPerCluster, kDefaultMftCluster, &defaultBytes)) {
        return false;
    }
    const uint64_t position = geometry.headPosition;
    const uint64_t perCluster = static_cast<uint64_t>(para.sectorsPerCluster);
    if (offset > position) return false;
    para.mftSector = (position - offset) / deviceBytesPerSector;
    // Example: 1024-byte records, head record 5 at byte 3,221,235,712, 4096-byte clusters (8
    // sectors): the MFT begins at byte 3,221,230,592, sector 6,291,466, which is past 786432
    // clusters, so startSector = 6,291,466 - 6,291,456 = 10.
    if (position - offset >= defaultBytes) {
        para.mftCluster = kDefaultMftCluster;
        para.mirrorCluster = kDefaultMirrorCluster;
        para.startSector = para.mftSector - perCluster * kDefaultMftCluster;
        return true;
    }
    // The MFT is taken to sit in cluster 1 with the mirror in cluster 0, which needs at least one
    // cluster in front of it.
    if (position - offset >= geometry.bytesPerCluster) {
        para.mftCluster = 1;
        para.mirrorCluster = 0;
        para.startSector = para.mftSector - perCluster;
        return true;
    }
    return false;
}

// Either way the volume runs from its start to the device's last sector; a lone record is placed
// only when kModeDefaultPlace is set.
bool UnknownVolume(const tagGroupGeometry& geometry, int mode, unsigned deviceBytesPerSector,
                   unsigned long long deviceSectors, TEST_NTFS_PARA& para)
{
    if (geometry.pair) {
        TakeGeometry(geometry, para);
        para.mode |= kModeFromPair;
    } else if (!(mode & kModeDefaultPlace) || !PlaceLoneRecord(geometry, deviceBytesPerSector, para)) {
        return false;
    } else {
        para.mode |= 0x308;
    }
    if (para.startSector >= deviceSectors) return false;
    para.sectorCount = deviceSectors - para.startSector;
    return true;
}

// A pair keeps its own start and runs to the device's end when it disagrees with the given boot or
// kModeOwnStart is set; otherwise it takes the given sector count. A lone record takes the given
// volume's place, and kModeDefaultPlace is tried before kModeGivenPlace.
bool KnownVolume(const tagGroupGeometry& geometry, const tagGivenVolume& given, int mode,
                 unsigned long long deviceSectors, TEST_NTFS_PARA& para)
{
    if (geometry.pair) {
        TakeGeometry(geometry, para);
        if (geometry.start != given.bootSector || (mode & kModeOwnStart)) {
            if (geometry.start >= deviceSectors) return false;
            para.sectorCount = deviceSectors - geometry.start;
            para.mode |= kModeOwnStart;
        } else {
            para.sectorCount = given.sectorCount;
        }
        para.mode |= kModeFromPair;
        return true;
    }
    para.startSector = given.bootSector;
    para.sectorCount = given.sectorCount;
    if (mode & kModeDefaultPlace) {
        unsigned long long offset = 0;
        if (__builtin_mul_overflow(static_cast<uint64_t>(para.sectorsPerCluster), kDefaultMftCluster, &offset) ||
            __builtin_add_overflow(given.bootSector, offset, &para.mftSector)) {
            return false;
        }
        para.mftCluster = kDefaultMftCluster;
        para.mirrorCluster = kDefaultMirrorCluster;
        para.mode |= 0x200;
        return true;
    }
    if (mode & kModeGivenPlace) {
        para.mftSector = para.mftCluster = para.mirrorCluster = 0;
        para.mode |= 0x300;
        return true;
    }
    return false;
}

// Only a pair whose cluster size, record size, MFT cluster and start all equal the given NTFS
// volume's counts as that volume.
bool IsGivenVolume(const tagGroupGeometry& geometry, const tagGivenVolume& given)
{
    return given.ntfs && geometry.pair && geometry.bytesPerCluster == given.clusterBytes &&
           geometry.recordBytes == given.recordBytes && geometry.mftCluster == given.mftCluster &&
           geometry.start == given.bootSector;
}

// Little-endian, low byte first: value 0x1234 with width 2 writes 0x34 then 0x12.
void PutLe(std::vector<uint8_t>& bytes, size_t offset, uint64_t value, size_t width)
{
    for (size_t k = 0; k < width; ++k) bytes[offset + k] = static_cast<uint8_t>(value >> (8 * k));
}

// Whether the boot sector written from the geometry puts the MFT where the
// records lie, every field within its width.
bool IsBuildable(const TEST_NTFS_PARA& para)
{
    const uint64_t perCluster = static_cast<uint64_t>(para.sectorsPerCluster);
    if (!IsLostVolumeSectorSize(para.bytesPerSector) || para.bytesPerSector > 32768 || perCluster == 0 ||
        perCluster > 128 || para.recordBytes <= 0 || para.startSector == kUnknown || para.sectorCount == 0) {
        return false;
    }
    // The lone record placed by the given volume alone names no MFT.
    if (para.mftCluster == 0 && para.mftSector == 0) return true;
    unsigned long long offset = 0;
    return !__builtin_mul_overflow(perCluster, para.mftCluster, &offset) && para.mftSector >= para.startSector &&
           para.mftSector - para.startSector == offset && offset < para.sectorCount;
}

}  // namespace

// Positive is clusters per record; negative n means a record of 2^-n bytes. Example: 4096-byte
// records in 1024-byte clusters give 4, and 1024-byte records in 4096-byte clusters give -10. A
// size that is not a power of two rounds up, so 1536 gives -11.
int8_t NtfsClustersPerRecord(uint64_t recordBytes, uint64_t clusterBytes)
{
    if (clusterBytes != 0 && recordBytes >= clusterBytes && recordBytes % clusterBytes == 0 &&
        recordBytes / clusterBytes <= 127) {
        return static_cast<int8_t>(recordBytes / clusterBytes);
    }
    for (int shift = 0; shift < 32; ++shift) {
        if ((1ull << shift) >= recordBytes) return static_cast<int8_t>(-shift);
    }
    // Reached only for records larger than 2^31 bytes.
    return -10;
}

IDRFileSystemDrv* MakeFileSystemDrv(const TEST_NTFS_PARA& para, IDRDevice* device, IDRDataManager* dataManager,
                                    IDRTaskCtrl* task, unsigned long long lowestNodeSector)
{
    if (!dataManager || !device || !task || !IsBuildable(para)) return nullptr;
    tagLostVolumePlace place;
    place.fileSystemType = kFileSystemNtfs;
    place.startSector = para.startSector;
    place.sectorCount = para.sectorCount;
    place.lowestNodeSector = lowestNodeSector;
    place.boot.assign(512, 0);
    const uint64_t clusterBytes =
        static_cast<uint64_t>(para.sectorsPerCluster) * static_cast<uint64_t>(para.bytesPerSector);
    PutLe(place.boot, 0x0B, static_cast<uint64_t>(para.bytesPerSector), 2);
    PutLe(place.boot, 0x0D, static_cast<uint64_t>(para.sectorsPerCluster), 1);
    PutLe(place.boot, 0x28, para.sectorCount, 8);
    PutLe(place.boot, 0x30, para.mftCluster, 8);
    PutLe(place.boot, 0x38, para.mirrorCluster, 8);
    const int32_t perRecord = NtfsClustersPerRecord(static_cast<uint64_t>(para.recordBytes), clusterBytes);
    // The int32 cast sign-extends, so -10 is written as bytes F6 FF FF FF.
    PutLe(place.boot, 0x40, static_cast<uint32_t>(perRecord), 4);
    return MakeLostVolumeDrv(place, device, dataManager, task, static_cast<int>(para.mode));
}

IDRFileSystemDrv* TestNtfsVolume(IDRFileNodeList* group, IDRFileSystemDrv* given, IDRDevice* device,
                                 IDRDataManager* dataManager, IDRTaskCtrl* task, int mode)
{
    tagGivenVolume volume;
    if (!group || !ReadGiven(given, volume)) return nullptr;
    unsigned int bytesPerSector = 0;
    unsigned long long deviceSectors = 0;
    if (!ReadLostVolumeDevice(device, bytesPerSector, deviceSectors)) return nullptr;
    tagGroupGeometry geometry;
    if (!ReadGroup(*group, volume, mode, bytesPerSector, geometry)) return nullptr;
    // Record sizes must be whole kilobytes, and the cluster a whole number of 512-byte units and
    // of device sectors, so sectorsPerCluster below divides exactly.
    if (geometry.recordBytes % 1024 != 0 || geometry.bytesPerCluster % 512 != 0 ||
        geometry.bytesPerCluster % bytesPerSector != 0) {
        return nullptr;
    }
    TEST_NTFS_PARA para;
    para.bytesPerSector = static_cast<int32_t>(bytesPerSector);
    para.sectorsPerCluster = static_cast<int32_t>(geometry.bytesPerCluster / bytesPerSector);
    para.recordBytes = static_cast<int32_t>(geometry.recordBytes);
    para.mode = mode;
    if (mode & kModeUnknownVolume) {
        if (!UnknownVolume(geometry, mode, bytesPerSector, deviceSectors, para)) return nullptr;
    } else {
        // The group is the given volume itself, so the given driver is returned instead of a new
        // one.
        if (IsGivenVolume(geometry, volume)) return CDRRefPtr<IDRFileSystemDrv>::Share(given).Detach();
        if (!KnownVolume(geometry, volume, mode, deviceSectors, para)) return nullptr;
    }
    // The lowest node sector comes from the group's smallest byte offset in device sectors.
    return MakeFileSystemDrv(para, device, dataManager, task, group->GetMinOffset() / bytesPerSector);
}

}  // namespace NORV
