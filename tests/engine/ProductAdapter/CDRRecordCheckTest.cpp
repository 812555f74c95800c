#include "ProductAdapter/CDRRecordCheck.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "ByteSpan.h"
#include "Common/CDRPartition.h"
#include "FileInfo/DRRecordDigest.h"
#include "MemoryFileHandle.h"
#include "ProductAdapter/DRRecordName.h"
#include "ProductAdapter/DRTreeItemData.h"
#include "ProductAdapter/DRTreeListRecords.h"
#include "RecoveryDisks.h"
#include "RecoveryRun.h"
#include "SingleFileCopy.h"

using namespace NORV;

namespace {

constexpr uint32_t kPathTreeWord = kTreePath << 2;
constexpr size_t kFatEntryBytes = 32;
constexpr size_t kMftRecordBytes = 1024;
constexpr size_t kSectorBytes = 512;
// A file entry, its stream entry and one name entry: names up to 15 characters.
constexpr size_t kExfatSetBytes = 96;
constexpr uint8_t kExfatNameEntry = 0xC1;
constexpr uint64_t kNoChange = UINT64_MAX;

// What happens to the source between the scan and the copies.
enum class eChange {
    None,
    RecordZeroed,        // the changed file's record only
    AnotherFilesRecord,  // the changed file's record now holds the kept file's
    DataAreaZeroed,      // FAT32: every cluster, boot sector and tables kept
};

struct tagChangeCase {
    const char* why;
    eRecoveryVolume kind;
    eChange change;
};

// Text files only: no content signature tells a change.
const std::vector<tagVolumeFile> kFiles = {
    {"alpha.txt", RecoveryFiller(3000, 1)},
    {"Docs/bravo.txt", RecoveryFiller(700, 2)},
    {"charlie.txt", RecoveryFiller(5000, 3)},
};
const char kChanged[] = "charlie.txt";
const char kKept[] = "alpha.txt";

std::string Utf16(const std::string& ascii)
{
    std::string wide;
    for (char c : ascii) wide += std::string{c, '\0'};
    return wide;
}

// Where the file's record lies in the image (npos when not found): its
// FAT32 short entry, its exFAT entry set (file, stream and one name entry),
// or the MFT record that names it.
size_t RecordOf(const std::string& image, eRecoveryVolume kind, const std::string& name, size_t& length)
{
    if (kind == eRecoveryVolume::kFat32) {
        length = kFatEntryBytes;
        std::string shortName = name.substr(0, name.find('.'));
        for (char& c : shortName) c = static_cast<char>(std::toupper(c));
        shortName.resize(8, ' ');
        shortName += "TXT";
        for (size_t at = 0; at + length <= image.size(); at += length)
            if (image.compare(at, shortName.size(), shortName) == 0) return at;
        return std::string::npos;
    }
    const std::string wide = Utf16(name);
    if (kind == eRecoveryVolume::kExfat) {
        length = kExfatSetBytes;
        // The name entry holds the name from its third byte on.
        for (size_t at = 2 * kFatEntryBytes; at + kFatEntryBytes <= image.size(); at += kFatEntryBytes)
            if (image.compare(at + 2, wide.size(), wide) == 0 && static_cast<uint8_t>(image[at]) == kExfatNameEntry)
                return at - 2 * kFatEntryBytes;
        return std::string::npos;
    }
    length = kMftRecordBytes;
    for (size_t at = 0; at + length <= image.size(); at += length)
        if (image.compare(at, 4, "FILE") == 0 && image.substr(at, length).find(wide) != std::string::npos) return at;
    return std::string::npos;
}

// The FAT32 volume's data area: from its first cluster to its end.
void ZeroDataArea(std::string& image, const tagPartition_Information& volume)
{
    const ByteSpan boot(reinterpret_cast<const uint8_t*>(image.data()) + volume.startOffset, kSectorBytes);
    const size_t dataStart =
        (size_t{ReadLe16(boot, 14)} + size_t{boot.data[16]} * ReadLe32(boot, 36)) * ReadLe16(boot, 11);
    std::memset(&image[volume.startOffset + dataStart], 0, volume.size - dataStart);
}

bool ChangeSource(const std::string& path, eRecoveryVolume kind, eChange change, const tagPartition_Information& volume)
{
    if (change == eChange::None) return true;
    std::string image = ReadImage(path);
    if (change == eChange::DataAreaZeroed) {
        ZeroDataArea(image, volume);
        return WriteImage(path, image);
    }
    size_t length = 0;
    const size_t changed = RecordOf(image, kind, kChanged, length);
    const size_t kept = RecordOf(image, kind, kKept, length);
    if (changed == std::string::npos || kept == std::string::npos) return false;
    const std::string with = change == eChange::RecordZeroed ? std::string(length, '\0') : image.substr(kept, length);
    image.replace(changed, length, with);
    return WriteImage(path, image);
}

bool Refused(eChange change, const std::string& name)
{
    return change == eChange::DataAreaZeroed || (change != eChange::None && name == kChanged);
}

class RecordCheckTest : public ::testing::TestWithParam<tagChangeCase> {};

CDRRefPtr<IDRFileInfo> RecordKeptAt(const std::vector<uint8_t>& scanned, uint64_t offset, uint64_t length)
{
    CDRRefPtr<IDRFileInfo> file = CDRRefPtr<IDRFileInfo>::Adopt(CreateFileInfo(kDRFileTypeFile));
    if (length > 0) KeepRecordDigest(*file, offset, scanned.data() + offset, length);
    return file;
}

}  // namespace

// The record kept at scan time against the device as it reads now; one
// record per row, read through a fresh check.
TEST(RecordCheck, ARecordHoldsWhileItsBytesReadAsTheScanReadThem)
{
    std::vector<uint8_t> scanned(0x3000);
    for (size_t i = 0; i < scanned.size(); ++i) scanned[i] = static_cast<uint8_t>(i * 7 + 3);
    struct tagCase {
        const char* why;
        uint64_t offset;
        uint64_t length;       // 0: no record kept
        uint64_t changedAt;    // a byte changed since the scan; kNoChange: none
        uint64_t deviceBytes;  // the device now
        bool holds;
    };
    // clang-format off
    const tagCase kCases[] = {
        {"unchanged", 0x220, 32, kNoChange, 0x3000, true},
        {"one byte of it changed", 0x220, 32, 0x23F, 0x3000, false},
        {"a byte beside it changed", 0x220, 32, 0x240, 0x3000, true},
        {"across two blocks, unchanged", 0xFF0, 32, kNoChange, 0x3000, true},
        {"across two blocks, changed in the second", 0xFF0, 32, 0x1005, 0x3000, false},
        {"a file the scan kept no record of", 0x220, 0, 0x220, 0x3000, true},
        {"past the device's end now: judged by its copy", 0x2800, 1024, 0x2800, 0x2000, true},
    };
    // clang-format on
    for (const tagCase& c : kCases) {
        SCOPED_TRACE(c.why);
        std::vector<uint8_t> now = scanned;
        if (c.changedAt != kNoChange) now[c.changedAt] ^= 0xFF;
        now.resize(c.deviceBytes);
        const CDRRefPtr<CMemoryFileHandle> device = CMemoryFileHandle::Make(now);
        CDRRecordCheck check;
        EXPECT_EQ(check.Holds(RecordKeptAt(scanned, c.offset, c.length).Get(), device.Get()), c.holds);
    }
}

// The entries of one folder share its blocks: each block is read once.
TEST(RecordCheck, RecordsThatShareABlockAreReadOnce)
{
    std::vector<uint8_t> scanned(0x2000, 0x5A);
    const CDRRefPtr<CMemoryFileHandle> device = CMemoryFileHandle::Make(scanned);
    CDRRecordCheck check;
    for (uint64_t offset = 0x400; offset < 0x1400; offset += 32)
        EXPECT_TRUE(check.Holds(RecordKeptAt(scanned, offset, 32).Get(), device.Get()));
    EXPECT_EQ(device->Reads().size(), 2u);
}

// A volume written over since a quick scan, where no signature can tell it:
// each file is judged by the record the scan read for it, whatever else is
// copied with it, on the recovery and on the single-file copy alike.
TEST_P(RecordCheckTest, EachFileIsJudgedByItsOwnRecord)
{
    const tagChangeCase& c = GetParam();
    CTestFolder folder;
    CScannedRecoveryDisk disk(folder, c.kind, kFiles);
    if (disk.Skipped()) GTEST_SKIP() << "the tools for this volume do not work here";
    ASSERT_TRUE(disk.Built());
    ASSERT_TRUE(disk.Scan());
    tagPartition_Information volume{};
    ASSERT_TRUE(CDRPartition(disk.Adapter().GetScanPartitionInformation()).GetPartitionInformation(&volume));
    ASSERT_TRUE(ChangeSource(folder.File("disk.img"), c.kind, c.change, volume));
    TickWholeTree(disk.Views().pathTree);

    CTestFolder destination;
    CRecoveryRun run(64);
    ASSERT_TRUE(run.Run(disk.Adapter(), destination.Path() + "/", kPathTreeWord, disk.Views().Info(), kFiles.size()));
    std::map<std::string, std::string> written;
    for (const auto& file : FilesBelow(destination.Path()))
        written[file.first.substr(file.first.rfind('/') + 1)] = file.second;
    // The volume's own files (NTFS metadata, exFAT tables) come too: none is
    // refused unless its own record changed.
    const std::vector<tagRecoveryOutcome> outcomes = run.Outcomes();
    for (const tagRecoveryOutcome& outcome : outcomes)
        EXPECT_EQ(outcome.outcome == kOutcomeSourceChanged, Refused(c.change, outcome.name)) << outcome.name;
    EXPECT_TRUE(c.change != eChange::DataAreaZeroed || written.empty()) << "nothing is written";
    const std::map<std::string, unsigned long long> ids = PathTreeFileIds(disk);
    for (const tagVolumeFile& file : kFiles) {
        const std::string name = file.path.substr(file.path.rfind('/') + 1);
        SCOPED_TRACE(name);
        const bool refused = Refused(c.change, name);
        const auto outcome = std::find_if(outcomes.begin(), outcomes.end(),
                                          [&name](const tagRecoveryOutcome& o) { return o.name == name; });
        ASSERT_NE(outcome, outcomes.end());
        EXPECT_EQ(outcome->outcome, refused ? kOutcomeSourceChanged : kOutcomeSuccess);
        if (refused) {
            EXPECT_EQ(written.count(name), 0u);
        } else {
            EXPECT_EQ(written[name], file.content);
        }
        // The single-file copy of it alone.
        ASSERT_EQ(ids.count(name), 1u);
        CTestFolder singles;
        const tagSingleCopy single = CopySingle(disk.Adapter(), ids.at(name), singles.File("one"));
        EXPECT_EQ(single.outcome, refused ? kOutcomeSourceChanged : kOutcomeSuccess);
        EXPECT_EQ(single.kept, !refused);
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Volumes, RecordCheckTest, ::testing::Values(
    tagChangeCase{"Fat32Unchanged", eRecoveryVolume::kFat32, eChange::None},
    tagChangeCase{"Fat32EntryZeroed", eRecoveryVolume::kFat32, eChange::RecordZeroed},
    tagChangeCase{"Fat32EntryOfAnotherFile", eRecoveryVolume::kFat32, eChange::AnotherFilesRecord},
    tagChangeCase{"Fat32DataAreaZeroed", eRecoveryVolume::kFat32, eChange::DataAreaZeroed},
    tagChangeCase{"ExfatUnchanged", eRecoveryVolume::kExfat, eChange::None},
    tagChangeCase{"ExfatEntrySetZeroed", eRecoveryVolume::kExfat, eChange::RecordZeroed},
    tagChangeCase{"ExfatEntrySetOfAnotherFile", eRecoveryVolume::kExfat, eChange::AnotherFilesRecord},
    tagChangeCase{"NtfsUnchanged", eRecoveryVolume::kNtfs, eChange::None},
    tagChangeCase{"NtfsRecordZeroed", eRecoveryVolume::kNtfs, eChange::RecordZeroed},
    tagChangeCase{"NtfsRecordOfAnotherFile", eRecoveryVolume::kNtfs, eChange::AnotherFilesRecord}),
    [](const ::testing::TestParamInfo<tagChangeCase>& info) { return std::string(info.param.why); });
// clang-format on
