// Files that straddle the deep scan's read windows: each real file of the
// fixtures laid between random bytes where one window ends and the next
// begins must come back exactly as one that lies inside a window.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "CParserScanDriver.h"
#include "CarvingHarness.h"
#include "DeepScanRun.h"
#include "LargeContentFiles.h"
#include "Scaner/CDRDeepScan.h"
#include "Scaner/DRDeepScanHooks.h"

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

uint64_t RoundUp(uint64_t value, uint64_t multiple)
{
    return (value + multiple - 1) / multiple * multiple;
}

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

std::vector<tagCarvedFile> ScanDisk(std::vector<uint8_t> disk)
{
    CDRRefPtr<IDRFileSystem> raw = MakeRawDisk(std::move(disk));
    CDRRefPtr<IDRScanner> scanner = ScannerOf(*raw);
    const tagScanOutcome outcome = RunScan(*scanner, *raw, kScanTypeCarve);
    EXPECT_EQ(outcome.state, kTaskFinished);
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

}  // namespace
