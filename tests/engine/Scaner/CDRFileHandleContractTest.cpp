// The contract every file handle keeps, the real one and the memory one that
// tests of its readers use, and readers of one handle on several threads.
#include <gtest/gtest.h>

#include <fcntl.h>

#include <climits>
#include <cstring>
#include <random>
#include <thread>

#include "Common/CDRRefPtr.h"
#include "DiskImageTools.h"
#include "FailingReadHolder.h"
#include "FakeDiskCatalog.h"
#include "FileHandleDevice.h"
#include "MemoryFileHandle.h"
#include "Scaner/CDRFileHandle.h"
#include "ScopedEnv.h"
#include "vessgrid/vessgrid.h"

using namespace NORV;

namespace {

// Used both as a base offset and to place a read across a MiB boundary.
constexpr uint64_t kMiB = 1024 * 1024;

// The contract every IDRFileHandle keeps, run over the real handle on a file
// and over the memory handle that tests of its readers use.
class HandleContract : public ::testing::TestWithParam<std::string> {
protected:
    // Both parameters serve the same DeviceBytes: "file" reads them from an image on disk,
    // "memory" from a buffer, so every case checks both handles alike.
    void SetUp() override
    {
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
    struct Case {
        const char* why;
        long long baseOffset;
        long long offset;
        unsigned int length;
        int expected;  // count returned; -1 for nothing
    };
    const long long end = static_cast<long long>(kDeviceBytes);
    const long long base = static_cast<long long>(kMiB);
    // Offsets include the base offset, so base 1 MiB with offset base+512 reads device byte 512. A
    // read over the end is cut short (end-100 with 512 gives 100), one at or past the end gives
    // -1, and a zero length gives 0, even at the end.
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
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        m_handle->SetBaseOffsete(c.baseOffset);
        // The byte past the length stays 0xEE, which shows the handle wrote nothing beyond what
        // was asked.
        std::vector<uint8_t> buffer(c.length + 1, 0xEE);
        ASSERT_EQ(m_handle->Read(c.offset, buffer.data(), c.length), c.expected);
        if (c.expected > 0) {
            const size_t position = static_cast<size_t>(c.offset - c.baseOffset);
            EXPECT_EQ(std::memcmp(buffer.data(), DeviceBytes().data() + position, static_cast<size_t>(c.expected)), 0);
        }
        EXPECT_EQ(buffer[c.length], 0xEE) << "nothing written past the length asked";
        // An offset before the base names no device position, so there is no read record to check.
        if (c.offset < c.baseOffset) continue;  // no position to record
        tagFILE_HANDLE_READ_INFO info;
        ASSERT_EQ(m_handle->GetReadInfo(&info), 0);
        // The record keeps the length asked, not the count returned: "over the end: short" records
        // 512 though only 100 bytes came.
        EXPECT_EQ(info.lastPosition, c.offset - c.baseOffset);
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
    const long long base = static_cast<long long>(kMiB);
    // Subtracting the base would overflow long long: LLONG_MIN+1 minus 1 MiB, or LLONG_MAX-1 plus
    // 1 MiB. Each read must fail and leave the buffer untouched.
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
    // A size of 47 and a null buffer are both refused; only a size of 48 fills the geometry.
    EXPECT_EQ(m_handle->GetFileHandleInfo(&geometry, 47), -1);
    EXPECT_EQ(m_handle->GetFileHandleInfo(nullptr, 48), -1);
    ASSERT_EQ(m_handle->GetFileHandleInfo(&geometry, 48), 0);
    EXPECT_EQ(geometry.bytesPerSector, 512u);
    EXPECT_EQ(m_handle->GetInterface("IDRFileHandleInterface"), static_cast<void*>(m_handle.Get()));
}

INSTANTIATE_TEST_SUITE_P(Handles, HandleContract, ::testing::Values("file", "memory"));

// The memory handle stands in for damaged and short devices in the tests of
// everything that reads through a handle.
TEST(MemoryFileHandle, InjectedFailuresAndShortReads)
{
    CDRRefPtr<CMemoryFileHandle> handle = CMemoryFileHandle::Make(DeviceBytes());
    // Reads touching bytes 4096 to 4607 fail, and the device seems to end at 8192.
    handle->FailReadsTouching(4096, 512);
    handle->StopReadsAt(8192);
    struct Case {
        const char* why;
        long long offset;
        unsigned int length;
        int expected;
    };
    // 3584+1024 overlaps the failing sector, so that read fails. 8000+512 runs over the stop and
    // returns 8192-8000 = 192.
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
    // Failed and short reads are logged too, so all seven cases appear.
    EXPECT_EQ(handle->Reads().size(), std::size(kCases)) << "every read is seen";
}

TEST(FileHandleConcurrency, ReadersOfOneDeviceEachGetTheirBytes)
{
    CTestFolder dir;
    ASSERT_TRUE(WriteFileBytes(dir.File("device.img"), 0, DeviceBytes()));
    CDRRefPtr<IDRFileHandle> handle = BindFile(dir.File("device.img"));
    std::atomic<int> mismatches{0};
    std::vector<std::thread> readers;
    // Eight threads each make 300 reads, seeded by their number so that a failure repeats. They
    // also ask for the read record, so it is updated while reads run at the same time.
    for (int t = 0; t < 8; ++t) {
        readers.emplace_back([&, t] {
            std::mt19937 random(static_cast<unsigned>(t));
            std::vector<uint8_t> buffer(64 * 1024);
            for (int i = 0; i < 300; ++i) {
                // The length is 1 to 64 KiB, and the offset stays below kDeviceBytes minus the
                // length, so every read must return the full length.
                const size_t length = 1 + random() % buffer.size();
                const size_t offset = random() % (kDeviceBytes - length);
                if (handle->Read(static_cast<long long>(offset), buffer.data(), static_cast<unsigned>(length)) !=
                        static_cast<int>(length) ||
                    std::memcmp(buffer.data(), DeviceBytes().data() + offset, length) != 0)
                    ++mismatches;
                tagFILE_HANDLE_READ_INFO info;
                handle->GetReadInfo(&info);
            }
        });
    }
    for (std::thread& r : readers) r.join();
    EXPECT_EQ(mismatches.load(), 0);
}

// A read during the swap may fail with -1, but any read that succeeds must return the image's
// bytes at 8192.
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
            int n = handle->Read(8192, buffer.data(), 4096);
            if (n != -1 && (n != 4096 || std::memcmp(buffer.data(), DeviceBytes().data() + 8192, 4096) != 0)) ++wrong;
        }
    });
    for (int i = 0; i < 200; ++i) {
        handle->Close();
        // Each round opens a new descriptor right after Close, so the number just freed can be
        // given out again while the reader runs.
        int fd = ::open(dir.File("device.img").c_str(), O_RDONLY | O_CLOEXEC);
        CDRRefPtr<IDRRealFileHandle> holder = CDRRefPtr<IDRRealFileHandle>::Adopt(CreateRealFileHandle(fd));
        handle->SetHandle(holder.Get(), nullptr, 0);
    }
    stop.store(true);
    reader.join();
    EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
