// A disk image attached to a loop device is listed and described like the
// same image offered through the image list. Needs root and loop devices.
#include <gtest/gtest.h>

#include "DiskImageTools.h"
#include "diskarb/DiskCatalog.h"

using namespace diskarb;

namespace {

TEST(LoopDevice, AttachedImageIsDescribedLikeTheImage)
{
    if (!CAttachedLoop::Available()) GTEST_SKIP() << "loop devices need root and /dev/loop-control";
    CTestFolder dir;
    const std::string image = dir.File("stick.img"), volume = dir.File("volume.img");
    ASSERT_TRUE(MakePhotoStickImage(image, volume));
    CAttachedLoop loop(image);
    if (loop.Node().empty()) GTEST_SKIP() << "no loop device could be attached";

    CatalogRoots roots = CatalogRoots::System();
    roots.images = OpenDiskImages({image});
    CDiskCatalog catalog(roots);
    std::vector<std::string> disks = catalog.ListWholeDisks();
    std::optional<DiskDescription> attached;
    for (const std::string& name : disks) {
        std::optional<DiskDescription> d = catalog.Describe(name);
        if (d && d->nodePath == loop.Node()) attached = d;
    }
    ASSERT_TRUE(attached.has_value()) << loop.Node() << " is not listed";
    std::optional<DiskDescription> offered = catalog.Describe(disks.back());
    ASSERT_TRUE(offered.has_value());
    ASSERT_EQ(offered->nodePath, image);

    EXPECT_EQ(attached->mediaSizeBytes, offered->mediaSizeBytes);
    EXPECT_EQ(attached->deviceGuid, offered->deviceGuid);
    EXPECT_EQ(attached->mediaContent, "GUID_partition_scheme");
    EXPECT_EQ(attached->deviceProtocol, "Virtual Interface");
    EXPECT_EQ(attached->deviceModel, "stick.img");
    EXPECT_FALSE(attached->mediaWritable) << "attached read-only";

    std::optional<DiskDescription> slice = catalog.Describe(attached->bsdName + "s1");
    std::optional<DiskDescription> imageSlice = catalog.Describe(offered->bsdName + "s1");
    ASSERT_TRUE(slice.has_value());
    ASSERT_TRUE(imageSlice.has_value());
    EXPECT_EQ(slice->mediaBaseOffsetBytes, 1048576);
    EXPECT_EQ(slice->mediaSizeBytes, imageSlice->mediaSizeBytes);
    EXPECT_EQ(slice->mediaUuid, imageSlice->mediaUuid);
    EXPECT_EQ(slice->mediaName, "Photos");
    EXPECT_EQ(slice->volumeName, "PHOTOS");
    EXPECT_EQ(slice->volumeUuid, imageSlice->volumeUuid);
}

}  // namespace
