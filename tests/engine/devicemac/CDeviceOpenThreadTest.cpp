/*
 * Tests the device open task. CreateDevice or CDRDevice builds a device for an image file, a
 * volume path or a whole disk named through a diskarb catalog. OpenDevice then starts a task
 * thread that probes it. Each test waits for the task and reads what it recorded: integer and blob
 * information, the device record, one partition record for the whole disk and one per slice, the
 * file handle's geometry and bytes read through that handle. A failure shows as kTaskFailed plus
 * the code the thread left in its exception record. VolumeOpen times the retries of a volume open,
 * and WholeDiskOpen builds partitioned images with real file systems and compares every record
 * field byte for byte.
 */
#include "devicemac/CDeviceOpenThread.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <future>
#include <memory>
#include <thread>

#include "APFS/IDRApfsContainer.h"
#include "Common/CDRRefPtr.h"
#include "DataRecoveryCommon/DRInformationIds.h"
#include "DataRecoveryCommon/DRPartitionInformation.h"
#include "DiskImageTools.h"
#include "FakeDiskCatalog.h"
#include "FakeDiskTree.h"
#include "FileSystem/IDRFileSystem.h"
#include "NonImageFiles.h"
#include "SlotOverride.h"
#include "TarskBased/TarskErrors.h"
#include "TarskBased/TarskTime.h"
#include "devicemac/CDRMacDiskInfo.h"
#include "diskarb/DiskCatalog.h"

using namespace NORV;

namespace {

constexpr uint64_t kMiB = 1024 * 1024;

// The results of one open. The references keep the device and task alive for the checks, and state
// is read once Wait has returned.
struct tagOpened {
    CDRRefPtr<IDRDevice> device;
    CDRRefPtr<IDRTaskCtrl> task;
    int state;
};

// Without catalogs the device is made as the engine's callers make it, and
// looks disks up in the machine's catalog.
tagOpened OpenToEnd(const std::string& path, eOpenMode mode, diskarb::DiskCatalogSource catalogs = {})
{
    tagOpened opened;
    // A catalog source builds the device directly on those catalogs. Otherwise CreateDevice uses
    // the machine's own catalog, as callers in the engine do.
    opened.device = catalogs ? CDRRefPtr<IDRDevice>::Adopt(new CDRDevice(path.c_str(), mode, std::move(catalogs)))
                             : CDRRefPtr<IDRDevice>::Adopt(CreateDevice(path.c_str(), mode));
    opened.task = CDRRefPtr<IDRTaskCtrl>::Adopt(OpenDevice(opened.device.Get(), nullptr, nullptr));
    // Waiting with no time limit means an open that never returns blocks the test, which is why
    // the pipe test runs it on its own thread.
    opened.task->Wait(kTarskInfinite);
    opened.state = opened.task->GetState();
    return opened;
}

// What the task's thread left in its exception record.
int ThreadErrorOf(IDRTaskCtrl* task)
{
    // The task from OpenDevice is read as a CTarskBasedThread to reach the record its thread
    // filled.
    return dynamic_cast<TarskBased::CTarskBasedThread*>(task)->GetThreadException()->GetExceptionCode();
}

long long IntegerOf(IDRInformation* store, int id)
{
    // The value stays -1 when the id is missing or the read fails, so an absent value is told
    // apart from a real 0.
    long long value = -1;
    store->ReadInfoByType(id, kBasicInfoInt64, &value, sizeof(value));
    return value;
}

tagPartition_Information RecordOf(IDRInformation* partition)
{
    // Zero-initialised so a failed read compares as all zeros, not as stack garbage.
    tagPartition_Information record{};
    EXPECT_EQ(partition->GetCustomInfo(&record, sizeof(record)), 0) << "every listed partition carries its record";
    return record;
}

template <size_t N>
void PutBytes(unsigned char (&field)[N], const std::vector<uint8_t>& bytes)
{
    // A value longer than the field stops the test instead of overrunning the field.
    ASSERT_LE(bytes.size(), N);
    std::copy(bytes.begin(), bytes.end(), field);
}

template <size_t N>
void PutText(char (&field)[N], const std::string& text)
{
    // At most N - 1 bytes are copied over a zeroed field, so the text always ends with a
    // terminator. The unused tail stays zero for the byte compare in ExpectSameRecord.
    std::memset(field, 0, N);
    std::memcpy(field, text.data(), std::min(text.size(), N - 1));
}

// Every field by name, then the whole record: padding and unused fields included.
void ExpectSameRecord(const tagPartition_Information& actual, const tagPartition_Information& expected)
{
    EXPECT_EQ(actual.diskNumber, expected.diskNumber);
    EXPECT_EQ(actual.partitionNumber, expected.partitionNumber);
    EXPECT_EQ(actual.volumeIndex, expected.volumeIndex);
    EXPECT_EQ(actual.driveType, expected.driveType);
    EXPECT_EQ(actual.heads, expected.heads);
    EXPECT_EQ(actual.sectorsPerTrack, expected.sectorsPerTrack);
    EXPECT_EQ(actual.bytesPerSector, expected.bytesPerSector);
    EXPECT_EQ(actual.extraValue, expected.extraValue);
    EXPECT_EQ(actual.fileSystemType, expected.fileSystemType);
    EXPECT_EQ(actual.startOffset, expected.startOffset);
    EXPECT_EQ(actual.size, expected.size);
    EXPECT_EQ(actual.freeSpace, expected.freeSpace);
    EXPECT_EQ(actual.sectorCount, expected.sectorCount);
    EXPECT_EQ(actual.startSector, expected.startSector);
    EXPECT_EQ(actual.bootSector, expected.bootSector);
    EXPECT_EQ(actual.cylinders, expected.cylinders);
    // GUIDs are compared as text so a failure prints readable values.
    EXPECT_EQ(CDRMacDiskInfo::GUID2String(actual.deviceGuid), CDRMacDiskInfo::GUID2String(expected.deviceGuid));
    EXPECT_EQ(CDRMacDiskInfo::GUID2String(actual.mediaGuid), CDRMacDiskInfo::GUID2String(expected.mediaGuid));
    EXPECT_EQ(CDRMacDiskInfo::GUID2String(actual.volumeGuid), CDRMacDiskInfo::GUID2String(expected.volumeGuid));
    EXPECT_EQ(CDRMacDiskInfo::GUID2String(actual.extraGuid), CDRMacDiskInfo::GUID2String(expected.extraGuid));
    EXPECT_STREQ(actual.volumeId, expected.volumeId);
    EXPECT_STREQ(actual.volumeName, expected.volumeName);
    EXPECT_STREQ(actual.mediaName, expected.mediaName);
    // The byte compare also catches fields not named above and any padding. Every expected record
    // therefore starts from a memset to zero.
    EXPECT_EQ(std::memcmp(&actual, &expected, sizeof(actual)), 0);
}

NORV_DEVICE_INFORMATION GeometryOf(IDRDevice* device)
{
    CDRRefPtr<IDRFileHandle> handle = CDRRefPtr<IDRFileHandle>::Adopt(device->GetFileHandle());
    // geometry is left unset when there is no handle; the EXPECT below reports that case.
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
    // A missing handle or a short read gives an empty vector, which the callers' size checks
    // report.
    if (!handle || handle->Read(offset, bytes.data(), size) != static_cast<int>(size)) return {};
    return bytes;
}

TEST(DeviceOpenTask, ImageFileIsOneDeviceWithTheFixedGeometry)
{
    // The sizes fall near cylinder boundaries of 255 × 63 × 512 = 8,225,280 bytes. For example,
    // 10,000,000 bytes give 1 geometry cylinder and 19531 sectors of 512, while 8,225,279 bytes
    // give 0 cylinders and 16064 sectors.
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
    // A marker containing a zero and a 0xFF byte, written at sector 100 (byte 51,200), lets the
    // read through the handle prove both the offset and that the bytes pass unchanged.
    const std::vector<uint8_t> marker = {'m', 'a', 'r', 'k', 'e', 'r', 0, 0xFF};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        CTestFolder dir;
        const std::string image = dir.File("card.img");
        ASSERT_TRUE(MakeSparseFile(image, static_cast<uint64_t>(c.sizeBytes)));
        ASSERT_TRUE(WriteFileBytes(image, 100 * 512, marker));

        tagOpened opened = OpenToEnd(image, kOpenImageFile);
        ASSERT_EQ(opened.state, kTaskFinished);
        EXPECT_TRUE(dynamic_cast<CDeviceOpenThread*>(opened.task.Get())->IsComplete());
        IDRDevice* device = opened.device.Get();

        IDRInformation* store = device->GetDeviceInfo();
        EXPECT_EQ(IntegerOf(store, kDeviceInfoSizeBytes), c.sizeBytes);
        // The information store reports 1 cylinder for every size, while the handle's geometry
        // below uses the computed count of 0, 1 or 2.
        EXPECT_EQ(IntegerOf(store, kDeviceInfoCylinders), 1);
        EXPECT_EQ(IntegerOf(store, kDeviceInfoHeads), 255);
        EXPECT_EQ(IntegerOf(store, kDeviceInfoSectorsPerTrack), 63);
        EXPECT_EQ(IntegerOf(store, kDeviceInfoBytesPerSector), 512);
        EXPECT_EQ(IntegerOf(store, kDeviceInfoDiskNumber), -1) << "only a whole disk has a disk number";
        // The buffer is sized to the path's length, so equality shows the identifier is the image
        // path itself.
        std::string pathBlob(image.size(), '\0');
        EXPECT_EQ(store->ReadInfoByType(kDeviceInfoIdentifier, kBasicInfoBlob, &pathBlob[0],
                                        static_cast<int>(pathBlob.size())),
                  0);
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
        tagPartition_Information partition;
        // The expected record is zeroed so its padding matches in the byte compare.
        std::memset(&partition, 0, sizeof(partition));
        partition.partitionNumber = 0;
        partition.heads = 255;
        partition.sectorsPerTrack = 63;
        partition.bytesPerSector = 512;
        // An image file gets a single record for the whole file: number 0, unknown file system,
        // its size in bytes and sectors, and its path as the volume id. Everything else stays
        // zero.
        partition.fileSystemType = kFileSystemUnknown;
        partition.size = static_cast<uint64_t>(c.sizeBytes);
        partition.sectorCount = static_cast<uint64_t>(c.sectors);
        PutText(partition.volumeId, image);
        ExpectSameRecord(RecordOf(device->GetPartitionByIndex(0)), partition);

        NORV_DEVICE_INFORMATION geometry = GeometryOf(device);
        EXPECT_EQ(geometry.size, static_cast<unsigned long long>(c.sizeBytes));
        EXPECT_EQ(geometry.cylinders, c.geometryCylinders);
        EXPECT_EQ(geometry.heads, 255u);
        EXPECT_EQ(geometry.sectorsPerTrack, 63u);
        EXPECT_EQ(geometry.bytesPerSector, 512u);
        // The image has no media or bus type, so these read -1. It is not removable and not
        // described from a catalog.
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

// A loop device detached and attached to another image at the same node
// keeps its device number: the identity the open records is the medium's,
// so the drive slots and records never take the second for the first.
TEST(DeviceOpenTask, AnotherMediumAtTheSameNodeHasAnotherIdentity)
{
    if (!CAttachedLoop::Available()) GTEST_SKIP() << "loop devices need root and /dev/loop-control";
    CTestFolder dir;
    ASSERT_TRUE(MakeSparseFile(dir.File("first.img"), 4 * kMiB));
    ASSERT_TRUE(MakeSparseFile(dir.File("second.img"), 4 * kMiB));
    // The identity is the raw bytes of the reported length. A null pointer or a zero length gives
    // an empty string.
    const auto identityOf = [](const std::string& node) {
        tagOpened opened = OpenToEnd(node, kOpenImageFile);
        int length = 0;
        const char* text = opened.device->GetDeviceInfo()->ReadInfoByType(kDeviceInfoIdentity, length);
        return text && length > 0 ? std::string(text, static_cast<size_t>(length)) : std::string();
    };
    auto first = std::make_unique<CAttachedLoop>(dir.File("first.img"));
    const std::string node = first->Node();
    if (node.empty()) GTEST_SKIP() << "no loop device could be attached";
    const std::string before = identityOf(node);
    ASSERT_FALSE(before.empty());
    // The same medium opened twice must give the same identity, so the difference checked later is
    // due to the medium alone.
    EXPECT_EQ(identityOf(node), before) << "the same medium opened again";
    first.reset();
    // The second image is attached at the same node. If another attach took the node meanwhile,
    // the test is skipped.
    const CAttachedLoop second(dir.File("second.img"), node);
    if (second.Node().empty()) GTEST_SKIP() << "another attach took " << node << " meanwhile";
    EXPECT_NE(identityOf(node), before);
}

TEST(DeviceOpenTask, ImageThatIsNoDeviceFails)
{
    CTestFolder dir;
    // Each entry pairs a path that is not a usable image with the error code its open must leave.
    for (const tagNonImage& c : MakeNonImages(dir)) {
        SCOPED_TRACE(c.why);
        tagOpened opened = OpenToEnd(c.path, kOpenImageFile);
        EXPECT_EQ(opened.state, kTaskFailed);
        EXPECT_EQ(ThreadErrorOf(opened.task.Get()), c.error);
        EXPECT_FALSE(dynamic_cast<CDeviceOpenThread*>(opened.task.Get())->IsComplete());
        // A failed open leaves no partitions, no handle and no device record.
        EXPECT_EQ(opened.device->GetPartitionCount(), 0);
        EXPECT_EQ(opened.device->GetFileHandle(), nullptr);
        tagDevice_Information record;
        EXPECT_FALSE(opened.device->GetDeviceInfoStruct(&record));
    }
}

TEST(DeviceOpenTask, WithoutADeviceFails)
{
    // Even with a null device OpenDevice returns a task, and that task fails instead of crashing.
    CDRRefPtr<IDRTaskCtrl> task = CDRRefPtr<IDRTaskCtrl>::Adopt(OpenDevice(nullptr, nullptr, nullptr));
    ASSERT_TRUE(task);
    task->Wait(kTarskInfinite);
    EXPECT_EQ(task->GetState(), kTaskFailed);
}

TEST(DeviceOpenTask, DiskTheCatalogDoesNotKnowFails)
{
    // The machine's catalog must not list a disk 999, so the open fails with not-found.
    tagOpened opened = OpenToEnd("/dev/disk999", kOpenWholeDisk);
    EXPECT_EQ(opened.state, kTaskFailed);
    EXPECT_EQ(ThreadErrorOf(opened.task.Get()), TarskBased::kErrNotFound);
    EXPECT_EQ(opened.device->GetPartitionCount(), 0);
    EXPECT_EQ(opened.device->GetFileHandle(), nullptr);
}

// A catalog is a snapshot: the image it lists may since have become a pipe,
// whose open would wait for a writer.
TEST(DeviceOpenTask, DiskThatBecameAPipeFailsWithoutWaiting)
{
    CTestFolder dir;
    const std::string image = dir.File("disk.img");
    ASSERT_TRUE(MakeSparseFile(image, kMiB));
    // The catalog lists the image while it is still a regular file. Replacing it with a FIFO
    // afterwards leaves the snapshot stale.
    std::shared_ptr<CFakeDiskCatalog> catalog = CFakeDiskCatalog::Make({image});
    ASSERT_EQ(::unlink(image.c_str()), 0);
    ASSERT_EQ(::mkfifo(image.c_str(), 0600), 0);
    // The open runs on another thread so a blocked open cannot hang the test beyond the 10-second
    // limit.
    auto opening =
        std::async(std::launch::async, [&] { return OpenToEnd("/dev/disk0", kOpenWholeDisk, catalog->Source()); });
    if (opening.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        // Opening the write end without blocking gives the reader a writer, so the stuck open
        // returns and the future can finish before the failure is reported.
        const int writer = ::open(image.c_str(), O_WRONLY | O_NONBLOCK);  // lets the open return
        opening.wait();
        if (writer >= 0) ::close(writer);
        FAIL() << "the open waited on the pipe";
    }
    tagOpened opened = opening.get();
    EXPECT_EQ(opened.state, kTaskFailed);
    EXPECT_EQ(ThreadErrorOf(opened.task.Get()), TarskBased::kErrGeneral);
    // The open must give up with a general error and leave no handle, instead of reading from the
    // pipe.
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
        // The thread captures the path and the delay by value, so it does not reach into the
        // fixture while it runs.
        return std::thread([path, ms] {
            TarskBased_Sleep(ms);
            // An empty file at the path is enough for the next attempt to succeed.
            std::ofstream(path).close();
        });
    }
    static long long MillisecondsSince(std::chrono::steady_clock::time_point start)
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    }

    CTestFolder m_dir;
};

TEST_F(VolumeOpen, PathThatOpensOnTheThirdAttemptFinishesWithoutAHandle)
{
    const auto start = std::chrono::steady_clock::now();
    std::thread appear = AppearAfter(380);  // between the second (200 ms) and third (400 ms) attempts
    tagOpened opened = OpenToEnd(Path(), kOpenVolume);
    appear.join();
    EXPECT_EQ(opened.state, kTaskFinished);
    // The third attempt, at 400 ms, must have been reached.
    EXPECT_GE(MillisecondsSince(start), 400);
    // A volume open finishes without a handle or partitions but still produces a device record,
    // with a partition count of 0.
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
    // Six attempts are separated by five 200 ms waits, so at least 1000 ms pass before the task
    // fails.
    EXPECT_GE(MillisecondsSince(start), 5 * 200);
}

TEST_F(VolumeOpen, StopRequestWhileRetryingFailsAtTheNextAttempt)
{
    const auto start = std::chrono::steady_clock::now();
    CDRRefPtr<IDRDevice> device = CDRRefPtr<IDRDevice>::Adopt(CreateDevice(Path().c_str(), kOpenVolume));
    CDRRefPtr<IDRTaskCtrl> task = CDRRefPtr<IDRTaskCtrl>::Adopt(OpenDevice(device.Get(), nullptr, nullptr));
    // 250 ms falls after the second attempt. The stop must end the task at the next attempt, well
    // before the 1000 ms a full retry takes.
    TarskBased_Sleep(250);
    task->StopTask();
    ASSERT_TRUE(task->Wait(kTarskInfinite));
    EXPECT_EQ(task->GetState(), kTaskFailed);
    EXPECT_LT(MillisecondsSince(start), 5 * 200) << "the task went on retrying after the stop";
}

// Partition GUIDs and names of the GPT image.
constexpr const char* kNtfsGuid = "21EC2020-3AEA-1069-A2DD-08002B30309D";
constexpr const char* kApfsGuid = "B6FA30E4-2D2C-4B1E-9E5A-3C4D5E6F7A8B";
constexpr const char* kLinuxGuid = "0C5E1A2B-3D4F-4A6B-8C9D-0E1F2A3B4C5D";

// The disk GUID, then three slices given in 512-byte sectors. 2048 + 16384 ends at 18432, 18432 +
// 262144 ends at 280576, and the last 8192 sectors end at 288768 of the 327680 sectors in 160 MiB.
// The third slice has no name.
std::string GptScript()
{
    return std::string("label: gpt\nlabel-id: 3F2504E0-4F89-41D3-9A0C-0305E82C3301\n") +
           "start=2048, size=16384, type=EBD0A0A2-B9E5-4433-87C0-68B6B72699C7, uuid=" + kNtfsGuid +
           ", name=\"Basic data\"\n" +
           "start=18432, size=262144, type=7C3457EF-0000-11AA-AA11-00306543ECAC, uuid=" + kApfsGuid +
           ", name=\"Container\"\n" +
           "start=280576, size=8192, type=0FC63DAF-8483-4772-8E79-3D69D8477DE4, uuid=" + kLinuxGuid + "\n";
}

// Where each file system keeps its serial number, which the disk description
// reports as the volume's identifier (bytes as stored).
struct tagSerialPlace {
    // offset is counted from the slice's first byte, and bytes is the serial's length.
    uint64_t offset;
    size_t bytes;
};
// Reading zero bytes leaves the expected volume GUID all zero, and its text empty.
constexpr tagSerialPlace kNoSerial = {0, 0};
constexpr tagSerialPlace kFat32Serial = {67, 4};
constexpr tagSerialPlace kExfatSerial = {100, 4};
constexpr tagSerialPlace kNtfsSerial = {72, 8};
constexpr tagSerialPlace kApfsContainerUuid = {72, 16};

// Whole disks: partitioned images offered to the disk catalog.
class WholeDiskOpen : public ::testing::Test {
protected:
    // One expected slice record. For example, 16384 sectors are 8,388,608 bytes, which is 1.02
    // cylinders of 8,225,280 bytes and rounds up to 2.
    struct tagSliceRow {
        const char* why;
        int32_t partitionNumber;
        int64_t fileSystem;
        uint64_t startSector;
        uint64_t sectors;
        uint64_t bootSector;
        uint64_t cylinders;  // size / (255 x 63 x 512), rounded up
        const char* volumeName;
        const char* partitionName;  // GPT entry name
        tagSerialPlace serial;      // within the slice
        uint64_t freeBytes = 0;     // as the file system's checker reports it; 0 without one
    };

    // Opens image as the whole disk the machine's catalog makes of it, on a
    // machine that has no other disk.
    tagOpened OpenImageDisk(const std::string& image)
    {
        // Kept so the expectations can read the partition table and the slices from the same file.
        m_image = image;
        // An empty fake device tree, so the image is the machine's only disk and becomes disk0.
        diskarb::CatalogRoots roots = CFakeDiskTree(m_dir.File("tree")).Roots();
        roots.images = diskarb::OpenDiskImages({image});
        m_diskName = "/dev/disk0";
        // The source copies the roots and builds a fresh catalog each time it is called.
        return OpenToEnd(m_diskName, kOpenWholeDisk,
                         [roots] { return std::make_shared<const diskarb::CDiskCatalog>(roots); });
    }

    // Reads the number after the nine characters of "/dev/disk", which is 0 here.
    int DiskNumber() const { return std::stoi(m_diskName.substr(9)); }
    bool IsGpt() const
    {
        // A GPT header sits at byte 512 and begins with this signature. Any other image is taken
        // as MBR.
        return ReadFileBytes(m_image, 512, 8) == std::vector<uint8_t>{'E', 'F', 'I', ' ', 'P', 'A', 'R', 'T'};
    }
    // The GPT disk GUID, or the MBR disk signature, as stored.
    std::vector<uint8_t> TableGuid() const
    {
        // The GPT disk GUID lies 56 bytes into the header. The MBR disk signature is four bytes at
        // byte 440.
        return IsGpt() ? ReadFileBytes(m_image, 512 + 56, 16) : ReadFileBytes(m_image, 440, 4);
    }
    // Entry i's unique GUID as stored; nothing for MBR.
    std::vector<uint8_t> PartitionGuid(size_t i) const
    {
        // Entries start at byte 1024 and take 128 bytes each, with the unique GUID at byte 16 of
        // each entry.
        return IsGpt() ? ReadFileBytes(m_image, 1024 + 128 * i + 16, 16) : std::vector<uint8_t>();
    }

    // 160 MiB: NTFS "CHARLIE", an APFS container and a slice without a file
    // system; empty when a tool failed.
    std::string MakeGptDisk() const
    {
        const std::string image = m_dir.File("gpt.img"), ntfs = m_dir.File("ntfs.img"), apfs = m_dir.File("apfs.img");
        // Each step runs only if the one before succeeded. The file systems are made as separate
        // images and spliced in at their slices' byte offsets, sectors 2048 and 18432.
        bool made = MakeSparseFile(image, 160 * kMiB) && PartitionImage(image, GptScript()) &&
                    MakeFileSystemImage(ntfs, "ntfs", 8 * kMiB, "CHARLIE") &&
                    MakeFileSystemImage(apfs, "apfs", 128 * kMiB, "ECHO") && SpliceFile(ntfs, image, 2048 * 512) &&
                    SpliceFile(apfs, image, 18432 * 512);
        return made ? image : std::string();
    }

    tagPartition_Information ExpectedRecordBase() const
    {
        tagPartition_Information record;
        // Zeroed so unused fields and padding match in the byte compare.
        std::memset(&record, 0, sizeof(record));
        record.diskNumber = DiskNumber();
        record.heads = 255;
        record.sectorsPerTrack = 63;
        record.bytesPerSector = 512;
        // An MBR signature fills only 4 of the 16 bytes, and the rest stay zero.
        PutBytes(record.deviceGuid, TableGuid());
        return record;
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
        EXPECT_EQ(record.cylinders, static_cast<int64_t>(cylinders));
        EXPECT_EQ(record.bytesPerSector, 512u);
        std::vector<uint8_t> tableGuid = TableGuid();
        // The 4-byte MBR signature is padded to 16 bytes so GUID2String reads a full GUID.
        tableGuid.resize(16);
        EXPECT_STREQ(record.deviceGuid, CDRMacDiskInfo::GUID2String(tableGuid.data()).c_str());
        const std::string model = m_image.substr(m_image.rfind('/') + 1);  // an image disk's model is its file name
        EXPECT_STREQ(record.model, model.c_str());

        NORV_DEVICE_INFORMATION geometry = GeometryOf(device);
        EXPECT_EQ(geometry.size, sizeBytes);
        EXPECT_EQ(geometry.cylinders, cylinders);
        // A whole disk opened through a catalog is marked described, unlike a plain image file.
        EXPECT_EQ(geometry.described, 1);

        ASSERT_EQ(device->GetPartitionCount(), static_cast<int>(partitions));
        tagPartition_Information expected = ExpectedRecordBase();
        // Record 0 stands for the whole disk: partition number -1, the whole-disk type, no
        // offsets, and the full size in bytes, sectors and cylinders.
        expected.partitionNumber = -1;
        expected.fileSystemType = kFileSystemWholeDisk;
        expected.size = sizeBytes;
        expected.sectorCount = sizeBytes / 512;
        expected.cylinders = cylinders;
        PutText(expected.volumeName, model);  // no volume name, no vendor: the model alone
        PutText(expected.mediaName, model);
        ExpectSameRecord(RecordOf(device->GetPartitionByIndex(0)), expected);
    }

    void ExpectSlices(IDRDevice* device, const std::vector<tagSliceRow>& rows)
    {
        // Record i + 1 is slice i, since the whole-disk record comes first.
        for (size_t i = 0; i < rows.size(); ++i) {
            const tagSliceRow& row = rows[i];
            SCOPED_TRACE(row.why);
            tagPartition_Information expected = ExpectedRecordBase();
            expected.partitionNumber = row.partitionNumber;
            expected.fileSystemType = row.fileSystem;
            // Rows give sectors of 512 bytes, so a start of 2048 becomes byte offset 1,048,576.
            expected.startOffset = row.startSector * 512;
            expected.size = row.sectors * 512;
            expected.sectorCount = row.sectors;
            expected.startSector = row.startSector;
            expected.bootSector = row.bootSector;
            expected.cylinders = row.cylinders;
            expected.freeSpace = row.freeBytes;
            PutBytes(expected.mediaGuid, PartitionGuid(i));
            // The expected volume GUID is read from the image at the slice's start plus the serial
            // offset, so it is whatever the file-system tool wrote there.
            PutBytes(expected.volumeGuid,
                     ReadFileBytes(m_image, row.startSector * 512 + row.serial.offset, row.serial.bytes));
            // The volume id is the text form of that GUID, and it is empty when the GUID is all
            // zero.
            PutText(expected.volumeId, CDRMacDiskInfo::GUID2String(expected.volumeGuid));
            PutText(expected.volumeName, row.volumeName);
            PutText(expected.mediaName, row.partitionName);
            ExpectSameRecord(RecordOf(device->GetPartitionByIndex(static_cast<int>(i) + 1)), expected);
        }
    }

    CTestFolder m_dir;
    std::string m_image;
    std::string m_diskName;
};

// A loop device is told apart from other media by its device number, and
// named to the user by its node ("/dev/loop70"), never by that number.
TEST_F(WholeDiskOpen, ALoopDeviceKeepsItsNumberAndItsNodesName)
{
    // A fake tree holding one loop disk, device number 7:70, whose node is a 4 MiB sparse file.
    // The catalog is built over that tree alone.
    CFakeDiskTree tree(m_dir.File("tree"));
    tree.AddDisk("loop70", "devices/virtual/block", "7:70", 4 * kMiB);
    tree.SetAttribute("loop70", "loop/backing_file", "/images/camera.img");
    ASSERT_TRUE(MakeSparseFile(tree.Node("loop70"), 4 * kMiB));
    const diskarb::CatalogRoots roots = tree.Roots();
    m_diskName = "/dev/disk0";
    tagOpened opened =
        OpenToEnd(m_diskName, kOpenWholeDisk, [roots] { return std::make_shared<const diskarb::CDiskCatalog>(roots); });
    ASSERT_EQ(opened.state, kTaskFinished);
    const auto text = [&opened](int id) {
        int length = 0;
        const char* bytes = opened.device->GetDeviceInfo()->ReadInfoByType(id, length);
        return bytes && length > 0 ? std::string(bytes, static_cast<size_t>(length)) : std::string();
    };
    // The node information is the device number, and the node name is the node's path, not the
    // backing file.
    EXPECT_EQ(text(kDeviceInfoNode), "dev 7:70");
    EXPECT_EQ(text(kDeviceInfoNodeName), tree.Node("loop70"));
}

TEST_F(WholeDiskOpen, MbrDiskWithThreeSlicesGivesFourRecords)
{
    const std::string image = m_dir.File("mbr.img"), fat = m_dir.File("fat.img"), exfat = m_dir.File("exfat.img");
    ASSERT_TRUE(MakeSparseFile(image, 24 * kMiB));
    // Disk signature 0x1234ABCD and three slices of 8, 8 and 4 MiB at sectors 2048, 18432 and
    // 34816.
    ASSERT_TRUE(PartitionImage(image,
                               "label: dos\nlabel-id: 0x1234ABCD\n"
                               "start=2048, size=16384, type=c\n"
                               "start=18432, size=16384, type=7\n"
                               "start=34816, size=8192, type=83\n"));
    ASSERT_TRUE(MakeFileSystemImage(fat, "fat32", 8 * kMiB, "ALPHA"));
    ASSERT_TRUE(MakeFileSystemImage(exfat, "exfat", 8 * kMiB, "BRAVO"));
    ASSERT_TRUE(SpliceFile(fat, image, 2048 * 512));
    ASSERT_TRUE(SpliceFile(exfat, image, 18432 * 512));

    tagOpened opened = OpenImageDisk(image);
    ASSERT_EQ(opened.state, kTaskFinished);
    // 24 MiB is 3.06 cylinders, rounded up to 4. The four records are the whole disk and its three
    // slices.
    ExpectWholeDisk(opened.device.Get(), 24 * kMiB, 4, 4);
    ExpectSlices(opened.device.Get(),
                 {
                     {"FAT32", 1, kFileSystemFat32, 2048, 16384, 2048, 2, "ALPHA", "", kFat32Serial,
                      CheckerFreeBytes("fat32", fat)},
                     {"exFAT", 2, kFileSystemExfat, 18432, 16384, 18432, 2, "BRAVO", "", kExfatSerial,
                      CheckerFreeBytes("exfat", exfat)},
                     {"no file system", 3, kFileSystemUnknown, 34816, 8192, 34816, 1, "", "", kNoSerial},
                 });
    // The handle reads the whole disk: the first slice's boot sector.
    EXPECT_EQ(ReadThroughDevice(opened.device.Get(), 2048 * 512, 512), ReadFileBytes(fat, 0, 512));
}

// FSInfo's place in a FAT32 volume.
uint64_t FsInfoOffset(const std::string& volume)
{
    // The FSInfo sector number is the little-endian 16-bit field at byte 48 of the boot sector.
    const std::vector<uint8_t> field = ReadFileBytes(volume, 48, 2);
    return static_cast<uint64_t>(field[0] | field[1] << 8) * 512;
}

std::vector<uint8_t> Le32(uint32_t value)
{
    // The four bytes in little-endian order.
    return {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value >> 16),
            static_cast<uint8_t>(value >> 24)};
}

bool PutFsInfoField(const std::string& volume, uint64_t offset, uint32_t value)
{
    // offset counts from the start of the FSInfo sector.
    return WriteFileBytes(volume, FsInfoOffset(volume) + offset, Le32(value));
}

// Sets a FAT32 volume's table entry of cluster, in every copy of the table.
bool PutFatEntry(const std::string& volume, uint64_t cluster, uint32_t value)
{
    const std::vector<uint8_t> boot = ReadFileBytes(volume, 0, 40);
    // Byte 14 holds the reserved sector count, byte 16 the number of FAT copies, and byte 36 the
    // 32-bit sectors per FAT. Copy k starts after the reserved sectors plus k tables, and each
    // entry takes 4 bytes.
    const uint64_t reserved = boot[14] | boot[15] << 8;
    const uint64_t tableSectors = boot[36] | boot[37] << 8 | boot[38] << 16 | static_cast<uint64_t>(boot[39]) << 24;
    for (uint64_t copy = 0; copy < boot[16]; ++copy) {
        if (!WriteFileBytes(volume, (reserved + copy * tableSectors) * 512 + cluster * 4, Le32(value))) return false;
    }
    return true;
}

// Each slice's free space is its file system's own figure, as the file
// system's checker reports it; a volume alone in a larger image is as large
// as it says, not as its image.
TEST_F(WholeDiskOpen, SliceShowsItsFileSystemsFreeSpaceAndItsOwnSize)
{
    // Byte offsets within the FSInfo sector of the free-cluster count and the next-free hint.
    constexpr uint64_t kFsInfoFree = 488, kFsInfoHint = 492;
    struct tagFreeRow {
        const char* why;
        const char* kind;
        // Changes the volume after its files were put in and the checker
        // read it; false when it could not.
        bool (*change)(const std::string& volume);
        int64_t clustersOff;  // the figure expected, in clusters off the checker's
        bool told = true;     // false: the volume tells no figure
    };
    // The row that leaves the volume as made.
    const auto asMade = [](const std::string&) { return true; };
    // clang-format off
    const tagFreeRow kRows[] = {
        {"FAT32, FSInfo as written", "fat32", asMade, 0},
        {"FAT32, FSInfo counting more clusters than the FAT has: counted", "fat32",
         [](const std::string& v) { return PutFsInfoField(v, kFsInfoFree, 0x7FFFFFFF); }, 0},
        {"FAT32, FSInfo hint past the last cluster: counted", "fat32",
         [](const std::string& v) { return PutFsInfoField(v, kFsInfoFree, 1) && PutFsInfoField(v, kFsInfoHint, 0x0FFFFFF0); },
         0},
        {"FAT32, no FSInfo signature: counted", "fat32", [](const std::string& v) { return PutFsInfoField(v, 0, 0); },
         0},
        {"FAT32, counted: an entry whose reserved top bits alone are set is free", "fat32",
         [](const std::string& v) {
             // With the signature cleared the free figure is counted from the FAT. Entries with
             // only their top four bits set still count as free, so the expected figure equals the
             // checker's.
             return PutFsInfoField(v, 0, 0) && PutFatEntry(v, 20000, 0xF0000000) && PutFatEntry(v, 30000, 0x10000000);
         },
         0},
        {"FAT32, an FSInfo count that fits the FAT is taken as it is", "fat32",
         [](const std::string& v) {
             // Claims seven clusters fewer than the checker counted. A count that fits the FAT is
             // reported as it stands, so the expected figure is 7 × cluster bytes below the
             // checker's.
             return PutFsInfoField(v, kFsInfoFree,
                                   static_cast<uint32_t>(CheckerFreeBytes("fat32", v) / FatClusterBytes(v) - 7));
         },
         -7},
        {"FAT32, neither FSInfo nor a FAT that is one: no figure, not 0", "fat32",
         [](const std::string& v) {
             // Zeroes the first eight bytes of the first FAT as well as the FSInfo signature, so
             // no free figure can be found and -1 is expected.
             const std::vector<uint8_t> reserved = ReadFileBytes(v, 14, 2);
             return PutFsInfoField(v, 0, 0) &&
                    WriteFileBytes(v, (reserved[0] | reserved[1] << 8) * 512ull, std::vector<uint8_t>(8, 0));
         },
         0, false},
        {"exFAT, from its allocation bitmap", "exfat", asMade, 0},
        {"NTFS, from its $Bitmap", "ntfs", asMade, 0},
    };
    // clang-format on
    for (const tagFreeRow& row : kRows) {
        SCOPED_TRACE(row.why);
        const std::string kind = row.kind;
        const std::string volume = m_dir.File(kind + "-free.img");
        ::unlink(volume.c_str());
        ASSERT_TRUE(MakeFileSystemImage(volume, kind, 40 * kMiB, "FREE"));
        if (kind == "fat32") {
            const std::string file = m_dir.File("three-mib.bin");
            ASSERT_TRUE(WriteFileBytes(file, 0, std::vector<uint8_t>(3 * kMiB, 0x5A)));
            // Copies 3 MiB of data in so the free figure differs from that of an empty volume.
            ASSERT_TRUE(RunMtool("mcopy", volume, {"-o", file, "::/three-mib.bin"}));
        }
        const uint64_t checkerFree = CheckerFreeBytes(kind, volume);
        ASSERT_GT(checkerFree, 0u);
        // Cluster size matters only for FAT32 rows, and clustersOff is 0 for the others.
        const uint64_t clusterBytes = kind == "fat32" ? FatClusterBytes(volume) : 0;
        // The change comes after the checker has counted, so checkerFree reflects the volume
        // before the change.
        ASSERT_TRUE(row.change(volume));
        const long long expectedFree =
            static_cast<long long>(checkerFree) + row.clustersOff * static_cast<long long>(clusterBytes);
        // The image is grown to 256 MiB with no partition table. The slice must still report the
        // file system's own 40 MiB.
        ASSERT_EQ(::truncate(volume.c_str(), static_cast<off_t>(256 * kMiB)), 0) << "a sparse image around it";

        tagOpened opened = OpenImageDisk(volume);
        ASSERT_EQ(opened.state, kTaskFinished);
        // An unpartitioned volume gives the whole-disk record and one slice.
        ASSERT_EQ(opened.device->GetPartitionCount(), 2);
        IDRInformation* slice = opened.device->GetPartitionByIndex(1);
        EXPECT_EQ(IntegerOf(slice, kPartitionInfoSizeBytes), static_cast<long long>(40 * kMiB));
        // -1 is expected when the volume gives no figure; 0 would claim a full volume.
        EXPECT_EQ(IntegerOf(slice, kPartitionInfoFreeSpaceBytes), row.told ? expectedFree : -1);
    }
}

// Where the fake container reader says each APFS volume starts.
struct tagApfsCall {
    IDRDevice* device = nullptr;
    long long containerOffsetBytes = -1;
    int sliceIndex = -1;
    std::vector<uint8_t> volumeUuid;
};
// Filled by FakeApfsVolumeStart on each call, and cleared before the open it checks.
tagApfsCall g_apfsCall;
// The fake places the volume superblock this many bytes after the container's start: 80 sectors.
constexpr long long kVolumeSuperblockDistance = 40960;

bool FakeApfsVolumeStart(IDRDevice* device, long long containerOffsetBytes, int sliceIndex,
                         const unsigned char* volumeUuid, tagApfsVolumeStart& found)
{
    // A null volume UUID is recorded as empty.
    g_apfsCall = {device, containerOffsetBytes, sliceIndex,
                  volumeUuid ? std::vector<uint8_t>(volumeUuid, volumeUuid + 16) : std::vector<uint8_t>()};
    found.superblockOffsetBytes = containerOffsetBytes + kVolumeSuperblockDistance;
    // A volume UUID of all 0xA5 bytes is easy to tell apart from the container's own UUID.
    std::memset(found.volumeUuid, 0xA5, sizeof(found.volumeUuid));
    found.volumeName = "FAKE";
    return true;
}

// Finding no volume leaves an APFS slice with its own first sector and its own description.
bool NoApfsVolume(IDRDevice*, long long, int, const unsigned char*, tagApfsVolumeStart&) { return false; }

using ApfsHookScope = CSlotOverride<ApfsVolumeStartHook>;

TEST_F(WholeDiskOpen, GptDiskWithThreeSlicesGivesFourRecords)
{
    const std::string image = MakeGptDisk();
    ASSERT_FALSE(image.empty());
    // Installs NoApfsVolume through the hook's getter and setter for this test.
    const ApfsHookScope hook(&GetApfsVolumeStartHook, &SetApfsVolumeStartHook, &NoApfsVolume);
    tagOpened opened = OpenImageDisk(image);
    ASSERT_EQ(opened.state, kTaskFinished);
    // 160 MiB is 20.4 cylinders, rounded up to 21.
    ExpectWholeDisk(opened.device.Get(), 160 * kMiB, 21, 4);
    tagPartition_Information whole = RecordOf(opened.device->GetPartitionByIndex(0));
    EXPECT_EQ(CDRMacDiskInfo::GUID2String(whole.deviceGuid), "3F2504E0-4F89-41D3-9A0C-0305E82C3301");
    // When the container cannot tell, an APFS slice keeps its first sector and its own description.
    ExpectSlices(opened.device.Get(),
                 {
                     {"NTFS", 1, kFileSystemNtfs, 2048, 16384, 2048, 2, "CHARLIE", "Basic data", kNtfsSerial,
                      CheckerFreeBytes("ntfs", m_dir.File("ntfs.img"))},
                     {"APFS", 2, kFileSystemApfs, 18432, 262144, 18432, 17, "", "Container", kApfsContainerUuid},
                     {"no file system", 3, kFileSystemUnknown, 280576, 8192, 280576, 1, "", "", kNoSerial},
                 });
    const char* kGuids[] = {kNtfsGuid, kApfsGuid, kLinuxGuid};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(kGuids[i]);
        // mediaGuid holds each entry's unique GUID as written by the script.
        EXPECT_EQ(CDRMacDiskInfo::GUID2String(RecordOf(opened.device->GetPartitionByIndex(i + 1)).mediaGuid),
                  kGuids[i]);
    }
}

TEST_F(WholeDiskOpen, ApfsSliceBootsAtTheVolumeSuperblockTheContainerNames)
{
    const std::string image = MakeGptDisk();
    ASSERT_FALSE(image.empty());
    const ApfsHookScope hook(&GetApfsVolumeStartHook, &SetApfsVolumeStartHook, &FakeApfsVolumeStart);
    // Cleared so that a hook never called shows up as a null device and an offset of -1.
    g_apfsCall = {};
    tagOpened opened = OpenImageDisk(image);
    ASSERT_EQ(opened.state, kTaskFinished);
    EXPECT_EQ(g_apfsCall.device, opened.device.Get());
    // The slice's start in bytes: 18432 × 512 = 9,437,184.
    EXPECT_EQ(g_apfsCall.containerOffsetBytes, 18432 * 512);
    EXPECT_EQ(g_apfsCall.sliceIndex, 1) << "the slice's place among the disk's children";
    EXPECT_EQ(g_apfsCall.volumeUuid, ReadFileBytes(image, 18432 * 512 + kApfsContainerUuid.offset, 16))
        << "the slice's volume identifier";
    tagPartition_Information slice = RecordOf(opened.device->GetPartitionByIndex(2));
    // (9,437,184 + 40,960) / 512 = 18,512. The boot sector moves to the volume superblock, while
    // the start fields keep the slice's.
    EXPECT_EQ(slice.bootSector, (18432 * 512 + kVolumeSuperblockDistance) / 512);
    EXPECT_EQ(slice.startOffset, 18432u * 512) << "the slice's start stays";
    EXPECT_EQ(slice.startSector, 18432u);
    EXPECT_EQ(std::string(slice.volumeName), "FAKE") << "the volume's own name";
    EXPECT_EQ(std::vector<uint8_t>(slice.volumeGuid, slice.volumeGuid + 16), std::vector<uint8_t>(16, 0xA5));
    EXPECT_EQ(std::string(slice.volumeId), "A5A5A5A5-A5A5-A5A5-A5A5-A5A5A5A5A5A5");
}

// The container reader itself: the open task attaches the slice's container
// to the device and the slice is known by its volume (the GPT slice carries
// the container's UUID, so the container's first volume stands for it).
TEST_F(WholeDiskOpen, ApfsSliceGetsItsContainerAttachedAndItsVolumeDescribed)
{
    const std::string image = MakeGptDisk();
    ASSERT_FALSE(image.empty());
    // The test goes on only if the container image passes the APFS checker.
    ASSERT_TRUE(RunTool({"apfsck", m_dir.File("apfs.img")}));
    tagOpened opened = OpenImageDisk(image);
    ASSERT_EQ(opened.state, kTaskFinished);
    constexpr long long kContainerBytes = 18432LL * 512;
    CDRRefPtr<IDRApfsContainer> container =
        CDRRefPtr<IDRApfsContainer>::Adopt(GetApfsContainer(opened.device.Get(), kContainerBytes));
    // The container is found at the slice's byte offset only if the open task attached it there.
    ASSERT_TRUE(container) << "attached at the slice's byte offset";
    EXPECT_EQ(container->GetFsStartOffset(), static_cast<uint64_t>(kContainerBytes));
    const int64_t volumeBlock = container->GetVolSuperBlockAddr(0);
    ASSERT_GT(volumeBlock, 0);
    // The volume superblock's address counts 4096-byte blocks from the container's start.
    const uint64_t superblockBytes = kContainerBytes + static_cast<uint64_t>(volumeBlock) * 4096;
    const std::vector<uint8_t> volume = ReadFileBytes(image, superblockBytes, 4096);
    // "APSB" at byte 32 confirms the address points at a volume superblock.
    ASSERT_EQ(std::string(volume.begin() + 32, volume.begin() + 36), "APSB");

    tagPartition_Information slice = RecordOf(opened.device->GetPartitionByIndex(2));
    EXPECT_EQ(slice.bootSector, superblockBytes / 512);
    EXPECT_EQ(slice.startSector, 18432u) << "the slice's start stays";
    EXPECT_EQ(std::string(slice.volumeName), "ECHO");
    // Bytes 240 to 255 of the volume superblock hold the volume's UUID, which must replace the
    // container UUID the slice would otherwise show.
    EXPECT_EQ(std::vector<uint8_t>(slice.volumeGuid, slice.volumeGuid + 16),
              std::vector<uint8_t>(volume.begin() + 240, volume.begin() + 256))
        << "the volume's UUID, not the container's";
    EXPECT_EQ(std::string(slice.volumeId), CDRMacDiskInfo::GUID2String(volume.data() + 240));
}

}  // namespace
