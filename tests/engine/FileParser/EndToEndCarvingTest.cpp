// The whole registration table over one disk that holds every content fixture
// twice between random bytes, once at a sector start and once off it, and
// the heads of a FAT32, an exFAT, an NTFS and an APFS volume, the FAT32 and
// NTFS ones holding a file each: each file at a sector start is carved once
// with its exact size and name, nothing is carved from the copies off a
// sector start, the random bytes or the volumes' structures, and each
// volume's boot structure is found once, at the volume's start.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "CParserScanDriver.h"
#include "CarvingHarness.h"
#include "DataRecoveryCommon/DRUtility.h"
#include "DiskImageTools.h"
#include "FileParser/CDRFileParserTable.h"
#include "TestFolder.h"

namespace NORV {
namespace {

constexpr uint64_t kSector = 512;
constexpr uint64_t kVolumeAlign = 1 << 20;

// Every committed content fixture and the name its parser gives it: prefix,
// start sector, extension.
struct tagFixture {
    const char* file;
    const char* namePrefix;
    const char* extension;
};

const tagFixture kFixtures[] = {
    {"3gp.3gp", "VIDEO_", "3gp"},
    {"animated.gif", "Image_", "gif"},
    {"arj.arj", "", "arj"},
    {"avi.avi", "", "avi"},
    {"cab.cab", "", "cab"},
    {"cmyk.jpg", "IMG_", "jpg"},
    {"comment.zip", "", "zip"},
    {"deflated.zip", "", "zip"},
    {"doc.doc", "", "doc"},
    {"doc.pdf", "", "pdf"},
    {"docx.docx", "", "docx"},
    {"dpx.dpx", "", "dpx"},
    {"elf.elf", "", "elf"},
    {"exif.jpg", "IMG_", "jpg"},
    {"faststart.mp4", "VIDEO_", "mp4"},
    {"fragmented.mp4", "VIDEO_", "mp4"},
    {"gif87a.gif", "Image_", "gif"},
    {"gif89a.gif", "Image_", "gif"},
    {"grey.jpg", "IMG_", "jpg"},
    {"icon.ico", "", "ico"},
    {"id3v1.mp3", "", "mp3"},
    {"id3v24.mp3", "", "mp3"},
    {"jfif.jpg", "IMG_", "jpg"},
    {"jng.jng", "", "jng"},
    {"live.mkv", "", "mkv"},
    {"m4a.m4a", "VIDEO_", "m4a"},
    {"mkv.mkv", "", "mkv"},
    {"mkvmerge.mkv", "", "mkv"},
    {"mng.mng", "", "mng"},
    {"mov.mov", "VIDEO_", "mov"},
    {"mp4.mp4", "VIDEO_", "mp4"},
    {"mpeg2.mp3", "", "mp3"},
    {"mpeg25.mp3", "", "mp3"},
    {"noid3v1.mp3", "", "mp3"},
    {"odt.odt", "", "zip"},
    {"pe32.dll", "", "dll"},
    {"pe32.exe", "", "exe"},
    {"pe64-symbols.exe", "", "exe"},
    {"pe64.dll", "", "dll"},
    {"pe64.exe", "", "exe"},
    {"pfx.pfx", "", "pfx"},
    {"plain.png", "IMAGE_", "png"},
    {"pptx.pptx", "", "pptx"},
    {"progressive.jpg", "IMG_", "jpg"},
    {"psd.psd", "", "psd"},
    {"ra.ra", "", "ra"},
    {"rar4.rar", "", "rar"},
    {"raw.psd", "", "psd"},
    {"rm.rm", "", "ra"},
    {"sox.aif", "", "aif"},
    {"sox.aifc", "", "aif"},
    {"sox.wav", "", "wav"},
    {"stored.zip", "", "zip"},
    {"streamed.zip", "", "zip"},
    {"swf.swf", "", "swf"},
    {"v3.bmp", "", "bmp"},
    {"v5.bmp", "", "bmp"},
    {"wav-ffmpeg.wav", "", "wav"},
    {"webm.webm", "", "mkv"},
    {"wma.wma", "", "wmv"},
    {"wmv.wmv", "", "wmv"},
    {"xing.mp3", "", "mp3"},
    {"xls.xls", "", "xls"},
    {"xlsx.xlsx", "", "xlsx"},
};

class CDiskBuilder {
public:
    explicit CDiskBuilder(unsigned seed) : m_random(seed) {}

    // Random bytes up to the next sector start, then `sectors` sectors more.
    void RandomSectors(uint64_t sectors)
    {
        const uint64_t end = (m_disk.size() + kSector - 1) / kSector * kSector + sectors * kSector;
        while (m_disk.size() < end) m_disk.push_back(static_cast<uint8_t>(m_random()));
    }
    // Random bytes, so that what comes next is off a sector start.
    void RandomBytesOffSector()
    {
        const uint64_t count = 1 + m_random() % (kSector - 1);
        for (uint64_t k = 0; k < count; ++k) m_disk.push_back(static_cast<uint8_t>(m_random()));
        if (m_disk.size() % kSector == 0) m_disk.push_back(static_cast<uint8_t>(m_random()));
    }
    uint64_t Append(const std::vector<uint8_t>& bytes)
    {
        const uint64_t at = m_disk.size();
        m_disk.insert(m_disk.end(), bytes.begin(), bytes.end());
        return at;
    }
    // Zeros up to the next volume boundary, where partitions would start.
    void ZerosToVolumeBoundary() { m_disk.resize((m_disk.size() + kVolumeAlign - 1) / kVolumeAlign * kVolumeAlign, 0); }
    std::vector<uint8_t> Take() { return std::move(m_disk); }

private:
    std::mt19937 m_random;
    std::vector<uint8_t> m_disk;
};

struct tagVolume {
    const char* kind;
    uint64_t imageBytes;
    uint64_t placedBytes;  // the head that holds the structures a scan starts from
    const char* bootType;
    unsigned char bootVariant;
    const tagFixture* file;  // copied into the volume by its tools, or null
};

// The APFS container is opened over all of it, but only its head is scanned.
constexpr uint64_t kApfsScannedBytes = 2ull << 20;

bool MakeVolume(const std::string& path, const tagVolume& volume, const std::string& local)
{
    const std::string kind = volume.kind;
    if (kind == "fat32") {
        return MakeFat32Image(path, volume.imageBytes, 512, 1) &&
               (!volume.file || RunMtool("mcopy", path, {local, "::/inside"}));
    }
    if (!MakeFileSystemImage(path, kind, volume.imageBytes, "Carve")) return false;
    // ntfscp writes into an image without mounting it; the other tools cannot.
    return !volume.file || (kind == "ntfs" && RunTool({"ntfscp", path, local, "inside"}));
}

const tagFixture& FixtureNamed(const char* file)
{
    return *std::find_if(std::begin(kFixtures), std::end(kFixtures),
                         [file](const tagFixture& f) { return std::string(f.file) == file; });
}

// A fixture added later must come into the composite disk too.
TEST(EndToEndCarvingTest, EveryCommittedFixtureIsOnTheDisk)
{
    std::vector<std::string> committed;
    for (const auto& entry : std::filesystem::directory_iterator(TOLVAREC_PARSER_FIXTURES)) {
        if (entry.path().extension() != ".sh") committed.push_back(entry.path().filename().string());
    }
    std::vector<std::string> listed;
    for (const tagFixture& f : kFixtures) listed.push_back(f.file);
    std::sort(committed.begin(), committed.end());
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, committed);
}

TEST(EndToEndCarvingTest, TheWholeTableCarvesEveryFixtureOnceAndFindsEveryVolume)
{
    CDiskBuilder builder(20261212);
    std::vector<tagCarvedFile> expected;
    for (const tagFixture& f : kFixtures) {
        const std::vector<uint8_t> bytes = ReadFixture(f.file);
        builder.RandomSectors(1);
        const uint64_t at = builder.Append(bytes);
        expected.push_back(
            {at / kSector, bytes.size(), f.namePrefix + std::to_string(at / kSector) + "." + f.extension});
        builder.RandomBytesOffSector();
        builder.Append(bytes);
    }
    builder.RandomSectors(1);

    // A file inside a volume is carved from its clusters like any other.
    const tagVolume volumes[] = {
        // mkfs.vfat writes its own OEM name: the boot sector is found by its label.
        {"fat32", 40ull << 20, 1ull << 20, "FAT32", 1, &FixtureNamed("exif.jpg")},
        {"exfat", 64ull << 20, 2ull << 20, "ExFAT", 0, nullptr},
        {"ntfs", 8ull << 20, 8ull << 20, "ntfs", 0, &FixtureNamed("pe32.exe")},
        {"apfs", 128ull << 20, 128ull << 20, "APFSNX", 0, nullptr},  // last: its tail is not scanned
    };
    CTestFolder folder;
    std::vector<std::pair<unsigned long long, uint64_t>> expectedBoots;
    for (const tagVolume& v : volumes) {
        SCOPED_TRACE(v.kind);
        const std::string image = folder.Path() + "/" + v.kind + ".img";
        const std::string local = folder.Path() + "/" + v.kind + ".file";
        const std::vector<uint8_t> file = v.file ? ReadFixture(v.file->file) : std::vector<uint8_t>();
        ASSERT_TRUE(WriteFileBytes(local, 0, file));
        ASSERT_TRUE(MakeVolume(image, v, local));
        builder.ZerosToVolumeBoundary();
        const std::vector<uint8_t> head = ReadFileBytes(image, 0, v.placedBytes);
        const uint64_t at = builder.Append(head);
        expectedBoots.emplace_back(MakeFileTypeId(v.bootType, v.bootVariant), at);
        if (!v.file) continue;
        const auto inside = std::search(head.begin(), head.end(), file.begin(), file.end());
        ASSERT_NE(inside, head.end());
        const uint64_t sector = (at + static_cast<uint64_t>(inside - head.begin())) / kSector;
        expected.push_back(
            {sector, file.size(), v.file->namePrefix + std::to_string(sector) + "." + v.file->extension});
    }
    const uint64_t scanEnd = expectedBoots.back().second + kApfsScannedBytes;

    CDRRefPtr<CDRFileParserMgr> registry = CDRRefPtr<CDRFileParserMgr>::Adopt(new CDRFileParserMgr());
    RegisterFileParserTable(*registry);
    CDRRefPtr<IDRFileSystem> disk = MakeRawDisk(builder.Take());
    CParserScanDriver driver(*registry, *disk);
    driver.Scan(0, scanEnd);
    EXPECT_FALSE(driver.Stats().windowCapHit);

    std::vector<tagCarvedFile> found;
    for (const CDRRefPtr<IDRFileInfo>& record : driver.Records()) {
        char name[64] = {};
        record->GetFileName(name, sizeof(name));
        found.push_back({record->GetFilePosition(), record->GetFileSize(), name});
    }
    std::sort(found.begin(), found.end(),
              [](const tagCarvedFile& a, const tagCarvedFile& b) { return a.sector < b.sector; });
    EXPECT_EQ(found, expected);
    // Whatever else a scan may find, nothing it carves is larger than the
    // largest file on the disk.
    const uint64_t largest = std::max_element(expected.begin(), expected.end(), [](const auto& a, const auto& b) {
                                 return a.size < b.size;
                             })->size;
    for (const tagCarvedFile& file : found) EXPECT_LE(file.size, largest) << file;

    std::map<std::pair<unsigned long long, uint64_t>, int> boots;
    for (const CParserScanDriver::tagReport& report : driver.Reports()) {
        if ((report.kind == FILE_PARSER_TYPE_BOOT || report.kind == FILE_PARSER_TYPE_CONTAINER) &&
            (report.status & PARSER_STAT_COMPLETE)) {
            ++boots[{report.fileType, report.startOffset}];
        }
    }
    for (const auto& boot : expectedBoots) {
        SCOPED_TRACE(boot.second);
        EXPECT_EQ(boots[boot], 1);
    }
}

}  // namespace
}  // namespace NORV
