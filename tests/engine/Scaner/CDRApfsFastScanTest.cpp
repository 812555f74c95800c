/*
 * Builds an APFS volume into a per-test copy of one mkapfs container, opens it through the APFS
 * file system and its fast-scan driver, and checks the tree the driver files into a data manager.
 * Each test adds data blocks and B-tree nodes through the builder, finishes the superblock, then
 * calls Open() and Scan(), or StartScan() alone. It reads the result back with Tree(), which also
 * fills the path map that Content() and RecordAt() use. Carved nodes and object maps reach the
 * driver through InsertParserNode between StartScan() and EndRebuild(). The last test zeroes
 * blocks after the scan and checks whether each filed record still holds against the image.
 */
#include "Scaner/CDRApfsFastScan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "APFS/IDRApfsContainer.h"
#include "ApfsImage.h"
#include "ApfsVolumeBuilder.h"
#include "ByteSpan.h"
#include "Common/CDRRefPtr.h"
#include "Common/CDRTaskCtrl.h"
#include "DataManager/IDRDataManager.h"
#include "DiskImageTools.h"
#include "FileInfo/IDRFileInfo.h"
#include "FileParser/CDRFileParserApfsBTreeNode.h"
#include "FileParser/CDRFileParserObjMap.h"
#include "FileSystem/CDRFileSystemApfs.h"
#include "FileSystemCommon/IDRFileStream.h"
#include "ImageFileDevice.h"
#include "ProductAdapter/CDRRecordCheck.h"
#include "Scaner/DRFileSystemDrvEntries.h"
#include "Scaner/IDRFileHandle.h"
#include "StructureScan.h"
#include "TestFolder.h"

using namespace NORV;
using namespace apfstest;

namespace {

using Record = CDRRefPtr<IDRFileInfo>;

constexpr uint64_t kContainerBytes = 128ull << 20;  // mkapfs makes no smaller container
constexpr uint64_t kRootOid = 1026;
constexpr uint64_t kRootFolder = 2;
constexpr uint64_t kRootParent = 1;

// The driver is handed this task and reports into it, and its result counters are read back after
// a scan; its own body does nothing.
class CIdleTask : public CDRTaskCtrl {
protected:
    int Execute() override { return 0; }
};

std::vector<uint8_t> Pattern(size_t sizeBytes, int seed)
{
    std::vector<uint8_t> bytes(sizeBytes);
    // The i / 4096 term is what makes blocks differ: 4096 * 31 is a multiple of 256, so without it
    // every 4096-byte block would repeat the same bytes. With it, block k starts with seed * 7 + k
    // (mod 256), so seed 1 gives 7 for block 0 and 8 for block 1, and a block read from the wrong
    // place shows.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 31 + seed * 7 + i / 4096);
    return bytes;
}

std::vector<uint8_t> ReadAll(IDRFileStream& stream)
{
    // The buffer is sized from the stream and filled by a single read from offset 0. An empty
    // stream skips the read and yields an empty vector. A nonzero Read result fails the test, but
    // the buffer is still returned.
    std::vector<uint8_t> bytes(static_cast<size_t>(stream.GetSize()));
    if (!bytes.empty()) {
        EXPECT_EQ(stream.Read(0, bytes.data(), static_cast<unsigned>(bytes.size())), 0);
    }
    return bytes;
}

// A file of the volume: its inode, name, folder and bytes, laid out in one
// run of data blocks.
struct tagFile {
    uint64_t inode;
    uint64_t parent;
    std::string name;
    std::vector<uint8_t> bytes;
    // Set by AddData to the first block of the file's run; it stays 0 until then.
    uint64_t firstBlock = 0;
};

// A copy of one mkapfs container per test, a volume built into it, and the
// driver over that volume with its own data manager and task.
class ApfsFastScan : public ::testing::Test {
protected:
    // The container is made once for the whole suite and each test copies it, so mkapfs runs only
    // once and no test sees another's writes.
    static void SetUpTestSuite()
    {
        s_folder = std::make_unique<CTestFolder>();
        s_base = s_folder->File("base.img");
        s_made = MakeCheckedApfsImage(s_base, kContainerBytes, "Vela");
    }
    static void TearDownTestSuite() { s_folder.reset(); }

    void SetUp() override
    {
        ASSERT_TRUE(s_made);
        m_image = m_folder.File("volume.img");
        // A sparse copy keeps the large image cheap. SetUp may run again inside a test to restart
        // a case from a fresh copy at the same path, with a new builder.
        ASSERT_TRUE(RunTool({"cp", "--sparse=always", s_base, m_image}));
        m_builder = std::make_unique<CApfsVolumeBuilder>(m_image);
    }

    // Lays a file's bytes into data blocks.
    void AddData(tagFile& file) { file.firstBlock = m_builder->AddData(file.bytes); }

    // Opens the volume whose superblock is given (the one on disk when empty).
    void Open(std::vector<uint8_t> superblock = {}, bool withContainer = true)
    {
        ASSERT_TRUE(m_builder->Ok());
        m_device = MakeImageFileDevice(m_image);
        if (withContainer) {
            ASSERT_EQ(InitApfsContainer(m_device.Get(), 0), 0);
        }
        // The file system takes its boot sector in 512-byte sectors, so the volume superblock's
        // block number is scaled from blocks to sectors.
        const unsigned long long bootSector = m_builder->VolumeBlock() * kApfsBlockBytes / 512;
        // An empty vector passes a null image, so the superblock on the device is used.
        uint8_t* image = superblock.empty() ? nullptr : superblock.data();
        m_fs = CDRRefPtr<IDRFileSystem>::Adopt(CreateFileSystemApfs(
            kFileSystemApfs, m_device.Get(), nullptr, 0, 0, bootSector, image, static_cast<int>(superblock.size())));
        ASSERT_TRUE(m_fs);
        // The data manager is the store the driver files into; Walk reads the tree back from it.
        m_dataManager = CDRRefPtr<IDRDataManager>::Adopt(CreateDataManager(m_device.Get()));
        m_task = CDRRefPtr<CDRTaskCtrl>::Adopt(new CIdleTask);
        m_driver = CDRRefPtr<IDRFileSystemDrv>::Adopt(
            CreateFileSystemDrvApfs(m_fs.Get(), m_dataManager.Get(), static_cast<IDRTaskCtrl*>(m_task.Get())));
        ASSERT_TRUE(m_driver);
    }

    void Scan()
    {
        // StartScan files what the walk of the tree reaches, and EndRebuild finishes the tree;
        // each must return 0.
        ASSERT_EQ(m_driver->StartScan(), 0);
        ASSERT_EQ(m_driver->EndRebuild(), 0);
    }

    // Every item below the volume's root: "path/" for folders, "path size"
    // for files, " deleted" when marked so; sorted.
    std::vector<std::string> Tree()
    {
        std::vector<std::string> lines;
        // The path map is rebuilt on every call, so Content and RecordAt see only what the latest
        // Tree found.
        m_paths.clear();
        Walk(m_driver->GetFileSystemIndex(), "", lines);
        std::sort(lines.begin(), lines.end());
        return lines;
    }

    // The bytes the file system reads for the file at path (after Tree()).
    std::vector<uint8_t> Content(const std::string& path)
    {
        // A path is looked up in the map that Tree() filled. A path not listed there fails the
        // test and gives no bytes.
        auto found = m_paths.find(path);
        if (found == m_paths.end()) {
            ADD_FAILURE() << "no file " << path;
            return {};
        }
        int selector = -1;
        CDRRefPtr<IDRFileStream> stream =
            CDRRefPtr<IDRFileStream>::Adopt(m_fs->GetStream(found->second.Get(), selector));
        if (!stream) return {};
        return ReadAll(*stream);
    }

    Record RecordAt(const std::string& path) { return m_paths.count(path) ? m_paths[path] : nullptr; }

    // A carved copy of the node (or, with the map's parser, the object map)
    // at block, as the structure parser hands it over.
    CDRRefPtr<IDRFileParser> CarveNode(uint64_t block, FileParserCreateFunc create = CreateFileParserApfsBTreeNode,
                                       const char* type = "BTNODE")
    {
        // The parser is placed at the node's byte offset but shown only its first 512-byte sector.
        // A parser that cannot be made, or whose rating is negative, gives null.
        const unsigned long long offset = block * kApfsBlockBytes;
        CDRRefPtr<IDRFileParser> parser = CreateAt(create, offset, type);
        CDRRefPtr<IDRShareMemory> window = MakeWindow(m_builder->Block(block), offset / 512, 512);
        if (!parser || RateAndParse(*parser, *window, offset) < 0) return nullptr;
        return parser;
    }

    std::string m_image;
    std::unique_ptr<CApfsVolumeBuilder> m_builder;
    CDRRefPtr<IDRDevice> m_device;
    CDRRefPtr<IDRFileSystem> m_fs;
    CDRRefPtr<IDRDataManager> m_dataManager;
    CDRRefPtr<CDRTaskCtrl> m_task;
    CDRRefPtr<IDRFileSystemDrv> m_driver;

private:
    void Walk(long long folder, const std::string& prefix, std::vector<std::string>& lines)
    {
        // Files come first, then folders. Each child is fetched by the index before it, from -1 up
        // to count - 2, so exactly count children are read. Folders recurse with their file ID as
        // the folder index, and only files enter the path map.
        for (bool files : {true, false}) {
            const long long count = files ? m_dataManager->GetChildFileCount(folder, false)
                                          : m_dataManager->GetChildFolderCount(folder, false);
            for (long long previous = -1; previous + 1 < count; ++previous) {
                Record child = Record::Adopt(files ? m_dataManager->GetChildFile(folder, previous)
                                                   : m_dataManager->GetChildFolder(folder, previous));
                ASSERT_TRUE(child);
                const std::string path = prefix + RecordName(*child);
                const std::string deleted = child->GetIsFileDeleted() ? " deleted" : "";
                if (files) {
                    lines.push_back(path + " " + std::to_string(child->GetFileSize()) + deleted);
                    m_paths[path] = child;
                } else {
                    lines.push_back(path + "/" + deleted);
                    Walk(static_cast<long long>(child->GetFileID()), path + "/", lines);
                }
            }
        }
    }

    static std::unique_ptr<CTestFolder> s_folder;
    static std::string s_base;
    static bool s_made;
    CTestFolder m_folder;
    std::map<std::string, Record> m_paths;
};
std::unique_ptr<CTestFolder> ApfsFastScan::s_folder;
std::string ApfsFastScan::s_base;
bool ApfsFastScan::s_made = false;

// The inode and one extent of each file, for a leaf.
std::vector<tagEntry> FileEntries(const tagFile& file)
{
    // The extent length is the byte size rounded up to whole 4096-byte blocks: 5000 bytes gives
    // (5000 + 4095) / 4096 * 4096 = 8192.
    return {InodeEntry(file.inode, file.parent, kModeFile, file.name, file.bytes.size()),
            ExtentEntry(file.inode, 0, (file.bytes.size() + 4095) / 4096 * 4096, file.firstBlock)};
}

TEST_F(ApfsFastScan, AFreshVolumeGivesItsRootRecordNamedAfterTheVolume)
{
    Open();
    ASSERT_EQ(m_driver->StartScan(), 0);
    // The tree is not complete until EndRebuild runs.
    EXPECT_FALSE(m_driver->IsComplete());
    Record root = Record::Adopt(m_driver->GetFileSystemFileInfo());
    ASSERT_TRUE(root);
    EXPECT_EQ(RecordName(*root), "Vela");
    EXPECT_EQ(root->GetFileType(), static_cast<unsigned long long>(kDRFileTypeFileSystemRoot));
    EXPECT_EQ(root->GetFilePosition(), 0u);
    EXPECT_EQ(root->GetFileSize(), kContainerBytes);
    EXPECT_EQ(m_driver->GetFileSystemIndex(), 0) << "the first item of an empty store";
    // The root's parent ID is all ones.
    EXPECT_EQ(root->GetParentID(), ~0ull);
    // The custom data is a 20-byte header followed by the volume superblock's bytes. The header
    // holds the file system type at 0, the boot sector at 8 and 16-bit fields at 16 and 18. The
    // superblock is compared from offset 20 to the end.
    std::vector<uint8_t> custom(static_cast<size_t>(root->GetCustomSize()));
    ASSERT_EQ(custom.size(), 1004u);
    ASSERT_EQ(root->GetCustomData(custom.data(), static_cast<int>(custom.size())), 0);
    const ByteSpan description(custom.data(), custom.size());
    EXPECT_EQ(ReadLe64(description, 0), static_cast<uint64_t>(kFileSystemApfs));
    // This is the same sector number that Open() passes as the boot sector.
    EXPECT_EQ(ReadLe64(description, 8), m_builder->VolumeBlock() * 8);
    EXPECT_EQ(ReadLe16(description, 16), 980);
    EXPECT_EQ(ReadLe16(description, 18), 0);
    const std::vector<uint8_t> superblock = ReadApfsBlock(m_image, m_builder->VolumeBlock());
    EXPECT_TRUE(std::equal(custom.begin() + 20, custom.end(), superblock.begin())) << "the volume superblock";

    // Start is seeded above end so that a call which leaves them untouched fails.
    unsigned long long start = 1, end = 0;
    EXPECT_EQ(m_driver->GetStartEnd(start, end), 0);
    EXPECT_EQ(start, 0u);
    EXPECT_EQ(end, kContainerBytes);
    EXPECT_EQ(m_driver->GetFileSystemMode(), kFileSystemDrvModeListed);
    EXPECT_EQ(m_driver->EndRebuild(), 0);
    EXPECT_TRUE(m_driver->IsComplete());
    // mkapfs leaves the root folder and its private folder; the root folder
    // is the root record itself.
    EXPECT_EQ(Tree(), (std::vector<std::string>{"private-dir/"}));
}

TEST_F(ApfsFastScan, FilesFoldersAndTheirBytesComeBackThroughEitherObjectMapForm)
{
    struct tagMapCase {
        const char* why;
        // Passed to Finish: whether the superblock names the object map's header or its root node
        // directly.
        bool rootDirect;
    };
    const tagMapCase kCases[] = {
        {"the volume names its object map's header", false},
        {"the volume names the object map's root node itself", true},
    };
    for (const tagMapCase& c : kCases) {
        SCOPED_TRACE(c.why);
        // Each case restarts from a fresh image copy and a new builder.
        SetUp();
        tagFile a{17, kRootFolder, "a.txt", Pattern(5000, 1)};
        // b lies in folder 16, whose inode, named "docs", is in the same leaf.
        tagFile b{19, 16, "b.bin", Pattern(3 * 4096, 2)};
        AddData(a);
        AddData(b);
        // b's middle block is a hole: the extents skip it.
        const uint64_t leaf = m_builder->AddFsNode(
            1027, false, true,
            {InodeEntry(kRootFolder, kRootParent, kModeFolder, "root", 0),
             InodeEntry(16, kRootFolder, kModeFolder, "docs", 0), FileEntries(a)[0], FileEntries(a)[1],
             InodeEntry(18, kRootFolder, kModeSymlink, "link", 0),
             InodeEntry(19, 16, kModeFile, "b.bin", b.bytes.size()), ExtentEntry(19, 0, 4096, b.firstBlock),
             ExtentEntry(19, 8192, 4096, b.firstBlock + 2)});
        ASSERT_NE(leaf, 0u);
        // The one index node sends keys from the root folder on to leaf 1027.
        m_builder->AddFsNode(kRootOid, true, false, {ChildEntry(kRootFolder, 1027)});
        Open(m_builder->Finish(kRootOid, c.rootDirect));
        Scan();

        EXPECT_EQ(Tree(), (std::vector<std::string>{"a.txt 5000", "docs/", "docs/b.bin 12288"}))
            << "neither the root folder, its parent nor the symbolic link is listed";
        EXPECT_EQ(Content("a.txt"), a.bytes);
        std::vector<uint8_t> expected = b.bytes;
        // The hole reads back as zeros over bytes 4096 to 8191, while the blocks on either side
        // come from the two extents.
        std::fill(expected.begin() + 4096, expected.begin() + 8192, 0);
        EXPECT_EQ(Content("docs/b.bin"), expected);
        Record file = RecordAt("a.txt");
        ASSERT_TRUE(file);
        // The file's position is its inode number.
        EXPECT_EQ(file->GetFilePosition(), 17u);
        EXPECT_EQ(file->GetFilePositionType(), 3u);
        EXPECT_EQ(file->GetIsFileDeleted(), 0u);
        // The task counts two files, totalling 5000 + 12288 = 17288 bytes; the "docs" folder is
        // not among them.
        EXPECT_EQ(m_task->GetTaskResult0(), 2u) << "two files found";
        EXPECT_EQ(m_task->GetTaskResult1(), 5000u + 12288u);
    }
}

// Extents of a file lie in a leaf before or after the leaf of its inode.
TEST_F(ApfsFastScan, ExtentsInOtherLeavesThanTheirInodeReachTheFile)
{
    // late is 3 * 4096 + 100 = 12388 bytes, or four blocks. Its extents are split over leaves
    // 1027, 1028 and 1029, while early's first extent sits in 1027, one leaf before early's inode
    // in 1028.
    tagFile late{20, kRootFolder, "late.bin", Pattern(3 * 4096 + 100, 3)};
    tagFile early{21, kRootFolder, "early.bin", Pattern(2 * 4096, 4)};
    AddData(late);
    AddData(early);
    m_builder->AddFsNode(
        1027, false, true,
        {InodeEntry(late.inode, kRootFolder, kModeFile, late.name, late.bytes.size()),
         ExtentEntry(late.inode, 0, 4096, late.firstBlock), ExtentEntry(early.inode, 0, 4096, early.firstBlock)});
    m_builder->AddFsNode(1028, false, true,
                         {ExtentEntry(late.inode, 4096, 2 * 4096, late.firstBlock + 1),
                          InodeEntry(early.inode, kRootFolder, kModeFile, early.name, early.bytes.size()),
                          ExtentEntry(early.inode, 4096, 4096, early.firstBlock + 1)});
    m_builder->AddFsNode(1029, false, true, {ExtentEntry(late.inode, 3 * 4096, 4096, late.firstBlock + 3)});
    // The third key is 30, above both inodes, so leaf 1029 is still reached in key order.
    m_builder->AddFsNode(kRootOid, true, false,
                         {ChildEntry(late.inode, 1027), ChildEntry(late.inode, 1028), ChildEntry(30, 1029)});
    Open(m_builder->Finish(kRootOid));
    Scan();

    EXPECT_EQ(Tree(), (std::vector<std::string>{"early.bin 8192", "late.bin 12388"}));
    EXPECT_EQ(Content("late.bin"), late.bytes) << "extents of two later leaves";
    EXPECT_EQ(Content("early.bin"), early.bytes) << "an extent that waited for its inode";
}

TEST_F(ApfsFastScan, AFileOfMoreThan42ExtentsKeepsThemAll)
{
    constexpr size_t kExtents = 100;
    const tagFile file{50, kRootFolder, "fragments.bin", Pattern(kExtents * 4096, 5)};
    // Every block its own extent, the blocks in reverse order on the disk so
    // that no run of blocks reads right by chance, the extents spread over
    // three leaves.
    tagFile onDisk{0, 0, "", std::vector<uint8_t>(file.bytes.size())};
    // Block i of the file is written to block 99 - i of the run, so the file's first 4096 bytes
    // land in the run's last block.
    for (size_t i = 0; i < kExtents; ++i)
        std::copy_n(file.bytes.begin() + static_cast<long>(i * 4096), 4096,
                    onDisk.bytes.begin() + static_cast<long>((kExtents - 1 - i) * 4096));
    AddData(onDisk);
    std::vector<std::vector<tagEntry>> leaves(3);
    leaves[0].push_back(InodeEntry(file.inode, kRootFolder, kModeFile, file.name, file.bytes.size()));
    // Extents 0 to 29 go to the first leaf with the inode, 30 to 69 to the second, and 70 to 99 to
    // the third.
    for (size_t i = 0; i < kExtents; ++i)
        leaves[i < 30   ? 0
               : i < 70 ? 1
                        : 2]
            .push_back(ExtentEntry(file.inode, i * 4096, 4096, onDisk.firstBlock + (kExtents - 1 - i)));
    m_builder->AddFsNode(1027, false, true, leaves[0]);
    m_builder->AddFsNode(1028, false, true, leaves[1]);
    m_builder->AddFsNode(1029, false, true, leaves[2]);
    m_builder->AddFsNode(kRootOid, true, false,
                         {ChildEntry(file.inode, 1027), ChildEntry(file.inode, 1028), ChildEntry(file.inode, 1029)});
    Open(m_builder->Finish(kRootOid));
    Scan();

    ASSERT_EQ(Tree(), (std::vector<std::string>{"fragments.bin 409600"}));
    // The record's custom data holds one extent record for each of the 100 extents.
    EXPECT_EQ(RecordAt("fragments.bin")->GetCustomSize(), static_cast<int>(kExtents * kApfsExtentRecordBytes));
    EXPECT_EQ(Content("fragments.bin"), file.bytes);
}

TEST_F(ApfsFastScan, EachHardLinkNameListsTheFileWithAllItsBytes)
{
    // The inode's own name and its first sibling name are both "one", and the tree lists that name
    // once.
    tagFile file{30, kRootFolder, "one", Pattern(6000, 6)};
    AddData(file);
    m_builder->AddFsNode(1027, false, true,
                         {InodeEntry(16, kRootFolder, kModeFolder, "docs", 0),
                          InodeEntry(file.inode, kRootFolder, kModeFile, file.name, file.bytes.size()),
                          SiblingEntry(file.inode, 100, kRootFolder, "one"), SiblingEntry(file.inode, 101, 16, "two"),
                          ExtentEntry(file.inode, 0, 4096, file.firstBlock)});
    // A further name in a folder not seen yet, and the file's last extent
    // after every name was filed.
    m_builder->AddFsNode(
        1028, false, true,
        {SiblingEntry(file.inode, 102, 40, "three"), ExtentEntry(file.inode, 4096, 4096, file.firstBlock + 1)});
    m_builder->AddFsNode(1029, false, true, {InodeEntry(40, kRootFolder, kModeFolder, "later", 0)});
    m_builder->AddFsNode(kRootOid, true, false,
                         {ChildEntry(16, 1027), ChildEntry(file.inode, 1028), ChildEntry(40, 1029)});
    Open(m_builder->Finish(kRootOid));
    Scan();

    EXPECT_EQ(Tree(),
              (std::vector<std::string>{"/", "docs/", "docs/two 6000", "later/", "later/three 6000", "one 6000"}))
        << "the unnamed folder stays, empty, once the placeholder it held has found its place";
    // Each of the three names reads all 6000 bytes, including the extent that came after the last
    // name.
    for (const char* path : {"one", "docs/two", "later/three"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(Content(path), file.bytes);
    }
}

TEST_F(ApfsFastScan, ChildrenSeenBeforeTheirFoldersEndUpInThem)
{
    tagFile inner{61, 60, "x.txt", Pattern(100, 7)};
    tagFile after{63, kRootFolder, "after.txt", Pattern(200, 8)};
    AddData(inner);
    AddData(after);
    // x.txt names folder 60 before any inode for 60 is seen, and 60's own parent 62 arrives later
    // still.
    m_builder->AddFsNode(1027, false, true, FileEntries(inner));
    // The folder's inode finds its placeholder; the records after it in the
    // same leaf are still filed.
    std::vector<tagEntry> second = {InodeEntry(60, 62, kModeFolder, "box", 0)};
    for (const tagEntry& entry : FileEntries(after)) second.push_back(entry);
    m_builder->AddFsNode(1028, false, true, second);
    m_builder->AddFsNode(1029, false, true, {InodeEntry(62, kRootFolder, kModeFolder, "outer", 0)});
    m_builder->AddFsNode(kRootOid, true, false, {ChildEntry(60, 1027), ChildEntry(60, 1028), ChildEntry(62, 1029)});
    Open(m_builder->Finish(kRootOid));
    // No EndRebuild is called here: the tree below is already in place once StartScan returns.
    ASSERT_EQ(m_driver->StartScan(), 0);

    EXPECT_EQ(Tree(), (std::vector<std::string>{"/", "after.txt 200", "outer/", "outer/box/", "outer/box/x.txt 100"}));
    EXPECT_EQ(Content("outer/box/x.txt"), inner.bytes);
    EXPECT_EQ(Content("after.txt"), after.bytes);
    // The parent position is the inode number of the folder "box".
    EXPECT_EQ(RecordAt("outer/box/x.txt")->GetParentPosition(), 60u);
}

// A damaged volume whose two folders name each other as parents: the
// second stays where it is rather than closing a loop the tree cannot leave.
TEST_F(ApfsFastScan, FoldersThatAreEachOthersParentsCloseNoLoop)
{
    tagFile inner{61, 60, "x.txt", Pattern(100, 12)};
    AddData(inner);
    m_builder->AddFsNode(1027, false, true, FileEntries(inner));
    // A names B (62) as its parent, and B below names A (60), so the two folders form a loop.
    m_builder->AddFsNode(1028, false, true, {InodeEntry(60, 62, kModeFolder, "A", 0)});
    m_builder->AddFsNode(1029, false, true, {InodeEntry(62, 60, kModeFolder, "B", 0)});
    m_builder->AddFsNode(kRootOid, true, false, {ChildEntry(60, 1027), ChildEntry(60, 1028), ChildEntry(62, 1029)});
    Open(m_builder->Finish(kRootOid));
    Scan();

    // B stays in the unnamed folder, whose empty name gives the "/" prefix, and A goes under B, so
    // the loop is never closed.
    EXPECT_EQ(Tree(), (std::vector<std::string>{"/", "/B/", "/B/A/", "/B/A/x.txt 100"}));
    EXPECT_EQ(Content("/B/A/x.txt"), inner.bytes);
}

TEST_F(ApfsFastScan, ALeafWithoutALiveMappingFilesItsRecordsAsDeleted)
{
    tagFile live{70, kRootFolder, "live.txt", Pattern(300, 9)};
    tagFile gone{71, kRootFolder, "gone.txt", Pattern(400, 10)};
    tagFile old{72, kRootFolder, "old.txt", Pattern(5000, 11)};
    AddData(live);
    AddData(gone);
    AddData(old);
    const uint64_t liveLeaf = m_builder->AddFsNode(1027, false, true, FileEntries(live));
    // This leaf's mapping carries the deleted flag, so its records are filed as deleted.
    m_builder->AddFsNode(1028, false, true, FileEntries(gone), kOmapValueDeleted);
    // An older leaf that no index node and no mapping reaches any more.
    const uint64_t oldLeaf = m_builder->AddUnmappedFsNode(1099, FileEntries(old));
    m_builder->AddFsNode(kRootOid, true, false, {ChildEntry(live.inode, 1027), ChildEntry(gone.inode, 1028)});
    Open(m_builder->Finish(kRootOid));
    ASSERT_EQ(m_driver->StartScan(), 0);

    struct tagCarveCase {
        const char* why;
        uint64_t block;
        int expected;
    };
    const tagCarveCase kCarved[] = {
        {"a leaf the map does not know waits for the end", oldLeaf, 1},
        {"a live leaf the walk filed already is not filed twice", liveLeaf, 0},
    };
    for (const tagCarveCase& c : kCarved) {
        SCOPED_TRACE(c.why);
        CDRRefPtr<IDRFileParser> parser = CarveNode(c.block);
        ASSERT_TRUE(parser);
        // A return of 1 means the leaf is taken and held until EndRebuild; 0 means it was already
        // filed by the walk.
        EXPECT_EQ(m_driver->InsertParserNode(NodeOf(*parser)), c.expected);
    }
    // A null node is refused with -1.
    EXPECT_EQ(m_driver->InsertParserNode(nullptr), -1);
    ASSERT_EQ(m_driver->EndRebuild(), 0);

    // Both the leaf with the deleted mapping and the unmapped leaf carved in are filed as deleted,
    // yet their bytes still read back.
    EXPECT_EQ(Tree(), (std::vector<std::string>{"gone.txt 400 deleted", "live.txt 300", "old.txt 5000 deleted"}));
    EXPECT_EQ(Content("old.txt"), old.bytes);
    EXPECT_EQ(Content("gone.txt"), gone.bytes);
    CDRRefPtr<IDRFileParser> late = CarveNode(oldLeaf);
    ASSERT_TRUE(late);
    EXPECT_EQ(m_driver->InsertParserNode(NodeOf(*late)), -1) << "nothing is taken after the end";
}

TEST_F(ApfsFastScan, TakesTheCarvedObjectMapOfItsOwnVolumeOnly)
{
    tagFile file{17, kRootFolder, "a.txt", Pattern(100, 13)};
    AddData(file);
    // The root node is both root and leaf, so the whole tree is this one node.
    m_builder->AddFsNode(kRootOid, true, true, FileEntries(file));
    const std::vector<uint8_t> superblock = m_builder->Finish(kRootOid);
    // The object map's block number is read from offset 128 of the volume superblock.
    const uint64_t header = ReadLe64(ByteSpan(superblock), 128);
    // A copy of the header elsewhere: another volume's map, or an old one.
    const uint64_t copy = m_builder->AddData(m_builder->Block(header));
    Open(superblock);
    ASSERT_EQ(m_driver->StartScan(), 0);
    struct tagMapCase {
        const char* why;
        uint64_t block;
        int expected;
    };
    const tagMapCase kCases[] = {
        {"a copy of the map elsewhere", copy, -1},
        {"the map the volume names", header, 0},
    };
    for (const tagMapCase& c : kCases) {
        SCOPED_TRACE(c.why);
        CDRRefPtr<IDRFileParser> parser = CarveNode(c.block, CreateFileParserObjMap, "OBJMAP");
        ASSERT_TRUE(parser);
        // A map at any block other than the one the superblock names is refused with -1; the named
        // one is taken with 0.
        EXPECT_EQ(m_driver->InsertParserNode(NodeOf(*parser)), c.expected);
    }
    ASSERT_EQ(m_driver->EndRebuild(), 0);
    EXPECT_EQ(Tree(), (std::vector<std::string>{"a.txt 100"})) << "a tree of one root leaf";
    EXPECT_EQ(Content("a.txt"), file.bytes);
}

TEST_F(ApfsFastScan, WithoutAContainerTheScanEndsAtOnce)
{
    // The container is not initialised, which is what makes StartScan fail at once.
    Open({}, false);
    EXPECT_EQ(m_driver->StartScan(), -1);
    EXPECT_EQ(m_dataManager->GetItemCount(), 0) << "nothing is filed";
}

// Addresses a damaged superblock names lead nowhere: the scan ends with the
// root record alone.
TEST_F(ApfsFastScan, SuperblockAddressesThatLeadNowhereFileNothing)
{
    struct tagAddressCase {
        const char* why;
        size_t offset;
        uint64_t value;
    };
    const tagAddressCase kCases[] = {
        {"object map past the container", 128, 1ull << 40},
        {"object map at the top of the address range", 128, ~0ull},
        {"object map at the container superblock", 128, 0},
        {"tree root the map does not know", 136, 999999},
    };
    for (const tagAddressCase& c : kCases) {
        SCOPED_TRACE(c.why);
        std::vector<uint8_t> superblock = ReadApfsBlock(m_image, m_builder->VolumeBlock());
        // Only kSuperblockBytes of the block are passed in as the superblock.
        superblock.resize(CDRApfsFastScan::kSuperblockBytes);
        // The value is written little-endian at the offset. Offset 128 holds the object map's
        // block and 136 the tree root's object ID, as the case labels name them.
        for (int i = 0; i < 8; ++i) superblock[c.offset + i] = static_cast<uint8_t>(c.value >> (8 * i));
        // Open runs again for each case on the unchanged image and replaces the previous file
        // system and driver.
        Open(superblock);
        Scan();
        EXPECT_EQ(Tree(), std::vector<std::string>());
    }
}

TEST_F(ApfsFastScan, KnowsItsOwnVolumeByItsSuperblock)
{
    Open();
    const std::vector<uint8_t> own = ReadApfsBlock(m_image, m_builder->VolumeBlock());
    std::vector<uint8_t> other = own;
    other[8] ^= 1;  // another object id
    struct tagSameCase {
        const char* why;
        std::vector<uint8_t> superblock;
        bool same;
    };
    const tagSameCase kCases[] = {
        {"the same superblock", own, true},
        {"another superblock", other, false},
    };
    for (const tagSameCase& c : kCases) {
        SCOPED_TRACE(c.why);
        // Each candidate is a file system over the same device and boot sector that differs only
        // in the superblock bytes it is given.
        CDRRefPtr<IDRFileSystem> fs = CDRRefPtr<IDRFileSystem>::Adopt(
            CreateFileSystemApfs(kFileSystemApfs, m_device.Get(), nullptr, 0, 0, m_builder->VolumeBlock() * 8,
                                 const_cast<uint8_t*>(c.superblock.data()), static_cast<int>(c.superblock.size())));
        ASSERT_TRUE(fs);
        EXPECT_EQ(m_driver->IsSameFileSystem(fs.Get()), c.same);
    }
    // A null file system is never the same.
    EXPECT_FALSE(m_driver->IsSameFileSystem(nullptr));
}

}  // namespace

// A file's record is the leaf that holds its inode, where the scan read it:
// a copy is refused once that leaf no longer reads as it did, and a change
// anywhere else leaves the file alone.
TEST_F(ApfsFastScan, EachFileIsJudgedByTheLeafThatHoldsItsInode)
{
    tagFile first{20, kRootFolder, "first.txt", Pattern(3000, 5)};
    tagFile second{21, kRootFolder, "second.txt", Pattern(700, 6)};
    AddData(first);
    AddData(second);
    const uint64_t firstLeaf = m_builder->AddFsNode(1027, false, true, FileEntries(first));
    const uint64_t secondLeaf = m_builder->AddFsNode(1028, false, true, FileEntries(second));
    const uint64_t index =
        m_builder->AddFsNode(kRootOid, true, false, {ChildEntry(first.inode, 1027), ChildEntry(second.inode, 1028)});
    Open(m_builder->Finish(kRootOid));
    Scan();
    ASSERT_EQ(Tree(), (std::vector<std::string>{"first.txt 3000", "second.txt 700"}));

    struct tagCase {
        const char* why;
        std::vector<uint64_t> zeroed;  // blocks written over with zeros since the scan
        bool firstHolds;
        bool secondHolds;
    };
    // clang-format off
    const tagCase kCases[] = {
        {"unchanged", {}, true, true},
        {"the first file's leaf zeroed", {firstLeaf}, false, true},
        {"the second file's leaf zeroed", {secondLeaf}, true, false},
        {"the index node zeroed: the leaves still stand", {index}, true, true},
        {"a file's data zeroed: judged by its data, not here", {first.firstBlock}, true, true},
    };
    // clang-format on
    for (const tagCase& c : kCases) {
        SCOPED_TRACE(c.why);
        std::map<uint64_t, std::vector<uint8_t>> kept;
        // Blocks are saved before zeroing and written back after the checks, so each case starts
        // from the image the scan read.
        for (uint64_t block : c.zeroed) {
            kept[block] = ReadApfsBlock(m_image, block);
            ASSERT_TRUE(WriteApfsBlock(m_image, block, std::vector<uint8_t>(kApfsBlockBytes, 0)));
        }
        // A fresh device over the changed image, so the check reads what is on disk now rather
        // than what the scan saw.
        const CDRRefPtr<IDRDevice> now = MakeImageFileDevice(m_image);
        const CDRRefPtr<IDRFileHandle> handle = CDRRefPtr<IDRFileHandle>::Adopt(now->GetFileHandle());
        CDRRecordCheck check;
        EXPECT_EQ(check.Holds(RecordAt("first.txt").Get(), handle.Get()), c.firstHolds);
        EXPECT_EQ(check.Holds(RecordAt("second.txt").Get(), handle.Get()), c.secondHolds);
        for (const auto& block : kept) ASSERT_TRUE(WriteApfsBlock(m_image, block.first, block.second));
    }
}
