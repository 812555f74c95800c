/*
 * Tests CDRProductAdapter's task slots and its fixed answers. They cover interface lookup by name,
 * refused starts, and kinds whose create function HookedKindsScope swaps in. They also cover a
 * running task being replaced, and CDRAdapterTask's checks before it runs its work. Scan start,
 * ClearScan and file record lookup go through the CAdapterScanTest fixture. Further tests cover
 * the partition search into a list, device lookup, and calls with fixed results. Hooked tasks run
 * WaitForLatch, so a test that sets g_latch keeps them running until it opens the latch.
 * g_kindCalls records the adapter, record bytes and length of each hooked create call.
 */
#include "ProductAdapter/CDRProductAdapter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "AdapterScanTest.h"
#include "Common/CDRPartition.h"
#include "DataRecoveryCommon/DRInformationIds.h"
#include "DataRecoveryCommon/DRUtility.h"
#include "DiskImageTools.h"
#include "FileParser/IDRFileTypeMgr.h"
#include "FileSystem/IDRFileSystem.h"
#include "ProductAdapter/CDRAdapterTask.h"
#include "ProductAdapter/DRAdapterScannerServices.h"
#include "ProductAdapter/DRAdapterTaskKinds.h"
#include "ProductAdapter/DRFolderListing.h"
#include "ProductAdapter/DRListRowData.h"
#include "TarskBased/TarskErrors.h"
#include "TarskBased/TarskTime.h"
#include "TaskKindOverride.h"
#include "vessgrid/vessgrid.h"

using namespace NORV;

namespace {

constexpr uint64_t kMiB = 1024 * 1024;

// The code that the last failing adapter call recorded.
int RecordedCode() { return GetTarskException()->GetExceptionCode(); }

// A task of a hooked kind that runs until the test lets it end.
class CLatch {
public:
    // Sets the flag under the lock and wakes every waiter. The flag is never reset, so a Wait
    // after Open returns at once.
    void Open()
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_open = true;
        m_opened.notify_all();
    }
    void Wait()
    {
        std::unique_lock<std::mutex> hold(m_lock);
        // The predicate covers an Open that came before the Wait, and spurious wakeups.
        m_opened.wait(hold, [&] { return m_open; });
    }

private:
    std::mutex m_lock;
    std::condition_variable m_opened;
    bool m_open = false;
};

// While null, WaitForLatch returns at once, so hooked tasks finish without holding.
CLatch* g_latch = nullptr;

// The record's bytes are copied at the time of the create call, so they can be checked after the
// caller's buffer is gone.
struct tagKindCall {
    CDRProductAdapter* adapter;
    std::vector<unsigned char> record;
    int length;
};
std::vector<tagKindCall> g_kindCalls;

// The work function of every hooked task. It blocks only while a latch is set.
void WaitForLatch(void*, int, CDRProductAdapter*)
{
    if (g_latch) g_latch->Wait();
}

class CHookedTask final : public CDRAdapterTask {
public:
    // The task is begun from its constructor, so CreateHookedTask hands back a task that is
    // already begun.
    CHookedTask(void* record, int length, CDRProductAdapter* adapter)
        : CDRAdapterTask(record, length, adapter, &WaitForLatch)
    {
        Begin();
    }

protected:
    // The hooked task runs only when it has both an adapter and work.
    bool CanRun() const override { return HasAdapterAndWork(); }
};

// A null para is recorded as an empty record with its length kept. The rename case, for example,
// records length 0 and no bytes.
IDRTaskCtrl* CreateHookedTask(CDRProductAdapter* adapter, void* para, int len)
{
    const auto* bytes = static_cast<const unsigned char*>(para);
    g_kindCalls.push_back(
        {adapter, bytes ? std::vector<unsigned char>(bytes, bytes + len) : std::vector<unsigned char>(), len});
    return new CHookedTask(para, len, adapter);
}

// Gives the kinds built beside the adapter the fake create function (or
// none); the kind table comes back after.
struct HookedKindsScope {
    // Each CTaskKindOverride puts create in place of one kind's create function for as long as it
    // lives; the kind table comes back after. Passing nullptr leaves the four kinds without a
    // create function. g_kindCalls is cleared so each scope starts with no recorded calls.
    explicit HookedKindsScope(DRTaskKindCreate create = &CreateHookedTask)
        : recover(kTaskRecover, create),
          rename(kTaskRename, create),
          find(kTaskFindFile, create),
          findNew(kTaskFindFileNew, create)
    {
        g_kindCalls.clear();
    }
    const CTaskKindOverride recover, rename, find, findNew;
};

// The record is max(length, 1) bytes of 0x5A, so a length of 0 still has a buffer. For length 0 a
// null record is passed. For example, 136 passes 136 bytes of 0x5A.
CDRRefPtr<IDRTaskCtrl> Start(CDRProductAdapter& adapter, NORV_TASK_ID id, int length)
{
    std::vector<unsigned char> record(static_cast<size_t>(std::max(length, 1)), 0x5A);
    return CDRRefPtr<IDRTaskCtrl>::Adopt(adapter.StartTask(length > 0 ? record.data() : nullptr, length, id));
}

// Takes an int so that ids outside the enum, such as -1 and 13, can be asked for.
CDRRefPtr<IDRTaskCtrl> Get(CDRProductAdapter& adapter, int id)
{
    return CDRRefPtr<IDRTaskCtrl>::Adopt(adapter.GetTask(static_cast<NORV_TASK_ID>(id)));
}

}  // namespace

TEST(ProductAdapter, AnswersItsInterfacesByName)
{
    CDRRefPtr<CDRProductAdapter> adapter = MakeTestAdapter();
    IDRProductAdapter* asAdapter = adapter.Get();
    EXPECT_EQ(adapter->GetInterface("IDRUnknownInterface"), static_cast<void*>(asAdapter));
    EXPECT_EQ(adapter->GetInterface("IDRProductAdapterInterface"), static_cast<void*>(asAdapter));
    // The reference interface is answered with the IDRReference part reached through CDRReference,
    // not with the adapter pointer itself.
    EXPECT_EQ(adapter->GetInterface("IDRReferenceInterface"),
              static_cast<void*>(static_cast<IDRReference*>(static_cast<CDRReference*>(adapter.Get()))));
    struct Case {
        const char* why;
        const char* name;
        int code;
    };
    const Case kCases[] = {{"no name", nullptr, TarskBased::kErrBadPointer},
                           {"unknown name", "IDRScannerInterface", TarskBased::kErrGeneral}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        // Cleared first, so the code checked is the one this call recorded.
        GetTarskException()->Clear();
        EXPECT_EQ(adapter->GetInterface(c.name), nullptr);
        EXPECT_EQ(RecordedCode(), c.code);
    }
    // The parameter calls answer 0 and null.
    EXPECT_EQ(adapter->WriteParameter("x", "y", 1), 0);
    EXPECT_EQ(adapter->ReadParameter("x", nullptr), nullptr);
}

TEST(ProductAdapter, RefusedStartsReturnNullAndLeaveEverySlotEmpty)
{
    CDRRefPtr<CDRProductAdapter> adapter = MakeTestAdapter();
    // The four hooked kinds have no create function here, so their starts are refused even at a
    // full record length.
    HookedKindsScope noKinds(nullptr);
    struct Case {
        const char* why;
        int id;
        int length;
    };
    // The short records are each one byte under the length that the hooked-kind cases accept: 64
    // for a scan or listing, 24 for a partition search, 136 for a recovery or search, 120 for a
    // filter search. A full-length all-zero scan or search record carries no device and is refused
    // too.
    const Case kCases[] = {
        {"scan record of 63 bytes", kTaskScan, 63},
        {"scan record without a device", kTaskScan, 64},
        {"partition search record of 23 bytes", kTaskScanPartition, 23},
        {"partition search record without a device", kTaskScanPartition, 24},
        {"listing record of 63 bytes", kTaskShowTree, 63},
        {"recovery record of 135 bytes", kTaskRecover, 135},
        {"search record of 135 bytes", kTaskFindFile, 135},
        {"filter search record of 119 bytes", kTaskFindFileNew, 119},
        {"recovery without its kind installed", kTaskRecover, 136},
        {"rename without its kind installed", kTaskRename, 0},
        {"search without its kind installed", kTaskFindFile, 136},
        {"filter search without its kind installed", kTaskFindFileNew, 120},
        {"id 2", 2, 64},
        {"id 5", 5, 64},
        {"id 8", 8, 64},
        {"rebuild is made by scans only", kTaskRebuild, 64},
        {"id 13", 13, 64},
        {"negative id", -1, 64},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        // One byte more than the length, so even a zero length passes a real buffer; the zeros
        // leave every pointer in the record null.
        std::vector<unsigned char> zeros(static_cast<size_t>(c.length) + 1, 0);
        EXPECT_EQ(adapter->StartTask(zeros.data(), c.length, static_cast<NORV_TASK_ID>(c.id)), nullptr);
    }
    // Only the device task's slot holds a task. Stop, time-out and release are called on every id,
    // empty and unknown ones included, and the loop goes on only if they return.
    for (int id = -1; id <= 13; ++id) {
        SCOPED_TRACE(id);
        EXPECT_EQ(static_cast<bool>(Get(*adapter, id)), id == kTaskDevice);
        adapter->StopTask(static_cast<NORV_TASK_ID>(id));
        adapter->TimeOutTask(static_cast<NORV_TASK_ID>(id));
        adapter->ReleaseTask(static_cast<NORV_TASK_ID>(id));
    }
}

TEST(ProductAdapter, HookedKindsStartThroughTheirCreateFunction)
{
    CDRRefPtr<CDRProductAdapter> adapter = MakeTestAdapter();
    HookedKindsScope hooks;
    struct Case {
        const char* why;
        NORV_TASK_ID id;
        int length;
    };
    const Case kCases[] = {
        {"recovery", kTaskRecover, 136},
        {"rename without a record", kTaskRename, 0},
        {"search", kTaskFindFile, 136},
        {"filter search", kTaskFindFileNew, 120},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        g_kindCalls.clear();
        CDRRefPtr<IDRTaskCtrl> task = Start(*adapter, c.id, c.length);
        ASSERT_TRUE(task);
        ASSERT_EQ(g_kindCalls.size(), 1u);
        EXPECT_EQ(g_kindCalls[0].adapter, adapter.Get());
        EXPECT_EQ(g_kindCalls[0].length, c.length);
        // The created task sees exactly the bytes and length that were passed to StartTask.
        EXPECT_EQ(g_kindCalls[0].record, std::vector<unsigned char>(static_cast<size_t>(c.length), 0x5A));
        EXPECT_EQ(Get(*adapter, c.id).Get(), task.Get());
        // No latch is set, so the hooked work returns at once and the task finishes.
        ASSERT_TRUE(task->Wait(kTarskInfinite));
        EXPECT_EQ(task->GetState(), kTaskFinished);
    }
}

TEST(ProductAdapter, NewTaskOfAKindReplacesTheRunningOneWhichRunsOn)
{
    // Every hooked task started from here waits in WaitForLatch until the latch opens.
    CLatch latch;
    g_latch = &latch;
    CDRRefPtr<CDRProductAdapter> adapter = MakeTestAdapter();
    HookedKindsScope hooks;
    CDRRefPtr<IDRTaskCtrl> first = Start(*adapter, kTaskFindFile, 136);
    ASSERT_TRUE(first);
    // A 135-byte record is refused, and the slot keeps the first task.
    EXPECT_FALSE(Start(*adapter, kTaskFindFile, 135));
    EXPECT_EQ(Get(*adapter, kTaskFindFile).Get(), first.Get()) << "a refused start leaves the slot";

    CDRRefPtr<IDRTaskCtrl> second = Start(*adapter, kTaskFindFile, 136);
    ASSERT_TRUE(second);
    EXPECT_EQ(Get(*adapter, kTaskFindFile).Get(), second.Get());
    // A count of 1 shows the adapter dropped its reference when the second task took the slot.
    EXPECT_EQ(dynamic_cast<IDRReference*>(first.Get())->GetCount(), 1) << "only the test holds the first now";
    EXPECT_FALSE(first->Wait(0)) << "the first still runs";

    // StopTask reaches only the task in the slot. The replaced task is still running.
    adapter->StopTask(kTaskFindFile);
    EXPECT_EQ(second->GetState(), kTaskStopRequested);
    EXPECT_EQ(first->GetState(), kTaskRunning);
    // Opening the latch lets both tasks end. g_latch is reset so later tests do not wait on a
    // latch that is gone.
    latch.Open();
    EXPECT_TRUE(first->Wait(kTarskInfinite));
    EXPECT_TRUE(second->Wait(kTarskInfinite));
    g_latch = nullptr;
}

TEST(ProductAdapter, TaskWithoutItsRecordFailsWithoutRunningItsWork)
{
    std::atomic<int> runs{0};
    // Static, so the capture-less lambda passed as the work function can reach the counter.
    static std::atomic<int>* s_runs = nullptr;
    s_runs = &runs;
    struct CCounting final : CDRAdapterTask {
        CCounting(void* record, int length, CDRProductAdapter* adapter)
            : CDRAdapterTask(record, length, adapter, [](void*, int, CDRProductAdapter*) { ++*s_runs; })
        {
            Begin();
        }
    };
    CDRRefPtr<CDRProductAdapter> adapter = MakeTestAdapter();
    unsigned char record[8] = {};
    struct Case {
        const char* why;
        void* record;
        int length;
        CDRProductAdapter* adapter;
        int state;
        int runs;
    };
    // The work runs only with a record, a length above 0 and an adapter. Any missing piece ends
    // the task as failed with no run.
    const Case kCases[] = {
        {"record, length and adapter", record, 8, adapter.Get(), kTaskFinished, 1},
        {"no record", nullptr, 8, adapter.Get(), kTaskFailed, 0},
        {"length 0", record, 0, adapter.Get(), kTaskFailed, 0},
        {"no adapter", record, 8, nullptr, kTaskFailed, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        runs = 0;
        // A record is copied only when it is non-null and its length is above 0: 8 bytes here. The
        // case with no adapter still copies.
        const unsigned long long copiedBefore = CDRAdapterTask::CopiedRecordBytes();
        auto* counting = new CCounting(c.record, c.length, c.adapter);
        CDRRefPtr<IDRTaskCtrl> task = CDRRefPtr<IDRTaskCtrl>::Adopt(counting);
        ASSERT_TRUE(task->Wait(kTarskInfinite));
        EXPECT_EQ(task->GetState(), c.state);
        EXPECT_EQ(runs.load(), c.runs);
        EXPECT_TRUE(counting->IsDone());
        const bool copied = c.record && c.length > 0;
        EXPECT_EQ(CDRAdapterTask::CopiedRecordBytes() - copiedBefore, copied ? 8u : 0u);
    }
}

class ScanStartTest : public CAdapterScanTest {};

TEST_F(ScanStartTest, ScanStartsOnThePartitionsFileSystemWithARebuildBehind)
{
    CDRRefPtr<IDRTaskCtrl> scan = StartTestScan(*m_adapter, m_device.Get(), m_views, 0, 1);
    ASSERT_TRUE(scan);
    EXPECT_EQ(Get(*m_adapter, kTaskScan).Get(), scan.Get());
    CDRRefPtr<IDRTaskCtrl> rebuild = Get(*m_adapter, kTaskRebuild);
    ASSERT_TRUE(rebuild);
    EXPECT_NE(rebuild.Get(), scan.Get());
    EXPECT_EQ(m_scanning.scanMode.load(), 3);
    tagPartition_Information info{};
    CDRPartition(m_device->GetPartitionByIndex(0)).GetPartitionInformation(&info);
    // For example, a partition starting at byte 1048576 with 512-byte sectors is scanned from
    // sector 2048.
    EXPECT_EQ(m_scanning.scannedFileSystemType.load(), info.fileSystemType) << "the partition record's type";
    EXPECT_EQ(m_scanning.scannedStartSector.load(), info.startOffset / info.bytesPerSector);
    EXPECT_EQ(m_adapter->GetScanMode(), 1u);
    EXPECT_EQ(m_adapter->GetViews().pPathTree, &m_views.pathTree);

    CDRRefPtr<IDRFileSystem> fileSystem = CDRRefPtr<IDRFileSystem>::Adopt(m_adapter->GetScanFileSystem());
    EXPECT_TRUE(fileSystem);
    EXPECT_TRUE(m_adapter->GetScanPartitionInformation());
    IDRScanner* scanner = m_adapter->GetCurScanner();
    EXPECT_TRUE(scanner);
    // The scanner handed out by GetCurScanner is given back through the scanner services' release.
    GetAdapterScannerServices().release(scanner);
    EXPECT_TRUE(WaitForRebuild(*m_adapter));
}

TEST_F(ScanStartTest, CarvedFolderIsNamedAfterTheLabel)
{
    CHandFilledStore store;
    // A store holding only a device record. After the rebuild, its type manager describes itself
    // as "Raw Format Scan".
    store.Add(-1, kDRFileTypeDevice, "disk");
    Rebuild(store);
    CDRRefPtr<IDRFileTypeMgr> types = CDRRefPtr<IDRFileTypeMgr>::Adopt(store.store->GetFileTypeMgr());
    ASSERT_TRUE(types);
    char text[64] = {};
    ASSERT_TRUE(types->GetMgrDescribe(text, sizeof(text) - 1));
    EXPECT_STREQ(text, "Raw Format Scan");
}

TEST_F(ScanStartTest, RefusedScanStartsKeepOrGiveBackTheScanner)
{
    struct Case {
        const char* why;
        bool giveScanner;
        bool giveScanTask;
        bool partitionExists;
        int scannersLeft;
    };
    // Whether the scanner is kept depends on where the start stops. A missing partition gives it
    // back, while a scanner that starts no scan keeps it.
    const Case kCases[] = {
        {"the device has no scanner", false, true, true, 0},
        {"no such partition: the scanner is given back", true, true, false, 0},
        {"the scanner starts no scan: it stays", true, false, true, 1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        m_scanning.giveScanner = c.giveScanner;
        m_scanning.giveScanTask = c.giveScanTask;
        const uint32_t partition = c.partitionExists ? 0 : 7;
        EXPECT_FALSE(StartTestScan(*m_adapter, m_device.Get(), m_views, partition));
        EXPECT_EQ(m_scanning.liveScanners.load(), c.scannersLeft);
        EXPECT_FALSE(Get(*m_adapter, kTaskScan));
        EXPECT_FALSE(Get(*m_adapter, kTaskRebuild));
        // Cleared between cases, so each case starts with no scan left over.
        m_adapter->ClearScan();
    }
}

TEST_F(ScanStartTest, ClearScanDropsEverythingButTheDeviceTask)
{
    HookedKindsScope hooks;
    CHandFilledStore store;
    store.Add(-1, kDRFileTypeDevice, "disk");
    Rebuild(store);
    ASSERT_TRUE(Start(*m_adapter, kTaskFindFile, 136));
    m_adapter->ClearScan();
    // After ClearScan, only the device task's slot of ids 0 to 13 holds a task.
    for (int id = 0; id <= 13; ++id) EXPECT_EQ(static_cast<bool>(Get(*m_adapter, id)), id == kTaskDevice) << id;
    EXPECT_EQ(m_adapter->GetScanFileSystem(), nullptr);
    EXPECT_EQ(m_adapter->GetScanPartitionInformation(), nullptr);
    EXPECT_EQ(m_adapter->GetCurScanner(), nullptr);
    EXPECT_EQ(m_adapter->GetViews().pPathTree, nullptr);
    EXPECT_EQ(m_adapter->GetViews().pList, nullptr);
    EXPECT_TRUE(m_adapter->IsCleared());
    EXPECT_EQ(m_adapter->GetScanMode(), 0u);
    EXPECT_EQ(m_scanning.liveScanners.load(), 0);
}

TEST_F(ScanStartTest, FileRecordsAreLookedUpInTheScannersDataManager)
{
    CHandFilledStore store;
    const long long disk = store.Add(-1, kDRFileTypeDevice, "disk");
    const long long file = store.Add(disk, kDRFileTypeFile, "f.txt", 3);
    // Before any rebuild there is no scanner data to look the file up in.
    EXPECT_EQ(m_adapter->GetFileInfo(static_cast<unsigned long long>(file)), nullptr) << "no scan yet";
    Rebuild(store);
    CDRRefPtr<IDRFileInfo> record =
        CDRRefPtr<IDRFileInfo>::Adopt(m_adapter->GetFileInfo(static_cast<unsigned long long>(file)));
    ASSERT_TRUE(record);
    EXPECT_EQ(record->GetFileSize(), 3u);
    EXPECT_EQ(m_adapter->GetFileInfo(12345), nullptr);
    EXPECT_EQ(m_adapter->GetIconFileInfo(static_cast<unsigned long long>(file)), 0) << "a file type's image index";
    // An id with no record gets the folder icon.
    EXPECT_EQ(m_adapter->GetIconFileInfo(12345), CDRProductAdapter::m_iFolderIcon) << "no record";
}

TEST(ProductAdapterPartitions, LostPartitionsBecomeRowsOfThePartitionList)
{
    CTestFolder folder;
    const std::string disk = folder.File("disk.img");
    const std::string volume = folder.File("volume.img");
    ASSERT_TRUE(MakeSparseFile(disk, 64 * kMiB));
    // The partition starts at sector 2048 and is 81920 sectors long: 81920 × 512 = 41943040 bytes,
    // the 40 MiB volume.
    ASSERT_TRUE(PartitionImage(disk, "label: dos\nstart=2048, size=81920, type=c\n"));
    ASSERT_TRUE(MakeFileSystemImage(volume, "fat32", 40 * kMiB, "LOSTVOL"));
    // The volume is copied in at byte 2048 × 512 = 1048576, where the partition starts.
    ASSERT_TRUE(SpliceFile(volume, disk, 2048 * 512));
    // The 64 bytes at offset 446 are the MBR partition table. Zeroing them leaves the volume
    // findable only by the search.
    ASSERT_TRUE(WriteFileBytes(disk, 446, std::vector<uint8_t>(64, 0))) << "the table goes";
    CDRRefPtr<IDRDevice> device = OpenImageDevice(disk);
    ASSERT_TRUE(device);

    CDRRefPtr<CDRProductAdapter> adapter = MakeTestAdapter();
    CRecordingListCtrl partitions;
    EXPECT_FALSE(adapter->GetScanPartitionInfo(device.Get(), 0)) << "no partition list yet";
    tagSCANPARTITIONPARA para;
    para.pDevice = device.Get();
    para.pPartitionList = &partitions;
    // The row's file id keeps only the low 16 bits of this index, 0x2345, with partition 0 above
    // them.
    para.deviceIndex = 0x12345;
    CDRRefPtr<IDRTaskCtrl> search =
        CDRRefPtr<IDRTaskCtrl>::Adopt(adapter->StartTask(&para, sizeof(para), kTaskScanPartition));
    ASSERT_TRUE(search);
    ASSERT_TRUE(search->Wait(kTarskInfinite));
    EXPECT_EQ(Get(*adapter, kTaskScanPartition).Get(), search.Get());

    ASSERT_GE(partitions.Rows().size(), 1u);
    const CRecordingListCtrl::Row& row = partitions.Rows()[0];
    EXPECT_EQ(row.columns[0], "LOSTVOL");
    tagPartition_Information info{};
    CDRPartition(device->GetScanPartitionByIndex(0)).GetPartitionInformation(&info);
    char start[32] = {};
    GetFileSizeStr(info.startOffset, start, ~0ull);
    EXPECT_EQ(row.columns[2], start) << "the record's start offset";
    EXPECT_EQ(row.columns[1], "40.00 MB") << "size";
    EXPECT_EQ(row.recordKind, -1);
    EXPECT_EQ(row.image, -1);
    const auto* record = static_cast<tagLIST_ROW_DATA*>(row.data);
    EXPECT_EQ(ListRowFileId(*record, false), 0x2345) << "partition 0, low 16 bits of the device index";
    EXPECT_EQ(record->item, nullptr);
    // Negative and out-of-range partition indexes and a null device all answer false.
    EXPECT_FALSE(adapter->GetScanPartitionInfo(device.Get(), -1));
    EXPECT_FALSE(adapter->GetScanPartitionInfo(nullptr, 0));
    EXPECT_FALSE(adapter->GetScanPartitionInfo(device.Get(), 99)) << "no such partition";
    // Frees the row data that the search put into the list.
    DeleteAllListItems(&partitions, 0, kListTypeFiles);
}

TEST(ProductAdapter, DevicesAreFoundByIndexInTheDeviceTasksList)
{
    CDRRefPtr<CDRProductAdapter> adapter = MakeTestAdapter();
    EXPECT_EQ(adapter->GetDeviceFromIndex(0, false), nullptr) << "the test machine lists no disks";
    EXPECT_EQ(adapter->GetDeviceFromIndex(0, true), nullptr) << "no logical devices";
    EXPECT_EQ(adapter->GetDeviceFromIndex(-1, false), nullptr);
}

TEST(ProductAdapter, FixedAnswers)
{
    CDRRefPtr<CDRProductAdapter> adapter = MakeTestAdapter();
    EXPECT_EQ(adapter->CheckDriveOnOffLine(nullptr), 1);
    EXPECT_EQ(adapter->GetDeviceMediaType(nullptr, 0), 0);
    EXPECT_FALSE(adapter->IsDeviceRemovable(nullptr, 0));
    EXPECT_EQ(adapter->GetCurrentDeviceReadInfo(nullptr), -1);
    EXPECT_EQ(adapter->SetDeviceOfflineRetry(3, 10), 0);
    // Without scan results or result trees there is nothing to save or fill.
    EXPECT_EQ(adapter->ExportResult(nullptr, "x"), -1);
    EXPECT_EQ(adapter->ImportScanRst(nullptr, nullptr, nullptr, "x", nullptr, nullptr), -1);
    // With deep-scan rename off, GetSupportRename answers 0. Each AddRenameCompleted counts one
    // more completed file.
    adapter->SetSupportRename(kRenameDeepScanOff);
    EXPECT_EQ(adapter->GetSupportRename(), 0u);
    EXPECT_EQ(adapter->GetRenameCompletedFiles(), 0u);
    adapter->AddRenameCompleted();
    EXPECT_EQ(adapter->GetRenameCompletedFiles(), 1u);
}
