// NTFS volumes made by mkntfs and filled by ntfscp (and, where FUSE works, by
// an ntfs-3g mount), read back and compared with what ntfscat and
// ntfscluster say of the same image.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "Common/CDRRefPtr.h"
#include "Device/IDRDevice.h"
#include "DiskImageTools.h"
#include "FileInfo/IDRFileInfo.h"
#include "FileSystem/CDRFileSystemNtfs.h"
#include "FileSystemCommon/CDRMftRecord.h"
#include "FileSystemCommon/CNtfsDecompress.h"
#include "MemoryDevice.h"

namespace NORV {
namespace {

// 8 << 20 is 8388608 bytes, which still fits in int before conversion.
constexpr uint64_t kImageBytes = 8 << 20;
// MakeNtfsImage writes this label; VolumeNameBitmapAndFileData reads it back through GetVolumName.
const char kLabel[] = "Tolva Vol";

// Byte i is (i * seed) ^ (i >> 9) cut to 8 bits, so each seed gives different content and each
// 512-byte block differs. For seed 7 and i 1000: 7000 ^ 1 = 7001, low byte 0x59.
std::vector<uint8_t> Pattern(size_t size, unsigned seed)
{
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>((i * seed) ^ (i >> 9));
    return bytes;
}

std::string AsText(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Returns an empty string when ntfscat fails, so callers treat empty output as failure.
std::string Cat(const std::vector<std::string>& args)
{
    std::string out;
    std::vector<std::string> argv = {"ntfscat"};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunTool(argv, "", &out) ? out : std::string();
}

// Scans ntfscluster -i output for the line "bytes of free space : N". Returns -1 if the tool fails
// or no line matches.
long long FreeBytesOf(const std::string& image)
{
    std::string out;
    if (!RunTool({"ntfscluster", "-i", image}, "", &out)) return -1;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        long long value = -1;
        if (std::sscanf(line.c_str(), "bytes of free space : %lld", &value) == 1) return value;
    }
    return -1;
}

// The data of a record's unnamed $DATA, every extent, through a run stream.
std::string ReadFileData(CDRFileSystemNtfs& fs, unsigned long long number)
{
    const std::vector<unsigned char> record = fs.GetMftRecord(true, number);
    std::vector<tagNTFS_RUN> runs;
    std::vector<tagSECTOR_OR_CLUSER_NODE> sectors;
    unsigned long long size = 0;
    if (!fs.GetAttributeRuns(record, kNtfsData, runs, size) || !fs.RunsToSectors(runs, sectors)) return {};
    CDRRefPtr<IDRFileStream> stream =
        CDRRefPtr<IDRFileStream>::Adopt(fs.GetStream(sectors, static_cast<long long>(size)));
    if (!stream) return {};
    // The buffer is sized from the stream; Read returns 0 on success.
    std::string bytes(static_cast<size_t>(stream->GetSize()), '\0');
    if (stream->Read(0, &bytes[0], static_cast<unsigned>(bytes.size())) != 0) return {};
    return bytes;
}

// The data of a record whether resident or not.
std::string ReadAnyData(CDRFileSystemNtfs& fs, unsigned long long number)
{
    // Tries the resident value first through CDRMftRecord::GetData; a size of 0 or less falls back
    // to the run-based path.
    const std::vector<unsigned char> bytes = fs.GetMftRecord(true, number);
    CDRMftRecord record(&fs, bytes.data(), static_cast<unsigned>(bytes.size()), true, false);
    DRByteBuffer value;
    const int size = record.GetData(kNtfsData, value);
    if (size > 0) return std::string(reinterpret_cast<const char*>(value.get()), static_cast<size_t>(size));
    return ReadFileData(fs, number);
}

// A file of the MFT as the result tree holds it: its record number and size.
CDRRefPtr<IDRFileInfo> MftFile(unsigned long long number, unsigned long long size)
{
    CDRRefPtr<IDRFileInfo> file = CDRRefPtr<IDRFileInfo>::Adopt(CreateFileInfo(kDRFileTypeFile));
    file->SetFileType(kDRFileTypeFile);
    // Position type 3 marks the position as an MFT record number;
    // FilesOutsideTheMftHaveNoRecordStream shows types 0, 1 and 5 give no stream.
    file->SetFilePositionType(3);
    file->SetFilePosition(number);
    file->SetFileSize(size);
    return file;
}

// The file's data through the stream the file system gives for it, read in
// pieces of `step` bytes.
std::string StreamData(IDRFileSystem& fs, const std::string& image, const std::string& path, size_t step = 1 << 16)
{
    // The record number comes from InodeOf and the size from ntfscat's output, so the stream is
    // judged against the file as the tools see it. Failures return the markers "no inode", "no
    // stream" or "read failed", which never equal file data.
    const long long inode = InodeOf(image, path);
    const std::string expected = Cat({image, path});
    if (inode <= 0) return "no inode";
    CDRRefPtr<IDRFileInfo> file = MftFile(static_cast<unsigned long long>(inode), expected.size());
    int selector = -1;
    CDRRefPtr<IDRFileStream> stream = CDRRefPtr<IDRFileStream>::Adopt(fs.GetStream(file.Get(), selector));
    if (!stream) return "no stream";
    std::string bytes(static_cast<size_t>(stream->GetSize()), '\0');
    for (size_t at = 0; at < bytes.size(); at += step) {
        // The last piece is shorter: 150000 bytes in steps of 65536 read 65536, 65536, then 18928.
        const size_t n = std::min(step, bytes.size() - at);
        if (stream->Read(static_cast<long long>(at), &bytes[at], static_cast<unsigned>(n)) != 0) return "read failed";
    }
    return bytes;
}

// Keeps the memory device referenced for as long as the test uses the volume built on it.
struct tagOpenedVolume {
    CDRRefPtr<IDRDevice> device;
    CDRRefPtr<IDRFileSystem> fs;
};

// The image as a device with the volume's sector size.
tagOpenedVolume OpenImage(const std::string& image, unsigned sectorBytes, uint64_t imageBytes = kImageBytes)
{
    tagOpenedVolume v;
    // Loads the first imageBytes of the image into memory as a device with sectorBytes-sized
    // sectors.
    v.device = MakeMemoryDevice(ReadFileBytes(image, 0, imageBytes), sectorBytes);
    if (!v.device) return v;
    // No boot image is passed. The range is the whole image in device sectors, for example 8 MiB /
    // 512 = 16384. If the device could not be made, fs stays empty and callers assert on it.
    v.fs = CDRRefPtr<IDRFileSystem>::Adopt(
        CreateFileSystemNtfs(kFileSystemNtfs, v.device.Get(), nullptr, 0, imageBytes / sectorBytes, 0, nullptr, 0));
    return v;
}

void ExpectBitmapAgrees(IDRFileSystem& fs, const std::string& image)
{
    // Record 6 is $Bitmap. Bit c % 8 of byte c / 8 is clear when cluster c is free, so cluster 10
    // is bit 2 of byte 1.
    const std::string bitmap = Cat({"-i", "6", image});
    ASSERT_FALSE(bitmap.empty());
    const unsigned long long clusters = fs.GetCountCluser();
    ASSERT_LE(clusters, bitmap.size() * 8);
    unsigned long long mismatches = 0;
    for (unsigned long long c = 0; c < clusters; ++c) {
        const bool free = (static_cast<uint8_t>(bitmap[c / 8]) & (1u << (c % 8))) == 0;
        // Counts disagreements rather than asserting for each cluster, so one failure reports the
        // total.
        mismatches += fs.IsCluserFree(c) != free;
    }
    EXPECT_EQ(mismatches, 0u);
    // The free-space total must also match ntfscluster's count.
    EXPECT_EQ(static_cast<long long>(fs.GetFreeSpaceSize()), FreeBytesOf(image));
}

// A file written into the image by ntfscp: its record number, or -1.
long long CopyIn(CTestFolder& folder, const std::string& image, const std::string& name,
                 const std::vector<uint8_t>& bytes)
{
    // Writes the bytes to a scratch file, then copies it into the image with ntfscp. Returns -1 if
    // ntfscp fails.
    if (!RunTool({"ntfscp", image, folder.Write("source", AsText(bytes)), name})) return -1;
    return InodeOf(image, "/" + name);
}

struct Geometry {
    // The volume's own sector size as mkntfs formats it.
    unsigned sectorBytes;
    unsigned clusterBytes;
    unsigned deviceSectorBytes;  // an image file is a device of 512-byte sectors
};

class CDRFileSystemNtfsImageTest : public ::testing::TestWithParam<Geometry> {};

TEST_P(CDRFileSystemNtfsImageTest, VolumeNameBitmapAndFileData)
{
    const Geometry g = GetParam();
    CTestFolder folder;
    const std::string image = folder.File("ntfs.img");
    ASSERT_TRUE(MakeNtfsImage(image, kImageBytes, g.sectorBytes, g.clusterBytes, kLabel));
    // 150000 bytes is far more than a record holds, so the data is stored in clusters.
    const std::vector<uint8_t> content = Pattern(150000, 7);
    const long long inode = CopyIn(folder, image, "copied.bin", content);
    ASSERT_GT(inode, 0);
    // Resident in a 4096-byte record, across several 512-byte update strides.
    const std::vector<uint8_t> small = Pattern(1500, 3);
    const long long smallInode = CopyIn(folder, image, "small.bin", small);
    ASSERT_GT(smallInode, 0);

    // The device's sector size can differ from the volume's, as in the 4096-on-512 geometries.
    tagOpenedVolume v = OpenImage(image, g.deviceSectorBytes);
    ASSERT_TRUE(v.fs);
    IDRFileSystem& fs = *v.fs;
    EXPECT_FALSE(fs.IsFileSystemBad());
    EXPECT_EQ(fs.GetBytesPerSector(), static_cast<int>(g.deviceSectorBytes));
    // Counted in device sectors: for {2048, 8192, 512} this is 8192 / 512 = 16.
    EXPECT_EQ(fs.GetSectorsPerCluser(), static_cast<int>(g.clusterBytes / g.deviceSectorBytes));
    // For {4096, 4096, 512}: 8 MiB / 4096 = 2048 volume sectors, less 1 is 2047, times 8 is 16376
    // device sectors.
    EXPECT_EQ(fs.GetCountSector(), (kImageBytes / g.sectorBytes - 1) * (g.sectorBytes / g.deviceSectorBytes))
        << "in device sectors, the backup boot sector left out";
    std::vector<uint8_t> bpb(80, 0);
    fs.GetBpb(bpb.data(), static_cast<int>(bpb.size()));
    // GetBpb's first two bytes keep the volume's sector size, not the device's.
    EXPECT_EQ(ReadLe16(ByteSpan(bpb), 0), g.sectorBytes) << "the volume's own sector size";
    char name[64] = {};
    ASSERT_EQ(fs.GetVolumName(name, sizeof(name)), 0);
    EXPECT_STREQ(name, kLabel);
    ExpectBitmapAgrees(fs, image);
    // The reference dynamic_cast throws std::bad_cast if the volume is not NTFS.
    const std::string data = ReadFileData(dynamic_cast<CDRFileSystemNtfs&>(fs), static_cast<unsigned long long>(inode));
    EXPECT_EQ(data, Cat({image, "/copied.bin"}));
    EXPECT_EQ(data, AsText(content));
    // The small file is resident, so it is read through ReadAnyData rather than ReadFileData.
    EXPECT_EQ(ReadAnyData(dynamic_cast<CDRFileSystemNtfs&>(fs), static_cast<unsigned long long>(smallInode)),
              AsText(small));
    EXPECT_EQ(StreamData(fs, image, "/copied.bin"), AsText(content));
    EXPECT_EQ(StreamData(fs, image, "/small.bin"), AsText(small));
}

// The engine rebuilds a found volume from the parameter block it handed out
// (a result tree's root record): the rebuilt volume reads what the first one
// does, files held in 4096-byte records too.
TEST_P(CDRFileSystemNtfsImageTest, AVolumeRebuiltFromItsOwnParameterBlockReadsTheSameFiles)
{
    const Geometry g = GetParam();
    CTestFolder folder;
    const std::string image = folder.File("ntfs.img");
    ASSERT_TRUE(MakeNtfsImage(image, kImageBytes, g.sectorBytes, g.clusterBytes, kLabel));
    const std::vector<uint8_t> resident = Pattern(1754, 5);
    ASSERT_GT(CopyIn(folder, image, "resident.txt", resident), 0);

    tagOpenedVolume v = OpenImage(image, g.deviceSectorBytes);
    ASSERT_TRUE(v.fs);
    // The image's first 512 bytes serve as the boot image. GetBpb then overwrites the 80 bytes
    // from offset 11 with the block the volume reports.
    std::vector<uint8_t> boot = ReadFileBytes(image, 0, 512);
    v.fs->GetBpb(boot.data() + 11, 80);
    CDRRefPtr<IDRFileSystem> rebuilt = CDRRefPtr<IDRFileSystem>::Adopt(
        CreateFileSystemNtfs(kFileSystemNtfs, v.device.Get(), nullptr, 0, kImageBytes / g.deviceSectorBytes, 0,
                             boot.data(), static_cast<int>(boot.size())));
    ASSERT_TRUE(rebuilt);
    // An equal record size shows the rebuilt volume took its layout from the block it was handed.
    EXPECT_EQ(dynamic_cast<CDRFileSystemNtfs&>(*rebuilt).GetMftRecordSize(),
              dynamic_cast<CDRFileSystemNtfs&>(*v.fs).GetMftRecordSize());
    EXPECT_TRUE(StreamData(*rebuilt, image, "/resident.txt") == AsText(resident));
    // $AttrDef is a system file, so the rebuilt volume must also read files the image created
    // itself.
    EXPECT_TRUE(StreamData(*rebuilt, image, "/$AttrDef") == Cat({image, "/$AttrDef"}));
}

INSTANTIATE_TEST_SUITE_P(Geometries, CDRFileSystemNtfsImageTest,
                         ::testing::Values(Geometry{512, 512, 512}, Geometry{512, 4096, 512},
                                           Geometry{2048, 8192, 2048}, Geometry{4096, 4096, 4096},
                                           Geometry{4096, 4096, 512}, Geometry{2048, 8192, 512}),
                         [](const ::testing::TestParamInfo<Geometry>& info) {
                             // Gives names such as 4096B_sectors_4096B_clusters_on_512B_device.
                             return std::to_string(info.param.sectorBytes) + "B_sectors_" +
                                    std::to_string(info.param.clusterBytes) + "B_clusters_on_" +
                                    std::to_string(info.param.deviceSectorBytes) + "B_device";
                         });

// Changes the offline tools cannot make, through an ntfs-3g mount.
class CDRFileSystemNtfsMountedTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_image = m_folder.File("ntfs.img");
        // 512-byte sectors and 4096-byte clusters; the mounted tests rely on the 4096 when they
        // turn clusters into bytes.
        ASSERT_TRUE(MakeNtfsImage(m_image, kImageBytes, 512, 4096, kLabel));
        m_mountPoint = m_folder.File("mnt");
        ASSERT_TRUE(RunTool({"mkdir", m_mountPoint}));
    }

    CTestFolder m_folder;
    std::string m_image;
    std::string m_mountPoint;
};

TEST_F(CDRFileSystemNtfsMountedTest, HardLinkedFragmentedFileIsReadWholeThroughItsAttributeList)
{
    std::vector<uint8_t> content = Pattern(5000, 11);
    {
        CFuseNtfsMount mount(m_image, m_mountPoint);
        // Skips when the mount fails. The enclosing scope ends the mount before the image is read.
        if (mount.Path().empty()) GTEST_SKIP() << "FUSE does not work here";
        const std::string file = mount.Path() + "/linked.bin";
        ASSERT_TRUE(RunTool({"cp", m_folder.Write("src", AsText(content)), file}));
        // Sixty long names do not fit one record: the names move to extension
        // records and the record gets an attribute list.
        for (int i = 0; i < 60; ++i) {
            const std::string link = mount.Path() + "/a_rather_long_name_that_fills_the_record_" + std::to_string(i);
            ASSERT_TRUE(RunTool({"ln", file, link}));
        }
        // Grown a cluster at a time with other files placed in between, its
        // run list no longer fits the full record: a later extent of its
        // data moves to an extension record.
        for (int i = 0; i < 40; ++i) {
            const std::vector<uint8_t> piece = Pattern(4096, 17 + i);
            // The temporary stream appends one cluster and closes at the end of the statement.
            std::ofstream(file, std::ios::binary | std::ios::app)
                .write(reinterpret_cast<const char*>(piece.data()), static_cast<std::streamsize>(piece.size()));
            content.insert(content.end(), piece.begin(), piece.end());
            // Files written in between take the clusters next to the growing file, which splits
            // its runs.
            std::ofstream(mount.Path() + "/between_" + std::to_string(i), std::ios::binary) << AsText(piece);
        }
        ASSERT_TRUE(mount.Unmount());
    }
    const long long inode = InodeOf(m_image, "/linked.bin");
    ASSERT_GT(inode, 0);
    tagOpenedVolume v = OpenImage(m_image, 512);
    ASSERT_TRUE(v.fs);
    CDRFileSystemNtfs& fs = dynamic_cast<CDRFileSystemNtfs&>(*v.fs);
    const std::vector<unsigned char> base = fs.GetMftRecord(true, static_cast<unsigned long long>(inode));
    CDRMftRecord record(&fs, base.data(), static_cast<unsigned>(base.size()), true, false);
    const std::vector<NTFS_ATTRIBUTE> lists = record.FindAttributes(kNtfsAttributeList);
    // There must be exactly one attribute list, and it must be non-resident.
    ASSERT_EQ(lists.size(), 1u);
    EXPECT_TRUE(lists[0].nonResident) << "the list itself lives in clusters";
    const std::vector<NTFS_ATTRIBUTE> extents = record.FindAttributes(kNtfsData);
    // (5000 + 40 × 4096 + 4095) / 4096 = 42 clusters of 4096 bytes.
    const unsigned long long clusters = (content.size() + 4095) / 4096;
    // The base record keeps at most one $DATA extent. If it has one, that extent must end before
    // cluster 42.
    ASSERT_LE(extents.size(), 1u);
    if (!extents.empty()) {
        EXPECT_LT(extents[0].highestVcn + 1, clusters) << "part of the data is held by an extension record";
    }
    const std::string data = ReadFileData(fs, static_cast<unsigned long long>(inode));
    EXPECT_EQ(data, AsText(content));
    EXPECT_EQ(data, Cat({m_image, "/linked.bin"}));
    EXPECT_EQ(StreamData(fs, m_image, "/linked.bin"), data);
    ExpectBitmapAgrees(fs, m_image);
}

TEST_F(CDRFileSystemNtfsMountedTest, DeletedFileIsCarvedBackFromFreeClusters)
{
    const std::vector<uint8_t> content = Pattern(40000, 13);
    // Copied offline with ntfscp, so this step does not need FUSE.
    ASSERT_TRUE(RunTool({"ntfscp", m_image, m_folder.Write("src", AsText(content)), "gone.bin"}));
    unsigned long long firstCluster = 0;
    {
        // The first volume is closed at the end of this scope, before the mount changes the image.
        tagOpenedVolume v = OpenImage(m_image, 512);
        ASSERT_TRUE(v.fs);
        CDRFileSystemNtfs& fs = dynamic_cast<CDRFileSystemNtfs&>(*v.fs);
        const long long inode = InodeOf(m_image, "/gone.bin");
        ASSERT_GT(inode, 0);
        std::vector<tagNTFS_RUN> runs;
        unsigned long long size = 0;
        ASSERT_TRUE(
            fs.GetAttributeRuns(fs.GetMftRecord(true, static_cast<unsigned long long>(inode)), kNtfsData, runs, size));
        // A single run makes the data contiguous, so carving from its first cluster gets it all
        // back.
        ASSERT_EQ(runs.size(), 1u);
        firstCluster = runs[0].firstCluster;
        EXPECT_FALSE(fs.IsCluserFree(firstCluster));
    }
    {
        CFuseNtfsMount mount(m_image, m_mountPoint);
        if (mount.Path().empty()) GTEST_SKIP() << "FUSE does not work here";
        ASSERT_TRUE(RunTool({"rm", mount.Path() + "/gone.bin"}));
        ASSERT_TRUE(mount.Unmount());
    }
    tagOpenedVolume v = OpenImage(m_image, 512);
    ASSERT_TRUE(v.fs);
    CDRFileSystemNtfs& fs = dynamic_cast<CDRFileSystemNtfs&>(*v.fs);
    EXPECT_TRUE(fs.IsCluserFree(firstCluster));
    ExpectBitmapAgrees(fs, m_image);
    CDRRefPtr<IDRFileStream> carved =
        CDRRefPtr<IDRFileStream>::Adopt(fs.GetFreeStream(firstCluster * 4096, static_cast<long long>(content.size())));
    ASSERT_TRUE(carved);
    std::vector<uint8_t> bytes(content.size());
    ASSERT_EQ(carved->Read(0, bytes.data(), static_cast<unsigned>(bytes.size())), 0);
    EXPECT_EQ(bytes, content);
}

// Writes bytes at an offset of a file, growing it when needed.
bool WriteAt(const std::string& path, uint64_t offset, const std::vector<uint8_t>& bytes)
{
    // Grows the file when offset plus size passes its end.
    return WriteFileBytes(path, offset, bytes);
}

// Bytes that do not compress.
std::vector<uint8_t> Noise(size_t size)
{
    // A fixed seed gives the same bytes on every run.
    std::mt19937 random(12345);
    std::vector<uint8_t> bytes(size);
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
    return bytes;
}

// Text that compresses well but differs in every 4 KiB.
std::vector<uint8_t> Compressible(size_t size)
{
    std::vector<uint8_t> bytes(size, ' ');
    // Each 4 KiB block starts with a line naming its number. copy_n is clipped so a short last
    // block is not overrun: at size 70000, the block at 65536 has 4464 bytes of room.
    for (size_t at = 0; at < size; at += 4096) {
        const std::string mark = "block " + std::to_string(at / 4096) + " of a compressible file\n";
        std::copy_n(mark.begin(), std::min(mark.size(), size - at), bytes.begin() + static_cast<long>(at));
    }
    return bytes;
}

class CDRFileSystemNtfsDataStreamTest : public CDRFileSystemNtfsMountedTest {
protected:
    void SetUp() override
    {
        m_image = m_folder.File("ntfs.img");
        // A 16 MiB image; the extra true argument is passed to MakeNtfsImage only in this fixture.
        // This SetUp replaces the base one, so the base image is not made.
        ASSERT_TRUE(MakeNtfsImage(m_image, kCompressedImageBytes, 512, 4096, kLabel, true));
        m_mountPoint = m_folder.File("mnt");
        ASSERT_TRUE(RunTool({"mkdir", m_mountPoint}));
    }

    static constexpr uint64_t kCompressedImageBytes = 16 << 20;
};

TEST_F(CDRFileSystemNtfsDataStreamTest, ResidentSparseAndCompressedFilesEqualWhatNtfscatReads)
{
    const std::vector<std::string> names = {"/resident.txt", "/sparse.bin", "/text.cmp",
                                            "/random.cmp",   "/holes.cmp",  "/tail.cmp"};
    {
        CFuseNtfsMount mount(m_image, m_mountPoint);
        if (mount.Path().empty()) GTEST_SKIP() << "FUSE does not work here";
        const std::string at = mount.Path();
        ASSERT_TRUE(WriteAt(at + "/resident.txt", 0, Pattern(300, 5)));
        // Holes before, between and after written pieces.
        ASSERT_TRUE(RunTool({"truncate", "-s", "1M", at + "/sparse.bin"}));
        ASSERT_TRUE(WriteAt(at + "/sparse.bin", 300000, Pattern(5000, 9)));
        ASSERT_TRUE(WriteAt(at + "/sparse.bin", 700001, Pattern(70000, 3)));
        ASSERT_TRUE(WriteAt(at + "/text.cmp", 0, Compressible(300000)));
        // Data that does not compress: its units are stored as they are.
        ASSERT_TRUE(WriteAt(at + "/random.cmp", 0, Noise(150000)));
        // A sparse file with a compressible piece and a noise piece at different places.
        ASSERT_TRUE(RunTool({"truncate", "-s", "400000", at + "/holes.cmp"}));
        ASSERT_TRUE(WriteAt(at + "/holes.cmp", 100000, Compressible(30000)));
        ASSERT_TRUE(WriteAt(at + "/holes.cmp", 250000, Noise(20000)));
        // A last unit partly written, partly sparse, ending mid-unit.
        ASSERT_TRUE(WriteAt(at + "/tail.cmp", 0, Compressible(70000)));
        // With 16 units of 4096-byte clusters, 65536 bytes each, 70000 falls in the second unit.
        // The file then ends at 100000, mid-unit.
        ASSERT_TRUE(RunTool({"truncate", "-s", "100000", at + "/tail.cmp"}));
        ASSERT_TRUE(mount.Unmount());
    }
    tagOpenedVolume v = OpenImage(m_image, 512, kCompressedImageBytes);
    ASSERT_TRUE(v.fs);
    // A global counter, so only the increase during these reads counts.
    const unsigned long long before = g_ntfsUnitsDecompressed.load();
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const std::string expected = Cat({m_image, name});
        // An empty result means ntfscat failed, which would make the comparison meaningless.
        ASSERT_FALSE(expected.empty());
        EXPECT_TRUE(StreamData(*v.fs, m_image, name) == expected);
        // Small reads that cross pieces and units give the same bytes.
        EXPECT_TRUE(StreamData(*v.fs, m_image, name, 3000) == expected);
    }
    EXPECT_GT(g_ntfsUnitsDecompressed.load(), before) << "the volume stored compressed units";
}

TEST_F(CDRFileSystemNtfsDataStreamTest, ReadingACompressedFileFrontToBackDecompressesEachUnitOnce)
{
    // 4 MiB / 65536 = 64 units, and 4 MiB / 4096 = 1024 reads.
    constexpr size_t kFileBytes = 4 << 20;  // 64 units, read in 1,024 pieces
    constexpr size_t kUnitBytes = 16 * 4096;
    const std::vector<uint8_t> content = Compressible(kFileBytes);
    {
        CFuseNtfsMount mount(m_image, m_mountPoint);
        if (mount.Path().empty()) GTEST_SKIP() << "FUSE does not work here";
        ASSERT_TRUE(WriteAt(mount.Path() + "/big.cmp", 0, content));
        ASSERT_TRUE(mount.Unmount());
    }
    tagOpenedVolume v = OpenImage(m_image, 512, kCompressedImageBytes);
    ASSERT_TRUE(v.fs);
    const unsigned long long before = g_ntfsUnitsDecompressed.load();
    const std::string data = StreamData(*v.fs, m_image, "/big.cmp", 4096);
    // With 16 reads per unit, the increase equals the unit count only if the stream keeps a
    // decompressed unit between reads.
    EXPECT_EQ(g_ntfsUnitsDecompressed.load() - before, kFileBytes / kUnitBytes);
    EXPECT_TRUE(data == AsText(content));
}

TEST_F(CDRFileSystemNtfsMountedTest, UncompressedSparseFileReadsItsHolesAsZeros)
{
    {
        CFuseNtfsMount mount(m_image, m_mountPoint);
        if (mount.Path().empty()) GTEST_SKIP() << "FUSE does not work here";
        const std::string file = mount.Path() + "/sparse.bin";
        ASSERT_TRUE(RunTool({"truncate", "-s", "2M", file}));
        // 409600 bytes is cluster 100. Both pieces leave holes around them in the 2 MiB file.
        ASSERT_TRUE(WriteFileBytes(file, 409600, Pattern(9000, 3)));
        ASSERT_TRUE(WriteFileBytes(file, 1500000, Pattern(40000, 5)));
        ASSERT_TRUE(mount.Unmount());
    }
    std::string out;
    ASSERT_TRUE(RunTool({"ntfsinfo", "-v", "-F", "/sparse.bin", m_image}, "", &out));
    EXPECT_NE(out.find("<HOLE>"), std::string::npos);
    // Checks the flag text ntfsinfo prints, so the file is known to be sparse and not compressed
    // before the engine reads it.
    EXPECT_NE(out.find("Attribute flags:\t 0x8000"), std::string::npos) << "sparse, not compressed";
    tagOpenedVolume v = OpenImage(m_image, 512);
    ASSERT_TRUE(v.fs);
    EXPECT_TRUE(StreamData(*v.fs, m_image, "/sparse.bin") == Cat({m_image, "/sparse.bin"}));
}

TEST_F(CDRFileSystemNtfsMountedTest, NamedStreamsStayOutOfTheFilesData)
{
    {
        // With this option, a "name:stream" path writes a named stream.
        CFuseNtfsMount mount(m_image, m_mountPoint, "streams_interface=windows");
        if (mount.Path().empty()) GTEST_SKIP() << "FUSE does not work here";
        const std::string at = mount.Path();
        // A resident main stream beside a non-resident named one, and the reverse.
        ASSERT_TRUE(WriteFileBytes(at + "/small.txt", 0, Pattern(40, 3)));
        ASSERT_TRUE(WriteFileBytes(at + "/small.txt:side", 0, Pattern(9000, 5)));
        ASSERT_TRUE(WriteFileBytes(at + "/large.bin", 0, Pattern(30000, 7)));
        ASSERT_TRUE(WriteFileBytes(at + "/large.bin:note", 0, Pattern(20, 9)));
        ASSERT_TRUE(mount.Unmount());
    }
    for (const char* name : {"/small.txt", "/large.bin"}) {
        std::string out;
        ASSERT_TRUE(RunTool({"ntfsinfo", "-F", name, m_image}, "", &out));
        size_t streams = 0;
        // Counts the $DATA dumps in ntfsinfo's output; each file must show two.
        for (size_t at = out.find("Dumping attribute $DATA"); at != std::string::npos;
             at = out.find("Dumping attribute $DATA", at + 1)) {
            ++streams;
        }
        EXPECT_EQ(streams, 2u) << name << ": the main stream and a named one";
    }
    tagOpenedVolume v = OpenImage(m_image, 512);
    ASSERT_TRUE(v.fs);
    // StreamData must return only the unnamed stream, whether the main stream is resident or not.
    EXPECT_EQ(StreamData(*v.fs, m_image, "/small.txt"), AsText(Pattern(40, 3)));
    EXPECT_EQ(StreamData(*v.fs, m_image, "/large.bin"), AsText(Pattern(30000, 7)));
    EXPECT_EQ(StreamData(*v.fs, m_image, "/large.bin"), Cat({m_image, "/large.bin"}));
}

TEST_F(CDRFileSystemNtfsMountedTest, FilesOutsideTheMftHaveNoRecordStream)
{
    tagOpenedVolume v = OpenImage(m_image, 512);
    ASSERT_TRUE(v.fs);
    // None of these position types is 3, so no stream is given even for record 0.
    for (unsigned long long positionType : {0ull, 1ull, 5ull}) {
        CDRRefPtr<IDRFileInfo> file = MftFile(0, 100);
        file->SetFilePositionType(positionType);
        int selector = -1;
        EXPECT_FALSE(v.fs->GetStream(file.Get(), selector)) << positionType;
    }
    // Record 16 and on are unused in a new volume: no record, no stream.
    CDRRefPtr<IDRFileInfo> unused = MftFile(20, 100);
    int selector = -1;
    EXPECT_FALSE(v.fs->GetStream(unused.Get(), selector));
}

}  // namespace
}  // namespace NORV
