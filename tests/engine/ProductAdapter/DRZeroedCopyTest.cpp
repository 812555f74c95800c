#include "ProductAdapter/DRZeroedCopy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "ByteSpan.h"
#include "Common/CDRPartition.h"
#include "CopiedBytes.h"
#include "FileParser/CDRFileParserTable.h"
#include "ProductAdapter/DRSignatureCheck.h"
#include "RecoveryDisks.h"
#include "RecoveryRun.h"

using namespace NORV;

namespace {

constexpr uint32_t kPathTreeWord = kTreePath << 2;
constexpr size_t kSectorBytes = 512;
constexpr size_t kMftRecordBytes = 1024;

// What happens to the source after the quick scan.
enum class eZeroing {
    DeletedData,       // the clusters of the deleted files, their entries kept
    LiveData,          // one live file's clusters, its entry kept
    LiveHead,          // the first sector of a live picture
    AllButBootAndMft,  // NTFS: every byte of the volume but its boot sector and the MFT's records
};

struct tagZeroCase {
    const char* name;
    eRecoveryVolume kind;
    eZeroing zeroing;
};

// Large enough to lie outside an NTFS record, in clusters of their own.
const std::vector<tagVolumeFile> kFiles = {
    {"kept.txt", RecoveryFiller(9000, 1)},
    {"live.txt", RecoveryFiller(9000, 2)},
    {"photo.jpg", RecoveryFiller(10000, 3)},
    {"Old/IMG_0001.jpg", RecoveryFiller(9947, 4), true},
    {"Old/IMG_0002.jpg", RecoveryFiller(10502, 5), true},
};

// The names the zeroing leaves without any data of their own.
std::set<std::string> Zeroed(eZeroing zeroing)
{
    switch (zeroing) {
    case eZeroing::DeletedData: return {"IMG_0001.jpg", "IMG_0002.jpg"};
    case eZeroing::LiveData: return {"live.txt"};
    case eZeroing::LiveHead: return {};
    case eZeroing::AllButBootAndMft: break;
    }
    return {"kept.txt", "live.txt", "photo.jpg", "IMG_0001.jpg", "IMG_0002.jpg"};
}

bool ZeroContent(std::string& image, const std::string& content, size_t bytes)
{
    const size_t at = image.find(content);
    if (at == std::string::npos) return false;
    std::memset(&image[at], 0, bytes);
    return true;
}

bool ZeroAllButBootAndMft(std::string& image, const tagPartition_Information& volume)
{
    const size_t start = volume.startOffset;
    if (start + kSectorBytes > image.size()) return false;
    const ByteSpan boot(reinterpret_cast<const uint8_t*>(image.data()) + start, kSectorBytes);
    const size_t clusterBytes = size_t{ReadLe16(boot, 11)} * boot.data[13];
    const size_t mft = start + ReadLe64(boot, 0x30) * clusterBytes;
    if (clusterBytes == 0 || mft >= start + volume.size) return false;
    size_t mftEnd = mft;
    while (mftEnd + kMftRecordBytes <= start + volume.size && image.compare(mftEnd, 4, "FILE") == 0)
        mftEnd += kMftRecordBytes;
    std::memset(&image[start + kSectorBytes], 0, mft - start - kSectorBytes);
    std::memset(&image[mftEnd], 0, start + volume.size - mftEnd);
    return true;
}

bool ZeroSource(const std::string& path, eZeroing zeroing, const tagPartition_Information& volume)
{
    std::string image = ReadImage(path);
    bool done = true;
    switch (zeroing) {
    case eZeroing::DeletedData:
        done = ZeroContent(image, kFiles[3].content, kFiles[3].content.size()) &&
               ZeroContent(image, kFiles[4].content, kFiles[4].content.size());
        break;
    case eZeroing::LiveData: done = ZeroContent(image, kFiles[1].content, kFiles[1].content.size()); break;
    case eZeroing::LiveHead: done = ZeroContent(image, kFiles[2].content, kSectorBytes); break;
    case eZeroing::AllButBootAndMft: done = ZeroAllButBootAndMft(image, volume); break;
    }
    return done && WriteImage(path, image);
}

class ZeroedSourceTest : public ::testing::TestWithParam<tagZeroCase> {};

}  // namespace

// A copy holds nothing when every byte of it is zero; a file of zero bytes,
// and one with real bytes beside zeros, wherever they lie, hold something.
TEST(ZeroedCopy, OnlyACopyOfNothingButZerosHoldsNothing)
{
    const std::string jpegHead("\xFF\xD8\xFF\xE0\x00\x10JFIF", 10);
    struct tagCase {
        const char* why;
        std::string name;
        std::string bytes;
        unsigned long long fileBytes;
        bool nothing;
    };
    // clang-format off
    const tagCase kCases[] = {
        {"all zeros", "notes.txt", std::string(9000, '\0'), 9000, true},
        {"one byte, a zero", "a.bin", std::string(1, '\0'), 1, true},
        {"a file of zero bytes", "empty.txt", std::string(), 0, false},
        {"real bytes, zeros after", "notes.txt", "text" + std::string(9000, '\0'), 9004, false},
        {"zeros, real bytes after", "notes.txt", std::string(512, '\0') + "text", 516, false},
        {"a picture whose first sector is zeros", "a.jpg", std::string(512, '\0') + std::string(600, 'x'), 1112, false},
        {"a picture whose first sector holds its head", "a.jpg", jpegHead + std::string(2000, '\0') + "x", 2011, false},
        {"a file of no known head, first sector zeros", "a.txt", std::string(512, '\0') + std::string(600, 'x'), 1112, false},
        {"a picture with one byte in its first sector", "a.jpg", std::string(511, '\0') + "x" + std::string(600, 'x'), 1112, false},
    };
    // clang-format on
    for (const tagCase& c : kCases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(HoldsNothing(CopiedOf(c.bytes), c.fileBytes), c.nothing);
        EXPECT_EQ(HoldsNothing(reinterpret_cast<const unsigned char*>(c.bytes.data()), c.bytes.size()), c.nothing);
    }
}

// Deleted files on SSDs and cards read as zeros once the device discarded
// their blocks, and a wipe of free space does the same, under records that
// did not change: no copy of zeros is kept, each such file's row says so,
// a picture whose head alone was zeroed is kept and told damaged, and every
// other file comes back byte-exact.
TEST_P(ZeroedSourceTest, NoCopyOfZerosIsKept)
{
    const tagZeroCase& c = GetParam();
    InitFileParser();
    CTestFolder folder;
    CScannedRecoveryDisk disk(folder, c.kind, kFiles);
    if (disk.Skipped()) GTEST_SKIP() << "the tools for this volume do not work here";
    ASSERT_TRUE(disk.Built());
    ASSERT_TRUE(disk.Scan());
    tagPartition_Information volume{};
    ASSERT_TRUE(CDRPartition(disk.Adapter().GetScanPartitionInformation()).GetPartitionInformation(&volume));
    ASSERT_TRUE(ZeroSource(folder.File("disk.img"), c.zeroing, volume));
    TickWholeTree(disk.Views().pathTree);

    CTestFolder destination;
    CRecoveryRun run(128);
    ASSERT_TRUE(run.Run(disk.Adapter(), destination.Path() + "/", kPathTreeWord, disk.Views().Info(), 128));
    std::map<std::string, std::string> written;
    for (const auto& file : FilesBelow(destination.Path())) {
        const std::string name = file.first.substr(file.first.rfind('/') + 1);
        written[name] = file.second;
        EXPECT_FALSE(!file.second.empty() && file.second.find_first_not_of('\0') == std::string::npos)
            << file.first << " holds nothing but zeros";
    }
    std::map<std::string, int32_t> outcomes;
    for (const tagRecoveryOutcome& outcome : run.Outcomes()) {
        outcomes[outcome.name] = outcome.outcome;
        // Every copy not kept says why; every one kept is there.
        if (outcome.outcome == kOutcomeSuccess || outcome.outcome == kOutcomeDamaged ||
            outcome.outcome == kOutcomeHeadZeroed) {
            EXPECT_EQ(written.count(outcome.name), 1u) << outcome.name;
        } else {
            EXPECT_EQ(written.count(outcome.name), 0u) << outcome.name;
        }
    }
    const std::set<std::string> zeroed = Zeroed(c.zeroing);
    for (const tagVolumeFile& file : kFiles) {
        std::string name = file.path.substr(file.path.rfind('/') + 1);
        SCOPED_TRACE(name);
        // FAT keeps a deleted file's name without its first character.
        const auto found = std::find_if(outcomes.begin(), outcomes.end(), [&](const auto& outcome) {
            return outcome.first == name || (file.deleted && outcome.first.size() == name.size() &&
                                             outcome.first.compare(1, std::string::npos, name, 1) == 0);
        });
        ASSERT_NE(found, outcomes.end());
        const std::string expected = name;
        name = found->first;
        if (zeroed.count(expected) != 0) {
            EXPECT_EQ(outcomes.at(name), kOutcomeDataZeroed);
        } else if (c.zeroing == eZeroing::LiveHead && expected == "photo.jpg") {
            // Its data is there; only the head a picture must open with is gone.
            EXPECT_EQ(outcomes.at(name), kOutcomeHeadZeroed);
            EXPECT_EQ(written[name], std::string(kSectorBytes, '\0') + file.content.substr(kSectorBytes));
        } else {
            EXPECT_EQ(outcomes.at(name), kOutcomeSuccess);
            EXPECT_TRUE(written[name] == file.content);
        }
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Volumes, ZeroedSourceTest, ::testing::Values(
    tagZeroCase{"Fat32DeletedFilesDataZeroed", eRecoveryVolume::kFat32, eZeroing::DeletedData},
    tagZeroCase{"ExfatDeletedFilesDataZeroed", eRecoveryVolume::kExfat, eZeroing::DeletedData},
    tagZeroCase{"NtfsDeletedFilesDataZeroed", eRecoveryVolume::kNtfs, eZeroing::DeletedData},
    tagZeroCase{"Fat32LiveFileDataZeroed", eRecoveryVolume::kFat32, eZeroing::LiveData},
    tagZeroCase{"ExfatLiveFileDataZeroed", eRecoveryVolume::kExfat, eZeroing::LiveData},
    tagZeroCase{"NtfsLiveFileDataZeroed", eRecoveryVolume::kNtfs, eZeroing::LiveData},
    tagZeroCase{"Fat32PictureHeadZeroed", eRecoveryVolume::kFat32, eZeroing::LiveHead},
    tagZeroCase{"NtfsAllButBootSectorAndMftZeroed", eRecoveryVolume::kNtfs, eZeroing::AllButBootAndMft}),
    [](const ::testing::TestParamInfo<tagZeroCase>& info) { return std::string(info.param.name); });
// clang-format on
