// The handle of a partition search, as the room's start call hands it out,
// over a disk image made here whose reads wait at a gate: the disk goes as
// the gate opens, while the search reads it, so the run's end is the loss of
// its source, a stop asked before the loss included.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include <cerrno>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CEngineTask.h"
#include "DiskImageTools.h"
#include "EngineDriveCalls.h"
#include "GatedReadHolder.h"
#include "ImageDiskScan.h"
#include "ImageDriveRow.h"
#include "QListModelCommon.h"
#include "TestFolder.h"
#include "WorkflowVocabulary.h"
#include "diskarb/DiskCatalog.h"
#include "productadaptermac/CDataRecoveryScanDriver.h"
#include "productadaptermac/DREngineWiring.h"

namespace {

constexpr int kWaitMs = 20000;
// Sparse: long enough to search that the search still reads it once the
// test has put its gate before the disk.
constexpr uint64_t kDiskBytes = 64ull << 30;  // 64 GiB

// The room's listing of the disks the lost-partition search offers, and the
// row that reads the image; -1 when it is not listed in time. A listing
// taken while the engine lists its devices again holds none, so it is taken
// again.
int ListedRowOf(QListModelCommon& disks, const std::string& image)
{
    int found = -1;
    const auto goOn = [](void*) { return true; };
    const bool listed = QTest::qWaitFor(
        [&] {
            EngineLink::ClearList(&disks);
            if (!EngineLink::ListDrives(&disks, kScanLostPartition, goOn, nullptr)) return false;
            for (int row = 0; row < disks.GetItemCount() && found < 0; ++row)
                if (EngineLink::DriveNodeOfRow(&disks, row) == QString::fromStdString(image)) found = row;
            return found >= 0;
        },
        kWaitMs);
    return listed ? found : -1;
}

// The handle the search reads its disk through, once the search opened it.
NORV::CDRRefPtr<NORV::IDRFileHandle> SearchedDiskHandle()
{
    auto* driver = static_cast<CDataRecoveryScanDriver*>(GetScanDrive());
    NORV::CDRRefPtr<NORV::IDRFileHandle> handle;
    // The start opens the disk only to check it; the search opens it again.
    const bool opened =
        QTest::qWaitFor([&] { return static_cast<bool>(handle = OpenedDeviceHandle(*driver)); }, kWaitMs);
    return opened ? handle : nullptr;
}

// Starts the lost-partition search of the image as the page does: the room
// lists the disks and the image's row is chosen. The run, or none when the
// disk was never listed or the start was refused.
std::unique_ptr<CEngineTask> StartSearchOf(const std::string& image, QListModelCommon& disks, QListModelCommon& found)
{
    const int row = ListedRowOf(disks, image);
    if (row < 0) {
        ADD_FAILURE() << "the disk " << image << " was never listed";
        return nullptr;
    }
    disks.SetSelectedItem(row);
    std::unique_ptr<CEngineTask> task = EngineLink::StartPartitionSearch(&disks, &found);
    if (task->State() == CEngineTask::eRun::NotStarted) {
        ADD_FAILURE() << "the search of " << image << " was refused";
        return nullptr;
    }
    return task;
}

// A gate put before the reads of the disk the search opened, once the
// search reads it; none when it never did.
std::unique_ptr<CReadGate> GateOfSearchedDisk()
{
    const NORV::CDRRefPtr<NORV::IDRFileHandle> handle = SearchedDiskHandle();
    if (!handle) {
        ADD_FAILURE() << "the search never opened its disk";
        return nullptr;
    }
    auto gate = std::make_unique<CReadGate>(*handle);
    if (!*gate || !(*gate)->WaitForReader(std::chrono::milliseconds(kWaitMs))) {
        ADD_FAILURE() << "the search never read its disk";
        return nullptr;
    }
    return gate;
}

class CEngineTaskSourceLossTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { NORV::InstallEngine(); }
    static void TearDownTestSuite()
    {
        DelScanDrive(GetScanDrive());
        diskarb::SetMachineDiskCatalogs(nullptr);
    }

    // The images alone are offered, to a driver made after they were.
    void OfferOnly(const std::vector<std::string>& images)
    {
        DelScanDrive(GetScanDrive());
        const diskarb::CatalogRoots roots = ImageCatalogRoots(m_folder, images);
        diskarb::SetMachineDiskCatalogs([roots] { return std::make_shared<const diskarb::CDiskCatalog>(roots); });
    }

    CTestFolder m_folder;
};

// The loss is fixed as the run ends, handed on once with it and read with
// its cause; a stop the page asked before the disk went does not hide it.
TEST_F(CEngineTaskSourceLossTest, ARunWhoseSourceWentEndsSourceLostOnce)
{
    const std::string image = m_folder.File("disk.img");
    ASSERT_TRUE(MakeSparseFile(image, kDiskBytes));
    // clang-format off
    const struct {
        const char* name;
        bool stopFirst;
        int error;
        CEngineTask::eSourceLoss loss;
    } kCases[] = {
        {"lost its source", false, ENODEV, CEngineTask::eSourceLoss::Disconnected},
        {"lost its source as its disk stopped answering", false, EIO, CEngineTask::eSourceLoss::StoppedAnswering},
        {"lost its source after a stop was asked", true, ENODEV, CEngineTask::eSourceLoss::Disconnected},
    };
    // clang-format on
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        OfferOnly({image});
        QListModelCommon disks;
        QListModelCommon found;
        std::unique_ptr<CEngineTask> task = StartSearchOf(image, disks, found);
        ASSERT_TRUE(task);
        const std::unique_ptr<CReadGate> gate = GateOfSearchedDisk();
        ASSERT_TRUE(gate);
        QSignalSpy ended(task.get(), &CEngineTask::signalEnded);
        task->Follow(1);
        if (c.stopFirst) {
            task->Stop();
            EXPECT_TRUE(task->StopAsked());
            EXPECT_EQ(task->End(), std::nullopt) << "ended before its disk went";
        }
        (*gate)->Open(c.error);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !ended.isEmpty(); }, kWaitMs)) << "the end never handed on";
        EXPECT_EQ(ended.at(0).at(1).value<CEngineTask::eEnd>(), CEngineTask::eEnd::SourceLost);
        EXPECT_EQ(task->End(), CEngineTask::eEnd::SourceLost);
        EXPECT_EQ(task->SourceLoss(), c.loss);
        task->LookNow();
        task->Follow(1);
        QTest::qWait(20);
        EXPECT_EQ(ended.size(), 1) << "the end was handed on again";
        task.reset();
        EngineLink::ClearList(&found);
        EngineLink::ReleaseDriveList(&disks);
    }
}

// A lost run nobody looked at before the next start of its kind (of
// another disk): the engine forgets the loss for the new run as it starts,
// so the start reads it first, and the lost run still ends SourceLost.
TEST_F(CEngineTaskSourceLossTest, ALostRunLookedAtOnlyAfterTheNextStartOfItsKindEndsSourceLost)
{
    const std::string lost = m_folder.File("lost.img");
    const std::string other = m_folder.File("other.img");
    ASSERT_TRUE(MakeSparseFile(lost, kDiskBytes));
    ASSERT_TRUE(MakeSparseFile(other, kDiskBytes));
    OfferOnly({lost, other});
    QListModelCommon disks;
    QListModelCommon found;
    std::unique_ptr<CEngineTask> task = StartSearchOf(lost, disks, found);
    ASSERT_TRUE(task);
    {
        const std::unique_ptr<CReadGate> gate = GateOfSearchedDisk();
        ASSERT_TRUE(gate);
        (*gate)->Open(ENODEV);
        // The engine's run ends; its handle does not look.
        ASSERT_TRUE(QTest::qWaitFor(
            [] { return GetScanDrive()->GetTaskState(kThreadFindPartition) == kThreadStateNotRunning; }, kWaitMs))
            << "the engine's search never ended";
    }
    QListModelCommon otherDisks;
    QListModelCommon otherFound;
    std::unique_ptr<CEngineTask> next = StartSearchOf(other, otherDisks, otherFound);
    ASSERT_TRUE(next);
    EXPECT_EQ(task->End(), CEngineTask::eEnd::SourceLost);
    EXPECT_EQ(task->SourceLoss(), CEngineTask::eSourceLoss::Disconnected);
    next.reset();
    task.reset();
    EngineLink::ClearList(&otherFound);
    EngineLink::ReleaseDriveList(&otherDisks);
    EngineLink::ClearList(&found);
    EngineLink::ReleaseDriveList(&disks);
}

}  // namespace
