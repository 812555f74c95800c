/*
 * Tests the raw driver that stands for a sector range with no recognised file system. They check
 * the volume record it files in a data manager, the name it picks, its byte range, how it compares
 * with other ranges, and that it has nothing to walk. Each test builds a zero-filled device in
 * memory, cuts a sector range from it with CreateFileSystemRaw and wraps that range in a driver.
 * Tests that need records also make a data manager over the same device. The driver makes its
 * volume record only when GetFileSystemFileInfo is first called, files it once, and on later calls
 * returns the record the store holds under the driver's index.
 */
#include "Scaner/CDRRawFastScan.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Common/CDRInformation.h"
#include "Common/CDRRefPtr.h"
#include "DataManager/IDRDataManager.h"
#include "DataRecoveryCommon/DRInformationIds.h"
#include "Device/IDRDevice.h"
#include "FileInfo/IDRFileInfo.h"
#include "FileSystem/IDRFileSystem.h"
#include "FileSystem/IDRFileSystemMgr.h"
#include "MemoryDevice.h"
#include "Scaner/DRFileSystemDrvEntries.h"

namespace NORV {
namespace {

using Driver = CDRRefPtr<IDRFileSystemDrv>;
using Record = CDRRefPtr<IDRFileInfo>;

// Ranges below are given as [first, end) sector pairs inside this count, and the whole-disk record
// must report kDiskSectors * 512 bytes.
constexpr unsigned long long kDiskSectors = 8192;  // 4 MiB of 512-byte sectors

// The device is all zeros, so no content can be taken for a known file system; its byte size is
// sectors times bytesPerSector.
CDRRefPtr<IDRDevice> Disk(unsigned int bytesPerSector = 512, unsigned long long sectors = kDiskSectors)
{
    return MakeMemoryDevice(std::vector<uint8_t>(sectors * bytesPerSector), bytesPerSector);
}

// Builds a raw range over [firstSector, endSector); firstSector is also passed as the later sector
// argument, which the record test reads back as the range's boot sector. If creation fails the
// null pointer is returned as is and no type is set.
CDRRefPtr<IDRFileSystem> Range(IDRDevice* device, unsigned long long firstSector, unsigned long long endSector,
                               int type = kFileSystemUnknown, IDRInformation* partition = nullptr)
{
    CDRRefPtr<IDRFileSystem> fileSystem = CDRRefPtr<IDRFileSystem>::Adopt(
        CreateFileSystemRaw(kFileSystemRawRange, device, partition, firstSector, endSector, firstSector, nullptr, 0));
    if (fileSystem) fileSystem->SetFileSystemType(static_cast<eFileSystemType>(type));
    return fileSystem;
}

// The data manager may be null; range and status queries still work without one, as the later
// tests show.
Driver RawDriver(IDRFileSystem* fileSystem, IDRDataManager* dataManager = nullptr)
{
    return Driver::Adopt(CreateFileSystemDrvRaw(fileSystem, dataManager, nullptr));
}

// Reads the name into a zero-filled 600-byte buffer; any non-zero return from GetFileName gives an
// empty string, so a failed read shows up as a mismatch.
std::string NameOf(IDRFileInfo& record)
{
    char name[600] = {};
    return record.GetFileName(name, sizeof(name)) == 0 ? std::string(name) : std::string();
}

// The buffer is sized from GetCustomSize, and the copy is skipped when that size is zero, so a
// record without custom data gives an empty vector.
std::vector<uint8_t> CustomOf(IDRFileInfo& record)
{
    std::vector<uint8_t> custom(record.GetCustomSize());
    if (!custom.empty()) record.GetCustomData(custom.data(), static_cast<int>(custom.size()));
    return custom;
}

// Two drivers share one store: the one asked first files its record at the top level and gets
// index 0, and the one asked second is filed under record 0 with index 1.
TEST(RawFastScan, WholeDiskThenGapFileTheirVolumeRecords)
{
    CDRRefPtr<IDRDevice> device = Disk();
    CDRRefPtr<IDRDataManager> dataManager = CDRRefPtr<IDRDataManager>::Adopt(CreateDataManager(device.Get()));
    ASSERT_TRUE(dataManager);
    CDRRefPtr<IDRFileSystem> wholeDisk = Range(device.Get(), 0, kDiskSectors, kFileSystemWholeDisk);
    CDRRefPtr<IDRFileSystem> gap = Range(device.Get(), 2048, 6144);
    Driver first = RawDriver(wholeDisk.Get(), dataManager.Get());
    Driver second = RawDriver(gap.Get(), dataManager.Get());
    EXPECT_EQ(first->GetFileSystemIndex(), -1) << "nothing is filed before it is asked for";
    EXPECT_EQ(dataManager->GetItemCount(), 0);

    struct Row {
        const char* why;
        IDRFileSystemDrv* driver;
        long long id;
        unsigned long long parent;
        unsigned long long position;
        unsigned long long sizeBytes;
        unsigned long long type;
    };
    // The rows run in order and depend on it, because parent 0 in the second row exists only once
    // the first row has filed the whole-disk record. Sizes are sector counts times 512: the gap is
    // 6144 - 2048 = 4096 sectors, which gives 2097152 bytes.
    const Row kRows[] = {
        {"first record of an empty store is top level", first.Get(), 0, kDRNoId, 0, kDiskSectors * 512,
         kFileSystemWholeDisk},
        {"the next goes under the scan's first record", second.Get(), 1, 0, 2048, 4096 * 512, kFileSystemUnknown},
    };
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.why);
        // Adopt takes over the reference that GetFileSystemFileInfo returns, so the record is
        // released when the loop pass ends.
        Record record = Record::Adopt(row.driver->GetFileSystemFileInfo());
        ASSERT_TRUE(record);
        EXPECT_EQ(row.driver->GetFileSystemIndex(), row.id);
        EXPECT_EQ(record->GetFileID(), static_cast<unsigned long long>(row.id));
        EXPECT_EQ(record->GetParentID(), row.parent);
        EXPECT_EQ(record->GetFileType(), static_cast<unsigned long long>(kDRFileTypeFileSystemRoot));
        EXPECT_EQ(record->GetFilePosition(), row.position);
        EXPECT_EQ(record->GetFilePositionType(), 0u);
        EXPECT_EQ(record->GetFileSize(), row.sizeBytes);
        EXPECT_EQ(NameOf(*record), "RAW");

        // The custom block is three little-endian 64-bit words: the file system type, the boot
        // sector, and a third word that must be zero for a raw range.
        const std::vector<uint8_t> custom = CustomOf(*record);
        ASSERT_EQ(custom.size(), 24u);
        const ByteSpan bytes(custom);
        EXPECT_EQ(ReadLe64(bytes, 0), row.type);
        EXPECT_EQ(ReadLe64(bytes, 8), row.position) << "a range's boot sector is its first sector";
        EXPECT_EQ(ReadLe64(bytes, 16), 0u);

        // Reading the record back by id shows that it was filed with the same custom bytes and not
        // only returned to the caller.
        Record stored = Record::Adopt(dataManager->GetFileInfo(row.id));
        ASSERT_TRUE(stored);
        EXPECT_EQ(CustomOf(*stored), custom) << "the store sees the description";
    }

    // A second call returns the record already filed under id 0, and the store still holds two
    // items.
    Record again = Record::Adopt(first->GetFileSystemFileInfo());
    EXPECT_EQ(again->GetFileID(), 0u);
    EXPECT_EQ(dataManager->GetItemCount(), 2) << "asking again files nothing more";
}

// The stored custom block must be enough for the file system registry to rebuild the range: start
// 2048 and 2048 + 4096 - 2048 = 4096 sectors come back from the stored type and boot sector alone.
TEST(RawFastScan, VolumeRecordDescribesAFileSystemTheRegistryCanRebuild)
{
    CDRRefPtr<IDRDevice> device = Disk();
    CDRRefPtr<IDRDataManager> dataManager = CDRRefPtr<IDRDataManager>::Adopt(CreateDataManager(device.Get()));
    CDRRefPtr<IDRFileSystem> gap = Range(device.Get(), 2048, 6144);
    Driver driver = RawDriver(gap.Get(), dataManager.Get());
    Record record = Record::Adopt(driver->GetFileSystemFileInfo());
    ASSERT_TRUE(record);

    CDRRefPtr<IDRFileSystemMgr> registry = CDRRefPtr<IDRFileSystemMgr>::Adopt(GetFileSystemMgr());
    CDRRefPtr<IDRFileSystem> rebuilt =
        CDRRefPtr<IDRFileSystem>::Adopt(registry->GetFileSystem(device.Get(), record.Get()));
    ASSERT_TRUE(rebuilt);
    EXPECT_EQ(rebuilt->GetStartSector(), 2048u);
    EXPECT_EQ(rebuilt->GetCountSector(), 4096u);
    EXPECT_EQ(rebuilt->GetFileSystemType(), kFileSystemUnknown);
    registry->ForgetFileSystems(device.Get());
}

TEST(RawFastScan, RecordIsNamedAfterTheVolumeElseItsSerialElseRaw)
{
    struct Row {
        const char* why;
        const char* volumeName;
        const char* serial;
        const char* expected;
    };
    // A row's empty string means that node is not added at all, so each fallback is reached only
    // when the sources before it are missing.
    const Row kRows[] = {
        {"volume name", "Holidays", "6F1C-22AB", "Holidays"},
        {"serial when there is no volume name", "", "6F1C-22AB", "6F1C-22AB"},
        {"neither", "", "", "RAW"},
    };
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.why);
        CDRRefPtr<IDRDevice> device = Disk();
        // The serial goes into the device info and the volume name into the partition info passed
        // to the range, so each source is set on its own.
        if (*row.serial) device->GetDeviceInfo()->AddNode(kDeviceInfoIdentifier, std::string(row.serial));
        CDRInformation partition;
        if (*row.volumeName) partition.AddNode(kPartitionInfoVolumeName, std::string(row.volumeName));
        CDRRefPtr<IDRDataManager> dataManager = CDRRefPtr<IDRDataManager>::Adopt(CreateDataManager(device.Get()));
        CDRRefPtr<IDRFileSystem> fileSystem = Range(device.Get(), 0, 64, kFileSystemUnknown, &partition);
        Driver driver = RawDriver(fileSystem.Get(), dataManager.Get());
        Record record = Record::Adopt(driver->GetFileSystemFileInfo());
        ASSERT_TRUE(record);
        EXPECT_EQ(NameOf(*record), row.expected);
    }
}

TEST(RawFastScan, StartEndAreTheRangeInDeviceBytes)
{
    struct Row {
        const char* why;
        unsigned int bytesPerSector;
        unsigned long long firstSector;
        unsigned long long endSector;
        int result;
        unsigned long long start;
        unsigned long long end;
    };
    // Start and end are the sector numbers times the sector size: 2048 * 512 = 1048576, 6144 * 512
    // = 3145728, 16 * 4096 = 65536 and 48 * 4096 = 196608. In the refused rows, 2^60 * 512 = 2^69
    // does not fit in 64 bits, so the result is -1 and both outputs become 0.
    const Row kRows[] = {
        {"gap before the first partition", 512, 0, 2048, 0, 0, 1048576},
        {"partition further in", 512, 2048, 6144, 0, 1048576, 3145728},
        {"4 KiB sectors", 4096, 16, 48, 0, 65536, 196608},
        // Damaged partition tables can name such sectors; the range is refused.
        {"start beyond 64 bits of bytes", 512, 1ull << 60, (1ull << 60) + 8, -1, 0, 0},
        {"length beyond 64 bits of bytes", 512, 0, 1ull << 60, -1, 0, 0},
    };
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.why);
        // The device has only 64 sectors, yet ranges that run past its end are still created; only
        // the byte arithmetic decides whether a range is refused.
        CDRRefPtr<IDRDevice> device = Disk(row.bytesPerSector, 64);
        CDRRefPtr<IDRFileSystem> fileSystem = Range(device.Get(), row.firstSector, row.endSector);
        ASSERT_TRUE(fileSystem);
        Driver driver = RawDriver(fileSystem.Get());
        // Both outputs start at 7, so the test can see that a refused range writes 0 to them and
        // does not leave them as they were.
        unsigned long long start = 7;
        unsigned long long end = 7;
        EXPECT_EQ(driver->GetStartEnd(start, end), row.result);
        EXPECT_EQ(start, row.start);
        EXPECT_EQ(end, row.end);
        // GetPhysicalMaxMin must agree with GetStartEnd in every row, refusals included.
        start = end = 7;
        EXPECT_EQ(driver->GetPhysicalMaxMin(start, end), row.result);
        EXPECT_EQ(start, row.start);
        EXPECT_EQ(end, row.end);
    }
}

TEST(RawFastScan, SameFileSystemNeedsTypeGeometryAndAtLeastItsLength)
{
    CDRRefPtr<IDRDevice> device = Disk();
    CDRRefPtr<IDRDevice> device4k = Disk(4096, 64);
    CDRRefPtr<IDRFileSystem> mine = Range(device.Get(), 0, 100);
    CDRRefPtr<IDRFileSystem> larger = Range(device.Get(), 0, 200);
    CDRRefPtr<IDRFileSystem> equal = Range(device.Get(), 50, 150);
    CDRRefPtr<IDRFileSystem> smaller = Range(device.Get(), 0, 99);
    CDRRefPtr<IDRFileSystem> wholeDisk = Range(device.Get(), 0, 200, kFileSystemWholeDisk);
    CDRRefPtr<IDRFileSystem> otherSectors = Range(device4k.Get(), 0, 200);
    struct Row {
        const char* why;
        IDRFileSystem* other;
        bool same;
    };
    // mine is 100 sectors of 512 bytes with unknown type. A match needs the same type, the same
    // sector size and at least 100 sectors, wherever the range starts: 50 to 150 matches, while 99
    // sectors does not.
    const Row kRows[] = {
        {"larger, same geometry", larger.Get(), true},
        {"same length elsewhere", equal.Get(), true},
        {"smaller", smaller.Get(), false},
        {"other type", wholeDisk.Get(), false},
        {"other sector size", otherSectors.Get(), false},
    };
    // Checked before any comparison, since creating any of the ranges could have failed.
    ASSERT_TRUE(mine && larger && equal && smaller && wholeDisk && otherSectors);
    Driver driver = RawDriver(mine.Get());
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.why);
        EXPECT_EQ(driver->IsSameFileSystem(row.other), row.same);
    }
}

// A raw range has no metadata: carved nodes are refused with -1, it reports ready and complete,
// and the scan and rebuild calls return 0.
TEST(RawFastScan, HasNothingToWalkOrRebuild)
{
    CDRRefPtr<IDRDevice> device = Disk();
    CDRRefPtr<IDRFileSystem> fileSystem = Range(device.Get(), 0, 64);
    Driver driver = RawDriver(fileSystem.Get());
    IDRFileSystemDrv& d = *driver;
    struct Row {
        const char* why;
        // Each call is wrapped to return long long, so int and bool results can be compared
        // against one column.
        std::function<long long()> call;
        long long expected;
    };
    const Row kRows[] = {
        {"carved nodes are refused", [&] { return d.InsertParserNode(nullptr); }, -1},
        {"ready", [&] { return d.IsReady(); }, 1},
        {"complete: there is no metadata to miss", [&] { return d.IsComplete(); }, 1},
        {"StartScan", [&] { return d.StartScan(); }, 0},
        {"Rebuild", [&] { return d.Rebuild(); }, 0},
        {"EndRebuild", [&] { return d.EndRebuild(); }, 0},
    };
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.why);
        EXPECT_EQ(row.call(), row.expected);
    }
}

// When an index is set before the first request, the driver fetches the record the store holds
// under that index instead of making a new one.
TEST(RawFastScan, RecordCanBeSetOrFoundByItsIndex)
{
    CDRRefPtr<IDRDevice> device = Disk();
    CDRRefPtr<IDRDataManager> dataManager = CDRRefPtr<IDRDataManager>::Adopt(CreateDataManager(device.Get()));
    CDRRefPtr<IDRFileSystem> fileSystem = Range(device.Get(), 0, 64);

    // A record filed earlier, under the index the orchestrator gives the driver.
    Record filed = Record::Adopt(CreateFileInfo(kDRFileTypeFileSystemRoot));
    filed->SetFileName("earlier", 0);
    // The store is empty, so the first insert gets id 0, and the driver is then given that id.
    const long long filedId = dataManager->Insert(kDataManagerTopLevel, filed.Get());
    ASSERT_EQ(filedId, 0);
    Driver found = RawDriver(fileSystem.Get(), dataManager.Get());
    found->SetFileSystemIndex(filedId);
    Record record = Record::Adopt(found->GetFileSystemFileInfo());
    ASSERT_TRUE(record);
    EXPECT_EQ(NameOf(*record), "earlier");
    EXPECT_EQ(dataManager->GetItemCount(), 1) << "nothing new is filed";

    // An index the store does not know: the record is made and filed anew.
    Driver stale = RawDriver(fileSystem.Get(), dataManager.Get());
    // Index 99 is not in the store, so the driver builds a RAW record, files it under the next id,
    // 1, and takes that id as its index.
    stale->SetFileSystemIndex(99);
    record = Record::Adopt(stale->GetFileSystemFileInfo());
    ASSERT_TRUE(record);
    EXPECT_EQ(NameOf(*record), "RAW");
    EXPECT_EQ(stale->GetFileSystemIndex(), 1);

    // A record set from outside replaces the held one; null is ignored.
    Record given = Record::Adopt(CreateFileInfo(kDRFileTypeFileSystemRoot));
    given->SetFileName("given", 0);
    stale->SetFileSystemFileInfo(given.Get());
    stale->SetFileSystemFileInfo(nullptr);
    record = Record::Adopt(stale->GetFileSystemFileInfo());
    // The same pointer comes back, so the driver holds the given record itself and the later null
    // did not clear it.
    EXPECT_EQ(record.Get(), given.Get());

    EXPECT_EQ(RawDriver(nullptr, dataManager.Get())->GetFileSystemFileInfo(), nullptr)
        << "no file system, nothing to describe";
}

}  // namespace
}  // namespace NORV
