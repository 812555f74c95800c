// A deep scan whose device went while it carved: the carving ends where the
// handle said so, rather than reading on through what a cache or a reader
// still serves to the device's end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "DataRecoveryCommon/DRInformationIds.h"
#include "DeepScanRun.h"
#include "FileSystem/IDRFileSystemMgr.h"
#include "MemoryDevice.h"
#include "Scaner/CDRScanner.h"
#include "Scaner/DRDeepScanHooks.h"

using namespace NORV;

namespace {

constexpr uint64_t kWindow = 0x10000;         // 64 KiB, many windows on a small device
constexpr uint64_t kDevice = 0x1000000;       // 16 MiB
constexpr uint64_t kGoneAt = 0x100000;        // 1 MiB
constexpr uint64_t kReadAhead = 8 * kWindow;  // the windows read ahead and in hand

TEST(CDRDeepScanSourceGoneTest, CarvingEndsWhereTheHandleSaidTheDeviceWent)
{
    UseParserTable();
    const tagDeepScanHooks saved = GetDeepScanHooks();
    tagDeepScanHooks hooks = saved;
    hooks.windowBytes = kWindow;
    SetDeepScanHooks(hooks);
    const CDRRefPtr<CMemoryFileHandle> handle = CMemoryFileHandle::Make(std::vector<uint8_t>(kDevice));
    handle->GoneOnceReadAt(kGoneAt);
    const CDRRefPtr<IDRDevice> device = MakeMemoryDevice(handle, kDevice);
    const auto disk = CDRRefPtr<IDRFileSystem>::Adopt(
        CreateFileSystemRaw(kFileSystemUnknown, device.Get(), nullptr, 0, kDevice / 512, 0, nullptr, 0));
    ASSERT_TRUE(disk);
    const tagScanOutcome outcome = RunScan(*ScannerOf(*disk), *disk);
    SetDeepScanHooks(saved);

    EXPECT_TRUE(handle->IsSourceGone()) << "the carving never reached the place the device went";
    uint64_t furthest = 0;
    for (const auto& [position, length] : handle->Reads()) {
        if (position >= 0) furthest = std::max(furthest, static_cast<uint64_t>(position) + length);
    }
    EXPECT_LE(furthest, kGoneAt + kReadAhead) << "read on to " << furthest << " of " << kDevice;
    EXPECT_NE(outcome.state, -1) << "the scan did not end";
}

// A disk listed while it did not answer may be listed without its volumes or
// their kinds: whatever was scanned of it, a volume or the whole disk, is not
// what the disk holds, and the scan is never whole.
TEST(CDRDeepScanSourceGoneTest, AScanOfADiskListedWhileItDidNotAnswerIsNotWhole)
{
    // clang-format off
    const struct {
        const char* name;
        bool listedUnanswered;
        int fileSystem;
    } kCases[] = {
        {"a volume of a disk that answered",      false, kFileSystemUnknown},
        {"a volume of a disk that did not answer", true,  kFileSystemUnknown},
        {"the whole disk that did not answer",     true,  kFileSystemWholeDisk},
    };
    // clang-format on
    UseParserTable();
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const CDRRefPtr<CMemoryFileHandle> handle = CMemoryFileHandle::Make(std::vector<uint8_t>(kWindow * 4));
        const CDRRefPtr<IDRDevice> device = MakeMemoryDevice(handle, kWindow * 4);
        if (c.listedUnanswered) device->GetDeviceInfo()->AddNode(kDeviceInfoListedUnanswered, 1LL);
        const auto scanned = CDRRefPtr<IDRFileSystem>::Adopt(CreateFileSystemRaw(
            static_cast<unsigned long long>(c.fileSystem), device.Get(), nullptr, 0, kWindow * 4 / 512, 0, nullptr, 0));
        ASSERT_TRUE(scanned);
        const tagScanOutcome outcome = RunScan(*ScannerOf(*scanned), *scanned, kScanTypeFastScan);
        EXPECT_NE(outcome.state, -1) << "the scan did not end";
        EXPECT_EQ(handle->IsSourceGone(), c.listedUnanswered) << "the scan is told whole";
    }
}

}  // namespace
