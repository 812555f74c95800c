// What the fast scan of every kind of volume answers alike: its interface
// names, the operations no fast scan serves, its range in device bytes, which
// other file system is the same volume, its volume record and the progress a
// scan leaves. One typed suite runs over a volume of each kind, made by the
// kind's own tool (a blank range for the raw kind); what a kind does alone
// stays in its own test file.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

#include "APFS/IDRApfsContainer.h"
#include "ApfsImage.h"
#include "ByteSpan.h"
#include "Common/CDRRefPtr.h"
#include "DataManager/IDRDataManager.h"
#include "Device/IDRDevice.h"
#include "DiskImageTools.h"
#include "FastScanHarness.h"
#include "FileInfo/IDRFileInfo.h"
#include "FileSystem/CDRFileSystemApfs.h"
#include "FileSystem/CDRFileSystemExfat.h"
#include "FileSystem/CDRFileSystemFat32.h"
#include "FileSystem/CDRFileSystemNtfs.h"
#include "FileSystem/IDRFileSystem.h"
#include "ImageFileDevice.h"
#include "Scaner/CDRApfsFastScan.h"
#include "Scaner/DRFileSystemDrvEntries.h"
#include "TarskBased/TarskErrors.h"
#include "VolumeSuite.h"
#include "vessgrid/vessgrid.h"

namespace NORV {
namespace {

using DriverCreate = IDRFileSystemDrv* (*)(IDRFileSystem*, IDRDataManager*, IDRTaskCtrl*);

// The label each tool-made volume is given, and so the name its volume record must carry for every
// kind but the raw one.
constexpr char kLabel[] = "TYPED";

// ---- One trait per kind: how its volume is made and what its scan gives ----

struct RawKind {
    // 4 MiB, opened below as 8192 sectors of 512 bytes; no tool writes anything into it.
    static constexpr uint64_t kImageBytes = 4ull << 20;
    static constexpr uint64_t kVolumeBytes = kImageBytes;
    static constexpr eFileSystemType kType = kFileSystemUnknown;
    static constexpr eFileSystemDrvMode kFirstMode = kFileSystemDrvModeNone;
    static constexpr const char* kName = "RAW";  // a range names no volume
    static constexpr size_t kImageAt = 0;        // a range has no boot image
    static constexpr size_t kImageSize = 4;
    static constexpr uint64_t kFilesAtLeast = 0;  // nothing to walk
    // The factory the fixture calls to build this kind's fast-scan driver over the opened file
    // system.
    static constexpr DriverCreate kDriver = CreateFileSystemDrvRaw;

    static bool Make(const std::string& image) { return MakeSparseFile(image, kImageBytes); }
    static IDRFileSystem* Open(IDRDevice* device, const std::string&)
    {
        // The range covers the whole 8192-sector file. Its type is set to kFileSystemUnknown,
        // which is what lets the same-file-system test set a whole-disk range beside it that
        // differs only in type.
        IDRFileSystem* fileSystem =
            CreateFileSystemRaw(kFileSystemRawRange, device, nullptr, 0, kImageBytes / 512, 0, nullptr, 0);
        if (fileSystem) fileSystem->SetFileSystemType(kType);
        return fileSystem;
    }
};

struct Fat32Kind {
    // 40 MiB, opened below as 81920 sectors.
    static constexpr uint64_t kImageBytes = 40ull << 20;  // 512-byte clusters: enough of them for FAT32
    static constexpr uint64_t kVolumeBytes = kImageBytes;
    static constexpr eFileSystemType kType = kFileSystemFat32;
    static constexpr eFileSystemDrvMode kFirstMode = kFileSystemDrvModeNone;
    static constexpr const char* kName = kLabel;
    static constexpr size_t kImageAt = 11;  // the boot parameters, from byte 11
    static constexpr size_t kImageSize = 80;
    static constexpr uint64_t kFilesAtLeast = 3;  // two kept, one deleted
    static constexpr DriverCreate kDriver = CreateFileSystemDrvFat32;

    static bool Make(const std::string& image)
    {
        CTestFolder folder;
        const std::string source = folder.Write("source", std::string(3000, 'f'));
        // The steps run in order and stop at the first failing tool. gone.txt is copied before it
        // is deleted, so its entry is left behind for the scan to file.
        return MakeFat32Image(image, kImageBytes, 512, 1) && RunMtool("mlabel", image, {std::string("::") + kLabel}) &&
               RunMtool("mcopy", image, {source, "::/kept.txt"}) && RunMtool("mcopy", image, {source, "::/also.txt"}) &&
               RunMtool("mcopy", image, {source, "::/gone.txt"}) && RunMtool("mdel", image, {"::/gone.txt"});
    }
    static IDRFileSystem* Open(IDRDevice* device, const std::string&)
    {
        return CreateFileSystemFat32(kType, device, nullptr, 0, kImageBytes / 512, 0, nullptr, 0);
    }
};

struct ExfatKind {
    // 8 MiB, opened below as 16384 sectors.
    static constexpr uint64_t kImageBytes = 8ull << 20;
    static constexpr uint64_t kVolumeBytes = kImageBytes;
    static constexpr eFileSystemType kType = kFileSystemExfat;
    static constexpr eFileSystemDrvMode kFirstMode = kFileSystemDrvModeNone;
    static constexpr const char* kName = kLabel;
    static constexpr size_t kImageAt = 0;  // the boot sector's first bytes, its fields from byte 64
    static constexpr size_t kImageSize = 110;
    static constexpr uint64_t kFilesAtLeast = 2;  // the allocation bitmap and the up-case table
    static constexpr DriverCreate kDriver = CreateFileSystemDrvExfat;

    static bool Make(const std::string& image) { return MakeFileSystemImage(image, "exfat", kImageBytes, kLabel); }
    static IDRFileSystem* Open(IDRDevice* device, const std::string&)
    {
        return CreateFileSystemExfat(kType, device, nullptr, 0, kImageBytes / 512, 0, nullptr, 0);
    }
};

struct NtfsKind {
    static constexpr uint64_t kImageBytes = 8ull << 20;
    // The last sector is the boot sector's copy, outside the volume.
    static constexpr uint64_t kVolumeBytes = kImageBytes - 512;
    static constexpr eFileSystemType kType = kFileSystemNtfs;
    static constexpr eFileSystemDrvMode kFirstMode = kFileSystemDrvModeNone;
    static constexpr const char* kName = kLabel;
    static constexpr size_t kImageAt = 11;  // the boot parameters, from byte 11
    static constexpr size_t kImageSize = 80;
    static constexpr uint64_t kFilesAtLeast = 2;  // the two copied in, beside the system files
    static constexpr DriverCreate kDriver = CreateFileSystemDrvNtfs;

    static bool Make(const std::string& image)
    {
        CTestFolder folder;
        const std::string source = folder.Write("source", std::string(3000, 'n'));
        // Both files copy the same 3000-byte source. The chain stops at the first failing tool,
        // and Make then reports false.
        return MakeNtfsImage(image, kImageBytes, 512, 4096, kLabel) && RunTool({"ntfscp", image, source, "one.txt"}) &&
               RunTool({"ntfscp", image, source, "two.txt"});
    }
    static IDRFileSystem* Open(IDRDevice* device, const std::string&)
    {
        return CreateFileSystemNtfs(kType, device, nullptr, 0, kImageBytes / 512, 0, nullptr, 0);
    }
};

struct ApfsKind {
    static constexpr uint64_t kImageBytes = 128ull << 20;  // mkapfs makes no smaller container
    static constexpr uint64_t kVolumeBytes = kImageBytes;  // a volume spans its container
    static constexpr eFileSystemType kType = kFileSystemApfs;
    // An APFS volume is found listed in its container, never lost.
    static constexpr eFileSystemDrvMode kFirstMode = kFileSystemDrvModeListed;
    static constexpr const char* kName = kLabel;
    static constexpr size_t kImageAt = 0;  // the volume superblock, whole
    // The record carries the whole superblock, so its size follows the scanner's own constant.
    static constexpr size_t kImageSize = CDRApfsFastScan::kSuperblockBytes;
    static constexpr uint64_t kFilesAtLeast = 0;  // a new volume holds none
    static constexpr DriverCreate kDriver = CreateFileSystemDrvApfs;

    static bool Make(const std::string& image) { return apfstest::MakeCheckedApfsImage(image, kImageBytes, kLabel); }
    static IDRFileSystem* Open(IDRDevice* device, const std::string& image)
    {
        // The container must be opened on the device before the volume's file system is made over
        // it. A nonzero result gives null, which SetUp's ASSERT_TRUE then reports.
        if (InitApfsContainer(device, 0) != 0) return nullptr;
        // Converts the volume's first block into 512-byte sectors: with blocks of 4096 bytes,
        // block 10 would give sector 80.
        const unsigned long long bootSector = apfstest::FirstVolumeBlock(image) * apfstest::kApfsBlockBytes / 512;
        // Unlike the other kinds, the sector count passed is 0 and the start is the volume's boot
        // sector.
        return CreateFileSystemApfs(kType, device, nullptr, 0, 0, bootSector, nullptr, 0);
    }
};

// ---- The suite ----

// A volume of the kind, in a folder of its own.
template <class Kind>
struct tagKindVolume {
    // Declared before image, because image is initialised from it and members are built in
    // declaration order.
    CTestFolder folder;
    std::string image = folder.File("volume.img");
};

template <class Kind>
bool MakeKindVolume(tagKindVolume<Kind>& volume)
{
    // Adapts the kind's static Make to the function argument that CVolumeSuite takes.
    return Kind::Make(volume.image);
}

template <class Kind>
class VolumeFastScan : public CVolumeSuite<tagKindVolume<Kind>, MakeKindVolume<Kind>> {
protected:
    // The order matters. The base makes the volume, the device reads its image in 512-byte
    // sectors, and the file system, manager and task must all exist before the driver is built
    // from them.
    void SetUp() override
    {
        CVolumeSuite<tagKindVolume<Kind>, MakeKindVolume<Kind>>::SetUp();
        // If making the volume failed, stop before s_volume's image is opened.
        if (::testing::Test::HasFatalFailure()) return;
        m_device = MakeImageFileDevice(this->s_volume->image, 512);
        m_fileSystem = CDRRefPtr<IDRFileSystem>::Adopt(Kind::Open(m_device.Get(), this->s_volume->image));
        ASSERT_TRUE(m_fileSystem);
        m_manager = CDRRefPtr<IDRDataManager>::Adopt(CreateDataManager(m_device.Get()));
        m_task = MakeHandTask(kTaskRunning);
        // Needs m_manager and m_task, so it must stay after both are set.
        m_driver = Driver(m_fileSystem.Get());
        ASSERT_TRUE(m_driver);
    }

    // Builds another driver of the same kind on the fixture's manager and task. Tests pass null
    // here to get a driver with no file system.
    CDRRefPtr<IDRFileSystemDrv> Driver(IDRFileSystem* fileSystem)
    {
        return CDRRefPtr<IDRFileSystemDrv>::Adopt(Kind::kDriver(fileSystem, m_manager.Get(), m_task.Get()));
    }

    CDRRefPtr<IDRDevice> m_device;
    CDRRefPtr<IDRFileSystem> m_fileSystem;
    CDRRefPtr<IDRDataManager> m_manager;
    CDRRefPtr<CHandTask> m_task;
    CDRRefPtr<IDRFileSystemDrv> m_driver;
};

// Gives each typed instance a readable name and ignores the index. Any kind not listed falls
// through to "Ntfs", so a new kind in Kinds needs its own branch here.
class KindNames {
public:
    template <class Kind>
    static std::string GetName(int)
    {
        if (std::is_same<Kind, RawKind>::value) return "Raw";
        if (std::is_same<Kind, Fat32Kind>::value) return "Fat32";
        if (std::is_same<Kind, ExfatKind>::value) return "Exfat";
        if (std::is_same<Kind, ApfsKind>::value) return "Apfs";
        return "Ntfs";
    }
};

using Kinds = ::testing::Types<RawKind, Fat32Kind, ExfatKind, NtfsKind, ApfsKind>;
// One copy of every test below runs per kind, five in all.
TYPED_TEST_SUITE(VolumeFastScan, Kinds, KindNames);

TYPED_TEST(VolumeFastScan, AnswersItsInterfaceNames)
{
    IDRFileSystemDrv& driver = *this->m_driver;
    // Both the driver's own interface name and the unknown interface return the driver's address
    // itself.
    EXPECT_EQ(driver.GetInterface(kIDRFileSystemDrvInterface), static_cast<void*>(&driver));
    EXPECT_EQ(driver.GetInterface(kIDRUnknownInterface), static_cast<void*>(&driver));
    auto* counter = static_cast<IDRReference*>(driver.GetInterface(kIDRReferenceInterface));
    ASSERT_NE(counter, nullptr);
    // A count of 1 means the fixture's adopted pointer is the only holder, so the lookup added no
    // reference.
    EXPECT_EQ(counter->GetCount(), 1);

    struct Row {
        const char* why;
        const char* name;
        int code;
    };
    // Each row pairs a name that must give null with the error code that must be left behind.
    const Row kRows[] = {
        {"another object's name", kIDRFileSystemInterface, TarskBased::kErrGeneral},
        {"a name no object has", "IDRNothingInterface", TarskBased::kErrGeneral},
        {"null", nullptr, TarskBased::kErrBadPointer},
    };
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.why);
        // Clearing first makes the code read afterwards belong to this row's call alone.
        GetTarskException()->Clear();
        EXPECT_EQ(driver.GetInterface(row.name), nullptr);
        EXPECT_EQ(GetTarskException()->GetExceptionCode(), row.code);
    }
}

TYPED_TEST(VolumeFastScan, ServesNoWindowsStreamsOrParameters)
{
    IDRFileSystemDrv& d = *this->m_driver;
    void* other = nullptr;
    int otherSize = 0;
    bool complete = false;
    struct Row {
        const char* why;
        std::function<long long()> call;
        long long expected;
    };
    // Each call is folded to a long long so all rows share one type. Pointer results become a bool
    // that is 0 when null. Only the last row expects a kind-dependent value:
    // kFileSystemDrvModeNone for all kinds but APFS, which starts as listed.
    const Row kRows[] = {
        {"ReadBuffer is null", [&] { return d.ReadBuffer(0, 512, FS_DRV_READ_WAY_DIRECT) != nullptr; }, 0},
        {"GetFileNodeStream is null", [&] { return d.GetFileNodeStream(nullptr) != nullptr; }, 0},
        {"GetAllLeftFileNodes is null", [&] { return d.GetAllLeftFileNodes() != nullptr; }, 0},
        {"no node is mine", [&] { return d.IsFileNodeMine(nullptr); }, 0},
        {"GetDataId", [&] { return static_cast<long long>(d.GetDataId(1)); }, 0},
        {"GetOtherInfo", [&] { return d.GetOtherInfo(0, other, otherSize); }, 0},
        {"GetScanBitmap", [&] { return d.GetScanBitmap(other, 0, complete); }, 0},
        {"WriteParameter", [&] { return d.WriteParameter("any", nullptr, 0); }, 0},
        {"ReadParameter is null", [&] { return d.ReadParameter("any", nullptr) != nullptr; }, 0},
        {"the kind's first mode", [&] { return d.GetFileSystemMode(); }, TypeParam::kFirstMode},
    };
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.why);
        EXPECT_EQ(row.call(), row.expected);
    }
    // The mode is writable: after setting it, the read-back must match for every kind.
    d.SetFileSystemMode(kFileSystemDrvModeListed);
    EXPECT_EQ(d.GetFileSystemMode(), kFileSystemDrvModeListed);
}

TYPED_TEST(VolumeFastScan, StartEndAreTheVolumeInDeviceBytes)
{
    // Seeded with 7 so the checks prove the call wrote both values.
    unsigned long long start = 7;
    unsigned long long end = 7;
    EXPECT_EQ(this->m_driver->GetStartEnd(start, end), 0);
    EXPECT_EQ(start, 0u);
    // For NTFS this is 8388096 bytes, one sector short of the image; for the others it is the
    // whole image.
    EXPECT_EQ(end, TypeParam::kVolumeBytes);
    start = end = 7;
    EXPECT_EQ(this->m_driver->GetPhysicalMaxMin(start, end), 0);
    EXPECT_EQ(start, 0u);
    EXPECT_EQ(end, TypeParam::kVolumeBytes);

    CDRRefPtr<IDRFileSystemDrv> bare = this->Driver(nullptr);
    ASSERT_TRUE(bare);
    start = end = 7;
    // Without a file system the call fails with -1, and the message expects both outputs reset
    // from their seed of 7.
    EXPECT_EQ(bare->GetStartEnd(start, end), -1);
    EXPECT_EQ(start + end, 0u) << "a driver without a file system has no range";
}

TYPED_TEST(VolumeFastScan, SameFileSystemIsItsOwnVolumeOnly)
{
    // A second file system opened the same way over the same device. For APFS this runs
    // InitApfsContainer again.
    CDRRefPtr<IDRFileSystem> again =
        CDRRefPtr<IDRFileSystem>::Adopt(TypeParam::Open(this->m_device.Get(), this->s_volume->image));
    // Another kind over the same sectors: a whole-disk range for the raw kind.
    CDRRefPtr<IDRFileSystem> otherKind = CDRRefPtr<IDRFileSystem>::Adopt(CreateFileSystemRaw(
        kFileSystemRawRange, this->m_device.Get(), nullptr, 0, TypeParam::kImageBytes / 512, 0, nullptr, 0));
    ASSERT_TRUE(again && otherKind);
    // For the raw kind, the second range would match m_fileSystem in everything but its unset
    // type. Marking it whole-disk makes it a different kind; the other kinds leave it as a plain
    // raw range.
    if (TypeParam::kType == kFileSystemUnknown) otherKind->SetFileSystemType(kFileSystemWholeDisk);
    struct Row {
        const char* why;
        IDRFileSystem* other;
        bool same;
    };
    const Row kRows[] = {
        {"its own file system", this->m_fileSystem.Get(), true},
        {"the volume opened again", again.Get(), true},
        {"another kind over the same sectors", otherKind.Get(), false},
        {"none", nullptr, false},
    };
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.why);
        EXPECT_EQ(this->m_driver->IsSameFileSystem(row.other), row.same);
    }
    CDRRefPtr<IDRFileSystemDrv> bare = this->Driver(nullptr);
    // A driver built with no file system matches nothing, not even the fixture's own volume.
    EXPECT_FALSE(bare->IsSameFileSystem(this->m_fileSystem.Get())) << "a driver without a file system";
}

TYPED_TEST(VolumeFastScan, VolumeRecordDescribesTheVolume)
{
    // The scan must be started before the volume record is asked for.
    ASSERT_EQ(this->m_driver->StartScan(), 0);
    CDRRefPtr<IDRFileInfo> volume = CDRRefPtr<IDRFileInfo>::Adopt(this->m_driver->GetFileSystemFileInfo());
    ASSERT_TRUE(volume);
    // RAW for the raw range and TYPED, the label, for every made volume.
    EXPECT_EQ(FiledName(*volume), TypeParam::kName);
    EXPECT_EQ(volume->GetFileType(), static_cast<unsigned long long>(kDRFileTypeFileSystemRoot));
    EXPECT_EQ(volume->GetParentID(), kDRNoId) << "the first record of an empty store is at the top";
    // The record's ID is the driver's file-system index, the same index FiledTree takes in the
    // next test.
    EXPECT_EQ(volume->GetFileID(), static_cast<unsigned long long>(this->m_driver->GetFileSystemIndex()));
    EXPECT_EQ(volume->GetFilePosition(), 0u);
    EXPECT_EQ(volume->GetFilePositionType(), 0u);
    // The record's size is the volume's byte range, matching GetStartEnd's end.
    EXPECT_EQ(volume->GetFileSize(), TypeParam::kVolumeBytes);

    // The custom data holds a 20-byte header followed by the kind's boot image. Raw gives 24
    // bytes, FAT32 and NTFS 100, and exFAT 130.
    std::vector<uint8_t> custom(static_cast<size_t>(volume->GetCustomSize()));
    ASSERT_EQ(custom.size(), 20 + TypeParam::kImageSize);
    volume->GetCustomData(custom.data(), static_cast<int>(custom.size()));
    const ByteSpan bytes(custom);
    // Header layout: 8 bytes of file-system type and 8 of boot sector, then a 16-bit field holding
    // the image size minus 4 (0 for raw, 76 for FAT32) and a 16-bit field holding the image's
    // starting offset.
    EXPECT_EQ(ReadLe64(bytes, 0), static_cast<uint64_t>(TypeParam::kType));
    EXPECT_EQ(ReadLe64(bytes, 8), this->m_fileSystem->GetBootSector());
    EXPECT_EQ(ReadLe16(bytes, 16), TypeParam::kImageSize - 4);
    EXPECT_EQ(ReadLe16(bytes, 18), TypeParam::kImageAt);
}

TYPED_TEST(VolumeFastScan, AScanCountsEachFileItFilesOnceAndEndsWithNothingLeft)
{
    ASSERT_EQ(this->m_driver->StartScan(), 0);
    // The first rebuild files the scan's records into the manager. The item count taken after it
    // is the baseline.
    ASSERT_EQ(this->m_driver->Rebuild(), 0);
    const long long items = this->m_manager->GetItemCount();
    // A second rebuild over the same scan must leave the manager's count unchanged.
    EXPECT_EQ(this->m_driver->Rebuild(), 0);
    EXPECT_EQ(this->m_manager->GetItemCount(), items) << "a second rebuild files nothing";

    uint64_t files = 0;
    uint64_t bytes = 0;
    // Paths ending in '/' are folders. Only the other entries are counted, and their sizes are
    // summed.
    for (const auto& [path, entry] : FiledTree(*this->m_manager, this->m_driver->GetFileSystemIndex())) {
        if (path.back() == '/') continue;
        ++files;
        bytes += entry.record->GetFileSize();
    }
    EXPECT_GE(files, TypeParam::kFilesAtLeast);
    // Zeroed so that any field GetProgress leaves unset cannot pass by chance.
    TASK_PROGRESS_INFO progress{};
    this->m_task->GetProgress(&progress);
    EXPECT_EQ(progress.result0, files) << "each file filed, live or deleted, counts once";
    // The second result is the total byte size of the counted files, and nothing may be left to
    // do.
    EXPECT_EQ(progress.result1, bytes);
    EXPECT_EQ(progress.left, 0u);
}

}  // namespace
}  // namespace NORV
