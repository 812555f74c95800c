#include "ProductAdapter/DRCopyJudgement.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "CopiedBytes.h"
#include "ProductAdapter/DRRecoverRecords.h"
#include "ProductAdapter/DRSignatureCheck.h"
#include "ProductAdapter/DRZeroedCopy.h"

using namespace NORV;

namespace {

constexpr unsigned long long kMiB = 0x100000;  // 1 MiB

std::string Text(size_t bytes) { return std::string(bytes, 't'); }
std::string Zeros(size_t bytes) { return std::string(bytes, '\0'); }

}  // namespace

// Zeros say a copy holds nothing only when it holds nothing else: files that
// open with zeros are common, and only a format that must open with its tag
// is told damaged when its head reads as zeros. One judgement serves the
// recovery and the single-file copy alike, so each row is what both tell.
TEST(CopyJudgement, EachCopyIsJudgedByWhatItSaw)
{
    const std::string jpegHead("\xFF\xD8\xFF\xE0\x00\x10JFIF", 10);
    struct tagCase {
        const char* why;
        std::string name;
        std::string bytes;
        eCopy end;
        tagCopyEvidence evidence;  // fileBytes 0: the copy's own length
        bool matchesScan;
        eCopy judged;
    };
    const tagCopyEvidence whole{};
    const tagCopyEvidence cut{1000, 600, {}};
    const tagCopyEvidence zeroFilled{9000, 9000, {9000, 0}};
    const tagCopyEvidence someZeroFilled{9000, 9000, {512, 0}};
    const tagCopyEvidence eioSectors{9000, 9000, {0, 18}};
    const tagCopyEvidence gone{9000, 9000, {}, eSourceLoss::Disconnected};
    const tagCopyEvidence silent{9000, 9000, {}, eSourceLoss::StoppedAnswering};
    const tagCopyEvidence imageCut{9000, 9000, {}, eSourceLoss::ImageCut};
    const tagCopyEvidence reused{9000, 9000, {}, eSourceLoss::None, true};
    const tagCopyEvidence reusedAndShort{9000, 600, {}, eSourceLoss::None, true};
    const tagCopyEvidence reusedAndGone{9000, 9000, {}, eSourceLoss::Disconnected, true};
    // clang-format off
    const tagCase kCases[] = {
        {"nothing but zeros", "notes.txt", Zeros(9000), eCopy::kDone, whole, true, eCopy::kZeroed},
        {"a single zero byte", "a.bin", Zeros(1), eCopy::kDone, whole, true, eCopy::kZeroed},
        {"a file of zero bytes", "empty.txt", "", eCopy::kDone, whole, true, eCopy::kDone},
        {"a data file opening with a sector of zeros", "zhead.dat", Zeros(512) + Text(16400), eCopy::kDone, whole, true, eCopy::kDone},
        {"a data file opening with 4 KiB of zeros", "zhead4k.dat", Zeros(4096) + Text(100), eCopy::kDone, whole, true, eCopy::kDone},
        {"zeros with a tail of bytes", "tailonly.dat", Zeros(200000) + "tail bytes", eCopy::kDone, whole, true, eCopy::kDone},
        {"a page file opening with zeros", "pagefile.sys", Zeros(8192) + Text(600), eCopy::kDone, whole, true, eCopy::kDone},
        {"audio opening with padding", "zhead.mp3", Zeros(1024) + "\xFF\xFB\x90\x64" + Text(900), eCopy::kDone, whole, true, eCopy::kDone},
        {"a raw file opening with zeros", "scan.raw", Zeros(512) + Text(900), eCopy::kDone, whole, true, eCopy::kDone},
        {"an alias of a tagged format opening with zeros", "photo.jpeg", Zeros(512) + Text(900), eCopy::kDone, whole, true, eCopy::kDone},
        {"a wave, filed under its format's alias, whose head was zeroed", "take.wav", Zeros(512) + Text(900), eCopy::kDone, whole, true, eCopy::kHeadZeroed},
        {"a video, filed under its format's alias, whose head was zeroed", "clip.avi", Zeros(512) + Text(900), eCopy::kDone, whole, true, eCopy::kHeadZeroed},
        {"a picture whose first sector is zeros", "photo.jpg", Zeros(512) + Text(900), eCopy::kDone, whole, true, eCopy::kHeadZeroed},
        {"a document whose first sector is zeros", "report.pdf", Zeros(512) + Text(900), eCopy::kDone, whole, true, eCopy::kHeadZeroed},
        {"a picture with its head", "photo.jpg", jpegHead + Zeros(2000) + "x", eCopy::kDone, whole, true, eCopy::kDone},
        {"a picture with one byte in its first sector", "photo.jpg", Zeros(511) + "x" + Text(600), eCopy::kDone, whole, true, eCopy::kDone},
        {"a carved picture whose head is gone", "photo.jpg", Zeros(512) + Text(900), eCopy::kDone, whole, false, eCopy::kSourceChanged},
        {"a stream shorter than its file", "short.bin", Text(600), eCopy::kDone, cut, true, eCopy::kDamaged},
        {"every byte read as zeros for want of data", "zero-filled.bin", Zeros(9000), eCopy::kDone, zeroFilled, true, eCopy::kUnreadable},
        {"some bytes read as zeros for want of data", "part.bin", Zeros(512) + Text(8488), eCopy::kDone, someZeroFilled, true, eCopy::kDamaged},
        {"every sector failed with an I/O error", "eio.bin", Zeros(9000), eCopy::kDone, eioSectors, true, eCopy::kUnreadable},
        {"a read failed partway", "cut.bin", Text(4096), eCopy::kUnreadableRange, tagCopyEvidence{9000, 9000, {}}, true, eCopy::kUnreadableRange},
        {"the first read failed", "none.bin", "", eCopy::kUnreadableRange, tagCopyEvidence{9000, 9000, {}}, true, eCopy::kUnreadable},
        {"the disk went while it was read", "gone.bin", Text(9000), eCopy::kDone, gone, true, eCopy::kSourceLost},
        {"the disk stopped answering while it was read", "silent.bin", Text(9000), eCopy::kDone, silent, true, eCopy::kSourceSilent},
        {"the image was cut while it was read", "cut.bin", Text(9000), eCopy::kDone, imageCut, true, eCopy::kSourceLost},
        {"a copy stopped", "stopped.bin", Text(10), eCopy::kStopped, gone, true, eCopy::kStopped},
        {"a full destination", "full.bin", Text(10), eCopy::kDestinationFull, whole, true, eCopy::kDestinationFull},
        {"a deleted file whose clusters are in use again", "memo.docx", Text(9000), eCopy::kDone, reused, true, eCopy::kOverwritten},
        {"a deleted picture whose clusters are in use again", "photo.jpg", jpegHead + Text(8990), eCopy::kDone, reused, true, eCopy::kOverwritten},
        {"a deleted file in use again, read as nothing but zeros", "memo.docx", Zeros(9000), eCopy::kDone, reused, true, eCopy::kZeroed},
        {"a deleted file in use again and short", "memo.docx", Text(600), eCopy::kDone, reusedAndShort, true, eCopy::kDamaged},
        {"a deleted file in use again whose disk went", "memo.docx", Text(9000), eCopy::kDone, reusedAndGone, true, eCopy::kSourceLost},
    };
    // clang-format on
    for (const tagCase& c : kCases) {
        SCOPED_TRACE(c.why);
        tagCopyEvidence evidence = c.evidence;
        if (evidence.fileBytes == 0) evidence.fileBytes = evidence.offeredBytes = c.bytes.size();
        bool asked = false;
        const eCopy judged = JudgeCopy(c.end, CopiedOf(c.bytes), evidence, c.name, [&] {
            asked = true;
            return c.matchesScan;
        });
        EXPECT_EQ(judged, c.judged);
        // Only a copy read whole with data in it is compared with the scan.
        if (c.judged == eCopy::kDone || c.judged == eCopy::kHeadZeroed || c.judged == eCopy::kOverwritten) {
            EXPECT_TRUE(asked);
        }
        EXPECT_EQ(CopyProblem(judged, evidence).empty(), judged == eCopy::kDone);
    }
}

// A file no copy of which is begun is logged with its row's cause and what
// the refusal adds, and told with its row's outcome.
TEST(CopyJudgement, ARefusalIsToldByItsRow)
{
    struct tagCase {
        const char* why;
        eCopy refusal;
        std::string detail;
        std::string logged;
        int32_t outcome;
    };
    // clang-format off
    const tagCase kCases[] = {
        {"a disk that went", eCopy::kSourceLost, "", "the source disk was disconnected", kOutcomeSourceLost},
        {"a disk that went before the recovery", eCopy::kSourceLost, "since the scan", "the source disk was disconnected since the scan", kOutcomeSourceLost},
        {"a disk that stopped answering", eCopy::kSourceSilent, "since the scan", "the source disk stopped answering since the scan", kOutcomeSourceSilent},
        {"a changed source tells how", eCopy::kSourceChanged, "its record in the file system changed since the scan", "its record in the file system changed since the scan", kOutcomeSourceChanged},
        {"no data", eCopy::kNoData, "", "its file system offers no data for it", kOutcomeFailure},
        {"the scanned drive", eCopy::kOnScannedDrive, "", "it lies on the drive being recovered, or on none that can be told apart from it", kOutcomeOnScannedDrive},
    };
    // clang-format on
    for (const tagCase& c : kCases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(RefusalWhy(c.refusal, c.detail), c.logged);
        EXPECT_EQ(CopyOutcome(c.refusal), c.outcome);
        EXPECT_FALSE(CopyKept(c.refusal));
    }
    // Only a disk that stopped answering may answer again.
    EXPECT_EQ(LostSourceCopy(eSourceLoss::StoppedAnswering), eCopy::kSourceSilent);
    for (const eSourceLoss cause : {eSourceLoss::Disconnected, eSourceLoss::ImageCut, eSourceLoss::ImageShort})
        EXPECT_EQ(LostSourceCopy(cause), eCopy::kSourceLost);
    EXPECT_EQ(SourceLossOf(nullptr), eSourceLoss::None);
}

// The copy's part is kept or removed by its own judgement, but named, and
// marked on its row, by its file's outcome: each must tell the same, or a
// part is left behind unnamed, or a file on disk is told not kept.
TEST(CopyJudgement, ACopyIsKeptAsItsFilesOutcomeTells)
{
    for (int i = 0; i <= static_cast<int>(eCopy::kZeroed); ++i) {
        const eCopy copy = static_cast<eCopy>(i);
        SCOPED_TRACE(i);
        EXPECT_EQ(OutcomeKept(CopyOutcome(copy)), CopyKept(copy));
    }
}

// A file tells the heaviest outcome of its copies, whichever came first: a
// copy not kept outweighs a damaged one, and a full or removed destination,
// which the user can mend, any other; the destination's ways are rows of the
// copy table like the others, with their own words.
TEST(CopyJudgement, AFileTellsTheHeaviestOfItsCopies)
{
    struct tagCase {
        const char* name;
        int32_t one;
        int32_t other;
        int32_t told;
    };
    // clang-format off
    const tagCase kCases[] = {
        {"a damaged copy beside a whole one", kOutcomeSuccess, kOutcomeDamaged, kOutcomeDamaged},
        {"a copy not kept beside a damaged one", kOutcomeOverwritten, kOutcomeUnreadable, kOutcomeUnreadable},
        {"a full destination beside a copy not kept", kOutcomeSourceLost, kOutcomeDestinationFull, kOutcomeDestinationFull},
        {"a removed destination beside a full one", kOutcomeDestinationFull, kOutcomeDestinationLost, kOutcomeDestinationLost},
        {"a removed destination beside a whole copy", kOutcomeSuccess, kOutcomeDestinationLost, kOutcomeDestinationLost},
        {"a code no row tells beside a damaged copy", kOutcomeHeadZeroed, -99, -99},
        {"a full destination beside a code no row tells", -99, kOutcomeDestinationFull, kOutcomeDestinationFull},
    };
    // clang-format on
    for (const tagCase& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WorseOutcome(c.one, c.other), c.told);
        EXPECT_EQ(WorseOutcome(c.other, c.one), c.told);
    }
    struct tagRow {
        const char* name;
        eCopy copy;
        int32_t outcome;
        std::string logged;
    };
    // clang-format off
    const tagRow kRows[] = {
        {"a full destination", eCopy::kDestinationFull, kOutcomeDestinationFull, "was not written whole: the destination is full"},
        {"a destination folder removed meanwhile", eCopy::kDestinationLost, kOutcomeDestinationLost, "is lost: the destination folder was removed during the recovery"},
    };
    // clang-format on
    for (const tagRow& r : kRows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(CopyOutcome(r.copy), r.outcome);
        EXPECT_FALSE(CopyKept(r.copy));
        EXPECT_EQ(CopyProblem(r.copy, {}), r.logged);
    }
}

// A report that has a file's outcome alone tells it in the log's words of
// each way a copy comes out so; a code no row tells is named as such.
TEST(CopyJudgement, AnOutcomeIsToldInTheWordsOfItsRows)
{
    struct tagCase {
        const char* name;
        int32_t outcome;
        std::string words;
    };
    // clang-format off
    const tagCase kCases[] = {
        {"damaged or short", kOutcomeDamaged, "is damaged: some of its data could not be read or found; or is short: its data could not be read to the end"},
        {"a removed destination", kOutcomeDestinationLost, "is lost: the destination folder was removed during the recovery"},
        {"a source that stopped answering", kOutcomeSourceSilent, "was not kept: the source disk stopped answering while it was read"},
        {"a code no row tells", -99, "was not written: its outcome -99 is not known"},
    };
    // clang-format on
    for (const tagCase& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(OutcomeWords(c.outcome), c.words);
    }
}

// The zeros of a copy are seen over every block it wrote, not its first:
// a file larger than one copy block whose first block reads as zeros holds
// data all the same.
TEST(CopyJudgement, ZerosAreJudgedOverEveryBlockOfACopy)
{
    struct tagCase {
        const char* why;
        unsigned long long zeroBytes;  // from the start; the rest holds data
        unsigned long long size;
        bool holdsNothing;
    };
    // clang-format off
    const tagCase kCases[] = {
        {"the first block zeros, the next ones data", kMiB, 3 * kMiB, false},
        {"every block zeros but one byte of the last", 3 * kMiB - 1, 3 * kMiB, false},
        {"every block zeros", 3 * kMiB, 3 * kMiB, true},
    };
    // clang-format on
    for (const tagCase& c : kCases) {
        SCOPED_TRACE(c.why);
        const int fd = memfd_create("copy", 0);
        ASSERT_GE(fd, 0);
        tagBlockCopySteps steps;
        steps.read = [&c](unsigned long long offset, unsigned char* buffer, unsigned int length) {
            for (unsigned int i = 0; i < length; ++i) buffer[i] = offset + i < c.zeroBytes ? 0 : 'd';
            return true;
        };
        std::vector<unsigned char> buffer;
        tagCopiedBytes copied(SignatureHeadBytes());
        EXPECT_EQ(CopyBlocks(fd, c.size, kMiB, steps, buffer, copied), eBlockCopy::kDone);
        close(fd);
        EXPECT_EQ(HoldsNothing(copied, c.size), c.holdsNothing);
        tagCopyEvidence evidence{c.size, c.size, {}};
        EXPECT_EQ(JudgeCopy(eCopy::kDone, copied, evidence, "big.bin", [] { return true; }) == eCopy::kZeroed,
                  c.holdsNothing);
    }
}
