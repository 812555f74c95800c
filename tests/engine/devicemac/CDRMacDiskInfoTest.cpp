/*
 * Tests CDRMacDiskInfo, which describes a disk, a slice or the disk behind a volume path, using a
 * diskarb catalog built over a sample machine's device tree. A whole disk fills in its device,
 * media and model fields and holds its slices as children, in order. A name the catalog does not
 * know gives an invalid object with default fields. Further tests cover the name length up to
 * which children are built, texts that do not fit a fixed buffer, and the byte order GUID2String
 * prints.
 */
#include "devicemac/CDRMacDiskInfo.h"

#include <gtest/gtest.h>

#include "DiskImageTools.h"
#include "SampleDisks.h"
#include "diskarb/DiskCatalog.h"

using namespace NORV;

namespace {

using SampleDescriptions = sample::CSampleMachineTest;

TEST_F(SampleDescriptions, WholeDiskCarriesItsSlicesInOrder)
{
    // The catalog comes from the fixture's sample tree. The expectations below describe its 32 MiB
    // disk with two slices.
    diskarb::CDiskCatalog catalog(Tree().Roots());
    CDRMacDiskInfo disk("/dev/disk0", 0, true, &catalog);
    ASSERT_TRUE(disk.IsValid());
    EXPECT_EQ(disk.m_strBsdDevName, "/dev/disk0");
    EXPECT_EQ(disk.m_strBsdname, "disk0");
    EXPECT_EQ(disk.m_iBsdUnit, 0);
    EXPECT_EQ(disk.m_iMediaSize, 32 * 1024 * 1024);
    EXPECT_EQ(disk.m_strDeviceProtocol, "PCI-Express");
    EXPECT_EQ(disk.m_strDeviceModel, "Samsung SSD 970 EVO 500GB");
    EXPECT_EQ(disk.m_strUUIDDevice, "3F2504E0-4F89-41D3-9A0C-0305E82C3301");
    // The whole disk carries a device UUID but no media UUID.
    EXPECT_EQ(disk.m_strUUIDMedia, "");
    EXPECT_TRUE(disk.m_bIsMediaWhole);
    EXPECT_TRUE(disk.m_bIsDeviceInternel);

    ASSERT_EQ(disk.GetChildMacDiskInfoNum(), 2);
    // Indexes outside 0 to count - 1 return null instead of failing.
    EXPECT_EQ(disk.GetChildDiskInfo(-1), nullptr);
    EXPECT_EQ(disk.GetChildDiskInfo(2), nullptr);
    const CDRMacDiskInfo* efi = disk.GetChildDiskInfo(0);
    const CDRMacDiskInfo* windows = disk.GetChildDiskInfo(1);
    EXPECT_EQ(efi->m_strBsdname, "disk0s1");
    EXPECT_EQ(efi->m_partitionId, 1);
    // The first slice starts 1 MiB into the disk.
    EXPECT_EQ(efi->m_iMediaBaseOffset, 1024 * 1024);
    EXPECT_EQ(efi->m_strUUIDMedia, sample::kEfiPartitionGuid);
    EXPECT_EQ(efi->m_strUUIDVolume, "1234ABCD-0000-0000-0000-000000000000");
    EXPECT_EQ(efi->m_strVolumekind, "msdos");
    EXPECT_EQ(efi->m_strVolumeName, "EFI");
    EXPECT_EQ(efi->GetChildMacDiskInfoNum(), 0);
    EXPECT_EQ(windows->m_strBsdname, "disk0s2");
    EXPECT_EQ(windows->m_strVolumePath, "/mnt/windows");
    // The media path is the tree's device node for the matching slice.
    EXPECT_EQ(windows->m_strMediaPath, Tree().Node("nvme0n1p2"));
    EXPECT_EQ(windows->m_strMediaName, "Basic data");
}

TEST_F(SampleDescriptions, NamesThatDescribeNothingAreInvalid)
{
    diskarb::CDiskCatalog catalog(Tree().Roots());
    // No catalog entry matches these names. disk7 and slice 9 are absent, "/dev/sdb" is not in the
    // diskN form, and "disk01" is not read as disk 1.
    for (const char* name : {"/dev/disk7", "disk1s9", "/dev/sdb", "disk01"}) {
        SCOPED_TRACE(name);
        CDRMacDiskInfo d(name, 0, true, &catalog);
        EXPECT_FALSE(d.IsValid());
        EXPECT_EQ(d.GetChildMacDiskInfoNum(), 0);
        // An invalid object keeps its defaults: 512-byte blocks and -1 for both unit and
        // partition.
        EXPECT_EQ(d.m_iMediaBlockSize, 512);
        EXPECT_EQ(d.m_iBsdUnit, -1);
        EXPECT_EQ(d.m_partitionId, -1);
    }
    // A null name is invalid too and leaves the device name empty.
    CDRMacDiskInfo none(nullptr, 0, true, &catalog);
    EXPECT_FALSE(none.IsValid());
    EXPECT_EQ(none.m_strBsdDevName, "");
}

TEST_F(SampleDescriptions, OnlyNamesOfAtMostElevenCharactersGetChildren)
{
    // Disks 3 to 10 are copies of one partitioned image, so /dev/disk10 exists.
    CTestFolder dir;
    // Each copy is a 2 MiB image with one DOS slice. Eight copies added to the sample's disks
    // reach disk10, and "/dev/disk10" is exactly eleven characters.
    const std::string image = dir.File("0.img");
    ASSERT_TRUE(MakeSparseFile(image, 2 * 1024 * 1024));
    ASSERT_TRUE(PartitionImage(image, "label: dos\nstart=2048, size=2048, type=c\n"));
    diskarb::CatalogRoots roots = Tree().Roots();
    for (int i = 0; i < 8; ++i) {
        const std::string copy = dir.File(std::to_string(i + 1) + ".img");
        ASSERT_TRUE(WriteFileBytes(copy, 0, ReadFileBytes(image, 0, 2 * 1024 * 1024)));
        roots.images.push_back(diskarb::CDiskImage::Open(copy));
    }
    diskarb::CDiskCatalog catalog(roots);
    CDRMacDiskInfo eleven("/dev/disk10", 0, true, &catalog);
    ASSERT_TRUE(eleven.IsValid());
    // At eleven characters the disk still builds its one slice.
    EXPECT_EQ(eleven.GetChildMacDiskInfoNum(), 1);

    // A volume path of twelve characters or more: the whole disk, no children.
    CTestFolder folder;
    sample::CSampleMachine own;
    ASSERT_TRUE(own.Ready());
    // This ties the scratch folder's device number to the sample's nvme0n1, so the folder's path
    // resolves to disk0.
    own.Tree().LinkDevNumber(DevNumberOfPath(folder.Path()), "nvme0n1", "");
    diskarb::CDiskCatalog volumes(own.Tree().Roots());
    // The path must be at least twelve characters for this case to test the limit.
    ASSERT_GE(folder.Path().size(), 12u);
    CDRMacDiskInfo byPath(folder.Path().c_str(), 0, false, &volumes);
    ASSERT_TRUE(byPath.IsValid());
    EXPECT_EQ(byPath.m_strBsdname, "disk0");
    // Found by a path of twelve or more characters, the disk is described but builds no children.
    EXPECT_EQ(byPath.GetChildMacDiskInfoNum(), 0);
}

TEST_F(SampleDescriptions, TextsThatDoNotFitTheBufferAreEmpty)
{
    sample::CSampleMachine own;
    ASSERT_TRUE(own.Ready());
    // A 1024-character model is one too many for the buffer and comes back empty. The
    // 1023-character vendor fits and comes back whole.
    own.Tree().SetAttribute("sdb", "device/model", std::string(1024, 'M'));
    own.Tree().SetAttribute("sdb", "device/vendor", std::string(1023, 'V'));
    diskarb::CDiskCatalog catalog(own.Tree().Roots());
    CDRMacDiskInfo stick("disk1", 0, true, &catalog);
    ASSERT_TRUE(stick.IsValid());
    EXPECT_EQ(stick.m_strDeviceModel, "");
    EXPECT_EQ(stick.m_strDeviceVendor, std::string(1023, 'V'));
}

TEST(GUID2String, ShowsTheFirstThreeGroupsReversed)
{
    unsigned char zero[16] = {};
    // An all-zero GUID prints as an empty string.
    EXPECT_EQ(CDRMacDiskInfo::GUID2String(zero), "");
    unsigned char bytes[16];
    for (int i = 0; i < 16; ++i) bytes[i] = static_cast<unsigned char>(i == 15 ? 0xAB : i);
    // The first four bytes, then the next two and the next two, print in reversed byte order, so
    // bytes 00 to 03 read "03020100". The last eight bytes print in stored order.
    EXPECT_EQ(CDRMacDiskInfo::GUID2String(bytes), "03020100-0504-0706-0809-0A0B0C0D0EAB");
}

}  // namespace
