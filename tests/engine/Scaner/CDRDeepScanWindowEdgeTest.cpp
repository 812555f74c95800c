// Files and structure nodes that straddle the deep scan's read windows:
// each real file of the fixtures, and each node of the structure parsers,
// laid between random bytes where one window ends and the next begins must
// come back exactly as one that lies inside a window.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <ostream>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "ApfsNodeBuilder.h"
#include "CParserScanDriver.h"
#include "CarvingHarness.h"
#include "DeepScanRun.h"
#include "ExfatEntries.h"
#include "Fat32EntryBytes.h"
#include "FileParser/IDRFileNode.h"
#include "FileSystem/IDRFileSystem.h"
#include "LargeContentFiles.h"
#include "NtfsRecordBytes.h"
#include "Scaner/CDRDeepScan.h"
#include "Scaner/DRDeepScanHooks.h"
#include "StructureNodes.h"

using namespace NORV;

namespace {

constexpr uint64_t kSector = 512;

// Sets the scan's window size while it lives.
class CWindowSize {
public:
    explicit CWindowSize(uint64_t bytes) : m_saved(GetDeepScanHooks())
    {
        tagDeepScanHooks hooks = m_saved;
        hooks.windowBytes = bytes;
        SetDeepScanHooks(hooks);
    }
    ~CWindowSize() { SetDeepScanHooks(m_saved); }

private:
    tagDeepScanHooks m_saved;
};

std::vector<uint8_t> RandomBytes(uint64_t size, unsigned seed)
{
    std::mt19937_64 random(seed);
    std::vector<uint8_t> bytes(size);
    for (uint64_t k = 0; k + 8 <= size; k += 8) {
        const uint64_t word = random();
        std::memcpy(bytes.data() + k, &word, 8);
    }
    return bytes;
}

uint64_t RoundUp(uint64_t value, uint64_t multiple) { return (value + multiple - 1) / multiple * multiple; }

// Every content fixture, and a large file of each kind that walks through
// many windows.
std::vector<tagLargeFile> FilesToLay()
{
    std::vector<tagLargeFile> files;
    for (const auto& entry : std::filesystem::directory_iterator(TOLVAREC_PARSER_FIXTURES)) {
        if (entry.path().extension() == ".sh") continue;
        files.push_back({entry.path().filename().string(), ReadFixture(entry.path().filename().string())});
    }
    std::sort(files.begin(), files.end(), [](const tagLargeFile& a, const tagLargeFile& b) { return a.name < b.name; });
    for (tagLargeFile& large : LargeFilesOfEachKind(256 << 10, 39)) files.push_back(std::move(large));
    return files;
}

// Where a file lies against the window boundary it is given.
struct tagPlacement {
    const char* why;
    uint64_t (*start)(uint64_t boundary, uint64_t size);
};

const tagPlacement kPlacements[] = {
    {"ending in the sector before the boundary", [](uint64_t b, uint64_t size) { return b - RoundUp(size, kSector); }},
    {"starting one sector before the boundary", [](uint64_t b, uint64_t) { return b - kSector; }},
    {"starting four sectors before the boundary", [](uint64_t b, uint64_t) { return b - 4 * kSector; }},
    {"with its middle on the boundary", [](uint64_t b, uint64_t size) { return b - RoundUp(size / 2, kSector); }},
};

struct tagLaid {
    std::string file;
    uint64_t offset;
    uint64_t size;
};

struct tagLaidDisk {
    std::vector<uint8_t> bytes;
    std::vector<tagLaid> laid;
};

// Each file at its own boundary, one after the other, so that neighbouring
// files straddle consecutive boundaries; random bytes everywhere else and
// two windows of them behind the last file.
tagLaidDisk LayOut(const std::vector<tagLargeFile>& files, const tagPlacement& placement, uint64_t windowBytes)
{
    tagLaidDisk disk;
    uint64_t cursor = kSector;
    for (const tagLargeFile& file : files) {
        uint64_t boundary = RoundUp(cursor, windowBytes);
        while (placement.start(boundary, file.bytes.size()) < cursor + kSector) boundary += windowBytes;
        const uint64_t at = placement.start(boundary, file.bytes.size());
        disk.laid.push_back({file.name, at, file.bytes.size()});
        cursor = at + file.bytes.size();
    }
    disk.bytes = RandomBytes(RoundUp(cursor, windowBytes) + 2 * windowBytes, 20261213);
    for (size_t i = 0; i < files.size(); ++i) Place(disk.bytes, disk.laid[i].offset, files[i].bytes);
    return disk;
}

tagScanOutcome RunCarvingScan(std::vector<uint8_t> disk)
{
    CDRRefPtr<IDRFileSystem> raw = MakeRawDisk(std::move(disk));
    CDRRefPtr<IDRScanner> scanner = ScannerOf(*raw);
    const tagScanOutcome outcome = RunScan(*scanner, *raw, kScanTypeCarve);
    EXPECT_EQ(outcome.state, kTaskFinished);
    return outcome;
}

std::vector<tagCarvedFile> ScanDisk(std::vector<uint8_t> disk)
{
    const tagScanOutcome outcome = RunCarvingScan(std::move(disk));
    if (!outcome.data) return {};
    return CarvedFiles(*outcome.data);
}

// Every laid file carved at its start with its size (so byte exact: the
// record names the bytes laid), and nothing larger than the largest file.
void ExpectFound(const std::vector<tagLaid>& laid, const std::vector<tagCarvedFile>& found)
{
    uint64_t largest = 0;
    for (const tagLaid& l : laid) {
        largest = std::max(largest, l.size);
        auto at = std::find_if(found.begin(), found.end(),
                               [&](const tagCarvedFile& f) { return f.sector * kSector == l.offset; });
        if (at == found.end()) {
            ADD_FAILURE() << l.file << " at byte " << l.offset << " is not carved";
            continue;
        }
        EXPECT_EQ(at->size, l.size) << l.file << " at byte " << l.offset;
    }
    for (const tagCarvedFile& f : found) EXPECT_LE(f.size, largest) << f;
}

TEST(CDRDeepScanWindowEdgeTest, FilesAcrossWindowBoundariesComeBackWhole)
{
    UseParserTable();
    constexpr uint64_t kWindow = 64 << 10;
    CWindowSize size(kWindow);
    const std::vector<tagLargeFile> files = FilesToLay();
    for (const tagPlacement& placement : kPlacements) {
        SCOPED_TRACE(placement.why);
        tagLaidDisk disk = LayOut(files, placement, kWindow);
        ASSERT_GT(disk.bytes.size(), 8 * kWindow);
        const std::vector<tagLaid> laid = disk.laid;
        ExpectFound(laid, ScanDisk(std::move(disk.bytes)));
    }
}

// The scan's own window size: a photo whose body crosses the first window's
// end and a picture whose first read unit is split by the second's.
TEST(CDRDeepScanWindowEdgeTest, FilesAcrossSixteenMebibyteWindowsComeBackWhole)
{
    UseParserTable();
    constexpr uint64_t kWindow = CDRDeepScan::kWindowBytes;
    const std::vector<uint8_t> jpeg = LargeJpeg(400 << 10, 1);
    const std::vector<uint8_t> png = LargePng(200, 8192, 2);
    std::vector<uint8_t> disk = RandomBytes(3 * kWindow + (1 << 20), 3);
    const std::vector<tagLaid> laid = {{"jpeg", kWindow - 200 * kSector, jpeg.size()},
                                       {"png", 2 * kWindow - 4 * kSector, png.size()}};
    Place(disk, laid[0].offset, jpeg);
    Place(disk, laid[1].offset, png);
    ExpectFound(laid, ScanDisk(std::move(disk)));
}

// The carving loop hands windows and parsers between two threads: what it
// finds must not depend on how they meet.
TEST(CDRDeepScanWindowEdgeTest, RepeatedScansOfOneDiskFindTheSameFiles)
{
    UseParserTable();
    constexpr uint64_t kWindow = 64 << 10;
    CWindowSize size(kWindow);
    const tagLaidDisk disk = LayOut(FilesToLay(), kPlacements[3], kWindow);
    const std::vector<tagCarvedFile> first = ScanDisk(disk.bytes);
    ExpectFound(disk.laid, first);
    for (int run = 0; run < 3; ++run) EXPECT_EQ(ScanDisk(disk.bytes), first) << "run " << run + 2;
}

// Keeps every structure node the scan hands to its grouping while it lives,
// and hands each on to the grouping installed, so that the nodes' parsers
// can be read once the scan has ended.
class CNodeCatcher {
public:
    CNodeCatcher() : m_saved(GetDeepScanHooks())
    {
        {
            tagCaught& caught = Caught();
            std::lock_guard<std::mutex> lock(caught.lock);
            caught.nodes.clear();
            caught.group = m_saved.groupFileNode;
        }
        tagDeepScanHooks hooks = m_saved;
        hooks.groupFileNode = &Catch;
        SetDeepScanHooks(hooks);
    }
    ~CNodeCatcher()
    {
        SetDeepScanHooks(m_saved);
        tagCaught& caught = Caught();
        std::lock_guard<std::mutex> lock(caught.lock);
        caught.nodes.clear();
    }

    std::vector<CDRRefPtr<IDRFileNode>> Nodes() const
    {
        tagCaught& caught = Caught();
        std::lock_guard<std::mutex> lock(caught.lock);
        return caught.nodes;
    }

private:
    using GroupFunc = IDRFileNodeList* (*)(CDRDeepScan* scan, IDRFileNode* node);
    // The hook is a plain function: what it keeps lives here.
    struct tagCaught {
        std::mutex lock;
        std::vector<CDRRefPtr<IDRFileNode>> nodes;
        GroupFunc group = nullptr;
    };

    static tagCaught& Caught()
    {
        static tagCaught caught;
        return caught;
    }

    static IDRFileNodeList* Catch(CDRDeepScan* scan, IDRFileNode* node)
    {
        GroupFunc group = nullptr;
        {
            tagCaught& caught = Caught();
            std::lock_guard<std::mutex> lock(caught.lock);
            caught.nodes.push_back(CDRRefPtr<IDRFileNode>::Share(node));
            group = caught.group;
        }
        return group ? group(scan, node) : nullptr;
    }

    tagDeepScanHooks m_saved;
};

// What a structure node ended with: where and what it is, its status, and
// one line per record it yields.
struct tagNodeSeen {
    unsigned long long position;
    unsigned long long type;
    unsigned long long index;
    unsigned long long parentIndex;
    int status;
    std::vector<std::string> records;

    bool operator<(const tagNodeSeen& o) const
    {
        return std::tie(position, type, records) < std::tie(o.position, o.type, o.records);
    }
    bool operator==(const tagNodeSeen& o) const
    {
        return std::tie(position, type, index, parentIndex, status, records) ==
               std::tie(o.position, o.type, o.index, o.parentIndex, o.status, o.records);
    }
};

std::ostream& operator<<(std::ostream& out, const tagNodeSeen& node)
{
    out << "node at byte " << node.position << " of type " << std::hex << node.type << std::dec << ", index "
        << node.index << " in " << node.parentIndex << ", status " << node.status << ":";
    for (const std::string& record : node.records) out << "\n  " << record;
    return out;
}

// An APFS node keeps its records in its B-tree node object: its size, the
// object-map entries of a map leaf, the inodes and extents of a file-system leaf.
std::vector<std::string> ApfsRecords(IDRApfsBTreeNode& object)
{
    std::vector<std::string> lines = {"node of " + std::to_string(object.GetNodeSize()) + " bytes"};
    for (int i = 0; i < object.GetBlockInodeVecSize(); ++i) {
        apfs_omap_res map{};
        object.GetBlockInodeVec(i, map);
        lines.push_back("object " + std::to_string(map.oid) + " at block " + std::to_string(map.paddr));
    }
    for (int i = 0; i < object.GetNodeInfoNum(); ++i) {
        tagBTreeNodeINodeInfo inode{};
        char name[256] = {};
        object.GetINodeInfo(i, inode);
        object.GetFileName(i, name, sizeof(name));
        lines.push_back("inode " + std::to_string(inode.inodeId) + " " + name);
    }
    for (int i = 0; i < object.GetFileBlockNum(); ++i) {
        tagBTreeNodeFileBlocks extent{};
        object.GetFileBlocks(i, extent);
        lines.push_back("extent of " + std::to_string(extent.ownerId) + " from " +
                        std::to_string(extent.logicalOffsetBytes) + " at block " +
                        std::to_string(extent.physicalBlock));
    }
    return lines;
}

std::vector<std::string> FileRecords(IDRFileNode& node)
{
    std::vector<std::string> lines;
    for (int i = 0; CDRRefPtr<IDRFileInfo> record = NodeRecord(node, i); ++i) {
        lines.push_back(RecordName(*record) + " at " + std::to_string(record->GetFilePosition()) + " in " +
                        std::to_string(record->GetParentPosition()) + ", " + std::to_string(record->GetFileSize()) +
                        " bytes");
    }
    return lines;
}

tagNodeSeen Seen(IDRFileNode& node)
{
    IDRFileParser& parser = *static_cast<IDRFileParser*>(node.GetInterface(kIDRFileParserInterface));
    tagNodeSeen seen{node.GetNodePosition(),    parser.GetFileFormatType(), node.GetNodeIndex(),
                     node.GetNodeParentIndex(), parser.GetParserStat(),     {}};
    if (parser.GetFileSystemType() != kFileSystemApfs) {
        seen.records = FileRecords(node);
    } else if (CDRRefPtr<IDRApfsBTreeNode> object = ApfsNodeObject(parser)) {
        seen.records = ApfsRecords(*object);
    }
    return seen;
}

// The structure nodes a carving scan of the disk, read in windows of
// windowBytes, hands to its grouping, by position.
std::vector<tagNodeSeen> ScanNodes(const std::vector<uint8_t>& disk, uint64_t windowBytes)
{
    CWindowSize size(windowBytes);
    CNodeCatcher catcher;
    RunCarvingScan(disk);
    std::vector<tagNodeSeen> seen;
    for (const CDRRefPtr<IDRFileNode>& node : catcher.Nodes()) seen.push_back(Seen(*node));
    std::sort(seen.begin(), seen.end());
    return seen;
}

// The nodes that begin inside the bytes laid.
std::vector<tagNodeSeen> NodesIn(const std::vector<tagNodeSeen>& seen, const tagLaid& laid)
{
    std::vector<tagNodeSeen> inside;
    for (const tagNodeSeen& node : seen) {
        if (node.position >= laid.offset && node.position - laid.offset < laid.size) inside.push_back(node);
    }
    return inside;
}

// A structure node as a volume stores it, and how many record lines the node
// found at its start yields.
struct tagStructureNode {
    tagLargeFile laid;
    size_t records;
};

// Twenty-eight short entries, a long name over the second sector's end and a
// deleted entry; a free fourth sector ends the directory.
std::vector<uint8_t> Fat32Directory()
{
    std::vector<uint8_t> bytes = DirectoryHeader(5, 0, 4);
    FillEntries(bytes, 2, 30);
    PutNamed(bytes, 30, u"a long name over a sector end.txt", "ALONGN~1TXT");
    PutShort(bytes, 34, "\xE5ONE    TXT", kFat32File, 9, 10);
    return bytes;
}

// Twenty entry sets over four sectors: the seventeenth opens the fourth
// sector, where a block parser of its own begins.
std::vector<uint8_t> ExfatDirectory()
{
    std::vector<uint8_t> bytes = ExfatEntries::NumberedSets(20);
    bytes.resize(4 * kSector, 0);
    return bytes;
}

std::vector<uint8_t> ObjectMapLeaf()
{
    apfstest::tagNodeSpec spec;
    spec.oid = 77;
    for (uint64_t k = 0; k < 100; ++k) {
        spec.entries.push_back({apfstest::OmapKey(1026 + k, 5), apfstest::OmapValue(0, 300 + k)});
    }
    return apfstest::BuildNode(spec);
}

// A value of 5000 bytes makes the node two blocks long.
std::vector<uint8_t> FileSystemLeafOfTwoBlocks()
{
    apfstest::tagNodeSpec spec = apfstest::FsLeafSpec(2 * apfstest::kBlockBytes);
    spec.entries = {{apfstest::FsKey(20, 6), std::vector<uint8_t>(5000, 'v')},
                    apfstest::InodeEntry(21, 2, apfstest::kModeFile, "two blocks", 4096),
                    apfstest::ExtentEntry(21, 0, 4096, 600)};
    return apfstest::BuildNode(spec);
}

std::vector<tagStructureNode> StructureNodes()
{
    std::string longName;
    for (int k = 0; k < 150; ++k) longName += static_cast<char>('a' + k % 26);
    return {
        {{"an NTFS record of 1024 bytes, its name over the first sector's end",
          SealedFileRecord(41, FileNameValue(longName, 1, 0, 100))},
         1},
        {{"an NTFS record of 4096 bytes", SealedFileRecord(42, FileNameValue("four.bin", 1, 0, 100), 4096)}, 1},
        {{"a FAT32 directory of three sectors", Fat32Directory()}, 31},
        {{"an exFAT directory block", ExfatDirectory()}, 17},
        {{"an APFS object-map leaf", ObjectMapLeaf()}, 101},
        {{"an APFS file-system leaf of sixty-four records", apfstest::FsLeafOfManyRecords()}, 65},
        {{"an APFS file-system leaf of two blocks", FileSystemLeafOfTwoBlocks()}, 3},
    };
}

// Each node of the structure parsers at each placement against a window
// boundary of a small-window scan ends complete with the same records as
// in a scan whose one window holds the whole disk.
TEST(CDRDeepScanWindowEdgeTest, StructureNodesAcrossWindowBoundariesParseAsInsideOne)
{
    UseParserTable();
    constexpr uint64_t kWindow = 64 << 10;
    const std::vector<tagStructureNode> nodes = StructureNodes();
    std::vector<tagLargeFile> files;
    for (const tagStructureNode& node : nodes) files.push_back(node.laid);
    for (const tagPlacement& placement : kPlacements) {
        SCOPED_TRACE(placement.why);
        const tagLaidDisk disk = LayOut(files, placement, kWindow);
        ASSERT_GT(disk.bytes.size(), 8 * kWindow);
        ASSERT_LE(disk.bytes.size(), kDeepScanWindowBytes);
        const std::vector<tagNodeSeen> inside = ScanNodes(disk.bytes, kDeepScanWindowBytes);
        const std::vector<tagNodeSeen> across = ScanNodes(disk.bytes, kWindow);
        for (size_t i = 0; i < nodes.size(); ++i) {
            SCOPED_TRACE(nodes[i].laid.name);
            const std::vector<tagNodeSeen> expected = NodesIn(inside, disk.laid[i]);
            ASSERT_FALSE(expected.empty());
            ASSERT_EQ(expected.front().position, disk.laid[i].offset);
            ASSERT_TRUE(expected.front().status & PARSER_STAT_COMPLETE) << expected.front();
            ASSERT_EQ(expected.front().records.size(), nodes[i].records) << expected.front();
            EXPECT_EQ(NodesIn(across, disk.laid[i]), expected);
        }
    }
}

}  // namespace
