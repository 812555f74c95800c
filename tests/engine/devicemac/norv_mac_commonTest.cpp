/*
 * Checks the code that turns a macOS disk description, a CDRMacDiskInfo, into the engine's codes
 * and records. Bus, media, file-system and partition-type codes are derived from its protocol,
 * kind, type and content strings, and GetDeviceInfoMac and GetPartitionInfoMac fill device and
 * partition stores and records. The table tests set fields on an empty description. The
 * sample-machine tests build descriptions from a disk catalog of a fixed tree and compare whole
 * records byte for byte. The last test asks the running machine about the volume that holds a
 * temporary folder. Null descriptions and null stores must fail without writing anything.
 */
#include "devicemac/norv_mac_common.h"

#include <gtest/gtest.h>

#include <cstring>

#include "Common/CDRInformation.h"
#include "Common/CDRPartition.h"
#include "DataRecoveryCommon/DRInformationIds.h"
#include "DiskImageTools.h"
#include "FileSystem/IDRFileSystem.h"
#include "SampleDisks.h"
#include "diskarb/DiskCatalog.h"

using namespace NORV;

namespace {

// A description with no name, base 0 and true as its third argument; the tests set its fields
// directly.
CDRMacDiskInfo Empty() { return CDRMacDiskInfo(nullptr, 0, true); }

TEST(ProtocolCodes, BusAndMediaKindFollowTheFirstTextTheProtocolContains)
{
    struct Case {
        const char* protocol;
        bool internal;
        bool ejectable;
        int bus;
        int media;
    };
    // SATA gives 11, not the 3 of ATA that it contains, and ISCSI is not read as SCSI; matching is
    // case-sensitive, as Secure Digital and Virtual Interface show; media also depends on internal
    // and ejectable, so USB gives 10 inside and 7 outside.
    const Case kCases[] = {
        {"SATA", true, false, 11, 8},
        {"ISCSI", true, false, 9, 8},
        {"SCSI", true, false, 1, 8},
        {"RAID", true, false, 8, 8},
        {"ATAPI", true, false, 2, 8},
        {"ATA", true, false, 3, 8},
        {"USB", true, false, 7, 10},
        {"USB", false, true, 7, 7},
        {"MMC", false, true, 13, 4},
        {"SSA", true, false, 5, 8},
        {"SAS", true, false, 10, 8},
        {"FIBRE", true, false, 6, 8},
        {"VIRTUAL", false, false, 14, 12},
        {"SD", false, true, 12, 5},
        {"PCI-Express", true, false, 11, 8},
        {"PCI-Express", false, false, 11, 10},
        {"Secure Digital", false, true, 0, 7},  // no upper-case SD in it
        {"Secure Digital", false, false, 0, 9},
        {"Virtual Interface", false, false, 0, 9},
        {"", false, true, 0, 7},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.protocol) + (c.internal ? " internal" : " external"));
        CDRMacDiskInfo disk = Empty();
        disk.m_strDeviceProtocol = c.protocol;
        disk.m_bIsDeviceInternel = c.internal;
        disk.m_bIsMediaEjectable = c.ejectable;
        EXPECT_EQ(GetBusTypeMac(&disk), c.bus);
        EXPECT_EQ(GetMediaTypeMac(&disk), c.media);
    }
    // A null description gives 0 for both bus and media.
    EXPECT_EQ(GetBusTypeMac(nullptr), 0);
    EXPECT_EQ(GetMediaTypeMac(nullptr), 0);
}

TEST(FileSystemCodes, KindTypeAndContentNameTheFileSystem)
{
    struct Case {
        const char* kind;
        const char* type;
        const char* content;
        int expected;
    };
    // msdos counts as FAT32 only when the type names FAT32; content EX-FAT and Ex_Fat both give
    // exFAT; a kind of exfat wins over content that names NTFS.
    const Case kCases[] = {
        {"msdos", "MS-DOS (FAT32)", "", kFileSystemFat32},
        {"msdos", "MS-DOS (FAT16)", "", kFileSystemUnknown},
        {"ntfs", "", "", kFileSystemNtfs},
        {"ntfs3", "", "", kFileSystemNtfs},  // a mounted volume the probe did not know
        {"apfs", "", "", kFileSystemApfs},
        {"exfat", "ExFAT", "", kFileSystemExfat},
        {"", "", "EX-FAT", kFileSystemExfat},
        {"", "", "Ex_Fat", kFileSystemExfat},
        {"", "", "", kFileSystemUnknown},
        {"", "", "7C3457EF-0000-11AA-AA11-ACEC4365300011AA", kFileSystemApfs},
        {"", "", "7C3457EF-0000-11AA-AA11-00306543ECAC", kFileSystemApfs},  // the APFS GPT type
        {"", "", "Windows_FAT_32", kFileSystemFat32},
        {"", "", "Windows_NTFS", kFileSystemNtfs},
        {"exfat", "", "Windows_NTFS", kFileSystemExfat},  // exFAT also lives in type 07 slices
        {"ext4", "", "0FC63DAF-8483-4772-8E79-3D69D8477DE4", kFileSystemUnknown},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.kind) + "/" + c.type + "/" + c.content);
        CDRMacDiskInfo disk = Empty();
        disk.m_strVolumekind = c.kind;
        disk.m_strVolumeType = c.type;
        disk.m_strMediaContent = c.content;
        EXPECT_EQ(GetFileSystemTypeMac(&disk), c.expected);
    }
    // A null description gives -1 here, where the protocol functions give 0.
    EXPECT_EQ(GetFileSystemTypeMac(nullptr), -1);
}

TEST(PartitionTypeCodes, ContentNamesGiveTheirTypeByte)
{
    // clang-format off
    const std::pair<const char*, int> kCases[] = {
        {"Apple_HFS", 175}, {"Linux_Swap", 130}, {"Linux", 131},        {"Windows_NTFS", 7},
        {"DOS_FAT_16_S", 4}, {"DOS_FAT_32", 11}, {"Windows_FAT_32", 12}, {"0x99", 5},
    };
    // clang-format on
    for (const auto& [content, type] : kCases) {
        CDRMacDiskInfo disk = Empty();
        disk.m_strMediaContent = content;
        EXPECT_EQ(GetPartitionTypeMac(&disk), type) << content;
    }
    EXPECT_EQ(GetPartitionTypeMac(nullptr), -1);
    CDRMacDiskInfo disk = Empty();
    // An empty description has drive type 0; a null one gives -1.
    EXPECT_EQ(GetForDriveTypeMac(&disk), 0);
    EXPECT_EQ(GetForDriveTypeMac(nullptr), -1);
}

// -999 marks an id that could not be read, so that a stored 0 is told apart from no value at all.
long long Integer(IDRInformation& store, int id)
{
    long long value = 0;
    return store.ReadInfoByType(id, kBasicInfoInt64, &value, 8) == 0 ? value : -999;
}

std::string TextOf(IDRInformation& store, int id)
{
    int length = 0;
    const char* text = store.ReadInfoByType(id, length);
    return text ? std::string(text, static_cast<size_t>(length)) : "<none>";
}

TEST(DeviceRecords, ZeroBlockSizeAndCylinderRounding)
{
    struct Case {
        const char* why;
        long long blockSize;
        long long sizeBytes;
        unsigned int bps;
        long long cylinders;
    };
    // One cylinder in bytes at 512-byte sectors: heads × sectors per track × 512.
    const long long cylinder = 1LL * kDefaultHeads * kDefaultSectorsPerTrack * 512;
    // Cylinders round up, so 10 cylinders plus one byte gives 11; the 4096 case counts cylinders
    // in 4096-byte sectors, so 8 × heads × sectors per track × 4096 bytes gives 8.
    const Case kCases[] = {
        {"block size 0 reads as 512", 0, 10 * cylinder, 512, 10},
        {"one byte over whole cylinders", 512, 10 * cylinder + 1, 512, 11},
        {"4096-byte sectors", 4096, 8LL * kDefaultHeads * kDefaultSectorsPerTrack * 4096, 4096, 8},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        CDRMacDiskInfo disk = Empty();
        disk.m_iMediaBlockSize = c.blockSize;
        disk.m_iMediaSize = c.sizeBytes;
        CDRInformation device, partition;
        NORV_DEVICE_INFORMATION geometry;
        tagDevice_Information record{};
        ASSERT_TRUE(GetDeviceInfoMac(&device, &disk, geometry, record));
        EXPECT_EQ(geometry.bytesPerSector, c.bps);
        EXPECT_EQ(geometry.cylinders, static_cast<unsigned long long>(c.cylinders));
        EXPECT_EQ(record.cylinders, c.cylinders);
        EXPECT_EQ(Integer(device, kDeviceInfoBytesPerSector), c.bps);
        EXPECT_EQ(Integer(device, kDeviceInfoCylinders), c.cylinders);
        // The whole disk is described as a partition store with disk number 4, index 0 and base 0;
        // its sector count is its size divided by the bytes per sector.
        ASSERT_TRUE(GetPartitionInfoMac(&partition, &disk, 4, 0, 0));
        EXPECT_EQ(Integer(partition, kPartitionInfoBytesPerSector), c.bps);
        EXPECT_EQ(Integer(partition, kPartitionInfoSectorCount), c.sizeBytes / c.bps);
        EXPECT_EQ(Integer(partition, kPartitionInfoCylinders), c.cylinders);
    }
}

TEST(DeviceRecords, NullArgumentsWriteNothing)
{
    CDRMacDiskInfo disk = Empty();
    CDRInformation store;
    NORV_DEVICE_INFORMATION geometry;
    tagDevice_Information record{};
    // Each call has one null argument and must return false, leaving the geometry and the store as
    // they were.
    EXPECT_FALSE(GetDeviceInfoMac(nullptr, &disk, geometry, record));
    EXPECT_FALSE(GetDeviceInfoMac(&store, nullptr, geometry, record));
    EXPECT_EQ(geometry.described, 0);
    EXPECT_FALSE(GetPartitionInfoMac(nullptr, &disk, 0, 0, 0));
    EXPECT_FALSE(GetPartitionInfoMac(&store, nullptr, 0, 0, 0));
    EXPECT_EQ(TextOf(store, kPartitionInfoVolumeId), "<none>");

    // Start, size and file system are preset to 7, so any write made on a failed call would show.
    unsigned long long start = 7, size = 7;
    long long fileSystem = 7;
    EXPECT_FALSE(GetDeviceInfoFromVolumePath(nullptr, &start, &size, nullptr, nullptr, nullptr, &fileSystem));
    EXPECT_EQ(start, 7u);
    EXPECT_EQ(size, 7u);
    EXPECT_EQ(fileSystem, 7);
}

// 16 bytes from 32 hex digits; an empty text gives zeros.
std::vector<unsigned char> Bytes(const std::string& hex)
{
    // Pairs of hex digits fill the bytes from the front; at most 16 bytes are filled and a lone
    // last digit is skipped, so "0df0feca" gives 0d f0 fe ca followed by twelve zeros.
    std::vector<unsigned char> bytes(16, 0);
    for (size_t i = 0; i + 1 < hex.size() && i / 2 < 16; i += 2)
        bytes[i / 2] = static_cast<unsigned char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
}

// guid is kept as text here, while the partition record's GUIDs are given as hex bytes.
struct ExpectedDevice {
    const char* name;
    int mediaType;
    uint8_t removable;
    uint16_t busType;
    int64_t size;
    int64_t cylinders;
    const char* guid;
    const char* vendor;
    const char* model;
};

struct ExpectedPartition {
    const char* name;
    int index;  // -1 for the whole disk
    int32_t diskNumber;
    int32_t partitionNumber;
    int64_t fileSystem;
    uint64_t start;
    uint64_t size;
    uint64_t cylinders;
    const char* deviceGuidHex;
    const char* mediaGuidHex;
    const char* volumeGuidHex;
    const char* volumeId;
    const char* volumeName;
    const char* mediaName;
};

tagDevice_Information MakeDeviceRecord(const ExpectedDevice& e)
{
    // Zero-initialized so that padding and the unused tail of each text field match under memcmp;
    // each text must fit its field, and heads, sectors per track and sector size are fixed at 255,
    // 63 and 512.
    tagDevice_Information r{};
    r.mediaType = e.mediaType;
    r.removable = e.removable;
    r.busType = e.busType;
    r.heads = 255;
    r.sectorsPerTrack = 63;
    r.bytesPerSector = 512;
    r.size = e.size;
    r.cylinders = e.cylinders;
    std::strcpy(r.deviceGuid, e.guid);
    std::strcpy(r.vendor, e.vendor);
    std::strcpy(r.model, e.model);
    return r;
}

tagPartition_Information MakePartitionRecord(const ExpectedPartition& e)
{
    tagPartition_Information r{};
    r.diskNumber = e.diskNumber;
    r.partitionNumber = e.partitionNumber;
    r.heads = 255;
    r.sectorsPerTrack = 63;
    r.bytesPerSector = 512;
    r.fileSystemType = e.fileSystem;
    r.startOffset = e.start;
    r.size = e.size;
    // Sector counts are the byte values over 512; for example, 9437184 / 512 = 18432.
    r.sectorCount = e.size / 512;
    r.startSector = e.start / 512;
    r.cylinders = e.cylinders;
    std::memcpy(r.deviceGuid, Bytes(e.deviceGuidHex).data(), 16);
    std::memcpy(r.mediaGuid, Bytes(e.mediaGuidHex).data(), 16);
    std::memcpy(r.volumeGuid, Bytes(e.volumeGuidHex).data(), 16);
    std::strcpy(r.volumeId, e.volumeId);
    std::strcpy(r.volumeName, e.volumeName);
    std::strcpy(r.mediaName, e.mediaName);
    return r;
}

using SampleRecords = sample::CSampleMachineTest;

TEST_F(SampleRecords, DisksAreDescribedIntoTheExactDeviceAndPartitionRecords)
{
    const char* nvmeGuid = "e004253f894fd3419a0c0305e82c3301";
    // Cylinders round up against 8225280 bytes: 8388608 bytes give 2, 33554432 give 5 and 16777216
    // give 3.
    const ExpectedDevice kDevices[] = {
        {"/dev/disk2", 9, 0, 0, 8388608, 2, "", "", "camera.img"},
        {"/dev/disk0", 8, 0, 11, 33554432, 5, sample::kNvmeDiskGuid, "", "Samsung SSD 970 EVO 500GB"},
        {"/dev/disk1", 7, 1, 7, 16777216, 3, "CAFEF00D-0000-0000-0000-000000000000", "SanDisk", "Cruzer Blade"},
    };
    // clang-format off
    const ExpectedPartition kPartitions[] = {
        // A disk without a table: its name is its model alone, its volume is its slice 0.
        {"/dev/disk2", -1, 2, -1, kFileSystemWholeDisk, 0, 8388608, 2, "", "", "", "", "camera.img", "camera.img"},
        {"disk2s0", 0, 2, 0, kFileSystemExfat, 0, 8388608, 2, "", "", "fecaad0b", "0BADCAFE-0000-0000-0000-000000000000",
         "CAMERA", ""},
        {"/dev/disk0", -1, 0, -1, kFileSystemWholeDisk, 0, 33554432, 5, nvmeGuid, "", "", "", "Samsung SSD 970 EVO 500GB",
         "Samsung SSD 970 EVO 500GB"},
        {"disk0s1", 0, 0, 1, kFileSystemFat32, 1048576, 8388608, 2, nvmeGuid, "2020ec21ea3a6910a2dd08002b30309d", "cdab3412",
         "1234ABCD-0000-0000-0000-000000000000", "EFI", "EFI system"},
        {"disk0s2", 0, 0, 2, kFileSystemNtfs, 9437184, 20971520, 3, nvmeGuid, "e430fab62c2d1e4b9e5a3c4d5e6f7a8b", "efcdab8967452301",
         "89ABCDEF-4567-0123-0000-000000000000", "Windows", "Basic data"},
        {"/dev/disk1", -1, 1, -1, kFileSystemWholeDisk, 0, 16777216, 3, "0df0feca", "", "", "", "SanDiskCruzer Blade", "Cruzer Blade"},
        {"disk1s1", 0, 1, 1, kFileSystemFat32, 1048576, 15728640, 2, "0df0feca", "", "efbe0000",
         "0000BEEF-0000-0000-0000-000000000000", "USBSTICK", ""},
    };
    // clang-format on
    diskarb::CDiskCatalog catalog(Tree().Roots());
    for (const ExpectedDevice& e : kDevices) {
        SCOPED_TRACE(e.name);
        CDRMacDiskInfo disk(e.name, 0, true, &catalog);
        ASSERT_TRUE(disk.IsValid());
        CDRInformation device;
        NORV_DEVICE_INFORMATION geometry;
        tagDevice_Information record{};
        ASSERT_TRUE(GetDeviceInfoMac(&device, &disk, geometry, record));
        tagDevice_Information expected = MakeDeviceRecord(e);
        // The whole record is compared byte by byte, so every field and every padding byte counts.
        EXPECT_EQ(std::memcmp(&record, &expected, sizeof(record)), 0);
        EXPECT_EQ(geometry.size, static_cast<unsigned long long>(e.size));
        EXPECT_EQ(geometry.cylinders, static_cast<unsigned long long>(e.cylinders));
        EXPECT_EQ(geometry.mediaType, e.mediaType);
        EXPECT_EQ(geometry.busType, e.busType);
        EXPECT_EQ(geometry.removable, e.removable);
        EXPECT_EQ(geometry.described, 1);
        EXPECT_EQ(geometry.reserved, -1);
        EXPECT_EQ(Integer(device, kDeviceInfoMediaType), e.mediaType);
        EXPECT_EQ(Integer(device, kDeviceInfoRemovable), e.removable);
        EXPECT_EQ(Integer(device, kDeviceInfoBusType), e.busType);
        EXPECT_EQ(Integer(device, kDeviceInfoDriveType), 0);
        EXPECT_EQ(Integer(device, kDeviceInfoSizeBytes), e.size);
        EXPECT_EQ(Integer(device, kDeviceInfoCylinders), e.cylinders);
        EXPECT_EQ(Integer(device, kDeviceInfoHeads), 255);
        EXPECT_EQ(Integer(device, kDeviceInfoSectorsPerTrack), 63);
        EXPECT_EQ(TextOf(device, kDeviceInfoIdentifier), e.guid);
        EXPECT_EQ(TextOf(device, kDeviceInfoVendor), e.vendor);
        EXPECT_EQ(TextOf(device, kDeviceInfoModel), e.model);
    }
    // Whole disks use index -1 and partition number -1; a whole disk's name joins vendor and
    // model, e.g. SanDiskCruzer Blade; volume GUID bytes hold the id's first three groups
    // byte-reversed, so 89ABCDEF-4567-0123 gives ef cd ab 89 67 45 23 01.
    for (const ExpectedPartition& e : kPartitions) {
        SCOPED_TRACE(e.name);
        CDRMacDiskInfo disk(e.name, 0, true, &catalog);
        ASSERT_TRUE(disk.IsValid());
        CDRInformation partition;
        ASSERT_TRUE(GetPartitionInfoMac(&partition, &disk, e.diskNumber, e.index, 0));
        tagPartition_Information record{};
        // The store is read back through CDRPartition into a record and compared byte for byte; on
        // a mismatch the message prints the main fields.
        ASSERT_TRUE(CDRPartition(&partition).GetPartitionInformation(&record));
        tagPartition_Information expected = MakePartitionRecord(e);
        EXPECT_EQ(std::memcmp(&record, &expected, sizeof(record)), 0)
            << "got fs " << record.fileSystemType << " start " << record.startOffset << " size " << record.size
            << " cylinders " << record.cylinders << " name " << record.volumeName << " id " << record.volumeId;
    }
}

TEST_F(SampleRecords, BaseAdjustmentMovesTheStart)
{
    diskarb::CDiskCatalog catalog(Tree().Roots());
    // The base offset of 1048576 bytes is taken off the slice's start: 9437184 - 1048576 = 8388608
    // bytes, which is sector 16384.
    CDRMacDiskInfo slice("disk0s2", 1048576, true, &catalog);
    CDRInformation partition;
    ASSERT_TRUE(GetPartitionInfoMac(&partition, &slice, 0, 0, 0));
    EXPECT_EQ(Integer(partition, kPartitionInfoStartOffset), 9437184 - 1048576);
    EXPECT_EQ(Integer(partition, kPartitionInfoStartSector), (9437184 - 1048576) / 512);
}

TEST(VolumePath, APathOnThisMachineMapsToItsDiskAndPartition)
{
    CTestFolder folder;
    // The catalog's own description of the folder's volume is the reference; if there is none, the
    // test is skipped.
    std::optional<diskarb::DiskDescription> expected = diskarb::CDiskCatalog().DescribeVolumeOfPath(folder.Path());
    if (!expected) GTEST_SKIP() << "the temporary folder lies on no disk this machine lists";
    // Outputs are preset to 1, so the checks show that they were written.
    unsigned long long start = 1, size = 1;
    long long fileSystem = 1;
    unsigned char volumeId[16], mediaId[16], deviceId[16];
    ASSERT_TRUE(
        GetDeviceInfoFromVolumePath(folder.Path().c_str(), &start, &size, volumeId, mediaId, deviceId, &fileSystem));
    EXPECT_EQ(start, static_cast<unsigned long long>(expected->mediaBaseOffsetBytes));
    EXPECT_EQ(size, static_cast<unsigned long long>(expected->mediaSizeBytes));
    EXPECT_EQ(std::memcmp(volumeId, expected->volumeUuid.data(), 16), 0);
    EXPECT_EQ(std::memcmp(mediaId, expected->mediaUuid.data(), 16), 0);
    EXPECT_EQ(std::memcmp(deviceId, expected->deviceGuid.data(), 16), 0);
    // The file-system code must match the one a description built from the path itself gives.
    CDRMacDiskInfo described(folder.Path().c_str(), 0, false);
    EXPECT_EQ(fileSystem, GetFileSystemTypeMac(&described));
    EXPECT_GT(size, 0u);
    // Identifiers are optional.
    EXPECT_TRUE(
        GetDeviceInfoFromVolumePath(folder.Path().c_str(), &start, &size, nullptr, nullptr, nullptr, &fileSystem));
}

}  // namespace
