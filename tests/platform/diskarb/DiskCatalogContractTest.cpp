// The contract every disk catalog keeps, run over the machine's catalog (on a
// tree of its own, with image files as its disks) and over the fake that
// engine tests are handed.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "DiskImageTools.h"
#include "FakeDiskCatalog.h"
#include "FakeDiskTree.h"
#include "diskarb/DiskCatalog.h"

using namespace diskarb;

namespace {

constexpr int64_t kMiB = 1024 * 1024;

using CatalogFactory = std::shared_ptr<const IDiskCatalog> (*)(const CTestFolder& dir,
                                                               const std::vector<std::string>& images);

std::shared_ptr<const IDiskCatalog> MachineCatalogOnImages(const CTestFolder& dir,
                                                           const std::vector<std::string>& images)
{
    CatalogRoots roots = CFakeDiskTree(dir.File("tree")).Roots();  // a machine without disks of its own
    roots.images = OpenDiskImages(images);
    return std::make_shared<const CDiskCatalog>(roots);
}

std::shared_ptr<const IDiskCatalog> FakeCatalog(const CTestFolder&, const std::vector<std::string>& images)
{
    return CFakeDiskCatalog::Make(images);
}

struct Implementation {
    const char* name;
    CatalogFactory make;
};

class DiskCatalogContract : public ::testing::TestWithParam<Implementation> {
protected:
    void SetUp() override
    {
        m_first = m_dir.File("first.img");
        m_second = m_dir.File("second.img");
        ASSERT_TRUE(MakeSparseFile(m_first, 2 * kMiB));
        ASSERT_TRUE(MakeSparseFile(m_second, 3 * kMiB));
        ASSERT_TRUE(MakeSparseFile(m_dir.File("empty.img"), 0));
        m_catalog = GetParam().make(m_dir, {m_first, m_dir.File("missing.img"), m_dir.File("empty.img"), m_second});
    }

    CTestFolder m_dir;
    std::string m_first, m_second;
    std::shared_ptr<const IDiskCatalog> m_catalog;
};

TEST_P(DiskCatalogContract, ListsEachImageThatHoldsBytesAsAWholeDiskInOrder)
{
    EXPECT_EQ(m_catalog->ListWholeDisks(), (std::vector<std::string>{"disk0", "disk1"}));
    EXPECT_EQ(m_catalog->NodeOf("disk0"), m_first);
    EXPECT_EQ(m_catalog->NodeOf("/dev/disk1"), m_second);
}

TEST_P(DiskCatalogContract, DescribesAWholeDiskByEitherFormOfItsName)
{
    for (const char* name : {"disk1", "/dev/disk1"}) {
        SCOPED_TRACE(name);
        std::optional<DiskDescription> d = m_catalog->Describe(name);
        ASSERT_TRUE(d.has_value());
        EXPECT_EQ(d->bsdName, "disk1");
        EXPECT_EQ(d->bsdUnit, 1);
        EXPECT_EQ(d->nodePath, m_second);
        EXPECT_EQ(d->partitionNumber, -1);
        EXPECT_EQ(d->mediaBaseOffsetBytes, 0);
        EXPECT_EQ(d->mediaSizeBytes, 3 * kMiB);
        EXPECT_EQ(d->mediaBlockSizeBytes, 512);
        EXPECT_TRUE(d->mediaWhole);
        EXPECT_TRUE(d->mediaLeaf) << "a blank image holds no slices";
        EXPECT_FALSE(d->volumeMountable);
    }
}

TEST_P(DiskCatalogContract, NamesOfNothingListedDescribeAndOpenNothing)
{
    const struct {
        const char* name;
        const char* why;
    } kCases[] = {
        {"disk2", "past the last disk"},
        {"disk0s1", "a slice of a disk without slices"},
        {"disk01", "a second name for disk1"},
        {"sda", "a kernel name"},
        {"", "empty"},
        {"/dev/disk-1", "a negative number"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.why);
        EXPECT_FALSE(m_catalog->Describe(c.name).has_value());
        EXPECT_EQ(m_catalog->NodeOf(c.name), "");
        EXPECT_TRUE(m_catalog->DescribeSlices(c.name, 32).empty());
    }
    EXPECT_TRUE(m_catalog->DescribeSlices("disk0", 32).empty());
}

TEST_P(DiskCatalogContract, APathOnNoListedDiskHasNoVolume)
{
    EXPECT_FALSE(m_catalog->DescribeVolumeOfPath(m_dir.Path()).has_value());
    EXPECT_FALSE(m_catalog->DescribeVolumeOfPath(m_first).has_value()) << "an image is no mounted volume";
}

INSTANTIATE_TEST_SUITE_P(Catalogs, DiskCatalogContract,
                         ::testing::Values(Implementation{"machine", &MachineCatalogOnImages},
                                           Implementation{"fake", &FakeCatalog}),
                         [](const ::testing::TestParamInfo<Implementation>& info) { return info.param.name; });

}  // namespace
