/*
 * Turns a macOS disk description (CDRMacDiskInfo) into bus, media, file-system and partition-type
 * codes and into the information nodes kept for devices and partitions. The bus and media kind
 * come from the first protocol row whose text occurs in the device protocol. The file system comes
 * from the upper-cased volume kind, volume type and media content, and the partition type from the
 * media content. GetDeviceInfoMac writes each value both as a node and into two caller structures,
 * with fixed heads and sectors per track and cylinders derived from the size. The two volume
 * lookups run inside TarskBased::Guarded and describe a volume found from a path or from a folder
 * descriptor.
 */
#include "devicemac/norv_mac_common.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <string>

#include "DataRecoveryCommon/DRInformationIds.h"
#include "DataRecoveryCommon/DRUtility.h"
#include "FileSystem/IDRFileSystem.h"
#include "TarskBased/TarskGuard.h"
#include "diskarb/DiskCatalog.h"

namespace NORV {

namespace {

// Index -1 selects whole-disk reporting: partition number -1, the whole-disk file-system type, and
// a volume name with vendor and model appended.
constexpr int kWholeDiskIndex = -1;

// Bus type codes: those of the Windows storage bus type enumeration.
enum eBusType : int {
    kBusNone = 0,
    kBusScsi = 1,
    kBusAtapi = 2,
    kBusAta = 3,
    kBusSsa = 5,
    kBusFibre = 6,
    kBusUsb = 7,
    kBusRaid = 8,
    kBusIscsi = 9,
    kBusSas = 10,
    kBusSata = 11,
    kBusSd = 12,
    kBusMmc = 13,
    kBusVirtual = 14,
};

// Media kind codes.
enum eMediaKind : int {
    kMediaMmcCard = 4,
    kMediaSdCard = 5,
    kMediaRemovable = 7,     // the interface treats it as removable
    kMediaFixedDisk = 8,     // a disk on a storage bus
    kMediaNotEjectable = 9,  // of no protocol known here, and not ejectable
    kMediaBridgedDisk = 10,  // a USB disk inside the machine, or a PCI disk outside it
    kMediaVirtual = 12,
    // Kinds that depend on the description rather than the protocol alone.
    kUsbMedia = -2,  // bridged inside the machine, else removable
    kPciMedia = -3,  // a fixed disk inside the machine, else bridged
};

// A row of kProtocols; the table order decides which row wins.
struct ProtocolRow {
    const char* contains;  // searched case-sensitively in the device protocol
    eBusType bus;
    eMediaKind media;
};

// First row whose text the protocol contains wins, so "SATA" precedes "ATA"
// and "ISCSI" precedes "SCSI". A PCI protocol is reported on the SATA bus.
// clang-format off
const ProtocolRow kProtocols[] = {
    {"SATA", kBusSata, kMediaFixedDisk},   {"ISCSI", kBusIscsi, kMediaFixedDisk},
    {"SCSI", kBusScsi, kMediaFixedDisk},   {"RAID", kBusRaid, kMediaFixedDisk},
    {"ATAPI", kBusAtapi, kMediaFixedDisk}, {"ATA", kBusAta, kMediaFixedDisk},
    {"USB", kBusUsb, kUsbMedia},           {"MMC", kBusMmc, kMediaMmcCard},
    {"SSA", kBusSsa, kMediaFixedDisk},     {"SAS", kBusSas, kMediaFixedDisk},
    {"FIB", kBusFibre, kMediaFixedDisk},   {"VIRTUAL", kBusVirtual, kMediaVirtual},
    {"SD", kBusSd, kMediaSdCard},          {"PCI", kBusSata, kPciMedia},
};
// clang-format on

const ProtocolRow* FindProtocol(const std::string& protocol)
{
    // Rows are tried in table order, not by where the text occurs. Example: "PCI-Express" matches
    // no row before "PCI" (the match is case-sensitive, so "ss" is not "SSA"), giving the SATA bus
    // and kPciMedia.
    for (const ProtocolRow& row : kProtocols)
        if (protocol.find(row.contains) != std::string::npos) return &row;
    return nullptr;
}

// A row of kPartitionTypes; the first row whose text the media content contains wins, so
// "Linux_RAID", "Linux_LVM" and "Linux_Swap" come before "Linux", and "DOS_FAT_16_S" before
// "DOS_FAT_16".
struct PartitionTypeRow {
    const char* contains;
    int type;
};

// clang-format off
const PartitionTypeRow kPartitionTypes[] = {
    {"Apple_HFS", 175},   {"Linux_RAID", 253},      {"Apple_Boot", 171},     {"Apple_Encrypted", 174},
    {"NetBSD", 169},      {"Apple_UFS", 168},       {"Apple_Rhapsody_UFS", 167}, {"OpenBSD", 166},
    {"FreeBSD", 165},     {"Linux_LVM", 142},       {"Linux_Swap", 130},     {"Linux", 131},
    {"Windows_LDM", 66},  {"Windows_FAT_16", 14},   {"Windows_FAT_32", 12},  {"Windows_NTFS", 7},
    {"DOS_FAT_16_S", 4},  {"DOS_FAT_32", 11},       {"DOS_FAT_16", 6},       {"DOS_FAT_12", 1},
};
// clang-format on

long long SectorBytes(const CDRMacDiskInfo* disk)
{
    // A block size of zero or less falls back to the default, so the divisions by the sector size
    // below never divide by zero.
    return disk->m_iMediaBlockSize > 0 ? disk->m_iMediaBlockSize : kDefaultBytesPerSector;
}

// Whole cylinders of the default heads and sectors per track, rounded up.
long long Cylinders(long long sizeBytes, long long sectorBytes)
{
    // With a cylinder of C bytes, a size of 3C gives 3 and a size of 3C+1 gives 4; a negative size
    // counts as 0.
    const unsigned long long cylinderBytes =
        static_cast<unsigned long long>(sectorBytes) * kDefaultHeads * kDefaultSectorsPerTrack;
    const unsigned long long size = sizeBytes > 0 ? static_cast<unsigned long long>(sizeBytes) : 0;
    return static_cast<long long>(size / cylinderBytes + (size % cylinderBytes != 0 ? 1 : 0));
}

// Cut so that the terminating zero stays.
template <size_t N>
void CopyText(char (&field)[N], const std::string& text)
{
    // Example: a 4-byte field given "ABCDE" holds "ABC" and the zero.
    const size_t n = std::min(text.size(), N - 1);
    std::memcpy(field, text.data(), n);
    field[n] = '\0';
}

bool ContainsAny(std::initializer_list<const std::string*> texts, const char* what)
{
    // Case-sensitive; GetFileSystemTypeMac upper-cases its copies before calling.
    for (const std::string* text : texts)
        if (text->find(what) != std::string::npos) return true;
    return false;
}

}  // namespace

int GetBusTypeMac(CDRMacDiskInfo* disk)
{
    // A null disk and an unmatched protocol both give 0, kBusNone.
    if (disk == nullptr) return 0;
    const ProtocolRow* row = FindProtocol(disk->m_strDeviceProtocol);
    return row ? row->bus : kBusNone;
}

int GetMediaTypeMac(CDRMacDiskInfo* disk)
{
    // A null disk gives 0, which is none of the media kinds.
    if (disk == nullptr) return 0;
    const ProtocolRow* row = FindProtocol(disk->m_strDeviceProtocol);
    // With no matching protocol, only ejectability decides.
    if (row == nullptr) return disk->m_bIsMediaEjectable ? kMediaRemovable : kMediaNotEjectable;
    if (row->media == kUsbMedia) return disk->m_bIsDeviceInternel ? kMediaBridgedDisk : kMediaRemovable;
    if (row->media == kPciMedia) return disk->m_bIsDeviceInternel ? kMediaFixedDisk : kMediaBridgedDisk;
    return row->media;
}

int GetFileSystemTypeMac(CDRMacDiskInfo* disk)
{
    if (disk == nullptr) return -1;
    // Copies are upper-cased, so matching ignores case and the disk's strings stay unchanged.
    std::string k = disk->m_strVolumekind, t = disk->m_strVolumeType, c = disk->m_strMediaContent;
    MakeCStringUpper(k);
    MakeCStringUpper(t);
    MakeCStringUpper(c);
    // An APFS slice is also known by its GPT type, so that a container whose
    // first superblock is damaged still reaches the APFS reader, which looks
    // for the checkpoints.
    if (ContainsAny({&k, &t}, "APFS") || ContainsAny({&c}, "7C3457EF-0000-11AA-AA11-ACEC4365300011AA") ||
        ContainsAny({&c}, "7C3457EF-0000-11AA-AA11-00306543ECAC"))
        return kFileSystemApfs;
    // Tests run APFS, FAT32, exFAT, NTFS in that order, and the first match wins; in the media
    // content FAT32 is looked for as "FAT_32".
    if (ContainsAny({&k, &t}, "FAT32") || ContainsAny({&c}, "FAT_32")) return kFileSystemFat32;
    for (const char* exfat : {"EXFAT", "EX-FAT", "EX_FAT"})
        if (ContainsAny({&k, &t, &c}, exfat)) return kFileSystemExfat;
    if (ContainsAny({&k, &t, &c}, "NTFS")) return kFileSystemNtfs;
    return kFileSystemUnknown;
}

int GetPartitionTypeMac(CDRMacDiskInfo* disk)
{
    if (disk == nullptr) return -1;
    for (const PartitionTypeRow& row : kPartitionTypes)
        if (disk->m_strMediaContent.find(row.contains) != std::string::npos) return row.type;
    // Content that matches no row gives this fallback.
    return 5;
}

// These report fixed values whatever the disk says.
int GetForDriveTypeMac(CDRMacDiskInfo* disk) { return disk == nullptr ? -1 : 0; }
int GetStorageTypeMac(CDRMacDiskInfo*) { return 0; }
long long GetFreeSpaceSizeMac(CDRMacDiskInfo*) { return 0; }

bool GetDeviceInfoMac(IDRInformation* device, CDRMacDiskInfo* disk, NORV_DEVICE_INFORMATION& geometry,
                      tagDevice_Information& record)
{
    // With either pointer null, nothing is written to the outputs.
    if (device == nullptr || disk == nullptr) return false;
    const long long bps = SectorBytes(disk);
    geometry.described = 1;

    const int media = GetMediaTypeMac(disk);
    device->AddNode(kDeviceInfoMediaType, static_cast<long long>(media));
    geometry.mediaType = media;
    record.mediaType = media;

    // The removable flag follows ejectability alone, so it can differ from a media kind of
    // kMediaRemovable derived from a USB protocol.
    const bool removable = disk->m_bIsMediaEjectable;
    device->AddNode(kDeviceInfoRemovable, removable ? 1LL : 0LL);
    geometry.removable = removable;
    record.removable = removable;

    const int bus = GetBusTypeMac(disk);
    device->AddNode(kDeviceInfoBusType, static_cast<long long>(bus));
    geometry.busType = bus;
    record.busType = static_cast<uint16_t>(bus);

    device->AddNode(kDeviceInfoIdentifier, disk->m_strUUIDDevice);
    CopyText(record.deviceGuid, disk->m_strUUIDDevice);
    device->AddNode(kDeviceInfoVendor, disk->m_strDeviceVendor);
    CopyText(record.vendor, disk->m_strDeviceVendor);
    device->AddNode(kDeviceInfoModel, disk->m_strDeviceModel);
    CopyText(record.model, disk->m_strDeviceModel);

    // Heads and sectors per track are the defaults, not values read from the disk.
    device->AddNode(kDeviceInfoHeads, static_cast<long long>(kDefaultHeads));
    device->AddNode(kDeviceInfoSectorsPerTrack, static_cast<long long>(kDefaultSectorsPerTrack));
    device->AddNode(kDeviceInfoBytesPerSector, bps);
    geometry.heads = record.heads = kDefaultHeads;
    geometry.sectorsPerTrack = record.sectorsPerTrack = kDefaultSectorsPerTrack;
    geometry.bytesPerSector = record.bytesPerSector = static_cast<uint32_t>(bps);

    device->AddNode(kDeviceInfoSizeBytes, disk->m_iMediaSize);
    geometry.size = static_cast<unsigned long long>(disk->m_iMediaSize);
    record.size = disk->m_iMediaSize;

    // Rounded up, so a partial last cylinder counts.
    const long long cylinders = Cylinders(disk->m_iMediaSize, bps);
    device->AddNode(kDeviceInfoCylinders, cylinders);
    geometry.cylinders = static_cast<unsigned long long>(cylinders);
    record.cylinders = cylinders;

    const int driveType = GetForDriveTypeMac(disk);
    device->AddNode(kDeviceInfoDriveType, static_cast<long long>(driveType));
    record.driveType = static_cast<uint16_t>(driveType);
    return true;
}

bool GetPartitionInfoMac(IDRInformation* partition, CDRMacDiskInfo* disk, int diskNumber, int partitionIndex, int)
{
    if (partition == nullptr || disk == nullptr) return false;
    const long long bps = SectorBytes(disk);
    const bool whole = partitionIndex == kWholeDiskIndex;
    partition->AddNode(kPartitionInfoDiskNumber, static_cast<long long>(diskNumber));
    partition->AddNode(kPartitionInfoDriveType, 0LL);
    partition->AddNode(kPartitionInfoHeads, static_cast<long long>(kDefaultHeads));
    partition->AddNode(kPartitionInfoSectorsPerTrack, static_cast<long long>(kDefaultSectorsPerTrack));
    partition->AddNode(kPartitionInfoBytesPerSector, bps);
    partition->AddNode(kPartitionInfoCylinders, Cylinders(disk->m_iMediaSize, bps));
    partition->AddNode(kPartitionInfoPartitionNumber, whole ? -1LL : disk->m_partitionId);
    // The start is the media base offset less the adjustment; dividing by the sector size drops
    // any partial sector.
    const long long start = disk->m_iMediaBaseOffset - disk->GetBaseAdjustment();
    partition->AddNode(kPartitionInfoStartOffset, start);
    partition->AddNode(kPartitionInfoStartSector, start / bps);
    partition->AddNode(kPartitionInfoSizeBytes, disk->m_iMediaSize);
    // Truncating division: a trailing partial sector is not counted.
    partition->AddNode(kPartitionInfoSectorCount, disk->m_iMediaSize / bps);
    partition->AddNode(kPartitionInfoVolumeId, disk->m_strUUIDVolume);
    partition->AddNode(kPartitionInfoMediaGuid, disk->m_uuidMedia, 16);
    partition->AddNode(kPartitionInfoDeviceGuid, disk->m_guidDevice, 16);
    partition->AddNode(kPartitionInfoVolumeGuid, disk->m_uuidVolume, 16);
    const int fileSystem = whole ? static_cast<int>(kFileSystemWholeDisk) : GetFileSystemTypeMac(disk);
    partition->AddNode(kPartitionInfoFileSystemType, static_cast<long long>(fileSystem));
    // The parts are joined with no separator.
    partition->AddNode(
        kPartitionInfoVolumeName,
        whole ? disk->m_strVolumeName + disk->m_strDeviceVendor + disk->m_strDeviceModel : disk->m_strVolumeName);
    partition->AddNode(kPartitionInfoMediaName, disk->m_strMediaName);
    return true;
}

namespace {

// What GetDeviceInfoFromVolumePath tells of a described volume.
bool TellVolume(CDRMacDiskInfo& volume, unsigned long long* start, unsigned long long* size, unsigned char* volumeId,
                unsigned char* mediaId, unsigned char* deviceId, long long* fileSystem)
{
    // An invalid description writes nothing; each null output pointer is skipped. The start is the
    // raw base offset, without the adjustment GetPartitionInfoMac subtracts.
    if (!volume.IsValid()) return false;
    if (start != nullptr) *start = static_cast<unsigned long long>(volume.m_iMediaBaseOffset);
    if (size != nullptr) *size = static_cast<unsigned long long>(volume.m_iMediaSize);
    if (volumeId != nullptr) std::memcpy(volumeId, volume.m_uuidVolume, 16);
    if (mediaId != nullptr) std::memcpy(mediaId, volume.m_uuidMedia, 16);
    if (deviceId != nullptr) std::memcpy(deviceId, volume.m_guidDevice, 16);
    if (fileSystem != nullptr) *fileSystem = GetFileSystemTypeMac(&volume);
    return true;
}

}  // namespace

bool GetDeviceInfoFromVolumePath(const char* path, unsigned long long* start, unsigned long long* size,
                                 unsigned char* volumeId, unsigned char* mediaId, unsigned char* deviceId,
                                 long long* fileSystem)
{
    return TarskBased::Guarded(TARSK_HERE, false, [&] {
        // A null path gives false.
        if (path == nullptr) return false;
        CDRMacDiskInfo volume(path, 0, false);
        return TellVolume(volume, start, size, volumeId, mediaId, deviceId, fileSystem);
    });
}

bool GetDeviceInfoOfFolder(int folderFd, unsigned char* volumeId, unsigned char* mediaId, unsigned char* deviceId,
                           long long* fileSystem)
{
    return TarskBased::Guarded(TARSK_HERE, false, [&] {
        // A folder lies on a mounted disk, never on a listed image: none is
        // opened, as the destination is checked at each key typed.
        const std::optional<diskarb::DiskDescription> described =
            diskarb::CDiskCatalog(diskarb::CatalogRoots()).DescribeVolumeOfFolder(folderFd);
        // A folder whose volume cannot be described gives false.
        if (!described) return false;
        CDRMacDiskInfo volume(*described);
        // Start and size are not reported for a folder.
        return TellVolume(volume, nullptr, nullptr, volumeId, mediaId, deviceId, fileSystem);
    });
}

}  // namespace NORV
