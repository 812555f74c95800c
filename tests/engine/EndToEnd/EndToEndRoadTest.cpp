// Every road a copy takes, over images of each kind left unchanged, keeps
// every copy.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/xattr.h>
#include <zlib.h>

#include <algorithm>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "DiskImageTools.h"
#include "EndToEndBed.h"
#include "FacadeRun.h"
#include "ImageRoad.h"
#include "ProductAdapter/DRRecoverRecords.h"
#include "ProductAdapter/DRTreeListRecords.h"

namespace {

// A JPEG of `bytes` bytes: a fixture with comment segments after its start
// marker, so that carving ends it where a camera's picture of that size ends.
std::string JpegOfSize(size_t bytes)
{
    const std::string picture = Fixture("jfif.jpg");
    // A segment is its marker, its length (which counts itself) and at most
    // 65533 bytes of text; no text byte is 0xFF, which could read as a marker.
    constexpr size_t kMaxSegment = 2 + 0xFFFF;
    std::string segments;
    size_t left = bytes > picture.size() ? bytes - picture.size() : 0;
    for (unsigned int seed = 20; left >= 4; ++seed) {
        // A rest of 1 to 3 bytes cannot be a segment: the one before leaves room.
        size_t segment = std::min(left, kMaxSegment);
        if (left - segment > 0 && left - segment < 4) segment -= 4;
        std::string text = RandomBytes(segment - 4, seed);
        for (char& byte : text) byte = static_cast<char>(byte & 0x7F);
        const size_t length = segment - 2;
        segments +=
            std::string("\xFF\xFE", 2) + static_cast<char>(length >> 8) + static_cast<char>(length & 0xFF) + text;
        left -= segment;
    }
    return picture.substr(0, 2) + segments + picture.substr(2);
}

// Pictures carving finds as well as the file system, a text it does not,
// and a deleted file.
std::vector<tagPlacedFile> RoadFiles()
{
    return {{"DCIM/camera.jpg", JpegOfSize(132898)},
            {"DCIM/exif.jpg", Fixture("exif.jpg")},
            {"DCIM/plain.png", Fixture("plain.png")},
            {"Docs/notes.txt", RandomBytes(7000, 3)},
            {"Docs/old.txt", RandomBytes(9000, 4), true}};
}

// How one kind of unchanged image is made; false when a tool failed,
// `made` false when what it needs (a mount, a tool) is missing here.
struct tagRoadImage {
    const char* name;
    std::function<bool(const CTestFolder&, const std::string&, bool&)> make;
    // The modes that must offer the image, besides the deep scan every image offers.
    std::vector<E_CHOOSE_BUTTON_INDEX> offered;
    // Whether the deep scan finds the files only in a volume it rebuilds.
    bool rebuilt = false;
};

bool MakeFat32Disk(const CTestFolder& folder, const std::string& image, bool&)
{
    return MakeFat32CardDisk(folder, image, RoadFiles());
}

bool MakeExfatDisk(const CTestFolder& folder, const std::string& image, bool& made)
{
    const std::string volume = folder.File("volume.img");
    if (!MakeFileSystemImage(volume, "exfat", 40 * kMiB, "EXVOL")) return false;
    CFuseExfatMount mount(volume);
    made = !mount.Path().empty();
    return !made || (PutThroughMount(mount.Path(), RoadFiles()) && mount.Unmount() && MakeDisk(image, volume, "7"));
}

// 4 KiB clusters; the files of one folder are compressed, which ntfs-3g
// does for the files made in a folder marked compressed. A deleted file held
// a picture 1 KiB into it, inside its first cluster, and its record was
// taken again by new files: only carving finds the picture.
bool MakeNtfsDisk(const CTestFolder& folder, const std::string& image, bool& made)
{
    const std::string volume = folder.File("volume.img");
    if (!MakeNtfsImage(volume, 40 * kMiB, 512, 4096, "NTVOL")) return false;
    CFuseNtfsMount mount(volume, folder.MakeFolder("mnt"));
    made = !mount.Path().empty();
    if (!made) return true;
    constexpr uint32_t kCompressedAttribute = 0x800;
    const std::string packed = mount.Path() + "/Packed";
    uint32_t attributes = 0;
    if (mkdir(packed.c_str(), 0755) != 0 ||
        getxattr(packed.c_str(), "system.ntfs_attrib", &attributes, sizeof(attributes)) != sizeof(attributes))
        return false;
    attributes |= kCompressedAttribute;
    if (setxattr(packed.c_str(), "system.ntfs_attrib", &attributes, sizeof(attributes), 0) != 0) return false;
    std::vector<tagPlacedFile> files = RoadFiles();
    files.push_back({"Packed/report.txt", std::string(60000, 'r') + RandomBytes(3000, 9)});
    files.push_back({"Packed/camera.jpg", JpegOfSize(40000)});
    files.push_back({"bundle.bin", RandomBytes(1024, 10) + JpegOfSize(132898) + RandomBytes(3000, 11), true});
    if (!PutThroughMount(mount.Path(), files)) return false;
    std::vector<tagPlacedFile> later;
    for (int i = 0; i < 6; ++i) later.push_back({"later" + std::to_string(i) + ".txt", RandomBytes(100, 12 + i)});
    return PutThroughMount(mount.Path(), later) && mount.Unmount() && MakeDisk(image, volume, "7");
}

// A FAT32 volume with files that was then made an APFS container, which
// writes its structures over the volume's start: the deep scan rebuilds the
// volume from its tables and folders. Reserved sectors keep the tables
// clear of the container's first blocks; mkapfs makes no smaller container
// than 128 MiB.
bool MakeApfsOverFat32(const CTestFolder& folder, const std::string& image, bool& made)
{
    if (!MakeSparseFile(image, 128 * kMiB) ||
        !RunTool({"mkfs.vfat", "-F", "32", "-S", "512", "-s", "1", "-R", "600", image}) ||
        !PutOnFat32(folder, image, RoadFiles()))
        return false;
    made = RunTool({"mkapfs", image});
    return true;
}

bool MakeLostPartitionDisk(const CTestFolder& folder, const std::string& image, bool&)
{
    return MakeWipedDisk(folder, image, RoadFiles());
}

bool MakeCarvingImage(const CTestFolder&, const std::string& image, bool&)
{
    return WriteFilesAmongRandomBytes(image, EveryFormatFixture(), 16 * kMiB, 8);
}

void PrintTo(const tagRoadImage& image, std::ostream* out) { *out << image.name; }

const char* ModeName(E_CHOOSE_BUTTON_INDEX mode)
{
    switch (mode) {
    case kChooseDeleted: return "deleted";
    case kChooseFormatted: return "formatted";
    case kChooseLostPartition: return "partition";
    default: return "deep";
    }
}

class UnchangedImageRoadTest : public EndToEndTest, public ::testing::WithParamInterface<tagRoadImage> {};

// Every way the scan benchmark takes through an image nobody touched since
// its scan keeps every copy: no check takes the unchanged source for a
// changed one, whatever read it (a volume's own scan, a volume rebuilt from
// what was left, carving) and whatever the cluster size around it.
TEST_P(UnchangedImageRoadTest, EveryRoadKeepsEveryCopy)
{
    if (!CFacadeRun::CanRecover()) GTEST_SKIP() << "the recovery task kind is not installed";
    const tagRoadImage& kind = GetParam();
    const std::string image = m_folder.File("image.img");
    bool made = true;
    ASSERT_TRUE(kind.make(m_folder, image, made));
    if (!made) GTEST_SKIP() << "the image cannot be made here";
    for (const E_CHOOSE_BUTTON_INDEX mode : {kChooseDeleted, kChooseFormatted, kChooseDeep, kChooseLostPartition}) {
        SCOPED_TRACE(ModeName(mode));
        Open(image);
        const tagImageRoad road = ChooseImageRoad(*m_run, *m_driver, image, mode);
        const bool required =
            mode == kChooseDeep || std::find(kind.offered.begin(), kind.offered.end(), mode) != kind.offered.end();
        if (road.scanRow < 0) {
            EXPECT_FALSE(required) << road.failure;
            continue;
        }
        ASSERT_TRUE(m_run->Scan(road.scanRow));
        tagSCAN_DEVICE_READ_INFO read{};
        ASSERT_EQ(m_driver->GetCurrentDeviceReadInfo(&read), 0);
        EXPECT_EQ(read.sourceShrank, 0u) << "an unchanged image is told cut";
        const std::multimap<std::string, std::string> recovered = RecoverAll(kTreePath);
        for (const tagRecoverOutcome& outcome : m_outcomes)
            EXPECT_EQ(outcome.result, NORV::kOutcomeSuccess) << outcome.name << " (" << outcome.size << " bytes)";
        if (!kind.rebuilt || mode != kChooseDeep) continue;
        // Every live file of the volume the deep scan rebuilt comes back whole, under its own name.
        for (const tagPlacedFile& file : RoadFiles()) {
            if (file.deleted) continue;
            const auto at = recovered.find(file.bytes);
            ASSERT_NE(at, recovered.end()) << file.path;
            EXPECT_TRUE(SamePlace(at->second, file.path)) << at->second;
        }
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Images, UnchangedImageRoadTest, ::testing::Values(
    tagRoadImage{"Fat32", &MakeFat32Disk, {kChooseDeleted, kChooseFormatted, kChooseLostPartition}},
    tagRoadImage{"Exfat", &MakeExfatDisk, {kChooseDeleted, kChooseFormatted, kChooseLostPartition}},
    tagRoadImage{"Ntfs4KiBCompressed", &MakeNtfsDisk, {kChooseDeleted, kChooseFormatted, kChooseLostPartition}},
    tagRoadImage{"Fat32ReformattedAsApfs", &MakeApfsOverFat32, {kChooseDeleted, kChooseFormatted}, true},
    tagRoadImage{"LostPartition", &MakeLostPartitionDisk, {kChooseLostPartition}},
    tagRoadImage{"Carving", &MakeCarvingImage, {}}),
    [](const ::testing::TestParamInfo<tagRoadImage>& info) { return info.param.name; });
// clang-format on

}  // namespace
