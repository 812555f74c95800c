/*
 * Builds the fixed bytes the file handle tests treat as a device and the handles they read those
 * bytes through. PatternBytes draws from a generator with a constant seed, so the same size gives
 * the same bytes in every run. DeviceBytes keeps one copy of kDeviceBytes of them for the whole
 * process. BindFile binds a handle straight to a descriptor of an image file, while
 * OpenReadingFirstSector lets the handle open itself. ExpectGoneNotDamaged checks a handle whose
 * source has vanished.
 */
#include "FileHandleDevice.h"

#include <gtest/gtest.h>

#include <fcntl.h>

#include <random>

#include "TarskBased/TarskErrors.h"
#include "vessgrid/vessgrid.h"

using namespace NORV;

std::vector<uint8_t> PatternBytes(size_t size)
{
    std::vector<uint8_t> bytes(size);
    // The constant seed makes a file written from these bytes comparable with a later call of the
    // same size.
    std::mt19937 random(42);
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
    return bytes;
}

const std::vector<uint8_t>& DeviceBytes()
{
    // A function-local static is built once, on the first call, and C++11 makes that first build
    // thread-safe.
    static const std::vector<uint8_t> bytes = PatternBytes(kDeviceBytes);
    return bytes;
}

int RecordedCode() { return GetTarskException()->GetExceptionCode(); }

CDRRefPtr<IDRFileHandle> BindFile(const std::string& path, unsigned int bytesPerSector)
{
    CDRRefPtr<IDRFileHandle> handle = CDRRefPtr<IDRFileHandle>::Adopt(CreateFileHandle(path.c_str()));
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    CDRRefPtr<IDRRealFileHandle> holder = CDRRefPtr<IDRRealFileHandle>::Adopt(CreateRealFileHandle(fd));
    NORV_DEVICE_INFORMATION geometry;
    geometry.bytesPerSector = bytesPerSector;
    handle->SetHandle(holder.Get(), &geometry, sizeof(geometry));
    // The size comes from DeviceBytes, not from the file, so it matches only an image written from
    // those bytes.
    handle->SetSize(static_cast<long long>(DeviceBytes().size()));
    return handle;
}

NORV::CDRRefPtr<NORV::IDRFileHandle> OpenReadingFirstSector(const std::string& node, int& fd)
{
    auto handle = NORV::CDRRefPtr<NORV::IDRFileHandle>::Adopt(NORV::CreateFileHandle(node.c_str()));
    if (!handle) return handle;
    handle->Open();
    const auto held = NORV::CDRRefPtr<NORV::IDRRealFileHandle>::Adopt(handle->GetHandle());
    std::vector<uint8_t> sector(512);
    // Any failed step gives null: no real handle, no size, or a read shorter than the full 512
    // bytes.
    if (!held || !handle->TakeCurrentSize() || handle->Read(0, sector.data(), 512) != 512) return nullptr;
    // fd is written only on success and is left as the caller passed it otherwise.
    fd = static_cast<int>(held->GetHandle());
    return handle;
}

void ExpectGoneNotDamaged(NORV::IDRFileHandle& handle)
{
    std::vector<uint8_t> sector(512);
    EXPECT_EQ(handle.Read(static_cast<long long>(0x100000), sector.data(), 512), -1);  // at 1 MiB
    EXPECT_TRUE(handle.IsSourceGone());
    NORV::tagFILE_HANDLE_READ_INFO info;
    // ASSERT ends the test here, because the fields below would be unset if the info could not be
    // had.
    ASSERT_EQ(handle.GetReadInfo(&info), 0);
    EXPECT_EQ(info.unreadableSectors, 0u);
    EXPECT_EQ(info.sourceGone, 1u);
}
