/*
 * Tests how CDRDeepScan files the outcome of ended parsers and keeps track of boot sectors and
 * volumes. A stub parser hands ParserStatCheck a carved record. The data manager's item count and
 * the progress task's results then show whether the record was filed, with which size, and how
 * often it was counted. Boot offsets, cached drivers and duplicate checks are run directly on a
 * scan over a zeroed 1 MiB raw disk, and on a 48 MiB disk holding a FAT32 image 1 MiB in. For the
 * FAT32 tests, the raw driver is registered in place of the FAT32 one while each test runs.
 */
#include <gtest/gtest.h>

#include "CParserScanDriver.h"
#include "Common/CDRTaskCtrl.h"
#include "DataRecoveryCommon/DRUtility.h"
#include "DiskImageTools.h"
#include "FileInfo/IDRFileInfo.h"
#include "FileParser/CDRFileParser.h"
#include "FileParser/CDRFileParserFat32Boot.h"
#include "FileSystem/IDRFileSystemMgr.h"
#include "Scaner/CDRDeepScan.h"
#include "Scaner/CDRRawFastScan.h"
#include "Scaner/DRFileSystemDrvEntries.h"
#include "Scaner/IDRFileSystemDrvMgr.h"
#include "Scaner/IDRScanner.h"
#include "TestFolder.h"

using namespace NORV;

namespace {

// 1 MiB is 2048 sectors of 512 bytes; the device-end cases below reckon in those sectors.
constexpr unsigned long long kDiskBytes = 1024 * 1024;

// A content parser that ended with the given status and record.
class CEndedParser : public CDRFileParser {
public:
    // The base parser gets offset 0 and null pointers. The status is set at construction, so the
    // parser is already ended when it is checked.
    CEndedParser(int status, IDRFileInfo* record)
        : CDRFileParser(0, FILE_PARSER_TYPE_FILE, nullptr, nullptr, nullptr),
          m_record(CDRRefPtr<IDRFileInfo>::Share(record))
    {
        SetParserStat(status);
    }
    // The shared pointer is copied and then detached, so each call returns one extra reference for
    // the caller to release, while m_record keeps its own.
    IDRUnknown* GetFileInfo() override { return CDRRefPtr<IDRUnknown>(m_record).Detach(); }

private:
    CDRRefPtr<IDRFileInfo> m_record;
};

// A task that only carries progress.
class CProgressTask : public CDRTaskCtrl {
protected:
    // The task does no work of its own; the scan only writes results and a status description into
    // it.
    int Execute() override { return 0; }
};

// Builds a carved record with the given start sector and byte size, named IMG_1.jpg, with the
// name's 9 characters passed as its length.
CDRRefPtr<IDRFileInfo> Carved(unsigned long long startSector, unsigned long long sizeBytes)
{
    CDRRefPtr<IDRFileInfo> record = CDRRefPtr<IDRFileInfo>::Adopt(CreateFileInfo(kDRFileTypeCarved));
    record->SetFilePosition(startSector);
    record->SetFileSize(sizeBytes);
    record->SetFileName("IMG_1.jpg", 9);
    return record;
}

// Members are built in declaration order, so the disk and the task exist before the constructor
// body uses them to make the data manager and the scan.
struct tagOrchestrator {
    CDRRefPtr<IDRFileSystem> disk = MakeRawDisk(std::vector<uint8_t>(kDiskBytes));
    CDRRefPtr<IDRDataManager> data;
    CDRRefPtr<CProgressTask> task = CDRRefPtr<CProgressTask>::Adopt(new CProgressTask());
    CDRRefPtr<CDRDeepScan> scan;

    tagOrchestrator()
    {
        // The device reference lives only in the constructor; the data manager is made from it,
        // and the scan from the disk, the data manager and the task.
        CDRRefPtr<IDRUnknown> device = CDRRefPtr<IDRUnknown>::Adopt(disk->GetDevice());
        data = CDRRefPtr<IDRDataManager>::Adopt(CreateDataManager(device.Get()));
        IDRTaskCtrl* control = task.Get();
        scan = CDRRefPtr<CDRDeepScan>::Adopt(new CDRDeepScan(disk.Get(), data.Get(), control, kScanTypeFull));
    }
};

TEST(CDRDeepScanOutcomeTest, ACompleteCarvedFileIsFiledOnlyWhenItEndsOnTheDevice)
{
    struct tagCase {
        const char* why;
        int status;
        unsigned long long startSector;
        unsigned long long sizeBytes;
        bool filed;
        unsigned long long filedSize;
    };
    // The disk has 2048 sectors, and a file at sector 100 starts at byte 51200. It fits if 51200 +
    // size <= 1048576. So 4096 bytes fit, and 997376 bytes end exactly at the device end. One byte
    // more does not fit, and neither does ten times the disk. Starting at sector 2047 with a size
    // of ~0 makes the end overflow 64 bits. The test expects no record there, nor one cut to the
    // device end.
    const tagCase cases[] = {
        {"a size inside the device is kept", PARSER_STAT_RUNNING | PARSER_STAT_COMPLETE, 100, 4096, true, 4096},
        {"a file ending with the device", PARSER_STAT_COMPLETE, 100, kDiskBytes - 100 * 512, true,
         kDiskBytes - 100 * 512},
        {"a size past the device end is no file, not one cut at the end", PARSER_STAT_RUNNING | PARSER_STAT_COMPLETE,
         100, 10 * kDiskBytes, false, 0},
        {"a size one byte past the device end", PARSER_STAT_COMPLETE, 100, kDiskBytes - 100 * 512 + 1, false, 0},
        {"a size whose end wraps past 2^64", PARSER_STAT_COMPLETE, kDiskBytes / 512 - 1, ~0ull, false, 0},
        {"an unconfirmed end gives no record", PARSER_STAT_RUNNING | PARSER_STAT_END, 100, 4096, false, 0},
    };
    for (const tagCase& c : cases) {
        SCOPED_TRACE(c.why);
        tagOrchestrator o;
        // Only growth in the item count is checked, so records a new store already holds do not
        // affect the outcome.
        const long long before = o.data->GetItemCount();
        CDRRefPtr<IDRFileInfo> record = Carved(c.startSector, c.sizeBytes);
        CDRRefPtr<CEndedParser> parser = CDRRefPtr<CEndedParser>::Adopt(new CEndedParser(c.status, record.Get()));
        EXPECT_EQ(o.scan->ParserStatCheck(parser.Get()), 0);
        EXPECT_EQ(o.data->GetItemCount() > before, c.filed);
        // Result0 counts filed files, result1 their bytes, and the status description names the
        // file last filed; an unfiled record leaves result0 at 0.
        EXPECT_EQ(o.task->GetTaskResult0(), c.filed ? 1u : 0u) << "each filed file counts once";
        if (!c.filed) continue;
        // A filed record keeps the size it was given: the expected filed size equals the input
        // size in every filed case.
        EXPECT_EQ(record->GetFileSize(), c.filedSize);
        EXPECT_EQ(o.task->GetTaskResult1(), c.filedSize);
        EXPECT_EQ(o.task->GetTaskStatDescrible(), "IMG_1.jpg");
    }
}

TEST(CDRDeepScanOutcomeTest, ARecordFiledAlreadyIsNeitherFiledNorCountedAgain)
{
    tagOrchestrator o;
    CDRRefPtr<IDRFileInfo> record = Carved(100, 4096);
    CDRRefPtr<CEndedParser> parser =
        CDRRefPtr<CEndedParser>::Adopt(new CEndedParser(PARSER_STAT_COMPLETE, record.Get()));
    // A second check with the same parser and the same record must change neither the item count
    // nor result0.
    o.scan->ParserStatCheck(parser.Get());
    const long long filed = o.data->GetItemCount();
    o.scan->ParserStatCheck(parser.Get());
    EXPECT_EQ(o.data->GetItemCount(), filed);
    EXPECT_EQ(o.task->GetTaskResult0(), 1u);
}

TEST(CDRDeepScanOutcomeTest, BootOffsetsStayAscendingWithoutDuplicates)
{
    tagOrchestrator o;
    EXPECT_EQ(o.scan->GetLastBootOffset(), 0u) << "none yet";
    // The offsets come in out of order, with 8192 twice and ~0. The expected list shows them kept
    // sorted ascending, the repeat dropped and ~0 not kept. The last boot offset is the largest
    // kept.
    for (unsigned long long offset : {8192ull, 1024ull, 8192ull, ~0ull, 4096ull}) o.scan->Insert2OldBootOffset(offset);
    EXPECT_EQ(o.scan->GetBootOffsets(), (std::vector<unsigned long long>{1024, 4096, 8192}));
    EXPECT_EQ(o.scan->GetLastBootOffset(), 8192u);
}

TEST(CDRDeepScanOutcomeTest, AVolumeKnownAtItsOffsetIsADuplicateOnlyForTheSameType)
{
    tagOrchestrator o;
    IDRTaskCtrl* control = o.task.Get();
    CDRRefPtr<IDRUnknown> device = CDRRefPtr<IDRUnknown>::Adopt(o.disk->GetDevice());
    // A raw volume of the disk from `first` over `count` sectors, and its driver.
    auto volume = [&](unsigned long long first, unsigned long long count) {
        CDRRefPtr<IDRFileSystem> fileSystem = CDRRefPtr<IDRFileSystem>::Adopt(
            CreateFileSystemRaw(kFileSystemUnknown, device.Get(), nullptr, first, first + count, 0, nullptr, 0));
        return CDRRefPtr<CDRRawFastScan>::Adopt(new CDRRawFastScan(fileSystem.Get(), o.data.Get(), control));
    };
    const unsigned long long sectors = kDiskBytes / 512;
    CDRRefPtr<CDRRawFastScan> known = volume(0, sectors / 2);
    // The first half of the disk, at offset 0, is cached as a normal-partition driver and entered
    // as the boot node there. Each case then asks whether a new volume duplicates it.
    o.scan->AddCacheMapVecFSDrv(kFileSystemUnknown, 0, TEST_FILE_SYSTEM_DRV_INDEX_NomalPartition, known.Get());
    o.scan->Insert2OldBootNode(0, known.Get());
    struct tagCase {
        const char* why;
        unsigned long long firstSector;
        unsigned long long sectorCount;
        unsigned long long offset;
        unsigned long long type;
        bool duplicate;
    };
    // A duplicate needs both the same offset and the same type. A volume at offset 0 guessed twice
    // as large still counts. One at sector 1 (offset 512), or one of FAT32 type at offset 0, does
    // not.
    const tagCase cases[] = {
        {"same volume, same offset and type", 0, sectors / 2, 0, kFileSystemUnknown, true},
        {"same start, guessed larger", 0, sectors, 0, kFileSystemUnknown, true},
        {"another offset", 1, sectors / 2, 512, kFileSystemUnknown, false},
        {"another type at the offset", 0, sectors / 2, 0, kFileSystemFat32, false},
    };
    for (const tagCase& c : cases) {
        SCOPED_TRACE(c.why);
        CDRRefPtr<CDRRawFastScan> again = volume(c.firstSector, c.sectorCount);
        EXPECT_EQ(o.scan->CheckBootDup(again.Get(), c.offset, c.type), c.duplicate);
    }
    bool found = false;
    unsigned long long type = 0;
    // GetOldBoot answers through found and type. At 512 nothing was entered, so it returns false
    // and found ends false.
    EXPECT_TRUE(o.scan->GetOldBoot(0, found, type));
    EXPECT_TRUE(found);
    EXPECT_EQ(type, static_cast<unsigned long long>(kFileSystemUnknown));
    EXPECT_FALSE(o.scan->GetOldBoot(512, found, type));
    EXPECT_FALSE(found);
}

// Until the FAT32 driver exists, the raw driver stands for a FAT32 volume in
// the driver registry; the registration is put back afterwards.
IDRFileSystemDrv* RawOverFat32(IDRFileSystem* fileSystem, IDRDataManager* dataManager, IDRTaskCtrl* task,
                               unsigned long long, unsigned long long)
{
    // The two trailing arguments are ignored; the raw driver is made from the file system, data
    // manager and task alone.
    return CreateFileSystemDrvRaw(fileSystem, dataManager, task);
}

// Saves the registry's FAT32 create and test functions and registers RawOverFat32 in place of the
// create function, keeping the test function. The destructor puts the saved create function back.
class CRawDriverForFat32 {
public:
    CRawDriverForFat32()
        : m_registry(CDRRefPtr<IDRFileSystemDrvMgr>::Adopt(GetFileSystemDrvMgr())),
          m_create(m_registry->GetFileSystemDrvCreateFunc(kFileSystemFat32)),
          m_test(m_registry->GetFileSystemDrvTestFunc(kFileSystemFat32))
    {
        m_registry->RegisterFileSystem(kFileSystemFat32, &RawOverFat32, m_test);
    }
    ~CRawDriverForFat32() { m_registry->RegisterFileSystem(kFileSystemFat32, m_create, m_test); }

private:
    CDRRefPtr<IDRFileSystemDrvMgr> m_registry;
    FileSystemDrvCreateFunc m_create;
    FileSystemDrvTestFunc m_test;
};

// A FAT32 volume 1 MiB into a disk, and the boot parsers that find it.
class CDRDeepScanBootTest : public ::testing::Test {
protected:
    // Sector 2048 is 1 MiB into the disk, where SetUp copies the FAT32 image.
    static constexpr unsigned long long kVolumeSector = 2048;

    void SetUp() override
    {
        const std::string volume = m_folder.File("fat32.img");
        // A 40 MiB FAT32 image of 512-byte sectors, read back and copied into a zeroed 48 MiB
        // disk, so 7 MiB of zeros follow the volume.
        ASSERT_TRUE(MakeFat32Image(volume, 40 * kDiskBytes, 512, 1));
        std::vector<uint8_t> bytes(48 * kDiskBytes);
        const std::vector<uint8_t> image = ReadFileBytes(volume, 0, 40 * kDiskBytes);
        std::copy(image.begin(), image.end(), bytes.begin() + kVolumeSector * 512);
        m_disk = MakeRawDisk(std::move(bytes));
        CDRRefPtr<IDRUnknown> device = CDRRefPtr<IDRUnknown>::Adopt(m_disk->GetDevice());
        m_data = CDRRefPtr<IDRDataManager>::Adopt(CreateDataManager(device.Get()));
        m_scan = CDRRefPtr<CDRDeepScan>::Adopt(new CDRDeepScan(m_disk.Get(), m_data.Get(), nullptr, kScanTypeFull));
    }

    // The boot parser of the sector, run to its end.
    CDRRefPtr<IDRFileParser> BootParserAt(unsigned long long sector)
    {
        // The parser first checks the format on a 64 KiB window at the sector's byte offset. It
        // then gets that window and is stepped until it reports ended. The test expects the parser
        // to end complete.
        const unsigned long long offset = sector * 512;
        tagFILE_PARSER_PARA para{offset, MakeFileTypeId("fat32"), nullptr, nullptr, nullptr};
        CDRRefPtr<IDRFileParser> parser = CDRRefPtr<IDRFileParser>::Adopt(CreateFileParserFat32Boot(&para));
        CDRRefPtr<IDRShareMemory> window =
            CDRRefPtr<IDRShareMemory>::Adopt(m_disk->GetShareMemory(offset, 64 * 1024, 0));
        void* buffer = nullptr;
        const int length = window->GetBuffer(buffer);
        long long size = 0;
        EXPECT_GT(
            parser->CheckFileFormat(static_cast<unsigned char*>(buffer), length, size, static_cast<long long>(offset)),
            0);
        parser->UpdateParserBuffer(window.Get(), offset);
        // At most 16 steps, so a parser that never ends fails the completeness check instead of
        // hanging the test.
        for (int step = 0; step < 16 && !(parser->StartParse() & PARSER_STAT_ENDED); ++step) {}
        EXPECT_TRUE(parser->GetParserStat() & PARSER_STAT_COMPLETE);
        return parser;
    }

    CTestFolder m_folder;
    // Declared before the disk and the scan, so the driver swap is in place for SetUp and every
    // test. It is undone only when the fixture is destroyed.
    CRawDriverForFat32 m_drivers;
    CDRRefPtr<IDRFileSystem> m_disk;
    CDRRefPtr<IDRDataManager> m_data;
    CDRRefPtr<CDRDeepScan> m_scan;
};

TEST_F(CDRDeepScanBootTest, ACarvedBootSectorEntersItsVolumeOnce)
{
    struct tagCase {
        const char* why;
        unsigned long long sector;
        int result;
    };
    // The volume's boot sector returns 0 and enters the volume. The same sector again returns -1,
    // and so does its backup six sectors later, at 2054.
    const tagCase cases[] = {
        {"a volume found from its boot sector", kVolumeSector, 0},
        {"the same boot sector again", kVolumeSector, -1},
        {"its backup boot sector", kVolumeSector + 6, -1},
    };
    for (const tagCase& c : cases) {
        SCOPED_TRACE(c.why);
        CDRRefPtr<IDRFileParser> parser = BootParserAt(c.sector);
        EXPECT_EQ(m_scan->CheckBootNode(parser.Get()), c.result);
    }
    // The sector also stands for the volume it would end as a backup boot
    // sector: a candidate the lost-volume tests decide on.
    const unsigned long long backupOf = (kVolumeSector - 6) * 512;
    // 2042 * 512 = 1045504 and 2048 * 512 = 1048576, listed ascending. Each of the two offsets has
    // a FAT32 driver cached from a boot sector.
    EXPECT_EQ(m_scan->GetBootOffsets(), (std::vector<unsigned long long>{backupOf, kVolumeSector * 512}));
    const std::vector<CDRRefPtr<IDRFileSystemDrv>> drivers = m_scan->GetCachedDrivers(kFileSystemFat32);
    ASSERT_EQ(drivers.size(), 2u);
    for (const CDRRefPtr<IDRFileSystemDrv>& driver : drivers) {
        EXPECT_EQ(driver->GetTestFileSystemTypeIndex(), TEST_FILE_SYSTEM_DRV_INDEX_Boot);
        EXPECT_TRUE(driver->GetFileSystemMode() & kFileSystemDrvModeFromBoot);
    }
}

TEST_F(CDRDeepScanBootTest, ABootSectorOfAVolumeTheFastScanFoundEntersNothing)
{
    CDRRefPtr<IDRUnknown> device = CDRRefPtr<IDRUnknown>::Adopt(m_disk->GetDevice());
    // A FAT32 file system over the volume's 40 * 2048 = 81920 sectors from sector 2048 stands for
    // what the fast scan found.
    std::vector<CDRRefPtr<IDRFileSystem>> listed = {CDRRefPtr<IDRFileSystem>::Adopt(CreateFileSystem(
        kFileSystemFat32, device.Get(), nullptr, kVolumeSector, kVolumeSector + 40 * 2048, kVolumeSector, nullptr, 0))};
    ASSERT_TRUE(listed[0]);
    m_scan->StartFastScan(listed);
    CDRRefPtr<IDRFileParser> parser = BootParserAt(kVolumeSector);
    // Once the fast scan knows the volume, its boot sector gives -1 and no second driver is
    // cached.
    EXPECT_EQ(m_scan->CheckBootNode(parser.Get()), -1);
    EXPECT_EQ(m_scan->GetCachedDrivers(kFileSystemFat32).size(), 1u) << "only the fast-scanned one";
}

}  // namespace
