#include <gtest/gtest.h>

#include "CParserScanDriver.h"
#include "Common/CDRTaskCtrl.h"
#include "FileInfo/IDRFileInfo.h"
#include "FileParser/CDRFileParser.h"
#include "Scaner/CDRDeepScan.h"
#include "Scaner/CDRRawFastScan.h"
#include "Scaner/IDRScanner.h"

using namespace NORV;

namespace {

constexpr unsigned long long kDiskBytes = 1024 * 1024;

// A content parser that ended with the given status and record.
class CEndedParser : public CDRFileParser {
public:
    CEndedParser(int status, IDRFileInfo* record)
        : CDRFileParser(0, FILE_PARSER_TYPE_FILE, nullptr, nullptr, nullptr),
          m_record(CDRRefPtr<IDRFileInfo>::Share(record))
    {
        SetParserStat(status);
    }
    IDRUnknown* GetFileInfo() override { return CDRRefPtr<IDRUnknown>(m_record).Detach(); }

private:
    CDRRefPtr<IDRFileInfo> m_record;
};

// A task that only carries progress.
class CProgressTask : public CDRTaskCtrl {
protected:
    int Execute() override { return 0; }
};

CDRRefPtr<IDRFileInfo> Carved(unsigned long long startSector, unsigned long long sizeBytes)
{
    CDRRefPtr<IDRFileInfo> record = CDRRefPtr<IDRFileInfo>::Adopt(CreateFileInfo(kDRFileTypeCarved));
    record->SetFilePosition(startSector);
    record->SetFileSize(sizeBytes);
    record->SetFileName("IMG_1.jpg", 9);
    return record;
}

struct tagOrchestrator {
    CDRRefPtr<IDRFileSystem> disk = MakeRawDisk(std::vector<uint8_t>(kDiskBytes));
    CDRRefPtr<IDRDataManager> data;
    CDRRefPtr<CProgressTask> task = CDRRefPtr<CProgressTask>::Adopt(new CProgressTask());
    CDRRefPtr<CDRDeepScan> scan;

    tagOrchestrator()
    {
        CDRRefPtr<IDRUnknown> device = CDRRefPtr<IDRUnknown>::Adopt(disk->GetDevice());
        data = CDRRefPtr<IDRDataManager>::Adopt(CreateDataManager(device.Get()));
        IDRTaskCtrl* control = task.Get();
        scan = CDRRefPtr<CDRDeepScan>::Adopt(new CDRDeepScan(disk.Get(), data.Get(), control, kScanTypeFull));
    }
};

TEST(CDRDeepScanOutcomeTest, ACompleteCarvedFileIsFiledWithItsSizeCutAtTheDeviceEnd)
{
    struct tagCase {
        const char* why;
        int status;
        unsigned long long startSector;
        unsigned long long sizeBytes;
        bool filed;
        unsigned long long filedSize;
    };
    const tagCase cases[] = {
        {"a size inside the device is kept", PARSER_STAT_RUNNING | PARSER_STAT_COMPLETE, 100, 4096, true, 4096},
        {"a size past the device end ends with the device", PARSER_STAT_RUNNING | PARSER_STAT_COMPLETE, 100,
         10 * kDiskBytes, true, kDiskBytes - 100 * 512},
        {"a file starting in the last sector keeps one sector", PARSER_STAT_COMPLETE, kDiskBytes / 512 - 1,
         ~0ull, true, 512},
        {"an unconfirmed end gives no record", PARSER_STAT_RUNNING | PARSER_STAT_END, 100, 4096, false, 0},
    };
    for (const tagCase& c : cases) {
        SCOPED_TRACE(c.why);
        tagOrchestrator o;
        const long long before = o.data->GetItemCount();
        CDRRefPtr<IDRFileInfo> record = Carved(c.startSector, c.sizeBytes);
        CDRRefPtr<CEndedParser> parser = CDRRefPtr<CEndedParser>::Adopt(new CEndedParser(c.status, record.Get()));
        EXPECT_EQ(o.scan->ParserStatCheck(parser.Get()), 0);
        EXPECT_EQ(o.data->GetItemCount() > before, c.filed);
        EXPECT_EQ(o.task->GetTaskResult0(), c.filed ? 1u : 0u) << "each filed file counts once";
        if (!c.filed) continue;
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
    for (unsigned long long offset : {8192ull, 1024ull, 8192ull, ~0ull, 4096ull}) o.scan->Insert2OldBootOffset(offset);
    EXPECT_EQ(o.scan->GetBootOffsets(), (std::vector<unsigned long long>{1024, 4096, 8192}));
    EXPECT_EQ(o.scan->GetLastBootOffset(), 8192u);
}

TEST(CDRDeepScanOutcomeTest, AVolumeKnownAtItsOffsetIsADuplicateOnlyForTheSameType)
{
    tagOrchestrator o;
    IDRTaskCtrl* control = o.task.Get();
    CDRRefPtr<CDRRawFastScan> known =
        CDRRefPtr<CDRRawFastScan>::Adopt(new CDRRawFastScan(o.disk.Get(), o.data.Get(), control));
    CDRRefPtr<CDRRawFastScan> again =
        CDRRefPtr<CDRRawFastScan>::Adopt(new CDRRawFastScan(o.disk.Get(), o.data.Get(), control));
    o.scan->AddCacheMapVecFSDrv(kFileSystemUnknown, 0, TEST_FILE_SYSTEM_DRV_INDEX_NomalPartition, known.Get());
    o.scan->Insert2OldBootNode(0, known.Get());
    struct tagCase {
        const char* why;
        unsigned long long offset;
        unsigned long long type;
        bool duplicate;
    };
    const tagCase cases[] = {
        {"same volume, same offset and type", 0, kFileSystemUnknown, true},
        {"another offset", 512, kFileSystemUnknown, false},
        {"another type at the offset", 0, kFileSystemFat32, false},
    };
    for (const tagCase& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(o.scan->CheckBootDup(again.Get(), c.offset, c.type), c.duplicate);
    }
    bool found = false;
    unsigned long long type = 0;
    EXPECT_TRUE(o.scan->GetOldBoot(0, found, type));
    EXPECT_TRUE(found);
    EXPECT_EQ(type, static_cast<unsigned long long>(kFileSystemUnknown));
    EXPECT_FALSE(o.scan->GetOldBoot(512, found, type));
    EXPECT_FALSE(found);
}

}  // namespace
