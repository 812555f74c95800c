#include "devicemac/CDeviceOpenThread.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <thread>

#include "Common/CDRRefPtr.h"
#include "DataRecoveryCommon/DRInformationIds.h"
#include "DataRecoveryCommon/DRPartitionInformation.h"
#include "DiskImageTools.h"
#include "NonImageFiles.h"
#include "OfferedImageDisks.h"
#include "TarskBased/TarskErrors.h"
#include "TarskBased/TarskTime.h"
#include "devicemac/CDRMacDiskInfo.h"

using namespace NORV;

namespace {

constexpr uint64_t kMiB = 1024 * 1024;

struct tagOpened {
    CDRRefPtr<IDRDevice> device;
    CDRRefPtr<IDRTaskCtrl> task;
    int state;
};

tagOpened OpenToEnd(const std::string& path, eOpenMode mode)
{
    tagOpened opened;
    opened.device = CDRRefPtr<IDRDevice>::Adopt(CreateDevice(path.c_str(), mode));
    opened.task = CDRRefPtr<IDRTaskCtrl>::Adopt(OpenDevice(opened.device.Get(), nullptr, nullptr));
    opened.task->Wait(kTarskInfinite);
    opened.state = opened.task->GetState();
    return opened;
}

// What the task's thread left in its exception record.
int ThreadErrorOf(IDRTaskCtrl* task)
{
    return dynamic_cast<TarskBased::CTarskBasedThread*>(task)->GetThreadException()->GetExceptionCode();
}

long long IntegerOf(IDRInformation* store, int id)
{
    long long value = -1;
    store->ReadInfoByType(id, kBasicInfoInt64, &value, sizeof(value));
    return value;
}

tagPartition_Information RecordOf(IDRInformation* partition)
{
    tagPartition_Information record{};
    EXPECT_EQ(partition->GetCustomInfo(&record, sizeof(record)), 0) << "every listed partition carries its record";
    return record;
}

NORV_DEVICE_INFORMATION GeometryOf(IDRDevice* device)
{
    CDRRefPtr<IDRFileHandle> handle = CDRRefPtr<IDRFileHandle>::Adopt(device->GetFileHandle());
    NORV_DEVICE_INFORMATION geometry;
    EXPECT_TRUE(handle);
    if (handle) {
        EXPECT_EQ(handle->GetFileHandleInfo(&geometry, sizeof(geometry)), 0);
    }
    return geometry;
}

std::vector<uint8_t> ReadThroughDevice(IDRDevice* device, long long offset, unsigned size)
{
    CDRRefPtr<IDRFileHandle> handle = CDRRefPtr<IDRFileHandle>::Adopt(device->GetFileHandle());
    std::vector<uint8_t> bytes(size);
    if (!handle || handle->Read(offset, bytes.data(), size) != static_cast<int>(size)) return {};
    return bytes;
}

TEST(DeviceOpenTask, ImageFileIsOneDeviceWithTheFixedGeometry)
{
    struct Case {
        const char* why;
        long long sizeBytes;
        unsigned long long geometryCylinders;  // size / (255 x 63 x 512), cut toward zero
        long long sectors;
    };
    const Case kCases[] = {
        {"10,000,000 bytes", 10000000, 1, 19531},
        {"one byte short of a cylinder", 8225279, 0, 16064},
        {"two and a half cylinders", 20563200, 2, 40162},
    };
    const std::vector<uint8_t> marker = {'m', 'a', 'r', 'k', 'e', 'r', 0, 0xFF};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        CTempDir dir;
        const std::string image = dir.File("card.img");
        ASSERT_TRUE(MakeSparseFile(image, static_cast<uint64_t>(c.sizeBytes)));
        ASSERT_TRUE(WriteFileBytes(image, 100 * 512, marker));

        tagOpened opened = OpenToEnd(image, kOpenImageFile);
        ASSERT_EQ(opened.state, kTaskFinished);
        EXPECT_TRUE(dynamic_cast<CDeviceOpenThread*>(opened.task.Get())->IsComplete());
        IDRDevice* device = opened.device.Get();

        IDRInformation* store = device->GetDeviceInfo();
        EXPECT_EQ(IntegerOf(store, kDeviceInfoSizeBytes), c.sizeBytes);
        EXPECT_EQ(IntegerOf(store, kDeviceInfoCylinders), 1);
        EXPECT_EQ(IntegerOf(store, kDeviceInfoHeads), 255);
        EXPECT_EQ(IntegerOf(store, kDeviceInfoSectorsPerTrack), 63);
        EXPECT_EQ(IntegerOf(store, kDeviceInfoBytesPerSector), 512);
        EXPECT_EQ(IntegerOf(store, kDeviceInfoDiskNumber), -1) << "only a whole disk has a disk number";
        std::string pathBlob(image.size(), '\0');
        EXPECT_EQ(store->ReadInfoByType(kDeviceInfoIdentifier, kBasicInfoBlob, &pathBlob[0],
                                        static_cast<int>(pathBlob.size())), 0);
        EXPECT_EQ(pathBlob, image);

        tagDevice_Information record{};
        ASSERT_TRUE(device->GetDeviceInfoStruct(&record));
        EXPECT_EQ(record.openMode, kOpenImageFile);
        EXPECT_EQ(record.heads, 255u);
        EXPECT_EQ(record.sectorsPerTrack, 63u);
        EXPECT_EQ(record.bytesPerSector, 512u);
        EXPECT_EQ(record.partitionCount, 1u);
        EXPECT_EQ(record.size, c.sizeBytes);
        EXPECT_EQ(record.cylinders, 1);

        ASSERT_EQ(device->GetPartitionCount(), 1);
        tagPartition_Information partition = RecordOf(device->GetPartitionByIndex(0));
        EXPECT_EQ(partition.partitionNumber, 0);
        EXPECT_EQ(partition.heads, 255u);
        EXPECT_EQ(partition.sectorsPerTrack, 63u);
        EXPECT_EQ(partition.bytesPerSector, 512u);
        EXPECT_EQ(partition.fileSystemType, 254);
        EXPECT_EQ(partition.startOffset, 0u);
        EXPECT_EQ(partition.size, static_cast<uint64_t>(c.sizeBytes));
        EXPECT_EQ(partition.sectorCount, static_cast<uint64_t>(c.sectors));
        EXPECT_EQ(std::string(partition.volumeId), image.substr(0, 79));

        NORV_DEVICE_INFORMATION geometry = GeometryOf(device);
        EXPECT_EQ(geometry.size, static_cast<unsigned long long>(c.sizeBytes));
        EXPECT_EQ(geometry.cylinders, c.geometryCylinders);
        EXPECT_EQ(geometry.heads, 255u);
        EXPECT_EQ(geometry.sectorsPerTrack, 63u);
        EXPECT_EQ(geometry.bytesPerSector, 512u);
        EXPECT_EQ(geometry.mediaType, -1);
        EXPECT_EQ(geometry.busType, -1);
        EXPECT_EQ(geometry.reserved, -1);
        EXPECT_EQ(geometry.removable, 0);
        EXPECT_EQ(geometry.described, 0);
        std::vector<uint8_t> sector = ReadThroughDevice(device, 100 * 512, 512);
        ASSERT_EQ(sector.size(), 512u);
        EXPECT_TRUE(std::equal(marker.begin(), marker.end(), sector.begin()));
    }
}

TEST(DeviceOpenTask, ImageThatIsNoDeviceFails)
{
    CTempDir dir;
    for (const tagNonImage& c : MakeNonImages(dir)) {
        SCOPED_TRACE(c.why);
        tagOpened opened = OpenToEnd(c.path, kOpenImageFile);
        EXPECT_EQ(opened.state, kTaskFailed);
        EXPECT_EQ(ThreadErrorOf(opened.task.Get()), c.error);
        EXPECT_FALSE(dynamic_cast<CDeviceOpenThread*>(opened.task.Get())->IsComplete());
        EXPECT_EQ(opened.device->GetPartitionCount(), 0);
        EXPECT_EQ(opened.device->GetFileHandle(), nullptr);
        tagDevice_Information record;
        EXPECT_FALSE(opened.device->GetDeviceInfoStruct(&record));
    }
}

TEST(DeviceOpenTask, WithoutADeviceFails)
{
    CDRRefPtr<IDRTaskCtrl> task = CDRRefPtr<IDRTaskCtrl>::Adopt(OpenDevice(nullptr, nullptr, nullptr));
    ASSERT_TRUE(task);
    task->Wait(kTarskInfinite);
    EXPECT_EQ(task->GetState(), kTaskFailed);
}

TEST(DeviceOpenTask, DiskTheCatalogDoesNotKnowFails)
{
    tagOpened opened = OpenToEnd("/dev/disk999", kOpenWholeDisk);
    EXPECT_EQ(opened.state, kTaskFailed);
    EXPECT_EQ(ThreadErrorOf(opened.task.Get()), TarskBased::kErrNotFound);
    EXPECT_EQ(opened.device->GetPartitionCount(), 0);
    EXPECT_EQ(opened.device->GetFileHandle(), nullptr);
}

// A mounted volume is retried 200 ms apart, six times at most.
class VolumeOpen : public ::testing::Test {
protected:
    std::string Path() const { return m_dir.File("volume"); }
    // Creates the volume's path after ms milliseconds.
    std::thread AppearAfter(unsigned ms) const
    {
        const std::string path = Path();
        return std::thread([path, ms] {
            TarskBased_Sleep(ms);
            std::ofstream(path).close();
        });
    }
    static long long MillisecondsSince(std::chrono::steady_clock::time_point start)
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
            .count();
    }

    CTempDir m_dir;
};

TEST_F(VolumeOpen, PathThatOpensOnTheThirdAttemptFinishesWithoutAHandle)
{
    const auto start = std::chrono::steady_clock::now();
    std::thread appear = AppearAfter(380);  // between the second (200 ms) and third (400 ms) attempts
    tagOpened opened = OpenToEnd(Path(), kOpenVolume);
    appear.join();
    EXPECT_EQ(opened.state, kTaskFinished);
    EXPECT_GE(MillisecondsSince(start), 400);
    EXPECT_EQ(opened.device->GetFileHandle(), nullptr);
    EXPECT_EQ(opened.device->GetPartitionCount(), 0);
    tagDevice_Information record{};
    ASSERT_TRUE(opened.device->GetDeviceInfoStruct(&record));
    EXPECT_EQ(record.partitionCount, 0u);
}

TEST_F(VolumeOpen, PathThatNeverOpensFailsAfterSixAttempts)
{
    const auto start = std::chrono::steady_clock::now();
    tagOpened opened = OpenToEnd(Path(), kOpenVolume);
    EXPECT_EQ(opened.state, kTaskFailed);
    EXPECT_GE(MillisecondsSince(start), 5 * 200);
}

TEST_F(VolumeOpen, StopRequestWhileRetryingFailsAtTheNextAttempt)
{
    const auto start = std::chrono::steady_clock::now();
    CDRRefPtr<IDRDevice> device = CDRRefPtr<IDRDevice>::Adopt(CreateDevice(Path().c_str(), kOpenVolume));
    CDRRefPtr<IDRTaskCtrl> task = CDRRefPtr<IDRTaskCtrl>::Adopt(OpenDevice(device.Get(), nullptr, nullptr));
    TarskBased_Sleep(250);
    task->StopTask();
    ASSERT_TRUE(task->Wait(kTarskInfinite));
    EXPECT_EQ(task->GetState(), kTaskFailed);
    EXPECT_LT(MillisecondsSince(start), 5 * 200) << "the task went on retrying after the stop";
}

// Partition GUIDs of the GPT image.
constexpr const char* kNtfsGuid = "21EC2020-3AEA-1069-A2DD-08002B30309D";
constexpr const char* kApfsGuid = "B6FA30E4-2D2C-4B1E-9E5A-3C4D5E6F7A8B";
constexpr const char* kLinuxGuid = "0C5E1A2B-3D4F-4A6B-8C9D-0E1F2A3B4C5D";

std::string GptScript()
{
    return std::string("label: gpt\nlabel-id: 3F2504E0-4F89-41D3-9A0C-0305E82C3301\n") +
           "start=2048, size=16384, type=EBD0A0A2-B9E5-4433-87C0-68B6B72699C7, uuid=" + kNtfsGuid + "\n" +
           "start=18432, size=262144, type=7C3457EF-0000-11AA-AA11-00306543ECAC, uuid=" + kApfsGuid + "\n" +
           "start=280576, size=8192, type=0FC63DAF-8483-4772-8E79-3D69D8477DE4, uuid=" + kLinuxGuid + "\n";
}

// Whole disks: partitioned images offered to the disk catalog.
class WholeDiskOpen : public ::testing::Test {
protected:
    struct tagSliceRow {
        const char* why;
        int32_t partitionNumber;
        int64_t fileSystem;
        uint64_t startSector;
        uint64_t sectors;
        uint64_t bootSector;
        uint64_t cylinders;  // size / (255 x 63 x 512), rounded up
        const char* volumeName;
        const char* mediaGuid;  // GPT partition GUID; null for MBR
    };

    // Opens image as the whole disk the catalog made of it.
    tagOpened OpenImageDisk(const std::string& image)
    {
        m_offered.Offer({image});
        m_diskName = COfferedImageDisks::DiskNameOf(image);
        EXPECT_FALSE(m_diskName.empty());
        return OpenToEnd(m_diskName, kOpenWholeDisk);
    }

    int DiskNumber() const { return std::stoi(m_diskName.substr(9)); }

    // 160 MiB: NTFS "CHARLIE", an APFS container and a slice without a file
    // system; empty when a tool failed.
    std::string MakeGptDisk() const
    {
        const std::string image = m_dir.File("gpt.img"), ntfs = m_dir.File("ntfs.img"), apfs = m_dir.File("apfs.img");
        bool made = MakeSparseFile(image, 160 * kMiB) && PartitionImage(image, GptScript()) &&
                    MakeFileSystemImage(ntfs, "ntfs", 8 * kMiB, "CHARLIE") &&
                    MakeFileSystemImage(apfs, "apfs", 128 * kMiB, "ECHO") && SpliceFile(ntfs, image, 2048 * 512) &&
                    SpliceFile(apfs, image, 18432 * 512);
        return made ? image : std::string();
    }

    void ExpectWholeDisk(IDRDevice* device, uint64_t sizeBytes, uint64_t cylinders, uint32_t partitions)
    {
        IDRInformation* store = device->GetDeviceInfo();
        EXPECT_EQ(IntegerOf(store, kDeviceInfoDiskNumber), DiskNumber());
        EXPECT_EQ(IntegerOf(store, kDeviceInfoSizeBytes), static_cast<long long>(sizeBytes))
            << "the device ids keep the whole disk's values";
        EXPECT_EQ(IntegerOf(store, kDeviceInfoCylinders), static_cast<long long>(cylinders));
        EXPECT_EQ(IntegerOf(store, kDeviceInfoBytesPerSector), 512);

        tagDevice_Information record{};
        ASSERT_TRUE(device->GetDeviceInfoStruct(&record));
        EXPECT_EQ(record.openMode, kOpenWholeDisk);
        EXPECT_EQ(record.diskNumber, DiskNumber());
        EXPECT_EQ(record.partitionCount, partitions);
        EXPECT_EQ(record.size, static_cast<int64_t>(sizeBytes));

        NORV_DEVICE_INFORMATION geometry = GeometryOf(device);
        EXPECT_EQ(geometry.size, sizeBytes);
        EXPECT_EQ(geometry.described, 1);

        ASSERT_EQ(device->GetPartitionCount(), static_cast<int>(partitions));
        tagPartition_Information whole = RecordOf(device->GetPartitionByIndex(0));
        EXPECT_EQ(whole.diskNumber, DiskNumber());
        EXPECT_EQ(whole.partitionNumber, -1);
        EXPECT_EQ(whole.fileSystemType, 255);
        EXPECT_EQ(whole.startOffset, 0u);
        EXPECT_EQ(whole.size, sizeBytes);
        EXPECT_EQ(whole.sectorCount, sizeBytes / 512);
        EXPECT_EQ(whole.cylinders, cylinders);
    }

    void ExpectSlices(IDRDevice* device, const std::vector<tagSliceRow>& rows)
    {
        for (size_t i = 0; i < rows.size(); ++i) {
            const tagSliceRow& row = rows[i];
            SCOPED_TRACE(row.why);
            tagPartition_Information slice = RecordOf(device->GetPartitionByIndex(static_cast<int>(i) + 1));
            EXPECT_EQ(slice.diskNumber, DiskNumber());
            EXPECT_EQ(slice.partitionNumber, row.partitionNumber);
            EXPECT_EQ(slice.heads, 255u);
            EXPECT_EQ(slice.sectorsPerTrack, 63u);
            EXPECT_EQ(slice.bytesPerSector, 512u);
            EXPECT_EQ(slice.fileSystemType, row.fileSystem);
            EXPECT_EQ(slice.startOffset, row.startSector * 512);
            EXPECT_EQ(slice.startSector, row.startSector);
            EXPECT_EQ(slice.size, row.sectors * 512);
            EXPECT_EQ(slice.sectorCount, row.sectors);
            EXPECT_EQ(slice.bootSector, row.bootSector);
            EXPECT_EQ(slice.cylinders, row.cylinders);
            EXPECT_STREQ(slice.volumeName, row.volumeName);
            if (row.mediaGuid) {
                EXPECT_EQ(CDRMacDiskInfo::GUID2String(slice.mediaGuid), row.mediaGuid);
            }
        }
    }

    CTempDir m_dir;
    COfferedImageDisks m_offered;
    std::string m_diskName;
};

TEST_F(WholeDiskOpen, MbrDiskWithThreeSlicesGivesFourRecords)
{
    const std::string image = m_dir.File("mbr.img"), fat = m_dir.File("fat.img"), exfat = m_dir.File("exfat.img");
    ASSERT_TRUE(MakeSparseFile(image, 24 * kMiB));
    ASSERT_TRUE(PartitionImage(image, "label: dos\nlabel-id: 0x1234ABCD\n"
                                      "start=2048, size=16384, type=c\n"
                                      "start=18432, size=16384, type=7\n"
                                      "start=34816, size=8192, type=83\n"));
    ASSERT_TRUE(MakeFileSystemImage(fat, "fat32", 8 * kMiB, "ALPHA"));
    ASSERT_TRUE(MakeFileSystemImage(exfat, "exfat", 8 * kMiB, "BRAVO"));
    ASSERT_TRUE(SpliceFile(fat, image, 2048 * 512));
    ASSERT_TRUE(SpliceFile(exfat, image, 18432 * 512));

    tagOpened opened = OpenImageDisk(image);
    ASSERT_EQ(opened.state, kTaskFinished);
    ExpectWholeDisk(opened.device.Get(), 24 * kMiB, 4, 4);
    ExpectSlices(opened.device.Get(), {
                                          {"FAT32", 1, 12, 2048, 16384, 2048, 2, "ALPHA", nullptr},
                                          {"exFAT", 2, 253, 18432, 16384, 18432, 2, "BRAVO", nullptr},
                                          {"no file system", 3, 254, 34816, 8192, 34816, 1, "", nullptr},
                                      });
    // The handle reads the whole disk: the first slice's boot sector.
    EXPECT_EQ(ReadThroughDevice(opened.device.Get(), 2048 * 512, 512), ReadFileBytes(fat, 0, 512));
}

// Where the fake container reader says each APFS volume starts.
struct tagApfsCall {
    IDRDevice* device = nullptr;
    long long containerOffsetBytes = -1;
    int sliceIndex = -1;
    bool gotVolumeUuid = false;
};
tagApfsCall g_apfsCall;
constexpr long long kVolumeSuperblockDistance = 40960;

long long FakeApfsVolumeStart(IDRDevice* device, long long containerOffsetBytes, int sliceIndex,
                              const unsigned char* volumeUuid)
{
    g_apfsCall = {device, containerOffsetBytes, sliceIndex, volumeUuid != nullptr};
    return containerOffsetBytes + kVolumeSuperblockDistance;
}

struct ApfsHookScope {
    explicit ApfsHookScope(ApfsVolumeStartHook hook) { SetApfsVolumeStartHook(hook); }
    ~ApfsHookScope() { SetApfsVolumeStartHook(nullptr); }
};

TEST_F(WholeDiskOpen, GptDiskWithThreeSlicesGivesFourRecords)
{
    const std::string image = MakeGptDisk();
    ASSERT_FALSE(image.empty());
    tagOpened opened = OpenImageDisk(image);
    ASSERT_EQ(opened.state, kTaskFinished);
    ExpectWholeDisk(opened.device.Get(), 160 * kMiB, 21, 4);
    tagPartition_Information whole = RecordOf(opened.device->GetPartitionByIndex(0));
    EXPECT_EQ(CDRMacDiskInfo::GUID2String(whole.deviceGuid), "3F2504E0-4F89-41D3-9A0C-0305E82C3301");
    // Without a container reader an APFS slice's boot sector is its first sector.
    ExpectSlices(opened.device.Get(), {
                                          {"NTFS", 1, 7, 2048, 16384, 2048, 2, "CHARLIE", kNtfsGuid},
                                          {"APFS", 2, 687, 18432, 262144, 18432, 17, "", kApfsGuid},
                                          {"no file system", 3, 254, 280576, 8192, 280576, 1, "", kLinuxGuid},
                                      });
}

TEST_F(WholeDiskOpen, ApfsSliceBootsAtTheVolumeSuperblockTheContainerNames)
{
    const std::string image = MakeGptDisk();
    ASSERT_FALSE(image.empty());
    ApfsHookScope hook(&FakeApfsVolumeStart);
    g_apfsCall = {};
    tagOpened opened = OpenImageDisk(image);
    ASSERT_EQ(opened.state, kTaskFinished);
    EXPECT_EQ(g_apfsCall.device, opened.device.Get());
    EXPECT_EQ(g_apfsCall.containerOffsetBytes, 18432 * 512);
    EXPECT_EQ(g_apfsCall.sliceIndex, 1) << "the slice's place among the disk's children";
    EXPECT_TRUE(g_apfsCall.gotVolumeUuid);
    tagPartition_Information slice = RecordOf(opened.device->GetPartitionByIndex(2));
    EXPECT_EQ(slice.bootSector, (18432 * 512 + kVolumeSuperblockDistance) / 512);
    EXPECT_EQ(slice.startOffset, 18432u * 512) << "the slice's start stays";
    EXPECT_EQ(slice.startSector, 18432u);
}

}  // namespace
