// The name a recovery publishes while it copies is the file being copied,
// not the one finished before it: a large file's copy would otherwise be
// shown under its predecessor's name for as long as it lasts.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "FileSystem/IDRFileSystem.h"
#include "GatedReadHolder.h"
#include "ProductAdapter/DRCandidateStreams.h"
#include "ProductAdapter/DRTreeListRecords.h"
#include "RecoveryDisks.h"
#include "RecoveryRun.h"

using namespace NORV;

namespace {

constexpr size_t kLargeBytes = 0x200000;  // 2 MiB
constexpr size_t kChunkBytes = 0x100000;  // 1 MiB

// Where the bytes start on the disk behind the descriptor; UINT64_MAX when nowhere.
uint64_t OffsetOf(int descriptor, const std::string& bytes)
{
    // The buffer holds one chunk plus the pattern's length, while each step moves on one chunk, so
    // reads overlap by the pattern's size and a match across a chunk boundary is still found.
    std::vector<char> chunk(kChunkBytes + bytes.size());
    for (uint64_t at = 0;; at += kChunkBytes) {
        const ssize_t got = ::pread(descriptor, chunk.data(), chunk.size(), static_cast<off_t>(at));
        // A read shorter than the pattern, or a failed read returning -1, means the disk ended
        // without a match.
        if (got < static_cast<ssize_t>(bytes.size())) return UINT64_MAX;
        const auto found = std::search(chunk.begin(), chunk.begin() + got, bytes.begin(), bytes.end());
        if (found != chunk.begin() + got) return at + static_cast<uint64_t>(found - chunk.begin());
    }
}

TEST(RecoveryCurrentName, TheNameShownIsTheFileBeingCopied)
{
    CTestFolder folder;
    const std::string large = RecoveryFiller(kLargeBytes, 9);
    CScannedRecoveryDisk disk(folder, eRecoveryVolume::kFat32,
                              {{"first.bin", RecoveryFiller(3000, 1)}, {"second.bin", large}});
    if (disk.Skipped()) GTEST_SKIP() << "the tools for this volume do not work here";
    ASSERT_TRUE(disk.Built());
    ASSERT_TRUE(disk.Scan());
    TickWholeTree(disk.Views().pathTree);

    const CDRRefPtr<IDRFileHandle> device =
        FileHandleOf(CDRRefPtr<IDRFileSystem>::Adopt(disk.Adapter().GetScanFileSystem()).Get());
    ASSERT_TRUE(device);
    const auto held = CDRRefPtr<IDRRealFileHandle>::Adopt(device->GetHandle());
    ASSERT_TRUE(held);
    const int descriptor = static_cast<int>(held->GetHandle());
    // The first 4096 bytes of the large file locate where its data starts on the disk image.
    const uint64_t at = OffsetOf(descriptor, large.substr(0, 4096));
    ASSERT_NE(at, UINT64_MAX) << "the large file's data is not on the disk";
    // The gate gets its own duplicated descriptor and holds any read that falls within the large
    // file's 2 MiB on the disk.
    const auto gate = CDRRefPtr<CGatedReadHolder>::Adopt(new CGatedReadHolder(::dup(descriptor), at, at + kLargeBytes));
    // From here on, the recovery's reads of the scanned device go through the gate.
    ASSERT_EQ(device->SetHandle(gate.Get(), nullptr, 0), 0);

    CTestFolder destination;
    CRecoveryRun run(16);
    bool ran = false;
    // The run is on its own thread because it blocks at the gate while the name is sampled here.
    std::thread recovery(
        [&] { ran = run.Run(disk.Adapter(), destination.Path() + "/out/", kTreePath << 2, disk.Views().Info(), 2); });
    const bool heldAtData = gate->WaitForReader(std::chrono::seconds(30));
    // The name is read while the copy is held inside the large file's data, after the first file
    // has already finished.
    const std::string shown = run.progress.GetCurrentName();
    // The gate is opened before the join, even if the wait timed out, so the recovery thread can
    // finish and the join cannot hang.
    gate->Open();
    recovery.join();
    ASSERT_TRUE(heldAtData) << "the large file's data was never read";
    EXPECT_EQ(shown, "second.bin");
    EXPECT_TRUE(ran);
}

}  // namespace
