// MFT records carved from raw sectors handed to the NTFS driver: the $MFT
// record gives the table's extents, records at their sectors are filed at
// once (into placeholders when their folder comes later), groups wait for
// the extents, and a volume already scanned answers that it has them.
#include "Scaner/CDRNtfsCarvedIntake.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "ByteSpan.h"
#include "Common/CDRRefPtr.h"
#include "DiskImageTools.h"
#include "FakeNodeGroup.h"
#include "FileParser/CDRFileParserMftRecord.h"
#include "FileSystem/CDRFileSystemNtfs.h"
#include "MemoryDevice.h"
#include "NtfsScanRun.h"
#include "Scaner/DRFileSystemDrvEntries.h"
#include "StructureScan.h"

namespace NORV {
namespace {

// 16 << 20 is 16 MiB, which is 32768 sectors of 512 bytes.
constexpr uint64_t kImageBytes = 16 << 20;
// Short names for the answers InsertParserNode gives; Take returns them unchanged.
constexpr int kTaken = CDRNtfsCarvedIntake::kTaken;
constexpr int kRefused = CDRNtfsCarvedIntake::kRefused;
constexpr int kCovered = CDRNtfsCarvedIntake::kAlreadyCovered;
constexpr int kQueued = CDRNtfsCarvedIntake::kGroupQueued;

// One volume for every test: /dir/child.txt and /hello.txt.
class CDRNtfsCarvedIntakeTest : public ::testing::Test {
protected:
    // Makes the NTFS image, mounts it through FUSE, adds dir/child.txt and hello.txt, unmounts,
    // and keeps the whole image in memory. Any failure returns early with s_bytes still null.
    static void SetUpTestSuite()
    {
        s_folder = new CTestFolder;
        const std::string image = s_folder->File("carved.img");
        if (!MakeNtfsImage(image, kImageBytes, 512, 4096, "Carved")) return;
        CFuseNtfsMount mount(image, s_folder->MakeFolder("mnt"));
        if (mount.Path().empty()) return;
        if (!RunTool({"mkdir", mount.Path() + "/dir"}) ||
            !RunTool({"cp", s_folder->Write("c", "child"), mount.Path() + "/dir/child.txt"}) ||
            !RunTool({"cp", s_folder->Write("h", "hello"), mount.Path() + "/hello.txt"}) || !mount.Unmount()) {
            return;
        }
        s_bytes = new std::vector<uint8_t>(ReadFileBytes(image, 0, kImageBytes));
    }
    static void TearDownTestSuite()
    {
        delete s_bytes;
        s_bytes = nullptr;
        delete s_folder;
        s_folder = nullptr;
    }

    // Each test gets a fresh scan over its own memory copy, so intake state never carries over
    // between tests.
    void SetUp() override
    {
        // Skips rather than fails each test when the suite could not build the volume.
        if (!s_bytes) GTEST_SKIP() << "the volume could not be made here (FUSE)";
        m_run = MakeNtfsScan(MakeMemoryDevice(*s_bytes), kImageBytes / 512);
        ASSERT_TRUE(m_run.driver);
        const ByteSpan boot(s_bytes->data(), 512);
        // Bytes 0x30 and 0x38 of the NTFS boot sector hold the cluster numbers of $MFT and
        // $MFTMirr; times 4096, the cluster size given at creation, they become byte offsets.
        m_mftBytes = ReadLe64(boot, 0x30) * 4096;
        m_mirrorBytes = ReadLe64(boot, 0x38) * 4096;
        // Parses the first 128 records, 1024 bytes each, skips those that do not parse, and
        // indexes the rest by name; a later record with the same name replaces the earlier one.
        for (uint64_t number = 0; number < 128; ++number) {
            CDRRefPtr<IDRFileParser> parser = NodeAt(m_mftBytes + number * 1024);
            if (!parser) continue;
            const std::string name = RecordName(*NodeRecord(*NodeOf(*parser), 0));
            m_byName[name] = parser;
        }
        ASSERT_TRUE(m_byName.count("$MFT") && m_byName.count("dir") && m_byName.count("child.txt"));
    }

    // The record at a device byte offset parsed as the deep scan does.
    CDRRefPtr<IDRFileParser> NodeAt(uint64_t offset, uint64_t placedAt = ~0ull)
    {
        const std::vector<uint8_t> record(s_bytes->begin() + static_cast<long>(offset),
                                          s_bytes->begin() + static_cast<long>(offset) + 1024);
        const uint64_t at = placedAt == ~0ull ? offset : placedAt;
        CDRRefPtr<IDRFileParser> parser = CreateAt(CreateFileParserMftRecord, at, "mft");
        if (RateAndParse(*parser, *MakeWindow(record, at / 512, 512), at) < 0) return nullptr;
        CDRRefPtr<IDRFileInfo> made = NodeRecord(*NodeOf(*parser), 0);
        return made ? parser : nullptr;
    }
    // at throws if no parsed record has that name.
    IDRFileNode* Node(const std::string& name) { return NodeOf(*m_byName.at(name)); }
    int Take(IDRFileNode* node) { return m_run.driver->InsertParserNode(node); }
    // Leaves out every path containing "/$", so NTFS metadata files do not show in the checked
    // tree.
    std::map<std::string, tagScannedItem> Tree() const
    {
        std::map<std::string, tagScannedItem> items;
        for (const auto& item : m_run.Items()) {
            if (item.first.find("/$") == std::string::npos) items.insert(item);
        }
        return items;
    }

    static CTestFolder* s_folder;
    static std::vector<uint8_t>* s_bytes;
    tagNtfsScanRun m_run;
    uint64_t m_mftBytes = 0;
    uint64_t m_mirrorBytes = 0;
    std::map<std::string, CDRRefPtr<IDRFileParser>> m_byName;
};

CTestFolder* CDRNtfsCarvedIntakeTest::s_folder = nullptr;
std::vector<uint8_t>* CDRNtfsCarvedIntakeTest::s_bytes = nullptr;

// Paths come out sorted, as the map keeps them.
std::vector<std::string> PathsOf(const std::map<std::string, tagScannedItem>& items)
{
    std::vector<std::string> paths;
    for (const auto& item : items) paths.push_back(item.first);
    return paths;
}

// Feeds records in an order where child.txt comes before its folder, checking the answer at each
// step.
TEST_F(CDRNtfsCarvedIntakeTest, ALostVolumeIsBuiltFromItsCarvedRecords)
{
    struct Step {
        const char* why;
        const char* name;
        int answer;
    };
    const Step kSteps[] = {
        {"$MFT at the table's start gives the extents and is filed", "$MFT", kTaken},
        {"a record whose folder is not seen yet goes into a placeholder", "child.txt", kTaken},
        {"the folder takes its placeholder over", "dir", kTaken},
        {"a record at its sector is filed at once", "hello.txt", kTaken},
        {"the root directory is the volume's own record, not a folder in it", ".", kTaken},
    };
    EXPECT_FALSE(m_run.driver->IsReady());
    for (const Step& s : kSteps) {
        SCOPED_TRACE(s.why);
        EXPECT_EQ(Take(Node(s.name)), s.answer);
        // After child.txt the sorted tree has three items: first the unnamed folder, then the
        // placeholder that stands in for dir.
        if (std::string(s.name) == "child.txt") {
            const std::map<std::string, tagScannedItem> tree = Tree();
            ASSERT_EQ(tree.size(), 3u);
            EXPECT_TRUE(tree.begin()->second.folder) << "the unnamed folder";
            EXPECT_TRUE(std::next(tree.begin())->second.unknownName) << "the placeholder";
        }
    }
    // Feeding $MFT gave the table's extents, which make the driver ready.
    EXPECT_TRUE(m_run.driver->IsReady());
    EXPECT_EQ(m_run.driver->Rebuild(), 0);
    EXPECT_EQ(m_run.driver->EndRebuild(), 0);
    const std::map<std::string, tagScannedItem> tree = Tree();
    EXPECT_EQ(PathsOf(tree), (std::vector<std::string>{"/", "/dir", "/dir/child.txt", "/hello.txt"}));
    EXPECT_FALSE(tree.at("/dir").unknownName);
    EXPECT_EQ(m_run.task->GetTaskResult0(), 3u) << "child.txt, hello.txt and $MFT";
    EXPECT_EQ(Take(Node("hello.txt")), kRefused) << "an ended driver takes nothing";
}

// The volume is scanned and rebuilt first, so each carved record is already known and nothing new
// is filed.
TEST_F(CDRNtfsCarvedIntakeTest, AScannedVolumeAlreadyHasItsRecords)
{
    ASSERT_EQ(m_run.driver->StartScan(), 0);
    ASSERT_EQ(m_run.driver->Rebuild(), 0);
    const long long items = m_run.dataManager->GetItemCount();
    for (const char* name : {"$MFT", "dir", "child.txt", "hello.txt"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Take(Node(name)), kCovered);
    }
    EXPECT_EQ(m_run.dataManager->GetItemCount(), items);

    // A group hands over the records it made of its later nodes: those of
    // the table are filed already.
    std::vector<CDRRefPtr<IDRFileInfo>> records;
    // Each entry pairs a record with its node's own index and its parent's index; the call takes
    // an array of pointers to them.
    std::vector<FILE_NODE_INFO> entries;
    for (const char* name : {".", "dir", "child.txt", "hello.txt"}) {
        IDRFileNode* node = Node(name);
        records.push_back(NodeRecord(*node, 0));
        entries.push_back({records.back().Get(), node->GetNodeIndex(), node->GetNodeParentIndex()});
    }
    std::vector<FILE_NODE_INFO*> list;
    for (FILE_NODE_INFO& entry : entries) list.push_back(&entry);
    m_run.driver->InsertListFileInfo(list.data(), static_cast<int>(list.size()));
    // The count is unchanged: the handed-over records belong to the table already filed.
    EXPECT_EQ(m_run.dataManager->GetItemCount(), items);
}

TEST_F(CDRNtfsCarvedIntakeTest, TheFirstRecordsAreToldApart)
{
    // The mirror's first two records and a copy of $MFT parsed as if it lay elsewhere.
    CDRRefPtr<IDRFileParser> mirrorMft = NodeAt(m_mirrorBytes);
    CDRRefPtr<IDRFileParser> mirrorMirr = NodeAt(m_mirrorBytes + 1024);
    // The $MFT bytes placed 64 clusters, 64 × 4096 = 262144 bytes, past the table's start.
    CDRRefPtr<IDRFileParser> misplacedMft = NodeAt(m_mftBytes, m_mftBytes + 64 * 4096);
    ASSERT_TRUE(mirrorMft && mirrorMirr && misplacedMft);
    struct Case {
        const char* why;
        IDRFileNode* node;
        int kind;
    };
    const Case kCases[] = {
        {"$MFT at the table's start", Node("$MFT"), 1},
        {"$MFT at the mirror", NodeOf(*mirrorMft), 4},
        {"$MFT elsewhere", NodeOf(*misplacedMft), 0},
        {"$MFTMirr at the mirror's second slot", NodeOf(*mirrorMirr), 2},
        {"$MFTMirr at its table slot", Node("$MFTMirr"), 3},
        {"any other record", Node("hello.txt"), -1},
    };
    // A standalone intake with its own table, tree and extents, so these checks leave m_run
    // untouched.
    CDRNtfsRecordTable table;
    CDRNtfsMftExtents extents;
    CDRNtfsFolderTree tree(nullptr, table, nullptr);
    CDRNtfsCarvedIntake probe(table, tree, extents);
    tagNtfsIntakeVolume volume;
    volume.fileSystem = m_run.fileSystem.Get();
    // 512-byte sectors × 8 give the 4096-byte clusters the image was made with; mftCluster and
    // mirrorCluster come from the boot sector.
    volume.bytesPerSector = 512;
    volume.sectorsPerCluster = 8;
    volume.recordBytes = 1024;
    volume.mftCluster = m_mftBytes / 4096;
    volume.mirrorCluster = m_mirrorBytes / 4096;
    probe.SetVolume(volume);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(probe.CheckIsMft(c.node), c.kind);
    }

    // Counted first, so the mirror record's intake is seen to file nothing.
    const long long before = m_run.dataManager->GetItemCount();
    EXPECT_EQ(Take(NodeOf(*mirrorMirr)), kTaken) << "the mirror's own record is known, and not filed";
    EXPECT_EQ(m_run.dataManager->GetItemCount(), before);
    EXPECT_EQ(Take(NodeOf(*mirrorMft)), kCovered) << "$MFT at the mirror gives the extents";
    EXPECT_TRUE(m_run.driver->IsReady());
}

TEST_F(CDRNtfsCarvedIntakeTest, GroupsWaitForTheExtentsWhenTheModeAllowsIt)
{
    // The group is hello.txt, dir, child.txt and three metadata records; second is dir.
    std::vector<CDRRefPtr<IDRFileParser>> nodes;
    for (const char* name : {"hello.txt", "dir", "child.txt", "$Volume", "$AttrDef", "$Bitmap"}) {
        nodes.push_back(m_byName.at(name));
    }
    CDRRefPtr<CFakeNodeGroup> group = CDRRefPtr<CFakeNodeGroup>::Adopt(new CFakeNodeGroup);
    for (const CDRRefPtr<IDRFileParser>& node : nodes) group->Append(NodeOf(*node));
    IDRFileNode* second = NodeOf(*nodes[1]);
    // In the driver's mode at this point, the record is refused outright.
    EXPECT_EQ(Take(second), kRefused) << "without mode bits 1 and 2 nothing waits";
    m_run.driver->SetFileSystemMode(static_cast<eFileSystemDrvMode>(1));
    EXPECT_EQ(Take(NodeOf(*nodes[0])), kRefused) << "the head of a group in allocated space is live";
    EXPECT_EQ(Take(second), kQueued);
    // Queued and waiting: the group has not been confirmed yet.
    EXPECT_EQ(group->State(), -1);
    // $MFT gives the extents, which confirm the waiting group.
    EXPECT_EQ(Take(Node("$MFT")), kTaken);
    // The extents confirm the group: every record is filed, the group consumed.
    EXPECT_EQ(group->State(), 2);
    EXPECT_EQ(group->HandOvers(), 1);
    EXPECT_EQ(group->ListSize(), 0);
    const std::map<std::string, tagScannedItem> tree = Tree();
    EXPECT_TRUE(tree.count("/dir/child.txt"));
    EXPECT_TRUE(tree.count("/hello.txt"));
}

TEST_F(CDRNtfsCarvedIntakeTest, WaitingGroupsAreFiledWhenTheDriverEnds)
{
    CDRRefPtr<CFakeNodeGroup> group = CDRRefPtr<CFakeNodeGroup>::Adopt(new CFakeNodeGroup);
    for (const char* name : {"$Volume", "hello.txt", "dir", "child.txt", "$AttrDef"}) group->Append(Node(name));
    // Mode 2 also lets hello.txt's group wait, since no $MFT is fed in this test.
    m_run.driver->SetFileSystemMode(static_cast<eFileSystemDrvMode>(2));
    EXPECT_EQ(Take(Node("hello.txt")), kQueued);
    EXPECT_TRUE(Tree().empty());
    // Ending the driver files the groups still waiting, handing this one over once.
    EXPECT_EQ(m_run.driver->EndRebuild(), 0);
    EXPECT_EQ(group->HandOvers(), 1);
    EXPECT_TRUE(Tree().count("/hello.txt"));
    // Empties the group before it is released.
    group->Clear();
}

TEST_F(CDRNtfsCarvedIntakeTest, NodesOutsideTheVolumeAreRefusedUnlessTheModeSaysAnyRange)
{
    // The same disk with the volume said to start past the MFT.
    const uint64_t start = m_mftBytes / 512 + 8;
    CDRRefPtr<IDRFileSystem> shifted = CDRRefPtr<IDRFileSystem>::Adopt(
        CreateFileSystemNtfs(kFileSystemNtfs, m_run.device.Get(), nullptr, start, kImageBytes / 512, 0, nullptr, 0));
    ASSERT_TRUE(shifted);
    CDRRefPtr<IDRFileSystemDrv> driver = CDRRefPtr<IDRFileSystemDrv>::Adopt(
        CreateFileSystemDrvNtfs(shifted.Get(), m_run.dataManager.Get(), m_run.task.Get()));
    ASSERT_TRUE(driver);
    // Refused as outside the volume's range; a null node is refused as well.
    EXPECT_EQ(driver->InsertParserNode(Node("$MFT")), kRefused);
    EXPECT_EQ(driver->InsertParserNode(nullptr), kRefused);
    // With the any-range mode the same $MFT record is taken.
    driver->SetFileSystemMode(static_cast<eFileSystemDrvMode>(CDRNtfsCarvedIntake::kModeAnyRange));
    EXPECT_EQ(driver->InsertParserNode(Node("$MFT")), kTaken);
}

}  // namespace
}  // namespace NORV
