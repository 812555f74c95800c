/*
 * Tests the handle that reads a disk or image by path: a contract that it and the memory handle
 * both keep, then its read record (last position and length, unreadable sectors, a source that
 * shrank or went), how probes tell a device that is gone from a damaged one, and how Open binds
 * only the medium it first opened, whether named by catalog name, loop node or path. Most tests
 * write DeviceBytes() to an image and bind it with BindFile, which gives the handle a holder of
 * the descriptor and a size. Failures are injected by passing the handle holders that fail reads
 * through SetHandle, or by truncating the image, attaching loop devices and ending FUSE mounts.
 * The last tests run reads against each other and against Close.
 */
#include "Scaner/CDRFileHandle.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <future>
#include <memory>
#include <random>
#include <thread>

#include "Common/CDRRefPtr.h"
#include "DiskImageTools.h"
#include "FailingReadHolder.h"
#include "FakeDiskCatalog.h"
#include "FakeDiskTree.h"
#include "MemoryFileHandle.h"
#include "ScopedEnv.h"
#include "TarskBased/TarskErrors.h"
#include "TarskBased/TarskTime.h"
#include "blockio/BlockIo.h"
#include "diskarb/DiskCatalog.h"
#include "vessgrid/vessgrid.h"

using namespace NORV;

namespace {

constexpr uint64_t kMiB = 1024 * 1024;
// 3 MiB + 1536 = 3147264 bytes, 6147 whole sectors, so the device's end falls inside a MiB and
// away from any MiB boundary.
constexpr size_t kDeviceBytes = 3 * kMiB + 1536;  // not a whole number of MiB

// The generator is seeded with 42, so every call gives the same bytes for a given size, and the
// shorter of two calls is a prefix of the longer one.
std::vector<uint8_t> PatternBytes(size_t size)
{
    std::vector<uint8_t> bytes(size);
    std::mt19937 random(42);
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
    return bytes;
}

const std::vector<uint8_t>& DeviceBytes()
{
    // Built once on first use; every test compares against this same vector.
    static const std::vector<uint8_t> bytes = PatternBytes(kDeviceBytes);
    return bytes;
}

// Reads the process-wide exception record, which keeps whatever was recorded last until it is
// cleared.
int RecordedCode() { return GetTarskException()->GetExceptionCode(); }

// A handle over an image file, bound as the device open task binds one.
CDRRefPtr<IDRFileHandle> BindFile(const std::string& path, unsigned int bytesPerSector = 512)
{
    CDRRefPtr<IDRFileHandle> handle = CDRRefPtr<IDRFileHandle>::Adopt(CreateFileHandle(path.c_str()));
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    CDRRefPtr<IDRRealFileHandle> holder = CDRRefPtr<IDRRealFileHandle>::Adopt(CreateRealFileHandle(fd));
    NORV_DEVICE_INFORMATION geometry;
    geometry.bytesPerSector = bytesPerSector;
    // SetHandle takes its own reference to the holder, as the reference count checked in a test
    // below shows, so the local reference can go when this returns; only the sector size of the
    // geometry is set, and it is what GetFileHandleInfo later reports.
    handle->SetHandle(holder.Get(), &geometry, sizeof(geometry));
    // The size is the pattern's length, which is what the file was written with.
    handle->SetSize(static_cast<long long>(DeviceBytes().size()));
    return handle;
}

// The contract every IDRFileHandle keeps, run over the real handle on a file
// and over the memory handle that tests of its readers use.
class HandleContract : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override
    {
        // The image is written for both parameters, although only the file case reads it.
        ASSERT_TRUE(WriteFileBytes(m_dir.File("device.img"), 0, DeviceBytes()));
        if (GetParam() == "file")
            m_handle = BindFile(m_dir.File("device.img"));
        else
            m_handle = CMemoryFileHandle::Make(DeviceBytes());
    }

    CTestFolder m_dir;
    CDRRefPtr<IDRFileHandle> m_handle;
};

TEST_P(HandleContract, ReadsTheDeviceBytesAtManyOffsetsAndLengths)
{
    // One row: the base offset set before the read, the offset given to Read, the length asked and
    // the count Read must return, -1 when it returns nothing.
    struct Case {
        const char* why;
        long long baseOffset;
        long long offset;
        unsigned int length;
        int expected;  // count returned; -1 for nothing
    };
    const long long end = static_cast<long long>(kDeviceBytes);
    const long long base = static_cast<long long>(kMiB);
    const Case kCases[] = {
        {"first sector", 0, 0, 512, 512},
        {"odd offset and length", 0, 511, 3, 3},
        {"across a MiB boundary", 0, kMiB - 7, 4096, 4096},
        {"two MiB at once", 0, 4096, 2 * kMiB, 2 * kMiB},
        {"last sector", 0, end - 512, 512, 512},
        {"over the end: short", 0, end - 100, 512, 100},
        {"4096 of which 2048 exist", 0, end - 2048, 4096, 2048},
        {"at the end", 0, end, 512, -1},
        {"past the end", 0, end + 4096, 512, -1},
        {"nothing asked", 0, 0, 0, 0},
        {"nothing asked at the end", 0, end, 0, 0},
        {"base offset of 1 MiB", base, base + 512, 1024, 1024},
        {"base offset, last sector", base, base + end - 512, 512, 512},
        {"base offset, before the device", base, base - 512, 512, -1},
    };
    // The base offset is set anew for every row, so rows do not depend on one another.
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        m_handle->SetBaseOffsete(c.baseOffset);
        // One byte more than asked, filled with 0xEE, to catch any write past the length.
        std::vector<uint8_t> buffer(c.length + 1, 0xEE);
        ASSERT_EQ(m_handle->Read(c.offset, buffer.data(), c.length), c.expected);
        if (c.expected > 0) {
            // The device position is the offset minus the base offset; with a base of 1 MiB,
            // offset base + 512 reads device byte 512.
            const size_t position = static_cast<size_t>(c.offset - c.baseOffset);
            EXPECT_EQ(std::memcmp(buffer.data(), DeviceBytes().data() + position, static_cast<size_t>(c.expected)), 0);
        }
        EXPECT_EQ(buffer[c.length], 0xEE) << "nothing written past the length asked";
        if (c.offset < c.baseOffset) continue;  // no position to record
        tagFILE_HANDLE_READ_INFO info;
        ASSERT_EQ(m_handle->GetReadInfo(&info), 0);
        EXPECT_EQ(info.lastPosition, c.offset - c.baseOffset);
        // lastLength is the length asked, not the count returned: the over-the-end row records 512
        // although it read 100.
        EXPECT_EQ(info.lastLength, c.length);
    }
}

TEST_P(HandleContract, OffsetsThatNameNoDevicePositionFailWithoutWrapping)
{
    struct Case {
        const char* why;
        long long baseOffset;
        long long offset;
    };
    // Each row's offset minus its base offset overflows long long, for example LLONG_MIN + 1 - 1
    // MiB; the read must fail and leave the buffer as it was, not wrap round to some device
    // position.
    const long long base = static_cast<long long>(kMiB);
    const Case kCases[] = {
        {"far below the base offset", base, LLONG_MIN + 1},
        {"far above a negative base offset", -base, LLONG_MAX - 1},
        {"the largest offset", 0, LLONG_MAX},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        m_handle->SetBaseOffsete(c.baseOffset);
        std::vector<uint8_t> buffer(512, 0xEE);
        EXPECT_EQ(m_handle->Read(c.offset, buffer.data(), 512), -1);
        EXPECT_EQ(buffer, std::vector<uint8_t>(512, 0xEE));
    }
}

TEST_P(HandleContract, ReportsItsGeometry)
{
    NORV_DEVICE_INFORMATION geometry;
    // 47 bytes are refused and 48 accepted, so the record needs at least 48; a null buffer is
    // refused whatever size it claims.
    EXPECT_EQ(m_handle->GetFileHandleInfo(&geometry, 47), -1);
    EXPECT_EQ(m_handle->GetFileHandleInfo(nullptr, 48), -1);
    ASSERT_EQ(m_handle->GetFileHandleInfo(&geometry, 48), 0);
    EXPECT_EQ(geometry.bytesPerSector, 512u);
    EXPECT_EQ(m_handle->GetInterface("IDRFileHandleInterface"), static_cast<void*>(m_handle.Get()));
}

// "file" binds the image through BindFile, "memory" serves the same bytes from a
// CMemoryFileHandle.
INSTANTIATE_TEST_SUITE_P(Handles, HandleContract, ::testing::Values("file", "memory"));

// The memory handle stands in for damaged and short devices in the tests of
// everything that reads through a handle.
TEST(MemoryFileHandle, InjectedFailuresAndShortReads)
{
    CDRRefPtr<CMemoryFileHandle> handle = CMemoryFileHandle::Make(DeviceBytes());
    // Any read that touches [4096, 4608) fails, and nothing is served at or past 8192.
    handle->FailReadsTouching(4096, 512);
    handle->StopReadsAt(8192);
    struct Case {
        const char* why;
        long long offset;
        unsigned int length;
        int expected;
    };
    // The stop row returns 8192 - 8000 = 192 bytes; the rows that touch the failing sector fail
    // whole, even when most of what they ask lies outside it.
    const Case kCases[] = {
        {"ends right before the failing sector", 0, 4096, 4096},
        {"touches the failing sector", 3584, 1024, -1},
        {"starts inside it", 4096 + 100, 10, -1},
        {"starts right after it", 4608, 512, 512},
        {"runs over the stop", 8000, 512, 192},
        {"starts at the stop", 8192, 512, -1},
        {"starts past the stop", 9000, 512, -1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        std::vector<uint8_t> buffer(c.length, 0xEE);
        ASSERT_EQ(handle->Read(c.offset, buffer.data(), c.length), c.expected);
        if (c.expected > 0) {
            EXPECT_EQ(std::memcmp(buffer.data(), DeviceBytes().data() + c.offset, static_cast<size_t>(c.expected)), 0);
        }
    }
    // Reads() keeps failed reads too: seven rows, seven entries.
    EXPECT_EQ(handle->Reads().size(), std::size(kCases)) << "every read is seen";
}

// An unbound handle answers with its default records; the filled buffer shows that every checked
// field of the geometry record was written.
TEST(FileHandle, FreshHandleHasTheInitialRecords)
{
    CDRRefPtr<IDRFileHandle> handle = CDRRefPtr<IDRFileHandle>::Adopt(CreateFileHandle("/dev/disk9"));
    ASSERT_TRUE(handle);
    char byte = 0;
    EXPECT_EQ(handle->Read(0, &byte, 1), -1);
    EXPECT_EQ(handle->GetSize(), 0);
    EXPECT_EQ(handle->GetHandle(), nullptr);
    unsigned char raw[sizeof(NORV_DEVICE_INFORMATION)];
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
    // The handle answers the reference and unknown interfaces, the unknown one with itself, but
    // not the interface of the real-file holder it binds.
    EXPECT_NE(handle->GetInterface("IDRReferenceInterface"), nullptr);
    EXPECT_EQ(handle->GetInterface("IDRUnknownInterface"), static_cast<void*>(handle.Get()));
    EXPECT_EQ(handle->GetInterface("IDRRealFileHandleInterface"), nullptr);
    EXPECT_EQ(RecordedCode(), TarskBased::kErrGeneral);
}

TEST(FileHandle, NullPathGivesNoHandle)
{
    // Cleared so the bad-pointer code can only come from the null path.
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
    ASSERT_EQ(handle->Read(4096, buffer.data(), 512), 512);

    // A null buffer fails before anything is recorded: lastPosition keeps the 4096 of the read
    // before.
    EXPECT_EQ(handle->Read(8192, nullptr, 512), -1);
    tagFILE_HANDLE_READ_INFO info;
    ASSERT_EQ(handle->GetReadInfo(&info), 0);
    EXPECT_EQ(info.lastPosition, 4096) << "a null buffer leaves the record as it was";

    GetTarskException()->Clear();
    // A read that starts exactly at the end fails with kErrEndOfFile, yet its position is recorded
    // and no sector counts as unreadable.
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
    // Half the device size, the length the image is truncated to.
    const long long half = static_cast<long long>(kDeviceBytes / 2);
    for (const tagShrinkCase& c : kCases) {
        SCOPED_TRACE(c.why);
        CTestFolder dir;
        const std::string path = dir.File("device.img");
        ASSERT_TRUE(WriteFileBytes(path, 0, DeviceBytes()));
        CDRRefPtr<IDRFileHandle> handle = BindFile(path);
        std::vector<uint8_t> buffer(8192);
        tagFILE_HANDLE_READ_INFO info;
        // Asking 8192 bytes 4096 before the end returns 4096, the device's own end, which must
        // leave sourceShrank at 0.
        ASSERT_EQ(handle->Read(static_cast<long long>(kDeviceBytes) - 4096, buffer.data(), 8192), 4096);
        ASSERT_EQ(handle->GetReadInfo(&info), 0);
        EXPECT_EQ(info.sourceShrank, 0u) << "the device's own end is no shrink";

        ASSERT_EQ(::truncate(path.c_str(), half), 0);
        // From 512 before the cut, 4096 asked, only 512 come back.
        if (c.readAcrossTheCut) EXPECT_EQ(handle->Read(half - 512, buffer.data(), 4096), 512);
        if (c.mendBeforeTheRecord) ASSERT_EQ(::truncate(path.c_str(), static_cast<long long>(kDeviceBytes)), 0);
        if (c.closeBeforeTheRecord) ASSERT_EQ(handle->Close(), 0);
        // The first record tells of a shrink that was met or that the size still shows; the second
        // tells again only while the image is still short.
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
    // Leaves a readable page followed by an unmapped one; on an mmap failure Ready() is false and
    // the test stops.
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
    // Only the first page is still mapped by the time this runs.
    ~CMemoryWithAHole()
    {
        if (m_bytes != nullptr) ::munmap(m_bytes, m_page);
    }
    // The page's address doubles as the offset to read in /proc/self/mem.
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
    // Two pages asked, one returned: the read gives back what it got before the hole and records
    // kErrFileSystemCall with the errno text.
    ASSERT_EQ(handle->Read(memory.Position(), buffer.data(), static_cast<unsigned>(2 * page)), static_cast<int>(page));
    EXPECT_EQ(std::memcmp(buffer.data(), DeviceBytes().data(), page), 0);
    EXPECT_EQ(RecordedCode(), TarskBased::kErrFileSystemCall);
    EXPECT_NE(std::string(GetTarskException()->GetExceptionMsg()).find("file_read error: errno: "), std::string::npos);

    EXPECT_EQ(handle->Read(memory.Position() + static_cast<long long>(page), buffer.data(), 1024), -1);
    tagFILE_HANDLE_READ_INFO info;
    ASSERT_EQ(handle->GetReadInfo(&info), 0);
    // A two-sector read that failed cannot say which sector is bad, so it adds none.
    EXPECT_EQ(info.unreadableSectors, 0u) << "a failed read of several sectors does not say which are bad";

    EXPECT_EQ(handle->Read(memory.Position() + static_cast<long long>(page), buffer.data(), 512), -1);
    EXPECT_EQ(handle->Read(memory.Position() + static_cast<long long>(page) + 512, buffer.data(), 100), -1);
    ASSERT_EQ(handle->GetReadInfo(&info), 0);
    // Sector-sized reads that failed alone count one each, 2 here; AddUnreadableSectors then
    // raises the count to 7.
    EXPECT_EQ(info.unreadableSectors, 2u) << "each sector whose read alone failed";

    handle->AddUnreadableSectors(5);
    ASSERT_EQ(handle->GetReadInfo(&info), 0);
    EXPECT_EQ(info.unreadableSectors, 7u) << "and those a reader passed over in a damaged zone";
}

// A block device ends where a read meets nothing more, as an image file does.
TEST(FileHandle, ReadsOfABlockDeviceStopAtItsEnd)
{
    // Attaching a loop device needs root; without it the test is skipped, not failed.
    if (!CAttachedLoop::Available()) GTEST_SKIP() << "loop devices need root and /dev/loop-control";
    CTestFolder dir;
    ASSERT_TRUE(WriteFileBytes(dir.File("device.img"), 0, DeviceBytes()));
    CAttachedLoop loop(dir.File("device.img"));
    if (loop.Node().empty()) GTEST_SKIP() << "no loop device could be attached";
    CDRRefPtr<IDRFileHandle> handle = CDRRefPtr<IDRFileHandle>::Adopt(CreateFileHandle(loop.Node().c_str()));
    handle->Open();
    // GetHandle hands out a reference of its own; Adopt takes it over so it is released at the end
    // of the statement.
    ASSERT_NE(CDRRefPtr<IDRRealFileHandle>::Adopt(handle->GetHandle()).Get(), nullptr);

    struct Case {
        const char* why;
        long long offset;
        unsigned int length;
        int expected;
    };
    const long long end = static_cast<long long>(kDeviceBytes);
    // The image is a whole number of sectors, so the loop device is exactly kDeviceBytes long; one
    // MiB asked 4096 before the end returns 4096.
    const Case kCases[] = {
        {"whole device at once", 0, static_cast<unsigned>(kDeviceBytes), static_cast<int>(kDeviceBytes)},
        {"last sector", end - 512, 512, 512},
        {"one MiB over the end", end - 4096, static_cast<unsigned>(kMiB), 4096},
        {"at the end", end, 512, -1},
        {"past the end", end + 512, 512, -1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        std::vector<uint8_t> buffer(c.length, 0xEE);
        GetTarskException()->Clear();
        ASSERT_EQ(handle->Read(c.offset, buffer.data(), c.length), c.expected);
        if (c.expected > 0) {
            EXPECT_EQ(std::memcmp(buffer.data(), DeviceBytes().data() + c.offset, static_cast<size_t>(c.expected)), 0);
        } else {
            // At and past the end a block device records kErrEndOfFile, just as an image file
            // does.
            EXPECT_EQ(RecordedCode(), TarskBased::kErrEndOfFile);
        }
    }
    tagFILE_HANDLE_READ_INFO info;
    ASSERT_EQ(handle->GetReadInfo(&info), 0);
    EXPECT_EQ(info.unreadableSectors, 0u) << "the end of the device is no damage";
}

// A device that no longer answers is not a damaged disk: its reads are not
// counted as unreadable sectors, every read record says the source went,
// and nothing more is read from it, even where its descriptor reads again.
// A failed read alone does not tell: the first sector read well, read again
// past the caches, does (a disk whose controller hung keeps its size).
TEST(FileHandle, ADeviceThatNoLongerAnswersIsGoneNotDamaged)
{
    using eProbe = CFailingReadHolder::eProbe;
    // One row: the errno the failing holder gives, whether its probe reads answer, and whether the
    // handle must find the source gone.
    struct tagGoneCase {
        const char* why;
        int error;
        eProbe probe;
        bool gone;
    };
    // clang-format off
    const tagGoneCase kCases[] = {
        {"the device is gone", ENODEV, eProbe::kFails, true},
        {"no such device or address", ENXIO, eProbe::kFails, true},
        {"gone, whatever a probe would say", ENODEV, eProbe::kAnswers, true},
        {"stopped answering, its size kept", EIO, eProbe::kFails, true},
        {"the file system behind an image ended", ENOTCONN, eProbe::kFails, true},
        {"an unreadable place on a disk still there", EIO, eProbe::kAnswers, false},
        {"the probe decides, not the error's name", ENOTCONN, eProbe::kAnswers, false},
    };
    // clang-format on
    for (const tagGoneCase& c : kCases) {
        SCOPED_TRACE(c.why);
        CTestFolder dir;
        const std::string image = dir.File("device.img");
        ASSERT_TRUE(WriteFileBytes(image, 0, DeviceBytes()));
        CDRRefPtr<IDRFileHandle> handle = BindFile(image);
        std::vector<uint8_t> buffer(512);
        ASSERT_EQ(handle->Read(0, buffer.data(), 512), 512) << "a sector read well first";
        // The holder that reads well is kept so it can be bound again at the end of the row.
        CDRRefPtr<IDRRealFileHandle> answering = CDRRefPtr<IDRRealFileHandle>::Adopt(handle->GetHandle());
        CDRRefPtr<IDRRealFileHandle> failing = CDRRefPtr<IDRRealFileHandle>::Adopt(
            new CFailingReadHolder(::open(image.c_str(), O_RDONLY | O_CLOEXEC), c.error, 0, c.probe));
        // From here every read fails with the row's errno, after a sector was read well.
        ASSERT_EQ(handle->SetHandle(failing.Get(), nullptr, 0), 0);

        const std::string log = dir.File("recovery.log");
        ASSERT_TRUE(GetTarskLogger()->Open(log.c_str(), 0));
        GetTarskLogger()->SetLevel(0, 1);
        // Two failed one-sector reads: on a disk still there they count as 2 unreadable sectors,
        // on a gone one as none.
        EXPECT_EQ(handle->Read(4096, buffer.data(), 512), -1);
        EXPECT_EQ(handle->Read(8192, buffer.data(), 512), -1);
        GetTarskLogger()->Close();
        EXPECT_EQ(handle->IsSourceGone(), c.gone);
        const std::vector<uint8_t> logged = ReadFileBytes(log, 0, 4096);
        const std::string text(logged.begin(), logged.end());
        // The log must say "stopped answering" when the source is gone, and say it only once for
        // the two failed reads.
        const size_t said = text.find("stopped answering");
        EXPECT_EQ(said != std::string::npos, c.gone) << text;
        if (said != std::string::npos) {
            EXPECT_EQ(text.find("stopped answering", said + 1), std::string::npos) << "once";
        }
        // Two records in a row: sourceGone and sourceShrank stay set on both, since a scan the
        // loss cut short is not whole.
        for (int record = 0; record < 2; ++record) {
            tagFILE_HANDLE_READ_INFO info;
            ASSERT_EQ(handle->GetReadInfo(&info), 0);
            EXPECT_EQ(info.sourceGone, c.gone ? 1u : 0u);
            EXPECT_EQ(info.sourceShrank, c.gone ? 1u : 0u) << "record " << record << ": the scan it cut is not whole";
            EXPECT_EQ(info.unreadableSectors, c.gone ? 0u : 2u);
        }
        // The answering holder comes back: a handle found gone still refuses the read, while a
        // damaged one reads the sector.
        ASSERT_EQ(handle->SetHandle(answering.Get(), nullptr, 0), 0);
        EXPECT_EQ(handle->Read(4096, buffer.data(), 512), c.gone ? -1 : 512) << "read again";
    }
}

// Before any sector was read well, the device's first, middle and last
// sectors are asked: one that answers is enough.
TEST(FileHandle, AFirstReadThatFailsAsksAFewSectorsSpreadOverTheDevice)
{
    // The offset of the last whole sector; damage up to it leaves that sector to answer a probe.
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
        // The damaged holder goes in before any read through this handle, so the read below is the
        // handle's first.
        ASSERT_EQ(handle->SetHandle(damaged.Get(), nullptr, 0), 0);
        std::vector<uint8_t> buffer(512);
        EXPECT_EQ(handle->Read(0, buffer.data(), 512), -1);
        EXPECT_EQ(handle->IsSourceGone(), c.gone);
    }
}

// A damaged zone of thousands of sectors read one by one is damage, counted,
// and costs a few probes, not one a sector; a device that stops answering
// after it is found gone within a bounded number of further failed reads.
TEST(FileHandle, ADamagedZoneIsCountedWithFewProbesAndAStopAfterItIsFound)
{
    // A 2 MiB zone of 4096 sectors starting at 512 KiB; 300 is the bound on failed reads after
    // Stop.
    constexpr uint64_t kZoneStart = 512 * 1024;
    constexpr uint64_t kZoneSectors = 4096;
    constexpr unsigned kFailuresTillFound = 300;
    CTestFolder dir;
    const std::string image = dir.File("device.img");
    ASSERT_TRUE(WriteFileBytes(image, 0, DeviceBytes()));
    CDRRefPtr<IDRFileHandle> handle = BindFile(image);
    std::vector<uint8_t> buffer(512);
    // A sector read well first, so the zone's failures are not taken for a first read that failed.
    ASSERT_EQ(handle->Read(0, buffer.data(), 512), 512);
    auto* zone = new CDamagedRangeHolder(::open(image.c_str(), O_RDONLY | O_CLOEXEC), kZoneStart,
                                         kZoneStart + kZoneSectors * 512);
    const auto held = CDRRefPtr<IDRRealFileHandle>::Adopt(zone);
    ASSERT_EQ(handle->SetHandle(held.Get(), nullptr, 0), 0);

    // Sector by sector through the zone: each read fails alone and counts one unreadable sector.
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
    // 4096 failed reads with at most one probe a hundred allow 40 probes.
    EXPECT_LE(zone->Probes() * 100, kZoneSectors) << "at most one probe in a hundred failed reads";

    // After Stop, failed reads at the zone's start must get the source found gone within 300 of
    // them.
    zone->Stop();
    unsigned failures = 0;
    while (!handle->IsSourceGone() && failures < kFailuresTillFound) {
        EXPECT_EQ(handle->Read(static_cast<long long>(kZoneStart), buffer.data(), 512), -1);
        ++failures;
    }
    EXPECT_TRUE(handle->IsSourceGone()) << "still taken as damaged after " << failures << " failed reads";
}

// A block device whose size now reads 0 has lost its medium: a read that
// fails, or that meets an end before the size it had, finds it gone, even
// where a probe would answer.
TEST(FileHandle, ABlockDeviceWhoseSizeWentToZeroIsGone)
{
    if (!CAttachedLoop::Available()) GTEST_SKIP() << "loop devices need root and /dev/loop-control";
    struct tagCase {
        const char* why;
        // 0 makes the failing holder's reads meet an end instead of failing with an errno.
        int error;  // 0: the read meets an end
    };
    // clang-format off
    const tagCase kCases[] = {
        {"the read fails", EIO},
        {"the read meets an end early", 0},
    };
    // clang-format on
    for (const tagCase& c : kCases) {
        SCOPED_TRACE(c.why);
        CTestFolder dir;
        const std::string image = dir.File("device.img");
        ASSERT_TRUE(WriteFileBytes(image, 0, DeviceBytes()));
        CAttachedLoop loop(image);
        if (loop.Node().empty()) GTEST_SKIP() << "no loop device could be attached";
        CDRRefPtr<IDRFileHandle> handle = CDRRefPtr<IDRFileHandle>::Adopt(CreateFileHandle(loop.Node().c_str()));
        handle->Open();
        const auto held = CDRRefPtr<IDRRealFileHandle>::Adopt(handle->GetHandle());
        ASSERT_NE(held.Get(), nullptr);
        // The device's present size is taken as the size it had, to compare with later.
        ASSERT_TRUE(handle->TakeCurrentSize());
        // The first sector is read; every read after it meets what the row says.
        const auto failing = CDRRefPtr<IDRRealFileHandle>::Adopt(new CFailingReadHolder(
            ::dup(static_cast<int>(held->GetHandle())), c.error, 512, CFailingReadHolder::eProbe::kAnswers));
        ASSERT_EQ(handle->SetHandle(failing.Get(), nullptr, 0), 0);
        std::vector<uint8_t> buffer(512);
        // The first sector still reads, before the medium is lost.
        ASSERT_EQ(handle->Read(0, buffer.data(), 512), 512);

        ASSERT_EQ(::truncate(image.c_str(), 0), 0);
        // losetup -c makes the kernel measure the loop device again, after which its size reads 0.
        ASSERT_TRUE(RunTool({"losetup", "-c", loop.Node()})) << "the loop device is not measured again";
        ASSERT_EQ(blockio::DeviceSize(static_cast<int>(failing->GetHandle())), std::optional<uint64_t>(0));
        // The read fails although a probe would answer; the zero size makes the handle find the
        // device gone.
        EXPECT_EQ(handle->Read(4096, buffer.data(), 512), -1);
        EXPECT_TRUE(handle->IsSourceGone());
    }
}

// A real disk that stops answering: an image on a FUSE mount whose daemon
// then ends, read through a loop device (which the kernel keeps, with its
// size) or read directly. Reads fail from then on; the handle finds the
// device gone, not damaged, though the sector it read first may be cached.
TEST(FileHandle, ADeviceWhoseFileSystemEndedIsGoneThoughItKeepsItsSize)
{
    // throughLoop reads the image through a loop device attached for direct reads; otherwise the
    // handle opens the image file on the FUSE mount itself.
    struct tagCase {
        const char* why;
        bool throughLoop;
    };
    // clang-format off
    const tagCase kCases[] = {
        {"a loop device over the image", true},
        {"the image read directly", false},
    };
    // clang-format on
    for (const tagCase& c : kCases) {
        SCOPED_TRACE(c.why);
        CKillableFuseMount mount(64 * kMiB);
        if (mount.Path().empty()) GTEST_SKIP() << mount.Why();
        // The direct-read row runs without root, so loop availability is checked only for the loop
        // row.
        if (c.throughLoop && !CAttachedLoop::Available())
            GTEST_SKIP() << "loop devices need root and /dev/loop-control";
        const std::string image = mount.Path() + "/disk.img";
        ASSERT_TRUE(WriteFileBytes(image, 0, DeviceBytes()));
        std::unique_ptr<CAttachedLoop> loop;
        if (c.throughLoop) loop = std::make_unique<CAttachedLoop>(image, CAttachedLoop::eReads::kDirect);
        if (loop && loop->Node().empty()) GTEST_SKIP() << "no loop device could be attached";
        const std::string node = loop ? loop->Node() : image;
        CDRRefPtr<IDRFileHandle> handle = CDRRefPtr<IDRFileHandle>::Adopt(CreateFileHandle(node.c_str()));
        handle->Open();
        const auto held = CDRRefPtr<IDRRealFileHandle>::Adopt(handle->GetHandle());
        ASSERT_NE(held.Get(), nullptr);
        const int fd = static_cast<int>(held->GetHandle());
        ASSERT_TRUE(handle->TakeCurrentSize());
        std::vector<uint8_t> buffer(512);
        // A sector read well before the daemon ends, so later failures come after a good read.
        ASSERT_EQ(handle->Read(0, buffer.data(), 512), 512);

        ASSERT_TRUE(mount.Kill());
        // What was read or written before is no longer served from the cache.
        ::fdatasync(fd);
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        EXPECT_EQ(handle->Read(static_cast<long long>(kMiB), buffer.data(), 512), -1);
        EXPECT_TRUE(handle->IsSourceGone());
        tagFILE_HANDLE_READ_INFO info;
        ASSERT_EQ(handle->GetReadInfo(&info), 0);
        EXPECT_EQ(info.unreadableSectors, 0u);
        EXPECT_EQ(info.sourceGone, 1u);
        if (loop) {
            // The kernel keeps the loop device at its whole-sector size, 3147264 bytes here, so
            // only the probe can tell it is gone.
            EXPECT_EQ(blockio::DeviceSize(fd), std::optional<uint64_t>(kDeviceBytes / 512 * 512))
                << "the kernel keeps the device and its size";
        }
        // Closed inside the row, before the mount and loop objects of the row are destroyed.
        handle->Close();
    }
}

// A loop device detached and attached to another image at the same node
// keeps its device number; the handle binds only the medium it was opened on.
TEST(FileHandle, ReopenRefusesAnotherMediumAttachedAtTheSameNode)
{
    if (!CAttachedLoop::Available()) GTEST_SKIP() << "loop devices need root and /dev/loop-control";
    CTestFolder dir;
    ASSERT_TRUE(WriteFileBytes(dir.File("first.img"), 0, DeviceBytes()));
    ASSERT_TRUE(WriteFileBytes(dir.File("second.img"), 0, DeviceBytes()));
    auto first = std::make_unique<CAttachedLoop>(dir.File("first.img"));
    const std::string node = first->Node();
    if (node.empty()) GTEST_SKIP() << "no loop device could be attached";
    CDRRefPtr<IDRFileHandle> handle = CDRRefPtr<IDRFileHandle>::Adopt(CreateFileHandle(node.c_str()));
    handle->Open();
    ASSERT_NE(CDRRefPtr<IDRRealFileHandle>::Adopt(handle->GetHandle()).Get(), nullptr);
    // Closed, so the next Open binds again from the node.
    handle->Close();

    // The first image is detached; the second is asked for at the same node, which keeps its
    // device number.
    first.reset();
    const CAttachedLoop second(dir.File("second.img"), node);
    // Another attach may have taken the node first; then there is nothing to test.
    if (second.Node().empty()) GTEST_SKIP() << "another attach took " << node << " meanwhile";

    GetTarskException()->Clear();
    // Open returns 0 even when it binds nothing: the refusal shows as no holder and a kErrNotFound
    // record.
    EXPECT_EQ(handle->Open(), 0);
    EXPECT_EQ(CDRRefPtr<IDRRealFileHandle>::Adopt(handle->GetHandle()).Get(), nullptr) << "the other image at " << node;
    EXPECT_EQ(RecordedCode(), TarskBased::kErrNotFound);
}

TEST(FileHandle, SetHandleWithTheBoundHolderCopiesNoGeometry)
{
    CTestFolder dir;
    ASSERT_TRUE(WriteFileBytes(dir.File("device.img"), 0, DeviceBytes()));
    // Bound with 4096-byte sectors, so a geometry copied later would show as 512.
    CDRRefPtr<IDRFileHandle> handle = BindFile(dir.File("device.img"), 4096);
    CDRRefPtr<IDRRealFileHandle> bound = CDRRefPtr<IDRRealFileHandle>::Adopt(handle->GetHandle());
    ASSERT_TRUE(bound);
    // One reference is the handle's and one is the one GetHandle gave out.
    EXPECT_EQ(dynamic_cast<IDRReference*>(bound.Get())->GetCount(), 2) << "the handle's and ours";
    NORV_DEVICE_INFORMATION other;
    other.bytesPerSector = 512;
    // The same holder again: the 512-byte geometry passed with it is not copied, and 4096 stays.
    EXPECT_EQ(handle->SetHandle(bound.Get(), &other, sizeof(other)), 0);
    NORV_DEVICE_INFORMATION g;
    ASSERT_EQ(handle->GetFileHandleInfo(&g, sizeof(g)), 0);
    EXPECT_EQ(g.bytesPerSector, 4096u);

    // A claimed size above the record's copies the record only.
    std::vector<uint8_t> oversized(4096, 0);
    std::memcpy(oversized.data(), &other, sizeof(other));
    // A holder of descriptor -1 is enough here, since nothing is read through it.
    CDRRefPtr<IDRRealFileHandle> fresh = CDRRefPtr<IDRRealFileHandle>::Adopt(CreateRealFileHandle(-1));
    EXPECT_EQ(handle->SetHandle(fresh.Get(), oversized.data(), 4096), 0);
    ASSERT_EQ(handle->GetFileHandleInfo(&g, sizeof(g)), 0);
    EXPECT_EQ(g.bytesPerSector, 512u);
}

TEST(FileHandle, CloseLetsTheDescriptorGoWithItsLastHolder)
{
    CTestFolder dir;
    ASSERT_TRUE(WriteFileBytes(dir.File("device.img"), 0, DeviceBytes()));
    CDRRefPtr<IDRFileHandle> handle = BindFile(dir.File("device.img"));
    CDRRefPtr<IDRRealFileHandle> kept = CDRRefPtr<IDRRealFileHandle>::Adopt(handle->GetHandle());
    const int fd = static_cast<int>(kept->GetHandle());
    // Close drops the handle's holder and later reads fail, but the descriptor stays open while
    // our reference lasts.
    EXPECT_EQ(handle->Close(), 0);
    EXPECT_EQ(handle->GetHandle(), nullptr);
    char byte = 0;
    EXPECT_EQ(handle->Read(0, &byte, 1), -1);
    EXPECT_NE(::fcntl(fd, F_GETFD), -1) << "still held by us";
    kept.Reset();
    // Releasing the last reference closes the descriptor, so fcntl on it fails.
    EXPECT_EQ(::fcntl(fd, F_GETFD), -1) << "closed with its last holder";
}

TEST(FileHandle, DescriptorZeroIsADescriptor)
{
    CTestFolder dir;
    ASSERT_TRUE(WriteFileBytes(dir.File("device.img"), 0, DeviceBytes()));
    // Standard input is saved and closed so that the next open gets descriptor 0.
    const int savedInput = ::dup(0);
    ASSERT_GE(savedInput, 0);
    ::close(0);
    const int fd = ::open(dir.File("device.img").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(fd, 0);
    {
        CDRRefPtr<IDRFileHandle> handle = CDRRefPtr<IDRFileHandle>::Adopt(CreateFileHandle("device"));
        // The holder owns descriptor 0 and must read through it like any other.
        CDRRefPtr<IDRRealFileHandle> holder = CDRRefPtr<IDRRealFileHandle>::Adopt(CreateRealFileHandle(0));
        handle->SetHandle(holder.Get(), nullptr, 0);
        std::vector<uint8_t> buffer(512);
        EXPECT_EQ(handle->Read(512, buffer.data(), 512), 512);
        EXPECT_EQ(std::memcmp(buffer.data(), DeviceBytes().data() + 512, 512), 0);
    }
    // The holder closed descriptor 0 when it was released; standard input is then put back from
    // the saved copy.
    EXPECT_EQ(::fcntl(0, F_GETFD), -1) << "the holder closed the descriptor it owned";
    ASSERT_EQ(::dup2(savedInput, 0), 0);
    ::close(savedInput);
}

TEST(FileHandle, OpenMapsDiskNamesToTheirNodes)
{
    CTestFolder dir;
    const std::string image = dir.File("disk.img");
    ASSERT_TRUE(WriteFileBytes(image, 0, DeviceBytes()));
    // A fake catalog that lists the one image under a system-style disk name.
    std::shared_ptr<CFakeDiskCatalog> catalog = CFakeDiskCatalog::Make({image});
    const std::string name = catalog->DiskNameOf(image);
    ASSERT_EQ(name, "/dev/disk0");

    CDRRefPtr<IDRFileHandle> handle =
        CDRRefPtr<IDRFileHandle>::Adopt(new CDRFileHandle(name.c_str(), catalog->Source()));
    EXPECT_EQ(handle->Open(), 0);
    ASSERT_NE(CDRRefPtr<IDRRealFileHandle>::Adopt(handle->GetHandle()).Get(), nullptr);
    std::vector<uint8_t> buffer(4096);
    ASSERT_EQ(handle->Read(kMiB, buffer.data(), 4096), 4096);
    EXPECT_EQ(std::memcmp(buffer.data(), DeviceBytes().data() + kMiB, 4096), 0);
    // The handle keeps the name it was given, not the image path the catalog led to.
    EXPECT_EQ(static_cast<CDRFileHandle*>(handle.Get())->GetDevicePath(), name);
}

// A listed image opens through the one descriptor the catalog holds for it:
// once the name leads to another file, every new snapshot still opens the
// first one, never the file the name now names.
TEST(FileHandle, AListedImageOpensTheFileItsNameLedToWhenListed)
{
    CTestFolder dir;
    const std::string listed = dir.File("listed.img"), later = dir.File("later.img");
    ASSERT_TRUE(WriteFileBytes(listed, 0, DeviceBytes()));
    ASSERT_TRUE(WriteFileBytes(later, 0, std::vector<uint8_t>(kDeviceBytes, 0xEE)));
    const std::string entry = dir.File("entry.img");
    // The listed entry is a symlink, which is pointed at the other file only after the catalog's
    // roots are taken.
    ASSERT_EQ(::symlink(listed.c_str(), entry.c_str()), 0);
    CScopedEnv env;
    // The entry is listed through the environment; the two user-id variables are unset for the
    // test.
    env.Set("TOLVAREC_DISK_IMAGES", entry.c_str());
    env.Set("SUDO_UID", nullptr);
    env.Set("PKEXEC_UID", nullptr);
    const CFakeDiskTree tree(dir.File("tree"));
    diskarb::CatalogRoots roots = tree.Roots();
    roots.images = diskarb::CatalogRoots::System().images;
    ASSERT_EQ(::unlink(entry.c_str()), 0);
    ASSERT_EQ(::symlink(later.c_str(), entry.c_str()), 0);

    // A snapshot source: each call builds a new catalog from the same roots, and every one of them
    // must still open listed.img.
    const diskarb::DiskCatalogSource snapshots = [roots] {
        return std::make_shared<const diskarb::CDiskCatalog>(roots);
    };
    CDRRefPtr<IDRFileHandle> handle = CDRRefPtr<IDRFileHandle>::Adopt(new CDRFileHandle("/dev/disk0", snapshots));
    EXPECT_EQ(handle->Open(), 0);
    ASSERT_NE(CDRRefPtr<IDRRealFileHandle>::Adopt(handle->GetHandle()).Get(), nullptr);
    std::vector<uint8_t> buffer(4096);
    ASSERT_EQ(handle->Read(kMiB, buffer.data(), 4096), 4096);
    // later.img is all 0xEE, so reading the pattern proves listed.img was opened.
    EXPECT_EQ(std::memcmp(buffer.data(), DeviceBytes().data() + kMiB, 4096), 0) << "the listed file's bytes";
}

// Disks are numbered anew when one comes or goes: after a reconnect the
// handle's name may stand for another disk, which it does not bind; it finds
// its own disk under its new name, and binds nothing once that disk is gone.
TEST(FileHandle, ReopenOfARenumberedDiskFindsItsOwnDiskOrNone)
{
    CTestFolder dir;
    const std::string first = dir.File("first.img"), second = dir.File("second.img"), third = dir.File("third.img");
    ASSERT_TRUE(WriteFileBytes(first, 0, DeviceBytes()));
    ASSERT_TRUE(WriteFileBytes(second, 0, PatternBytes(8192)));
    ASSERT_TRUE(WriteFileBytes(third, 0, std::vector<uint8_t>(8192, 0x33)));
    // One row: the images offered after the handle closed, and whether the handle's own disk,
    // second.img, is among them.
    struct tagCase {
        const char* why;
        std::vector<std::string> offered;
        bool found;
    };
    const tagCase kCases[] = {
        {"the disk before it went away and came back", {second, first}, true},
        {"the disk before it went away", {second}, true},
        {"a disk came before it", {third, first, second}, true},
        {"it went and another took its number", {first, third}, false},
    };
    for (const tagCase& c : kCases) {
        SCOPED_TRACE(c.why);
        // The catalog lists first and second, so /dev/disk1 stands for second.img when the handle
        // first opens.
        std::shared_ptr<CFakeDiskCatalog> catalog = CFakeDiskCatalog::Make({first, second});
        CDRRefPtr<IDRFileHandle> handle =
            CDRRefPtr<IDRFileHandle>::Adopt(new CDRFileHandle("/dev/disk1", catalog->Source()));
        EXPECT_EQ(handle->Open(), 0);
        ASSERT_NE(CDRRefPtr<IDRRealFileHandle>::Adopt(handle->GetHandle()).Get(), nullptr);

        handle->Close();
        // The new list renumbers the disks; the handle has to find second.img under whatever name
        // it now has.
        catalog->Offer(c.offered);
        GetTarskException()->Clear();
        EXPECT_EQ(handle->Open(), 0);
        if (c.found) {
            ASSERT_NE(CDRRefPtr<IDRRealFileHandle>::Adopt(handle->GetHandle()).Get(), nullptr);
            std::vector<uint8_t> buffer(4096);
            ASSERT_EQ(handle->Read(0, buffer.data(), 4096), 4096);
            EXPECT_EQ(std::memcmp(buffer.data(), PatternBytes(8192).data(), 4096), 0) << "the second disk's bytes";
        } else {
            // With second.img gone, the disk now named /dev/disk1 is refused and kErrNotFound
            // recorded.
            EXPECT_EQ(CDRRefPtr<IDRRealFileHandle>::Adopt(handle->GetHandle()).Get(), nullptr);
            EXPECT_EQ(RecordedCode(), TarskBased::kErrNotFound);
        }
    }
}

TEST(FileHandle, OpenOfWhatNeverOpensGivesUpAfterSixTries)
{
    // Neither a missing file nor a slice without a node of its own falls back
    // to another node.
    for (const char* path : {"/no/such/device", "/dev/disk0s77"}) {
        SCOPED_TRACE(path);
        CDRRefPtr<IDRFileHandle> handle = CDRRefPtr<IDRFileHandle>::Adopt(CreateFileHandle(path));
        // Six tries with a 200 ms pause after each come to about 1200 ms; the check allows 1150
        // ticks as its lower bound.
        const uint64_t started = TarskBased_GetTicks();
        // Open gives 0 even after every try failed; the missing holder tells the failure.
        EXPECT_EQ(handle->Open(), 0);
        const uint64_t elapsed = TarskBased_GetTicks() - started;
        EXPECT_GE(elapsed, 1150u) << "6 pauses of 200 ms";
        EXPECT_EQ(handle->GetHandle(), nullptr);
        // The path the handle was made with is kept, not swapped for another node.
        EXPECT_EQ(static_cast<CDRFileHandle*>(handle.Get())->GetDevicePath(), path);
    }
}

// A reconnect opens the name again; whatever took the disk's place there is
// not the disk the handle was opened on.
TEST(FileHandle, ReopenBindsOnlyTheDiskItWasOpenedOn)
{
    CTestFolder dir;
    const std::string image = dir.File("device.img");
    ASSERT_TRUE(WriteFileBytes(image, 0, DeviceBytes()));
    // An image opened by path: the first open decides which file is the handle's disk.
    CDRRefPtr<IDRFileHandle> handle = CDRRefPtr<IDRFileHandle>::Adopt(CreateFileHandle(image.c_str()));
    EXPECT_EQ(handle->Open(), 0);
    ASSERT_NE(CDRRefPtr<IDRRealFileHandle>::Adopt(handle->GetHandle()).Get(), nullptr);
    handle->Close();
    EXPECT_EQ(handle->Open(), 0);
    ASSERT_NE(CDRRefPtr<IDRRealFileHandle>::Adopt(handle->GetHandle()).Get(), nullptr) << "the same disk again";

    handle->Close();
    ASSERT_TRUE(WriteFileBytes(dir.File("other.img"), 0, PatternBytes(4096)));
    // Another file renamed over the path: the same name, a different file.
    ASSERT_EQ(std::rename(dir.File("other.img").c_str(), image.c_str()), 0);
    GetTarskException()->Clear();
    EXPECT_EQ(handle->Open(), 0);
    EXPECT_EQ(CDRRefPtr<IDRRealFileHandle>::Adopt(handle->GetHandle()).Get(), nullptr);
    EXPECT_EQ(RecordedCode(), TarskBased::kErrNotFound);
    // The refusal's message names the path that now leads to another file.
    EXPECT_NE(std::string(GetTarskException()->GetExceptionMsg()).find(image), std::string::npos);
}

// What the catalog lists may since have become a pipe, whose open would wait
// for a writer that never comes.
TEST(FileHandle, OpenOfAPipeGivesUpWithoutWaiting)
{
    CTestFolder dir;
    const std::string pipe = dir.File("device.img");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    CDRRefPtr<IDRFileHandle> handle = CDRRefPtr<IDRFileHandle>::Adopt(CreateFileHandle(pipe.c_str()));
    // Open runs on its own thread so a blocked open of the FIFO cannot hang the test.
    auto opening = std::async(std::launch::async, [&] { return handle->Open(); });
    if (opening.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        // Opening a writer without blocking releases a reader blocked in open, so the thread can
        // be joined before the failure is reported.
        const int writer = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK);  // lets the open return
        opening.wait();
        if (writer >= 0) ::close(writer);
        FAIL() << "Open waited on the pipe";
    }
    EXPECT_EQ(opening.get(), 0);
    // A FIFO is not bound: Open returns 0 with no holder.
    EXPECT_EQ(CDRRefPtr<IDRRealFileHandle>::Adopt(handle->GetHandle()).Get(), nullptr);
}

TEST(FileHandle, KeepsWhatItIsGivenAndWritesNoIdentity)
{
    CDRRefPtr<IDRFileHandle> handle = CDRRefPtr<IDRFileHandle>::Adopt(CreateFileHandle("/dev/disk3"));
    // The retry settings are only taken, and SetDeviceOfflineRetry reports true.
    EXPECT_TRUE(handle->SetDeviceOfflineRetry(3, 5000));
    char buffer[16];
    std::memset(buffer, 0x77, sizeof(buffer));
    EXPECT_EQ(handle->GetProduct(buffer, sizeof(buffer)), 0);
    EXPECT_EQ(handle->GetModel(buffer, sizeof(buffer)), 0);
    EXPECT_EQ(handle->GetSerialID(buffer, sizeof(buffer)), 0);
    // GetProduct, GetModel and GetSerialID return 0 and write nothing, so the 0x77 fill is still
    // there.
    EXPECT_EQ(buffer[0], 0x77);
    GetTarskException()->Clear();
    // A null name buffer gives 0 and a kErrBadPointer record.
    EXPECT_EQ(handle->GetFileName(nullptr, 16), 0);
    EXPECT_EQ(RecordedCode(), TarskBased::kErrBadPointer);
    EXPECT_TRUE(handle->SetSize(1234));
    EXPECT_EQ(handle->GetSize(), 1234);
    handle->SetNeedSipDriver(true);
    EXPECT_TRUE(handle->IsNeedSipDriver());
    handle->SetOfflineDriveCallBack([]() -> unsigned int { return 1; });
    // A callback can be set and then cleared with nullptr.
    handle->SetOfflineDriveCallBack(nullptr);
}

TEST(FileHandle, ReadExIgnoresTheBaseOffsetAndRetryReadExGivesZeros)
{
    CTestFolder dir;
    ASSERT_TRUE(WriteFileBytes(dir.File("device.img"), 0, DeviceBytes()));
    CDRRefPtr<IDRFileHandle> handle = BindFile(dir.File("device.img"));
    // A base offset of 1 MiB, which a Read at 512 would have to refuse.
    handle->SetBaseOffsete(kMiB);
    auto* concrete = static_cast<CDRFileHandle*>(handle.Get());
    std::vector<uint8_t> buffer(512, 0xEE);
    // ReadEx reads device byte 512 directly, leaving out the base offset.
    ASSERT_EQ(concrete->ReadEx(512, buffer.data(), 512, 2), 512);
    EXPECT_EQ(std::memcmp(buffer.data(), DeviceBytes().data() + 512, 512), 0);
    EXPECT_EQ(concrete->RetryReadEx(512, buffer.data(), 512, 1, 0), 512);
    // RetryReadEx returns the length asked and zeros the buffer instead of reading.
    EXPECT_EQ(buffer, std::vector<uint8_t>(512, 0));
    tagFILE_HANDLE_READ_INFO info;
    ASSERT_EQ(handle->GetReadInfo(&info), 0);
    EXPECT_EQ(info.lastPosition, 0);
    // Neither call updates the read record, which stays at 0 since Read was never called.
    EXPECT_EQ(info.lastLength, 0u);
}

TEST(FileHandleConcurrency, ReadersOfOneDeviceEachGetTheirBytes)
{
    CTestFolder dir;
    ASSERT_TRUE(WriteFileBytes(dir.File("device.img"), 0, DeviceBytes()));
    CDRRefPtr<IDRFileHandle> handle = BindFile(dir.File("device.img"));
    // Counted across all threads; any short read or wrong byte is a mismatch.
    std::atomic<int> mismatches{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 8; ++t) {
        readers.emplace_back([&, t] {
            // Each thread has its own seed, so the threads read different places.
            std::mt19937 random(static_cast<unsigned>(t));
            std::vector<uint8_t> buffer(64 * 1024);
            for (int i = 0; i < 300; ++i) {
                // Lengths run from 1 to 65536 and offsets stay below kDeviceBytes - length, so
                // every read lies inside the device and must return whole.
                const size_t length = 1 + random() % buffer.size();
                const size_t offset = random() % (kDeviceBytes - length);
                if (handle->Read(static_cast<long long>(offset), buffer.data(), static_cast<unsigned>(length)) !=
                        static_cast<int>(length) ||
                    std::memcmp(buffer.data(), DeviceBytes().data() + offset, length) != 0)
                    ++mismatches;
                tagFILE_HANDLE_READ_INFO info;
                // Records are taken while other threads read, to run GetReadInfo against Read.
                handle->GetReadInfo(&info);
            }
        });
    }
    for (std::thread& r : readers) r.join();
    EXPECT_EQ(mismatches.load(), 0);
}

TEST(FileHandleConcurrency, CloseWhileReadingNeverReadsAForeignDescriptor)
{
    CTestFolder dir;
    ASSERT_TRUE(WriteFileBytes(dir.File("device.img"), 0, DeviceBytes()));
    CDRRefPtr<IDRFileHandle> handle = BindFile(dir.File("device.img"));
    std::atomic<bool> stop{false};
    std::atomic<int> wrong{0};
    std::thread reader([&] {
        std::vector<uint8_t> buffer(4096);
        while (!stop.load()) {
            // A read may fail while the handle is closed, but one that succeeds must return the
            // right bytes.
            int n = handle->Read(8192, buffer.data(), 4096);
            if (n != -1 && (n != 4096 || std::memcmp(buffer.data(), DeviceBytes().data() + 8192, 4096) != 0)) ++wrong;
        }
    });
    // Each round closes the handle and binds a new holder on a new descriptor, whose number may
    // reuse the one just closed; a read must never return bytes through a descriptor that is no
    // longer its own.
    for (int i = 0; i < 200; ++i) {
        handle->Close();
        int fd = ::open(dir.File("device.img").c_str(), O_RDONLY | O_CLOEXEC);
        CDRRefPtr<IDRRealFileHandle> holder = CDRRefPtr<IDRRealFileHandle>::Adopt(CreateRealFileHandle(fd));
        handle->SetHandle(holder.Get(), nullptr, 0);
    }
    stop.store(true);
    reader.join();
    EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
