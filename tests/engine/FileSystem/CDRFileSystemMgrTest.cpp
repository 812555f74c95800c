/*
 * Tests the process-wide file-system registry by putting RecordingCreate in FAT32's slot during
 * each test, so every volume the registry builds can be checked by its arguments. SetUp saves the
 * registered function before replacing it and then resets the globals g_call and g_spareBytes.
 * TearDown puts the saved function back and drops volumes cached for the test's device. Volumes
 * are built from a type code through CreateFileSystem, or from a root record made by
 * RootCustomData and RootRecord through GetFileSystem. The last suite checks that later suites see
 * the engine's own FAT32 function again.
 */
#include "FileSystem/CDRFileSystemMgr.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Common/CDRRefPtr.h"
#include "DataRecoveryCommon/DRPartitionInformation.h"
#include "DataRecoveryCommon/IDRInformation.h"
#include "FileInfo/IDRFileInfo.h"
#include "FileSystem/CDRFileSystemFat32.h"
#include "MemoryDevice.h"
#include "PutBytes.h"
#include "TarskBased/TarskErrors.h"
#include "vessgrid/vessgrid.h"

namespace NORV {
namespace {

using FileSystem = CDRRefPtr<IDRFileSystem>;
using Registry = CDRRefPtr<IDRFileSystemMgr>;

// What the last create function call was given.
struct CreateCall {
    // RecordingCreate adds 1 and OtherCreate adds 100, so a total of 101 shows one call of each.
    int calls = 0;
    unsigned long long type = 0;
    unsigned long long start = 0;
    unsigned long long end = 0;
    unsigned long long boot = 0;
    int length = 0;
    // Holds length + g_spareBytes bytes, so a test can also see bytes the caller promised past the
    // stated length.
    std::vector<uint8_t> image;  // length bytes, and the spare bytes the test expects behind them
    tagPartition_Information partition{};
    // True only when a partition object came in and its GetCustomInfo returned 0.
    bool hasPartition = false;
};
// Reset in SetUp after RecordingCreate is registered, so counts start at zero in every test.
CreateCall g_call;
// Bytes past `length` the caller under test promises; other callers hand in length bytes only.
size_t g_spareBytes = 0;

// Records its arguments in g_call and then forwards them unchanged to CreateFileSystemRaw, so the
// caller still gets a real volume. A null image or a negative length records an empty image.
IDRFileSystem* RecordingCreate(unsigned long long type, IDRUnknown* device, IDRInformation* partition,
                               unsigned long long start, unsigned long long end, unsigned long long boot, void* image,
                               int length)
{
    ++g_call.calls;
    g_call.type = type;
    g_call.start = start;
    g_call.end = end;
    g_call.boot = boot;
    g_call.length = length;
    const uint8_t* bytes = static_cast<const uint8_t*>(image);
    // With length 100 and g_spareBytes 16 this copies 116 bytes, so the caller must really own
    // those 16 extra bytes.
    g_call.image =
        bytes && length >= 0 ? std::vector<uint8_t>(bytes, bytes + length + g_spareBytes) : std::vector<uint8_t>();
    g_call.hasPartition = partition && partition->GetCustomInfo(&g_call.partition, sizeof(g_call.partition)) == 0;
    return CreateFileSystemRaw(type, device, partition, start, end, boot, image, length);
}

IDRFileSystem* OtherCreate(unsigned long long type, IDRUnknown* device, IDRInformation* partition,
                           unsigned long long start, unsigned long long end, unsigned long long boot, void* image,
                           int length)
{
    // Counts in hundreds so its calls can be told apart from RecordingCreate's in the same total.
    g_call.calls += 100;
    return CreateFileSystemRaw(type, device, partition, start, end, boot, image, length);
}

// Custom data of a file-system root: type, boot sector, L, P, then L + 4 bytes.
std::vector<uint8_t> RootCustomData(uint64_t type, uint64_t bootSector, uint16_t pieceLess4, uint16_t pieceOffset,
                                    size_t totalSize)
{
    // Layout, little-endian: type at bytes 0 to 7, boot sector at 8 to 15, L at 16, P at 18. Bytes
    // from 20 on get 0xA0 + i in 8 bits, so each copied byte can be traced back to its source;
    // byte 20, for example, holds 0xB4.
    std::vector<uint8_t> custom(totalSize, 0);
    PutLe64(custom, 0, type);
    PutLe64(custom, 8, bootSector);
    PutLe16(custom, 16, pieceLess4);
    PutLe16(custom, 18, pieceOffset);
    for (size_t i = 20; i < totalSize; ++i) custom[i] = static_cast<uint8_t>(0xA0 + i);
    return custom;
}

CDRRefPtr<IDRFileInfo> RootRecord(const std::vector<uint8_t>& custom, unsigned long long sizeBytes)
{
    // Adopt takes the reference CreateFileInfo returns, so the record is released with the smart
    // pointer.
    CDRRefPtr<IDRFileInfo> root = CDRRefPtr<IDRFileInfo>::Adopt(CreateFileInfo(kDRFileTypeFileSystemRoot));
    // An empty vector sets no custom data at all, which is the "no custom data" bad case.
    if (!custom.empty()) root->SetCustomData(custom.data(), static_cast<int>(custom.size()));
    root->SetFileSize(sizeBytes);
    return root;
}

class CDRFileSystemMgrTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_registry = Registry::Adopt(GetFileSystemMgr());
        ASSERT_TRUE(m_registry);
        // Must run before RegisterFileSystem; after it, the getter would return RecordingCreate
        // and TearDown could not restore the engine's function.
        m_fat32Create = m_registry->GetFileSystemCreateFunc(kFileSystemFat32);
        m_registry->RegisterFileSystem(kFileSystemFat32, &RecordingCreate);
        g_call = CreateCall();
        g_spareBytes = 0;
        // 64 KiB in 512-byte sectors gives a device of 128 sectors.
        m_device = MakeMemoryDevice(std::vector<uint8_t>(64 * 1024), 512);
        ASSERT_TRUE(m_device);
    }
    // The registry is the process's: the suites after this one get the engine's FAT32 volumes.
    void TearDown() override
    {
        // Restores the saved function whether or not the test passed.
        m_registry->RegisterFileSystem(kFileSystemFat32, m_fat32Create);
        // Drops the volumes cached for this device, so roots from one test do not hand cached
        // volumes to the next.
        if (m_device) m_registry->ForgetFileSystems(m_device.Get());
    }

    FileSystem FromRoot(const CDRRefPtr<IDRFileInfo>& root)
    {
        // Adopts the returned pointer; repeated calls for an equal root return the same object, as
        // RootRecordGivesItsFileSystemOnce shows.
        return FileSystem::Adopt(m_registry->GetFileSystem(m_device.Get(), root.Get()));
    }

    Registry m_registry;
    FileSystemCreateFunc m_fat32Create = nullptr;
    CDRRefPtr<IDRDevice> m_device;
};

TEST_F(CDRFileSystemMgrTest, OneRegistryForTheProcess)
{
    CDRFileSystemMgr* concrete = dynamic_cast<CDRFileSystemMgr*>(m_registry.Get());
    ASSERT_NE(concrete, nullptr);
    const int before = concrete->GetCount();
    Registry second = Registry::Adopt(GetFileSystemMgr());
    EXPECT_EQ(second.Get(), m_registry.Get());
    // A second GetFileSystemMgr returns the same object and raises GetCount by exactly one.
    EXPECT_EQ(concrete->GetCount(), before + 1);
    IDRFileSystemMgr* self = m_registry.Get();
    // GetInterface answers only its own interface name with the manager itself; a file-system name
    // gets nullptr.
    EXPECT_EQ(self->GetInterface("IDRFileSystemMgrInterface"), static_cast<void*>(self));
    EXPECT_EQ(self->GetInterface("IDRFileSystemInterface"), nullptr);
}

TEST_F(CDRFileSystemMgrTest, CreatesFileSystemsByTypeCode)
{
    struct Case {
        unsigned long long type;
        bool made;
    };
    // Whole disk, unknown and raw range build a volume; 0, one past APFS and 900 build nothing and
    // set no error.
    const Case kCases[] = {{kFileSystemWholeDisk, true}, {kFileSystemUnknown, true},
                           {kFileSystemRawRange, true},  {0, false},
                           {kFileSystemApfs + 1, false}, {900, false}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.type);
        // Cleared in each pass, so the error check sees only this case.
        GetTarskException()->Clear();
        FileSystem fs = FileSystem::Adopt(CreateFileSystem(c.type, m_device.Get(), nullptr, 0, 16, 0, nullptr, 0));
        EXPECT_EQ(static_cast<bool>(fs), c.made);
        EXPECT_EQ(GetTarskException()->GetExceptionCode(), 0) << "an unknown code is no error";
        if (fs) {
            // The range from 0 to 16 becomes a count of 16 sectors.
            EXPECT_EQ(fs->GetCountSector(), 16u);
        }
    }
    // A null device is the one input here that sets an error: kErrBadPointer with the text "Bad
    // pointer".
    EXPECT_EQ(CreateFileSystem(kFileSystemWholeDisk, nullptr, nullptr, 0, 16, 0, nullptr, 0), nullptr);
    EXPECT_EQ(GetTarskException()->GetExceptionCode(), TarskBased::kErrBadPointer);
    EXPECT_STREQ(GetTarskException()->GetExceptionMsg(), "Bad pointer");
}

TEST_F(CDRFileSystemMgrTest, RegisteringACodeAgainReplacesItsFunction)
{
    EXPECT_EQ(m_registry->GetFileSystemCreateFunc(kFileSystemFat32), &RecordingCreate);
    // Type 12 reaches RecordingCreate, the function registered in SetUp under kFileSystemFat32.
    FileSystem first = FileSystem::Adopt(CreateFileSystem(12, m_device.Get(), nullptr, 0, 8, 0, nullptr, 0));
    EXPECT_EQ(g_call.calls, 1);
    m_registry->RegisterFileSystem(kFileSystemFat32, &OtherCreate);
    FileSystem second = FileSystem::Adopt(CreateFileSystem(12, m_device.Get(), nullptr, 0, 8, 0, nullptr, 0));
    EXPECT_EQ(g_call.calls, 101);
    EXPECT_EQ(m_registry->GetFileSystemCreateFunc(900), nullptr);
    // The code is still looked up, but with no function behind it CreateFileSystem returns
    // nullptr.
    m_registry->RegisterFileSystem(900, nullptr);  // a code without a function makes nothing
    EXPECT_EQ(CreateFileSystem(900, m_device.Get(), nullptr, 0, 8, 0, nullptr, 0), nullptr);
}

TEST_F(CDRFileSystemMgrTest, RootRecordGivesItsFileSystemOnce)
{
    // The FAT32 form: boot sector 2048, parameter block of 80 bytes from offset 11.
    const std::vector<uint8_t> custom = RootCustomData(12, 2048, 76, 11, 100);
    // 1073741824 bytes in 512-byte device sectors is 2097152 sectors; the volume runs from boot
    // sector 2048 to 2048 + 2097152.
    CDRRefPtr<IDRFileInfo> root = RootRecord(custom, 1073741824ull);
    g_spareBytes = 16;  // the root's boot image comes with 16 spare zero bytes
    FileSystem fs = FromRoot(root);
    ASSERT_TRUE(fs);
    EXPECT_EQ(g_call.calls, 1);
    EXPECT_EQ(g_call.type, 12u);
    EXPECT_EQ(g_call.start, 2048u);
    EXPECT_EQ(g_call.end, 2048u + 2097152u);
    EXPECT_EQ(g_call.boot, 2048u);
    EXPECT_EQ(g_call.length, 100);
    ASSERT_EQ(g_call.image.size(), 116u);
    for (size_t i = 0; i < g_call.image.size(); ++i) {
        // The registry builds a zeroed image as long as the custom data (100 bytes). It copies the
        // L + 4 = 80 bytes that start at custom offset 20 to image offset P = 11, which fills
        // offsets 11 to 90. Offsets 0 to 10 and 91 to 115 stay zero.
        const uint8_t expected = i >= 11 && i < 91 ? custom[20 + i - 11] : 0;
        ASSERT_EQ(g_call.image[i], expected) << "image byte " << i;
    }
    ASSERT_TRUE(g_call.hasPartition);
    // The partition record gives the device's 512-byte sector and a 255-head, 63-sector geometry.
    EXPECT_EQ(g_call.partition.bytesPerSector, 512u);
    EXPECT_EQ(g_call.partition.heads, 255u);
    EXPECT_EQ(g_call.partition.sectorsPerTrack, 63u);
    EXPECT_EQ(g_call.partition.startSector, 0u) << "every other field stays zero";

    FileSystem again = FromRoot(root);
    EXPECT_EQ(again.Get(), fs.Get());
    EXPECT_EQ(g_call.calls, 1) << "no second file system for the same root";
    // A separate record with equal data and size on the same device reuses the cached volume.
    CDRRefPtr<IDRFileInfo> twin = RootRecord(custom, 1073741824ull);
    EXPECT_EQ(FromRoot(twin).Get(), fs.Get()) << "an equal root on the same device";
    // Only the size differs here, yet it gives a new volume and a second create call.
    CDRRefPtr<IDRFileInfo> bigger = RootRecord(custom, 2147483648ull);
    EXPECT_NE(FromRoot(bigger).Get(), fs.Get());
    EXPECT_EQ(g_call.calls, 2);

    // After forgetting the device, the same root builds a new volume again (third call).
    m_registry->ForgetFileSystems(m_device.Get());
    FileSystem rebuilt = FromRoot(root);
    EXPECT_NE(rebuilt.Get(), nullptr);
    EXPECT_EQ(g_call.calls, 3);
}

TEST_F(CDRFileSystemMgrTest, BadRootRecordsGiveNothing)
{
    struct Case {
        const char* why;
        std::vector<uint8_t> custom;
    };
    // Rejected cases: with 20 bytes, 0 bytes follow the header but the piece needs 80. With L 96,
    // the piece needs 100 bytes but only 80 follow. With P 30, 30 + 80 = 110 runs past the
    // 100-byte image. A boot sector of ~0 - 10 plus 2048 sectors overflows.
    const Case kCases[] = {
        {"no custom data", {}},
        {"20 bytes whose piece would be 80", RootCustomData(12, 2048, 76, 11, 20)},
        {"shorter than its header", std::vector<uint8_t>(12, 0)},
        {"piece longer than the data", RootCustomData(12, 2048, 96, 0, 100)},
        {"piece placed past the image", RootCustomData(12, 2048, 76, 30, 100)},
        {"volume past the last sector", RootCustomData(12, ~0ull - 10, 0, 0, 24)},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        CDRRefPtr<IDRFileInfo> root = RootRecord(c.custom, 1048576);
        EXPECT_FALSE(FromRoot(root));
    }
    // No bad record reaches the create function.
    EXPECT_EQ(g_call.calls, 0);
    CDRRefPtr<IDRFileInfo> good = RootRecord(RootCustomData(12, 0, 0, 0, 24), 4096);
    EXPECT_EQ(m_registry->GetFileSystem(nullptr, good.Get()), nullptr);
    EXPECT_EQ(m_registry->GetFileSystem(m_device.Get(), nullptr), nullptr);
    // A file-info object passed where a device belongs gives nullptr.
    EXPECT_EQ(m_registry->GetFileSystem(good.Get(), good.Get()), nullptr) << "not a device";
}

TEST_F(CDRFileSystemMgrTest, DeviceWithoutASectorSizeCountsIn512ByteSectors)
{
    tagDevice_Information record{};
    // A sector size of 0 makes the registry count in 512-byte sectors: 1048576 / 512 = 2048.
    record.bytesPerSector = 0;
    m_device->GetDeviceInfo()->SetCustomInfo(&record, sizeof(record));
    CDRRefPtr<IDRFileInfo> root = RootRecord(RootCustomData(12, 100, 0, 0, 24), 1048576);
    FileSystem fs = FromRoot(root);
    ASSERT_TRUE(fs);
    EXPECT_EQ(g_call.end - g_call.start, 2048u);
}

// Runs after the suite above in one program, as any later suite does: a
// FAT32 boot sector of 512 bytes opens the engine's own FAT32 volume.
TEST(CDRFileSystemMgrAfterSuiteTest, LaterSuitesGetTheEnginesFat32Volumes)
{
    Registry registry = Registry::Adopt(GetFileSystemMgr());
    ASSERT_TRUE(registry);
    // Passes only if the earlier suite's TearDown put the engine's function back.
    EXPECT_EQ(registry->GetFileSystemCreateFunc(kFileSystemFat32), &CreateFileSystemFat32);
    std::vector<uint8_t> boot(512, 0);
    CDRRefPtr<IDRDevice> device = MakeMemoryDevice(std::vector<uint8_t>(64 * 1024), 512);
    // The range 0 to 128 covers the whole 64 KiB device in 512-byte sectors; a 512-byte boot
    // buffer is passed with it.
    FileSystem fs = FileSystem::Adopt(CreateFileSystem(kFileSystemFat32, device.Get(), nullptr, 0, 128, 0, boot.data(),
                                                       static_cast<int>(boot.size())));
    ASSERT_TRUE(fs);
    EXPECT_EQ(fs->GetFileSystemType(), kFileSystemFat32);
}

}  // namespace
}  // namespace NORV
