// What the file handle records of its reads: failed and short reads, an
// unreadable place, a damaged zone, a source that shrank.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>

#include "Common/CDRRefPtr.h"
#include "DiskImageTools.h"
#include "FailingReadHolder.h"
#include "FileHandleDevice.h"
#include "MemoryFileHandle.h"
#include "Scaner/CDRFileHandle.h"
#include "ScopedEnv.h"
#include "TarskBased/TarskErrors.h"
#include "vessgrid/vessgrid.h"

using namespace NORV;

namespace {

// One MiB in bytes; below it is the base offset that ReadEx is expected to ignore.
constexpr uint64_t kMiB = 1024 * 1024;

// A handle made from a name alone, never opened or bound: its one read fails, it has no size and
// no holder, and its geometry record holds the defaults of one cylinder, 255 heads, 63 sectors a
// track and 512-byte sectors, with -1 for media, bus and reserved.
TEST(FileHandle, FreshHandleHasTheInitialRecords)
{
    CDRRefPtr<IDRFileHandle> handle = CDRRefPtr<IDRFileHandle>::Adopt(CreateFileHandle("/dev/disk9"));
    ASSERT_TRUE(handle);
    char byte = 0;
    EXPECT_EQ(handle->Read(0, &byte, 1), -1);
    EXPECT_EQ(handle->GetSize(), 0);
    EXPECT_EQ(handle->GetHandle(), nullptr);
    unsigned char raw[sizeof(NORV_DEVICE_INFORMATION)];
    // The 0x5A fill shows that GetFileHandleInfo wrote every checked field rather than leaving the
    // buffer as it was; the record is copied out byte by byte so no field is read from the filled
    // buffer directly.
    std::memset(raw, 0x5A, sizeof(raw));
    ASSERT_EQ(handle->GetFileHandleInfo(raw, sizeof(raw)), 0);
    NORV_DEVICE_INFORMATION g;
    std::memcpy(static_cast<void*>(&g), raw, sizeof(g));
    EXPECT_EQ(g.size, 0u);
    EXPECT_EQ(g.cylinders, 1u);
    EXPECT_EQ(g.heads, 255u);
    EXPECT_EQ(g.sectorsPerTrack, 63u);
    EXPECT_EQ(g.bytesPerSector, 512u);
    EXPECT_EQ(g.mediaType, -1);
    EXPECT_EQ(g.busType, -1);
    EXPECT_EQ(g.reserved, -1);
    EXPECT_EQ(g.removable, 0);
    EXPECT_EQ(g.described, 0);
    EXPECT_FALSE(handle->IsNeedSipDriver());
    EXPECT_EQ(handle->GetBaseOffset(), 0);
    // The reference and unknown interfaces are answered, the unknown one by the handle itself,
    // while the real-file-handle interface belongs to the holder and not to this handle.
    EXPECT_NE(handle->GetInterface("IDRReferenceInterface"), nullptr);
    EXPECT_EQ(handle->GetInterface("IDRUnknownInterface"), static_cast<void*>(handle.Get()));
    EXPECT_EQ(handle->GetInterface("IDRRealFileHandleInterface"), nullptr);
    // Nothing cleared the exception record in this test, so the expected kErrGeneral is what the
    // calls above, the failed read of an unbound handle among them, left behind.
    EXPECT_EQ(RecordedCode(), TarskBased::kErrGeneral);
}

TEST(FileHandle, NullPathGivesNoHandle)
{
    // Cleared first, so the code checked next can only come from CreateFileHandle(nullptr).
    GetTarskException()->Clear();
    EXPECT_EQ(CreateFileHandle(nullptr), nullptr);
    EXPECT_EQ(RecordedCode(), TarskBased::kErrBadPointer);
}

TEST(FileHandle, FailedReadsAreReportedAndLeaveTheRecordsSound)
{
    CTestFolder dir;
    ASSERT_TRUE(WriteFileBytes(dir.File("device.img"), 0, DeviceBytes()));
    CDRRefPtr<IDRFileHandle> handle = BindFile(dir.File("device.img"));
    std::vector<uint8_t> buffer(512);
    // A read that succeeds sets lastPosition to 4096, the value the null-buffer read below must
    // leave alone.
    ASSERT_EQ(handle->Read(4096, buffer.data(), 512), 512);

    EXPECT_EQ(handle->Read(8192, nullptr, 512), -1);
    tagFILE_HANDLE_READ_INFO info;
    ASSERT_EQ(handle->GetReadInfo(&info), 0);
    EXPECT_EQ(info.lastPosition, 4096) << "a null buffer leaves the record as it was";

    // Cleared so the end-of-file code checked next is known to come from this read.
    GetTarskException()->Clear();
    // kDeviceBytes is the whole device size, so this read starts exactly at the end and has
    // nothing to return.
    EXPECT_EQ(handle->Read(static_cast<long long>(kDeviceBytes), buffer.data(), 512), -1);
    EXPECT_EQ(RecordedCode(), TarskBased::kErrEndOfFile);
    EXPECT_STREQ(GetTarskException()->GetExceptionMsg(), "End of file");
    ASSERT_EQ(handle->GetReadInfo(&info), 0);
    EXPECT_EQ(info.lastPosition, static_cast<long long>(kDeviceBytes)) << "the record stays after a failed read";
    EXPECT_EQ(info.unreadableSectors, 0u) << "the end of the device is no damage";
    EXPECT_EQ(handle->GetReadInfo(nullptr), -1);
}

// An image cut short while it is read: the read record says the source
// shrank while it is short, and an early end a read met is told once.
TEST(FileHandle, TheReadRecordTellsOfASourceThatShrank)
{
    // One row: whether a read meets the cut, whether the image gets its length back or the handle
    // is closed before the record is taken, and the sourceShrank values the first and the second
    // GetReadInfo must give.
    struct tagShrinkCase {
        const char* why;
        bool readAcrossTheCut;
        bool mendBeforeTheRecord;
        bool closeBeforeTheRecord;  // the scan let its descriptor go first
        unsigned long long told;
        unsigned long long toldNext;
    };
    const tagShrinkCase kCases[] = {
        {"a read ends at the new end", true, false, false, 1, 1},
        {"no read went past the cut yet: the size tells", false, false, false, 1, 1},
        {"mended after a read met the cut: told once", true, true, false, 1, 0},
        {"mended before any read met the cut", false, true, false, 0, 0},
        {"the descriptor went before the record: told once", false, false, true, 1, 0},
    };
    // The image is truncated to half its length; a read that starts 512 bytes before that point
    // can return only those 512 bytes.
    const long long half = static_cast<long long>(kDeviceBytes / 2);
    for (const tagShrinkCase& c : kCases) {
        SCOPED_TRACE(c.why);
        CTestFolder dir;
        const std::string path = dir.File("device.img");
        ASSERT_TRUE(WriteFileBytes(path, 0, DeviceBytes()));
        CDRRefPtr<IDRFileHandle> handle = BindFile(path);
        std::vector<uint8_t> buffer(8192);
        tagFILE_HANDLE_READ_INFO info;
        // 8192 bytes asked 4096 before the device's end gives 4096: a short read at the device's
        // own end, which must not count as a shrink.
        ASSERT_EQ(handle->Read(static_cast<long long>(kDeviceBytes) - 4096, buffer.data(), 8192), 4096);
        ASSERT_EQ(handle->GetReadInfo(&info), 0);
        EXPECT_EQ(info.sourceShrank, 0u) << "the device's own end is no shrink";

        ASSERT_EQ(::truncate(path.c_str(), half), 0);
        if (c.readAcrossTheCut) {
            // 4096 bytes asked from half - 512 returns 512: the read ends at the new end of the
            // file.
            EXPECT_EQ(handle->Read(half - 512, buffer.data(), 4096), 512);
        }
        if (c.mendBeforeTheRecord) {
            ASSERT_EQ(::truncate(path.c_str(), static_cast<long long>(kDeviceBytes)), 0);
        }
        if (c.closeBeforeTheRecord) {
            ASSERT_EQ(handle->Close(), 0);
        }
        // Two records in a row: while the image stays short both say it shrank; once it is mended
        // or its descriptor closed, a shrink that was met is told on the first record only.
        ASSERT_EQ(handle->GetReadInfo(&info), 0);
        EXPECT_EQ(info.sourceShrank, c.told);
        ASSERT_EQ(handle->GetReadInfo(&info), 0);
        EXPECT_EQ(info.sourceShrank, c.toldNext) << "the next record";
    }
}

// Process memory read through /proc/self/mem: a mapped page followed by an
// unmapped one reads like a disk with an unreadable place.
class CMemoryWithAHole {
public:
    // Maps two anonymous pages, copies the first page of DeviceBytes into the first one and unmaps
    // the second, so a read through /proc/self/mem that runs off the first page fails. If mmap
    // fails, m_bytes stays null and Ready() is false.
    CMemoryWithAHole()
    {
        const long page = ::sysconf(_SC_PAGESIZE);
        m_page = static_cast<size_t>(page);
        void* map = ::mmap(nullptr, 2 * m_page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (map == MAP_FAILED) return;
        m_bytes = static_cast<uint8_t*>(map);
        std::memcpy(m_bytes, DeviceBytes().data(), m_page);
        ::munmap(m_bytes + m_page, m_page);
    }
    // Only the first page is unmapped here, because the second was already unmapped by the
    // constructor.
    ~CMemoryWithAHole()
    {
        if (m_bytes != nullptr) ::munmap(m_bytes, m_page);
    }
    // The address of the mapped page, used as a file offset into /proc/self/mem.
    long long Position() const { return static_cast<long long>(reinterpret_cast<uintptr_t>(m_bytes)); }
    size_t Page() const { return m_page; }
    bool Ready() const { return m_bytes != nullptr; }

private:
    uint8_t* m_bytes = nullptr;
    size_t m_page = 0;
};

TEST(FileHandle, ReadThatMeetsAnUnreadablePlaceReturnsWhatItGotAndCountsSectorsThatFailAlone)
{
    CMemoryWithAHole memory;
    ASSERT_TRUE(memory.Ready());
    CDRRefPtr<IDRFileHandle> handle = BindFile("/proc/self/mem");
    const size_t page = memory.Page();
    std::vector<uint8_t> buffer(2 * page);

    GetTarskException()->Clear();
    // Two pages asked, one page returned: the bytes before the unmapped page come back, and
    // kErrFileSystemCall with an errno message is recorded for the part that failed.
    ASSERT_EQ(handle->Read(memory.Position(), buffer.data(), static_cast<unsigned>(2 * page)), static_cast<int>(page));
    EXPECT_EQ(std::memcmp(buffer.data(), DeviceBytes().data(), page), 0);
    EXPECT_EQ(RecordedCode(), TarskBased::kErrFileSystemCall);
    EXPECT_NE(std::string(GetTarskException()->GetExceptionMsg()).find("file_read error: errno: "), std::string::npos);

    // A failed read of 1024 bytes covers two sectors; the handle cannot tell which of them is bad,
    // so it counts neither.
    EXPECT_EQ(handle->Read(memory.Position() + static_cast<long long>(page), buffer.data(), 1024), -1);
    tagFILE_HANDLE_READ_INFO info;
    ASSERT_EQ(handle->GetReadInfo(&info), 0);
    EXPECT_EQ(info.unreadableSectors, 0u) << "a failed read of several sectors does not say which are bad";

    // Two reads of one sector each, the second of 100 bytes inside the next sector: each one fails
    // alone and counts one unreadable sector, 2 in all.
    EXPECT_EQ(handle->Read(memory.Position() + static_cast<long long>(page), buffer.data(), 512), -1);
    EXPECT_EQ(handle->Read(memory.Position() + static_cast<long long>(page) + 512, buffer.data(), 100), -1);
    ASSERT_EQ(handle->GetReadInfo(&info), 0);
    EXPECT_EQ(info.unreadableSectors, 2u) << "each sector whose read alone failed";

    // AddUnreadableSectors adds to the same counter: 2 + 5 = 7.
    handle->AddUnreadableSectors(5);
    ASSERT_EQ(handle->GetReadInfo(&info), 0);
    EXPECT_EQ(info.unreadableSectors, 7u) << "and those a reader passed over in a damaged zone";
}

// Before any sector was read well, the device's first, middle and last
// sectors are asked: one that answers is enough.
TEST(FileHandle, AFirstReadThatFailsAsksAFewSectorsSpreadOverTheDevice)
{
    // The offset of the last whole sector. The damaged range [0, last) leaves that sector
    // readable, so the handle's probe still gets an answer.
    const uint64_t last = (kDeviceBytes / 512 - 1) * 512;
    struct tagCase {
        const char* why;
        uint64_t from, to;  // the damaged place
        bool gone;
    };
    // clang-format off
    const tagCase kCases[] = {
        {"a damaged first sector", 0, 512, false},
        {"damaged up to its last sector", 0, last, false},
        {"nothing answers", 0, kDeviceBytes, true},
    };
    // clang-format on
    for (const tagCase& c : kCases) {
        SCOPED_TRACE(c.why);
        CTestFolder dir;
        const std::string image = dir.File("device.img");
        ASSERT_TRUE(WriteFileBytes(image, 0, DeviceBytes()));
        CDRRefPtr<IDRFileHandle> handle = BindFile(image);
        const auto damaged = CDRRefPtr<IDRRealFileHandle>::Adopt(
            new CDamagedRangeHolder(::open(image.c_str(), O_RDONLY | O_CLOEXEC), c.from, c.to));
        // The holder that fails every read in [from, to) replaces the one BindFile set. No sector
        // has been read well through this handle yet.
        ASSERT_EQ(handle->SetHandle(damaged.Get(), nullptr, 0), 0);
        std::vector<uint8_t> buffer(512);
        // The first read of the handle fails, so the probes of the spread sectors decide: if any
        // of them answers, the source is not gone.
        EXPECT_EQ(handle->Read(0, buffer.data(), 512), -1);
        EXPECT_EQ(handle->IsSourceGone(), c.gone);
    }
}

// A damaged zone of thousands of sectors read one by one is damage, counted,
// and costs a few probes, not one a sector; a device that stops answering
// after it is found gone within a bounded number of further failed reads.
TEST(FileHandle, ADamagedZoneIsCountedWithFewProbesAndAStopAfterItIsFound)
{
    // The zone starts at 512 KiB and covers 4096 sectors, which is 2 MiB; after Stop the handle
    // has 300 failed reads in which to find the source gone.
    constexpr uint64_t kZoneStart = 512 * 1024;
    constexpr uint64_t kZoneSectors = 4096;
    constexpr unsigned kFailuresTillFound = 300;
    CTestFolder dir;
    const std::string image = dir.File("device.img");
    ASSERT_TRUE(WriteFileBytes(image, 0, DeviceBytes()));
    CDRRefPtr<IDRFileHandle> handle = BindFile(image);
    std::vector<uint8_t> buffer(512);
    // A sector is read well before the zone's holder goes in, so the failures below are not the
    // first read of the handle.
    ASSERT_EQ(handle->Read(0, buffer.data(), 512), 512);
    auto* zone = new CDamagedRangeHolder(::open(image.c_str(), O_RDONLY | O_CLOEXEC), kZoneStart,
                                         kZoneStart + kZoneSectors * 512);
    const auto held = CDRRefPtr<IDRRealFileHandle>::Adopt(zone);
    ASSERT_EQ(handle->SetHandle(held.Get(), nullptr, 0), 0);

    // Every sector of the zone is read alone, so each failure counts one: 4096 unreadable sectors
    // in all.
    for (uint64_t sector = 0; sector < kZoneSectors; ++sector)
        ASSERT_EQ(handle->Read(static_cast<long long>(kZoneStart + sector * 512), buffer.data(), 512), -1) << sector;
    ASSERT_EQ(handle->Read(static_cast<long long>(kZoneStart + kZoneSectors * 512), buffer.data(), 512), 512)
        << "past the zone the disk reads";
    EXPECT_FALSE(handle->IsSourceGone());
    tagFILE_HANDLE_READ_INFO info;
    ASSERT_EQ(handle->GetReadInfo(&info), 0);
    EXPECT_EQ(info.unreadableSectors, kZoneSectors);
    EXPECT_EQ(info.sourceShrank, 0u);
    EXPECT_GE(zone->Probes(), 1u);
    // With 4096 failed reads, this allows at most 40 probes.
    EXPECT_LE(zone->Probes() * 100, kZoneSectors) << "at most one probe in a hundred failed reads";

    // From here on the loop expects the handle to call the source gone within 300 failed reads at
    // the zone's start.
    zone->Stop();
    unsigned failures = 0;
    while (!handle->IsSourceGone() && failures < kFailuresTillFound) {
        EXPECT_EQ(handle->Read(static_cast<long long>(kZoneStart), buffer.data(), 512), -1);
        ++failures;
    }
    EXPECT_TRUE(handle->IsSourceGone()) << "still taken as damaged after " << failures << " failed reads";
}

// ReadEx at 512 reads device byte 512 although the base offset is 1 MiB; RetryReadEx returns 512
// with a zero-filled buffer. Neither of them touches the read record, which stays at 0 because
// Read was never called.
TEST(FileHandle, ReadExIgnoresTheBaseOffsetAndRetryReadExGivesZeros)
{
    CTestFolder dir;
    ASSERT_TRUE(WriteFileBytes(dir.File("device.img"), 0, DeviceBytes()));
    CDRRefPtr<IDRFileHandle> handle = BindFile(dir.File("device.img"));
    handle->SetBaseOffsete(kMiB);
    auto* concrete = static_cast<CDRFileHandle*>(handle.Get());
    std::vector<uint8_t> buffer(512, 0xEE);
    ASSERT_EQ(concrete->ReadEx(512, buffer.data(), 512, 2), 512);
    EXPECT_EQ(std::memcmp(buffer.data(), DeviceBytes().data() + 512, 512), 0);
    EXPECT_EQ(concrete->RetryReadEx(512, buffer.data(), 512, 1, 0), 512);
    EXPECT_EQ(buffer, std::vector<uint8_t>(512, 0));
    tagFILE_HANDLE_READ_INFO info;
    ASSERT_EQ(handle->GetReadInfo(&info), 0);
    EXPECT_EQ(info.lastPosition, 0);
    EXPECT_EQ(info.lastLength, 0u);
}

}  // namespace
