// A loss is the disk's, not one reader's: what one handle of a medium met,
// every handle of it tells; and a run's last reads that failed unseen are
// caught by asking the disk once more as the run ends.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "Common/CDRRefPtr.h"
#include "DiskImageTools.h"
#include "FailingReadHolder.h"
#include "FileHandleDevice.h"
#include "Scaner/CDRFileHandle.h"

using namespace NORV;

namespace {

CDRRefPtr<IDRRealFileHandle> Holding(CDRRealFileHandle* holder) { return CDRRefPtr<IDRRealFileHandle>::Adopt(holder); }

tagFILE_HANDLE_READ_INFO ReadInfo(IDRFileHandle& handle)
{
    tagFILE_HANDLE_READ_INFO info{};
    EXPECT_EQ(handle.GetReadInfo(&info), 0);
    return info;
}

TEST(DeviceHealth, WhatOneHandleOfAMediumMetEveryHandleOfItTells)
{
    CTestFolder dir;
    const std::string image = dir.File("device.img");
    const std::string other = dir.File("other.img");
    ASSERT_TRUE(WriteFileBytes(image, 0, DeviceBytes()));
    ASSERT_TRUE(WriteFileBytes(other, 0, DeviceBytes()));
    CDRRefPtr<IDRFileHandle> reader = BindFile(image);
    CDRRefPtr<IDRFileHandle> runs = BindFile(image);
    CDRRefPtr<IDRFileHandle> elsewhere = BindFile(other);
    std::vector<uint8_t> buffer(512);
    ASSERT_EQ(reader->Read(0, buffer.data(), 512), 512) << "a sector read well first";
    ASSERT_EQ(runs->Read(0, buffer.data(), 512), 512);

    // The medium stops answering under the other reader only.
    const auto silent = Holding(new CFailingReadHolder(::open(image.c_str(), O_RDONLY | O_CLOEXEC), EIO));
    ASSERT_EQ(reader->SetHandle(silent.Get(), nullptr, 0), 0);
    EXPECT_EQ(reader->Read(4096, buffer.data(), 512), -1);
    ASSERT_TRUE(reader->IsSourceGone());

    EXPECT_TRUE(runs->IsSourceGone()) << "the run's handle never read the place that failed";
    EXPECT_EQ(runs->GoneCause(), eSourceLoss::StoppedAnswering);
    const tagFILE_HANDLE_READ_INFO told = ReadInfo(*runs);
    EXPECT_EQ(told.sourceGone, 1u);
    EXPECT_EQ(told.sourceShrank, 1u) << "the run is not whole";
    EXPECT_EQ(runs->Read(8192, buffer.data(), 512), -1) << "a lost disk is not read as data";

    EXPECT_FALSE(elsewhere->IsSourceGone()) << "another medium shares nothing";
    EXPECT_EQ(elsewhere->Read(0, buffer.data(), 512), 512);
}

// How the disk answers as a run ends.
enum class eAtEnd { kAnswers, kStopsAnswering, kPulledOut, kFirstSectorDamaged, kLastSectorDamaged };

CDRRefPtr<IDRRealFileHandle> HolderAtEnd(const std::string& image, eAtEnd how)
{
    const long long fd = ::open(image.c_str(), O_RDONLY | O_CLOEXEC);
    const uint64_t end = kDeviceBytes;
    switch (how) {
    case eAtEnd::kAnswers: return Holding(new CDRRealFileHandle(fd));
    case eAtEnd::kStopsAnswering: return Holding(new CFailingReadHolder(fd, EIO));
    case eAtEnd::kPulledOut: return Holding(new CFailingReadHolder(fd, ENODEV));
    case eAtEnd::kFirstSectorDamaged: return Holding(new CDamagedRangeHolder(fd, 0, 512));
    case eAtEnd::kLastSectorDamaged: return Holding(new CDamagedRangeHolder(fd, end - 512, end));
    }
    return nullptr;
}

TEST(DeviceHealth, ARunEndsWholeOnlyIfItsDiskAnswersAtItsEnd)
{
    // clang-format off
    const struct {
        const char* name;
        eAtEnd how;
        bool answers;
        eSourceLoss cause;
    } kCases[] = {
        {"a disk that answers",                         eAtEnd::kAnswers,            true,  eSourceLoss::None},
        {"a disk that stopped answering",               eAtEnd::kStopsAnswering,     false, eSourceLoss::StoppedAnswering},
        {"a disk pulled out",                           eAtEnd::kPulledOut,          false, eSourceLoss::Disconnected},
        {"a damaged first sector on a disk still there", eAtEnd::kFirstSectorDamaged, true,  eSourceLoss::None},
        {"a damaged last sector on a disk still there",  eAtEnd::kLastSectorDamaged,  true,  eSourceLoss::None},
    };
    // clang-format on
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        CTestFolder dir;
        const std::string image = dir.File("device.img");
        ASSERT_TRUE(WriteFileBytes(image, 0, DeviceBytes()));
        CDRRefPtr<IDRFileHandle> handle = BindFile(image);
        std::vector<uint8_t> buffer(512);
        ASSERT_EQ(handle->Read(4096, buffer.data(), 512), 512) << "a sector read well first";
        const CDRRefPtr<IDRRealFileHandle> holder = HolderAtEnd(image, c.how);
        ASSERT_EQ(handle->SetHandle(holder.Get(), nullptr, 0), 0);
        EXPECT_EQ(handle->AnswersAtEnd(), c.answers);
        EXPECT_EQ(handle->IsSourceGone(), !c.answers);
        EXPECT_EQ(handle->GoneCause(), c.cause);
        EXPECT_EQ(ReadInfo(*handle).sourceShrank, c.answers ? 0u : 1u);
    }
}

// Failed reads just after a probe found the disk answering are taken as a
// damaged place: a disk that stops answering in a run's last moments looks
// like one with a damaged tail to its reads alone. Asked once more as the
// run ends, it is lost.
TEST(DeviceHealth, ADiskThatStopsAnsweringInARunsLastReadsIsLostAtItsEnd)
{
    CTestFolder dir;
    const std::string image = dir.File("device.img");
    ASSERT_TRUE(WriteFileBytes(image, 0, DeviceBytes()));
    CDRRefPtr<IDRFileHandle> handle = BindFile(image);
    const auto damaged = CDRRefPtr<CDamagedRangeHolder>::Adopt(
        new CDamagedRangeHolder(::open(image.c_str(), O_RDONLY | O_CLOEXEC), 0x100000, 0x100200));
    ASSERT_EQ(handle->SetHandle(damaged.Get(), nullptr, 0), 0);
    std::vector<uint8_t> buffer(512);
    ASSERT_EQ(handle->Read(0, buffer.data(), 512), 512) << "a sector read well first";
    ASSERT_EQ(handle->Read(0x100000, buffer.data(), 512), -1) << "the damaged place";
    ASSERT_FALSE(handle->IsSourceGone()) << "a probe found the disk answering";

    damaged->Stop();
    EXPECT_EQ(handle->Read(0x200000, buffer.data(), 512), -1);
    ASSERT_FALSE(handle->IsSourceGone()) << "taken as damaged so soon after the probe";
    EXPECT_FALSE(handle->AnswersAtEnd());
    EXPECT_TRUE(handle->IsSourceGone());
    EXPECT_EQ(handle->GoneCause(), eSourceLoss::StoppedAnswering);
    EXPECT_EQ(ReadInfo(*handle).sourceGone, 1u);
}

}  // namespace
