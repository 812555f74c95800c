// A deep scan whose device went while it carved: the carving ends where the
// handle said so, rather than reading on through what a cache or a reader
// still serves to the device's end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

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

}  // namespace
