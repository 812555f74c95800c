#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "Common/CDRRefPtr.h"
#include "DescriptorCloser.h"
#include "DiskImageTools.h"
#include "FileHandleDevice.h"
#include "Scaner/CDRFileHandle.h"

using namespace NORV;

namespace {

constexpr uint64_t kMiB = 1024 * 1024;
constexpr uint64_t kImageBytes = 4 * kMiB;

// A loop device attached without direct I/O reads its image through the
// image's cache. The handle reads the node's first sector (the image's cache
// keeps it), the FUSE daemon below the image ends, a read further on fails:
// the probe of the first sector, past the device's cache, is still served
// from the image's, yet the device is gone.
TEST(FileHandle, ALoopDeviceServedFromItsImageCacheIsGoneWhenTheImageIs)
{
    struct tagCase {
        const char* why;
        bool partition;
        uint64_t startInImage;
    };
    // clang-format off
    const tagCase kCases[] = {
        {"the whole loop device", false, 0},
        {"a partition of it", true, kOnePartitionImageStart},
    };
    // clang-format on
    for (const tagCase& c : kCases) {
        SCOPED_TRACE(c.why);
        CKillableFuseMount mount(64 * kMiB);
        if (mount.Path().empty()) GTEST_SKIP() << mount.Why();
        if (!CAttachedLoop::Available()) GTEST_SKIP() << "loop devices need root and /dev/loop-control";
        const std::string image = mount.Path() + "/disk.img";
        ASSERT_TRUE(MakeOnePartitionImage(image, kImageBytes));
        const DescriptorCloser imageCache{::open(image.c_str(), O_RDONLY | O_CLOEXEC)};
        ASSERT_GE(imageCache.fd, 0);
        CAttachedLoop loop(image, CAttachedLoop::eReads::kCached);
        if (loop.Node().empty()) GTEST_SKIP() << "no loop device could be attached";
        const std::string node = c.partition ? loop.FirstPartition() : loop.Node();
        if (node.empty()) GTEST_SKIP() << "the loop device shows no partition";
        int fd = -1;
        CDRRefPtr<IDRFileHandle> handle = OpenReadingFirstSector(node, fd);
        ASSERT_TRUE(handle);

        ASSERT_TRUE(mount.Kill());
        // The device's cache goes, and the image's beyond the node's first
        // half MiB: what the failing read asks for is cached nowhere.
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        ::posix_fadvise(imageCache.fd, static_cast<off_t>(c.startInImage + kMiB / 2), 0, POSIX_FADV_DONTNEED);
        ExpectGoneNotDamaged(*handle);
        handle->Close();
    }
}

}  // namespace
