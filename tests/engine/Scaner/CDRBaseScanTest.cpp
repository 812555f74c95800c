/*
 * Checks CDRBaseScan over a raw-range file system on an in-memory device. The tests cover the
 * largest file size it allows, the device and file handle it reaches through the file system, and
 * the references it holds while alive. Each scan is built from a file system with no data manager
 * or task; a null file system yields zero sizes and null objects.
 */
#include "Scaner/CDRBaseScan.h"

#include <gtest/gtest.h>

#include <vector>

#include "Common/CDRRefPtr.h"
#include "Device/IDRDevice.h"
#include "FileSystem/IDRFileSystem.h"
#include "MemoryDevice.h"
#include "MemoryFileHandle.h"
#include "Scaner/IDRFileHandle.h"

namespace NORV {
namespace {

constexpr unsigned long long kSectorBytes = 512;

CDRRefPtr<IDRFileSystem> RawFileSystem(IDRDevice* device, unsigned long long startSector, unsigned long long endSector)
{
    // The raw file system spans startSector to endSector and boots at startSector.
    return CDRRefPtr<IDRFileSystem>::Adopt(
        CreateFileSystemRaw(kFileSystemRawRange, device, nullptr, startSector, endSector, startSector, nullptr, 0));
}

TEST(BaseScan, MaxFileSizeIsTheVolumeOrTheWholeDevice)
{
    // The handle holds 64 sectors; the volume claims 100 (a partition table
    // may say more than the image holds).
    CDRRefPtr<IDRDevice> device = MakeMemoryDevice(std::vector<uint8_t>(64 * kSectorBytes), kSectorBytes);
    CDRRefPtr<IDRFileSystem> fileSystem = RawFileSystem(device.Get(), 8, 108);
    ASSERT_TRUE(fileSystem);
    CDRBaseScan scan(fileSystem.Get(), nullptr, nullptr);
    // With false the limit is the volume's span, (108 - 8) * 512 = 51200 bytes; with true it is
    // the handle's 64 * 512 = 32768 bytes.
    EXPECT_EQ(scan.GetMaxFileSize(false), 100 * kSectorBytes);
    EXPECT_EQ(scan.GetMaxFileSize(true), 64 * kSectorBytes) << "the handle's size wins even when smaller";

    // A volume past 64 bits of bytes must not wrap to a small limit.
    CDRRefPtr<IDRFileSystem> huge = RawFileSystem(device.Get(), 0, 1ull << 60);
    ASSERT_TRUE(huge);
    // 2^60 sectors of 512 bytes is 2^69 bytes, past 64 bits, so the limit saturates at all ones
    // instead of wrapping.
    EXPECT_EQ(CDRBaseScan(huge.Get(), nullptr, nullptr).GetMaxFileSize(false), ~0ull);

    CDRBaseScan empty(nullptr, nullptr, nullptr);
    EXPECT_EQ(empty.GetMaxFileSize(true), 0u);
    EXPECT_EQ(empty.GetMaxFileSize(false), 0u);
}

TEST(BaseScan, ReachesTheDeviceAndItsHandleThroughTheFileSystem)
{
    CDRRefPtr<IDRDevice> device = MakeMemoryDevice(std::vector<uint8_t>(16 * kSectorBytes), kSectorBytes);
    CDRRefPtr<IDRFileSystem> fileSystem = RawFileSystem(device.Get(), 0, 16);
    CDRBaseScan scan(fileSystem.Get(), nullptr, nullptr);

    CDRRefPtr<IDRDevice> reached = CDRRefPtr<IDRDevice>::Adopt(scan.GetDevice());
    EXPECT_EQ(reached.Get(), device.Get());
    CDRRefPtr<IDRFileHandle> handle = CDRRefPtr<IDRFileHandle>::Adopt(scan.GetFileHandle());
    ASSERT_TRUE(handle);
    EXPECT_EQ(handle->GetSize(), static_cast<long long>(16 * kSectorBytes));

    CDRBaseScan empty(nullptr, nullptr, nullptr);
    EXPECT_EQ(empty.GetDevice(), nullptr);
    EXPECT_EQ(empty.GetFileHandle(), nullptr);
}

TEST(BaseScan, HoldsItsObjectsForItsLifetime)
{
    CDRRefPtr<IDRDevice> device = MakeMemoryDevice(std::vector<uint8_t>(16 * kSectorBytes), kSectorBytes);
    CDRRefPtr<IDRFileSystem> fileSystem = RawFileSystem(device.Get(), 0, 16);
    IDRReference* counter = static_cast<IDRReference*>(fileSystem->GetInterface(kIDRReferenceInterface));
    ASSERT_NE(counter, nullptr);
    const int before = counter->GetCount();
    const int live = GetFileSystemDrvNum();
    {
        CDRBaseScan scan(fileSystem.Get(), nullptr, nullptr);
        // While the scan lives, its file system has one more reference and the live driver count
        // is one higher; both drop back when the scan is destroyed.
        EXPECT_EQ(counter->GetCount(), before + 1);
        EXPECT_EQ(GetFileSystemDrvNum(), live + 1);
        EXPECT_EQ(scan.GetCluserScanFlag(5), 0);
    }
    EXPECT_EQ(counter->GetCount(), before);
    EXPECT_EQ(GetFileSystemDrvNum(), live);
}

}  // namespace
}  // namespace NORV
