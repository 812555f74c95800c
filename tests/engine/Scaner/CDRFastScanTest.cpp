/*
 * Tests the CDRFastScan base through CBareDriver, which overrides the interface's other methods
 * with answers that do nothing. The tests cover the base's defaults for scan, node and bitmap
 * calls, and the test category read from a partition's disk number. They also check the extra
 * reference GetFileSystem hands out, the byte layout and size limits of MakeVolumeDescription, and
 * the task progress ReportFoundFile raises. Devices are in-memory sector arrays under a raw-range
 * file system; CIdleTask is never run and only collects progress.
 */
#include "Scaner/CDRFastScan.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Common/CDRInformation.h"
#include "Common/CDRRefPtr.h"
#include "Common/CDRTaskCtrl.h"
#include "DataRecoveryCommon/DRPartitionInformation.h"
#include "Device/IDRDevice.h"
#include "FileInfo/IDRFileInfo.h"
#include "FileSystem/IDRFileSystem.h"
#include "MemoryDevice.h"

namespace NORV {
namespace {

// With 512-byte sectors, the 16-sector devices hold 8 KiB and the 64-sector device 32 KiB.
constexpr unsigned long long kSectorBytes = 512;

// A driver with nothing of its own: what it answers is the base's.
class CBareDriver : public CDRFastScan {
public:
    using CDRFastScan::CDRFastScan;
    using CDRFastScan::ReportFoundFile;

    void* GetInterface(const char*) override { return nullptr; }
    int WriteParameter(const char*, const void*, int) override { return 0; }
    void* ReadParameter(const char*, int*) override { return nullptr; }
    int EndRebuild() override { return 0; }
    long long GetFileSystemIndex() override { return -1; }
    void SetFileSystemIndex(long long) override {}
    IDRFileStream* GetFileNodeStream(IDRFileNode*) override { return nullptr; }
    IDRShareMemory* ReadBuffer(unsigned long long, int, ENUM_FS_DRV_READ_WAY) override { return nullptr; }
    int GetStartEnd(unsigned long long&, unsigned long long&) override { return -1; }
    int GetPhysicalMaxMin(unsigned long long&, unsigned long long&) override { return -1; }
    eFileSystemDrvMode GetFileSystemMode() override { return kFileSystemDrvModeNone; }
    void SetFileSystemMode(eFileSystemDrvMode) override {}
    IDRFileInfo* GetFileSystemFileInfo() override { return nullptr; }
    void SetFileSystemFileInfo(IDRFileInfo*) override {}
};

// A task that is never started: only its progress record is used.
class CIdleTask : public CDRTaskCtrl {
protected:
    // Execute returns at once; the tests read only the task's progress fields.
    int Execute() override { return 0; }
};

// Builds a raw range that starts at sector 0 and covers `sectors` sectors. Adopt takes over the
// reference the factory returns.
CDRRefPtr<IDRFileSystem> RawFileSystem(IDRDevice* device, IDRInformation* partition, unsigned long long sectors)
{
    return CDRRefPtr<IDRFileSystem>::Adopt(
        CreateFileSystemRaw(kFileSystemRawRange, device, partition, 0, sectors, 0, nullptr, 0));
}

// Every row must give 0, and the pointer-returning calls are turned into "is not null" so 0 means
// null. Most calls go through the interface reference d, so virtual dispatch reaches the base. The
// last two calls only need to return.
TEST(FastScan, DefaultsFindNothingAndAttachNothing)
{
    CDRRefPtr<CBareDriver> driver = CDRRefPtr<CBareDriver>::Adopt(new CBareDriver());
    IDRFileSystemDrv& d = *driver;
    void* bitmap = nullptr;
    bool complete = true;
    void* other = nullptr;
    int otherSize = 0;
    struct Row {
        const char* why;
        std::function<long long()> call;
    };
    const Row kRows[] = {
        {"StartScan", [&] { return d.StartScan(); }},
        {"Rebuild", [&] { return d.Rebuild(); }},
        {"GetDataId", [&] { return static_cast<long long>(d.GetDataId(7)); }},
        {"SetDataId", [&] { return d.SetDataId(7, 9); }},
        {"GetScanStat", [&] { return d.GetScanStat(7); }},
        {"SetScanStat", [&] { return d.SetScanStat(7, 1); }},
        {"GetMaxScanIndex", [&] { return static_cast<long long>(d.GetMaxScanIndex()); }},
        {"SetMaxScanIndex", [&] { return d.SetMaxScanIndex(7); }},
        {"InsertParserNode", [&] { return d.InsertParserNode(nullptr); }},
        {"SetOtherInfo", [&] { return d.SetOtherInfo(1, nullptr, 0); }},
        {"GetOtherInfo", [&] { return d.GetOtherInfo(1, other, otherSize); }},
        {"IsFileNodeMine", [&] { return d.IsFileNodeMine(nullptr); }},
        {"IsSameFileSystem", [&] { return d.IsSameFileSystem(nullptr); }},
        {"AddFileNode", [&] { return driver->AddFileNode(nullptr); }},
        {"DelFileNode", [&] { return driver->DelFileNode(nullptr); }},
        {"GetScanBitmap", [&] { return d.GetScanBitmap(bitmap, 0, complete); }},
        {"SetScanBitmap", [&] { return d.SetScanBitmap(bitmap, 0, true); }},
        {"IsComplete", [&] { return d.IsComplete(); }},
        {"GetCluserScanFlag", [&] { return driver->GetCluserScanFlag(3); }},
        {"GetNextParserNode is null", [&] { return d.GetNextParserNode(nullptr) != nullptr; }},
        {"GetPreParserNode is null", [&] { return d.GetPreParserNode(nullptr) != nullptr; }},
        {"GetFirstParserNode is null", [&] { return d.GetFirstParserNode(nullptr) != nullptr; }},
        {"GetLastParserNode is null", [&] { return d.GetLastParserNode(nullptr) != nullptr; }},
        {"GetAllLeftFileNodes is null", [&] { return d.GetAllLeftFileNodes() != nullptr; }},
        {"GetFileSystem without one is null", [&] { return d.GetFileSystem() != nullptr; }},
    };
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.why);
        EXPECT_EQ(row.call(), 0);
    }
    EXPECT_TRUE(d.IsReady());
    d.RemoveParserNode(nullptr);
    d.InsertListFileInfo(nullptr, 3);
}

TEST(FastScan, TestCategoryComesFromThePartitionsDiskNumber)
{
    struct Row {
        const char* why;
        bool hasRecord;
        int32_t diskNumber;
        TEST_FILE_SYSTEM_DRV_INDEX expected;
    };
    // The rows bracket 1024. 1023 and -1 stay Letter, and only 1024 maps to NomalPartition.
    const Row kRows[] = {
        {"no partition record", false, 0, TEST_FILE_SYSTEM_DRV_INDEX_Letter},
        {"an ordinary disk", true, 2, TEST_FILE_SYSTEM_DRV_INDEX_Letter},
        {"last ordinary number", true, 1023, TEST_FILE_SYSTEM_DRV_INDEX_Letter},
        {"a disk that stands for one partition", true, 1024, TEST_FILE_SYSTEM_DRV_INDEX_NomalPartition},
        {"a negative number is no such disk", true, -1, TEST_FILE_SYSTEM_DRV_INDEX_Letter},
    };
    CDRRefPtr<IDRDevice> device = MakeMemoryDevice(std::vector<uint8_t>(16 * kSectorBytes), kSectorBytes);
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.why);
        // A fresh partition object per row keeps one row's record from reaching the next.
        CDRInformation partition;
        if (row.hasRecord) {
            tagPartition_Information record;
            // The record is zeroed, so diskNumber is the only field that varies.
            std::memset(&record, 0, sizeof(record));
            record.diskNumber = row.diskNumber;
            partition.SetCustomInfo(&record, sizeof(record));
        }
        CDRRefPtr<IDRFileSystem> fileSystem = RawFileSystem(device.Get(), &partition, 16);
        ASSERT_TRUE(fileSystem);
        CDRRefPtr<CBareDriver> driver =
            CDRRefPtr<CBareDriver>::Adopt(new CBareDriver(fileSystem.Get(), nullptr, nullptr));
        EXPECT_EQ(driver->GetTestFileSystemTypeIndex(), row.expected);
    }
}

TEST(FastScan, KeepsTheTestCategoryItIsGiven)
{
    CDRRefPtr<CBareDriver> driver = CDRRefPtr<CBareDriver>::Adopt(new CBareDriver());
    // Without a file system the category starts as Letter; after a set, the new value is returned.
    EXPECT_EQ(driver->GetTestFileSystemTypeIndex(), TEST_FILE_SYSTEM_DRV_INDEX_Letter);
    driver->SetTestFileSystemTypeIndex(TEST_FILE_SYSTEM_DRV_INDEX_UnknownDefault);
    EXPECT_EQ(driver->GetTestFileSystemTypeIndex(), TEST_FILE_SYSTEM_DRV_INDEX_UnknownDefault);
}

TEST(FastScan, GivesItsFileSystemWithAReference)
{
    CDRRefPtr<IDRDevice> device = MakeMemoryDevice(std::vector<uint8_t>(16 * kSectorBytes), kSectorBytes);
    CDRRefPtr<IDRFileSystem> fileSystem = RawFileSystem(device.Get(), nullptr, 16);
    CDRRefPtr<CBareDriver> driver = CDRRefPtr<CBareDriver>::Adopt(new CBareDriver(fileSystem.Get(), nullptr, nullptr));
    IDRReference* counter = static_cast<IDRReference*>(fileSystem->GetInterface(kIDRReferenceInterface));
    // The count is taken before the call, so the +1 measures only the reference GetFileSystem
    // adds. Adopt holds it for as long as given lives.
    const int held = counter->GetCount();
    CDRRefPtr<IDRFileSystem> given = CDRRefPtr<IDRFileSystem>::Adopt(driver->GetFileSystem());
    EXPECT_EQ(given.Get(), fileSystem.Get());
    EXPECT_EQ(counter->GetCount(), held + 1);
}

TEST(FastScan, VolumeDescriptionLaysOutTypeBootAndImage)
{
    // Bytes 0xA0 upward differ at every position, so memcmp would catch a shifted or truncated
    // copy.
    std::vector<uint8_t> image(80);
    for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(0xA0 + i);
    const std::vector<uint8_t> block =
        CDRFastScan::MakeVolumeDescription(0x10C, 0x0102030405060708ull, 11, ByteSpan(image));
    // The block is a 20-byte header followed by the image: 20 + 80 = 100 bytes. The length field
    // holds 80 - 4 = 76.
    ASSERT_EQ(block.size(), 100u);
    const ByteSpan bytes(block);
    EXPECT_EQ(ReadLe64(bytes, 0), 0x10Cu);
    EXPECT_EQ(ReadLe64(bytes, 8), 0x0102030405060708ull);
    EXPECT_EQ(ReadLe16(bytes, 16), 76) << "the length is stored less 4";
    EXPECT_EQ(ReadLe16(bytes, 18), 11);
    EXPECT_EQ(0, std::memcmp(block.data() + 20, image.data(), image.size()));
}

TEST(FastScan, VolumeDescriptionImageMustFitARecordsCustomData)
{
    struct Row {
        const char* why;
        size_t imageBytes;
        size_t blockBytes;
    };
    // Images under 4 bytes give an empty block. 4 bytes give 24, and 1003 give the largest block,
    // 1023 bytes; 1004 gives an empty block again.
    const Row kRows[] = {
        {"no image", 0, 0},
        {"shorter than the stored length allows", 3, 0},
        {"the raw range's empty image", 4, 24},
        {"largest custom data", 1003, 1023},
        {"one byte too many", 1004, 0},
    };
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.why);
        const std::vector<uint8_t> image(row.imageBytes, 0x5A);
        EXPECT_EQ(CDRFastScan::MakeVolumeDescription(254, 0, 0, ByteSpan(image)).size(), row.blockBytes);
    }
}

TEST(FastScan, FoundFilesRaiseTheTaskProgress)
{
    // 64 sectors: files of 32 KiB or more are not counted in bytes.
    CDRRefPtr<IDRDevice> device = MakeMemoryDevice(std::vector<uint8_t>(64 * kSectorBytes), kSectorBytes);
    // 64 sectors × 512 = 32768 bytes, the size at which a file no longer adds to the byte total.
    CDRRefPtr<IDRFileSystem> fileSystem = RawFileSystem(device.Get(), nullptr, 64);
    CDRRefPtr<CIdleTask> task = CDRRefPtr<CIdleTask>::Adopt(new CIdleTask());
    CDRRefPtr<CBareDriver> driver =
        CDRRefPtr<CBareDriver>::Adopt(new CBareDriver(fileSystem.Get(), nullptr, task.Get()));

    struct Row {
        const char* why;
        std::string name;
        bool storedWide;
        unsigned long long sizeBytes;
        const char* status;
        unsigned long long bytesAdded;
    };
    // b.bin is exactly 32768 bytes, so it adds 1 to the file count and 0 to the byte count.
    const Row kRows[] = {
        {"a file below the largest size", "a.txt", false, 1000, "a.txt", 1000},
        {"a file of the largest size counts, its bytes do not", "b.bin", false, 64 * kSectorBytes, "b.bin", 0},
        // Decoding stops at the bad byte and the shorter wide form is kept.
        {"a name kept as wide text is shown as UTF-8", "Photo\xFF" + std::string(40, 'z'), true, 10, "Photo", 10},
    };
    // Running totals that the task's results must match after each row.
    unsigned long long files = 0;
    unsigned long long bytes = 0;
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.why);
        CDRRefPtr<IDRFileInfo> record = CDRRefPtr<IDRFileInfo>::Adopt(CreateFileInfo(kDRFileTypeFile));
        record->SetFileName(row.name.c_str(), 0);
        record->SetFileSize(row.sizeBytes);
        // The 0xFF byte makes the record keep its name in wide form, which the third row needs in
        // order to test the UTF-8 conversion.
        ASSERT_EQ(record->GetFileNameCodeType() == kDRFileNameWide, row.storedWide);
        driver->ReportFoundFile(*record);
        files += 1;
        bytes += row.bytesAdded;
        // The status text is the reported name in UTF-8. In the third row, decoding stops at 0xFF,
        // leaving "Photo".
        EXPECT_EQ(task->GetTaskStatDescrible(), row.status);
        EXPECT_EQ(task->GetTaskResult0(), files);
        EXPECT_EQ(task->GetTaskResult1(), bytes);
    }

    // This driver has no task, so ReportFoundFile has no progress to update; the call only has to
    // return.
    CDRRefPtr<CBareDriver> taskless =
        CDRRefPtr<CBareDriver>::Adopt(new CBareDriver(fileSystem.Get(), nullptr, nullptr));
    CDRRefPtr<IDRFileInfo> record = CDRRefPtr<IDRFileInfo>::Adopt(CreateFileInfo(kDRFileTypeFile));
    taskless->ReportFoundFile(*record);  // progress goes nowhere, and nothing breaks
}

}  // namespace
}  // namespace NORV
