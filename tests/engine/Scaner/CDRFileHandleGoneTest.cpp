// A device read through the file handle that ends, stops answering or goes:
// what is read, what is recorded and what is read no more.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <future>
#include <memory>
#include <thread>

#include "Common/CDRRefPtr.h"
#include "DiskImageTools.h"
#include "FailingReadHolder.h"
#include "FakeDiskTree.h"
#include "FileHandleDevice.h"
#include "MemoryFileHandle.h"
#include "Scaner/CDRFileHandle.h"
#include "ScopedAnswerBound.h"
#include "ScopedEnv.h"
#include "TarskBased/TarskErrors.h"
#include "blockio/BlockIo.h"
#include "vessgrid/vessgrid.h"

using namespace NORV;

namespace {

constexpr uint64_t kMiB = 1024 * 1024;

// A block device ends where a read meets nothing more, as an image file does.
TEST(FileHandle, ReadsOfABlockDeviceStopAtItsEnd)
{
    if (!CAttachedLoop::Available()) GTEST_SKIP() << "loop devices need root and /dev/loop-control";
    CTestFolder dir;
    ASSERT_TRUE(WriteFileBytes(dir.File("device.img"), 0, DeviceBytes()));
    CAttachedLoop loop(dir.File("device.img"));
    if (loop.Node().empty()) GTEST_SKIP() << "no loop device could be attached";
    CDRRefPtr<IDRFileHandle> handle = CDRRefPtr<IDRFileHandle>::Adopt(CreateFileHandle(loop.Node().c_str()));
    handle->Open();
    ASSERT_NE(CDRRefPtr<IDRRealFileHandle>::Adopt(handle->GetHandle()).Get(), nullptr);

    struct Case {
        const char* why;
        long long offset;
        unsigned int length;
        int expected;
    };
    const long long end = static_cast<long long>(kDeviceBytes);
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
    struct tagGoneCase {
        const char* why;
        int error;
        eProbe probe;
        bool gone;
        const char* logged;  // what the log says of it, once; nothing when it is read on
    };
    // clang-format off
    const tagGoneCase kCases[] = {
        {"the device is gone", ENODEV, eProbe::kFails, true, "is gone"},
        {"no such device or address", ENXIO, eProbe::kFails, true, "is gone"},
        {"gone, whatever a probe would say", ENODEV, eProbe::kAnswers, true, "is gone"},
        {"stopped answering, its size kept", EIO, eProbe::kFails, true, "stopped answering"},
        {"the file system behind an image ended", ENOTCONN, eProbe::kFails, true, "stopped answering"},
        {"an unreadable place on a disk still there", EIO, eProbe::kAnswers, false, nullptr},
        {"the probe decides, not the error's name", ENOTCONN, eProbe::kAnswers, false, nullptr},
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
        CDRRefPtr<IDRRealFileHandle> answering = CDRRefPtr<IDRRealFileHandle>::Adopt(handle->GetHandle());
        CDRRefPtr<IDRRealFileHandle> failing = CDRRefPtr<IDRRealFileHandle>::Adopt(
            new CFailingReadHolder(::open(image.c_str(), O_RDONLY | O_CLOEXEC), c.error, 0, c.probe));
        ASSERT_EQ(handle->SetHandle(failing.Get(), nullptr, 0), 0);

        const std::string log = dir.File("recovery.log");
        ASSERT_TRUE(GetTarskLogger()->Open(log.c_str(), 0));
        GetTarskLogger()->SetLevel(0, 1);
        EXPECT_EQ(handle->Read(4096, buffer.data(), 512), -1);
        EXPECT_EQ(handle->Read(8192, buffer.data(), 512), -1);
        GetTarskLogger()->Close();
        EXPECT_EQ(handle->IsSourceGone(), c.gone);
        const std::vector<uint8_t> logged = ReadFileBytes(log, 0, 4096);
        const std::string text(logged.begin(), logged.end());
        for (const char* words : {"stopped answering", "is gone"}) {
            const bool told = c.logged != nullptr && std::string(c.logged) == words;
            const size_t said = text.find(words);
            EXPECT_EQ(said != std::string::npos, told) << words << " in " << text;
            if (said != std::string::npos) {
                EXPECT_EQ(text.find(words, said + 1), std::string::npos) << "once";
            }
        }
        for (int record = 0; record < 2; ++record) {
            tagFILE_HANDLE_READ_INFO info;
            ASSERT_EQ(handle->GetReadInfo(&info), 0);
            EXPECT_EQ(info.sourceGone, c.gone ? 1u : 0u);
            EXPECT_EQ(info.sourceShrank, c.gone ? 1u : 0u) << "record " << record << ": the scan it cut is not whole";
            EXPECT_EQ(info.unreadableSectors, c.gone ? 0u : 2u);
        }
        ASSERT_EQ(handle->SetHandle(answering.Get(), nullptr, 0), 0);
        EXPECT_EQ(handle->Read(4096, buffer.data(), 512), c.gone ? -1 : 512) << "read again";
    }
}

// A block device whose size now reads 0 has lost its medium: a read that
// fails, or that meets an end before the size it had, finds it gone, even
// where a probe would answer.
TEST(FileHandle, ABlockDeviceWhoseSizeWentToZeroIsGone)
{
    if (!CAttachedLoop::Available()) GTEST_SKIP() << "loop devices need root and /dev/loop-control";
    struct tagCase {
        const char* why;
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
        ASSERT_TRUE(handle->TakeCurrentSize());
        // The first sector is read; every read after it meets what the row says.
        const auto failing = CDRRefPtr<IDRRealFileHandle>::Adopt(new CFailingReadHolder(
            ::dup(static_cast<int>(held->GetHandle())), c.error, 512, CFailingReadHolder::eProbe::kAnswers));
        ASSERT_EQ(handle->SetHandle(failing.Get(), nullptr, 0), 0);
        std::vector<uint8_t> buffer(512);
        ASSERT_EQ(handle->Read(0, buffer.data(), 512), 512);

        ASSERT_EQ(::truncate(image.c_str(), 0), 0);
        ASSERT_TRUE(RunTool({"losetup", "-c", loop.Node()})) << "the loop device is not measured again";
        ASSERT_EQ(blockio::DeviceSize(static_cast<int>(failing->GetHandle())), std::optional<uint64_t>(0));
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
        if (c.throughLoop && !CAttachedLoop::Available())
            GTEST_SKIP() << "loop devices need root and /dev/loop-control";
        const std::string image = mount.Path() + "/disk.img";
        ASSERT_TRUE(WriteFileBytes(image, 0, DeviceBytes()));
        std::unique_ptr<CAttachedLoop> loop;
        if (c.throughLoop) loop = std::make_unique<CAttachedLoop>(image, CAttachedLoop::eReads::kDirect);
        if (loop && loop->Node().empty()) GTEST_SKIP() << "no loop device could be attached";
        const std::string node = loop ? loop->Node() : image;
        int fd = -1;
        CDRRefPtr<IDRFileHandle> handle = OpenReadingFirstSector(node, fd);
        ASSERT_TRUE(handle);

        ASSERT_TRUE(mount.Kill());
        // What was read or written before is no longer served from the cache.
        ::fdatasync(fd);
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        ExpectGoneNotDamaged(*handle);
        if (loop) {
            EXPECT_EQ(blockio::DeviceSize(fd), std::optional<uint64_t>(kDeviceBytes / 512 * 512))
                << "the kernel keeps the device and its size";
        }
        handle->Close();
    }
}

// The scanning page asks the read record of its source every little while,
// on the window's thread: an image on a mount whose daemon stopped answers
// it within the bound, however long the mount hangs. Needs /dev/fuse.
TEST(FileHandle, TheReadRecordOfAnImageOnAMountThatStoppedComesWithinTheBound)
{
    // What the kernel keeps of a file's status on the mount is asked again after this.
    constexpr std::chrono::milliseconds kStatusKeptFor{1500};
    constexpr std::chrono::milliseconds kBound{300};
    constexpr std::chrono::seconds kComesWithin{5};
    CKillableFuseMount mount(32 * kMiB);
    if (mount.Path().empty()) GTEST_SKIP() << mount.Why();
    CTestFolder folder(mount.Path());
    const std::string image = folder.File("disk.img");
    ASSERT_TRUE(WriteFileBytes(image, 0, DeviceBytes()));
    const auto handle = CDRRefPtr<IDRFileHandle>::Adopt(CreateFileHandle(image.c_str()));
    handle->Open();
    ASSERT_TRUE(handle->TakeCurrentSize()) << "the image did not open";
    const CScopedAnswerBound bound(kBound);
    ASSERT_TRUE(mount.Freeze(true));
    CUnfreezeLate answersLate(mount, std::chrono::seconds(30));
    std::this_thread::sleep_for(kStatusKeptFor);
    for (int ask = 0; ask < 2; ++ask) {
        SCOPED_TRACE(ask == 0 ? "the first ask" : "an ask while the first look still hangs");
        auto asked = std::async(std::launch::async, [&handle] {
            tagFILE_HANDLE_READ_INFO info{};
            return handle->GetReadInfo(&info);
        });
        EXPECT_EQ(asked.wait_for(kComesWithin), std::future_status::ready) << "the record waited on the mount";
        EXPECT_EQ(asked.get(), 0);
    }
    answersLate.Done();
    ASSERT_TRUE(mount.Freeze(false));
}

}  // namespace
