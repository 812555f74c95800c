/*
 * Builds a small NTFS volume byte by byte in memory and checks how the NTFS file system object
 * reads it: geometry, volume name, free clusters, attribute lists, streams, shared-memory windows
 * and boot-sector checks. CHandVolume lays out the boot sector, MFT records 0, 3, 6, 10 and 11,
 * the cluster bitmap and the split file's data. The fixture opens that image through a memory
 * device, and tests that damage bytes must call Open again. ReadFileData and the streams from
 * GetStream read the file through the same path: record, then runs, then sectors, then stream.
 */
#include "FileSystem/CDRFileSystemNtfs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "BootSectors.h"
#include "Common/CDRRefPtr.h"
#include "DataRecoveryCommon/DRInformationIds.h"
#include "DataRecoveryCommon/IDRInformation.h"
#include "Device/IDRDevice.h"
#include "FileInfo/IDRFileInfo.h"
#include "FileParser/IDRShareMemory.h"
#include "FileSystem/IDRFileSystemMgr.h"
#include "FileSystemCommon/CDRMftRecord.h"
#include "MemoryDevice.h"
#include "NtfsRecordBytes.h"
#include "PutBytes.h"

namespace NORV {
namespace {

// A hand-built volume: 512-byte sectors, 1024-byte clusters, 256 clusters.
// The $MFT holds 16 records at cluster 4, the $Bitmap lies in cluster 20, and
// the file of record 10 keeps its data in two extents (clusters 40-41 from
// record 10, clusters 60-61 from record 11) joined by an attribute list.
constexpr size_t kSector = 512;
constexpr size_t kCluster = 1024;
constexpr size_t kClusters = 256;
constexpr size_t kMftCluster = 4;
constexpr size_t kBitmapCluster = 20;
// Four clusters are allocated to the file (4096 bytes), so the last 96 bytes of its second extent
// are past the data size.
constexpr size_t kSplitFileBytes = 4000;
constexpr size_t kFirstExtent = 40;
constexpr size_t kSecondExtent = 60;
constexpr size_t kListCluster = 70;  // the attribute list, when it is not resident

// Bytes vary with the file offset. Because 13 is odd, i * 13 repeats every 256 bytes, and the i /
// 256 term shifts each 256-byte block, so a cluster read from the wrong place shows up. For
// example, i = 3000 gives (39000 + 11 + 1) mod 256 = 100.
uint8_t SplitFileByte(size_t i) { return static_cast<uint8_t>(i * 13 + i / 256 + 1); }

// The geometry gives 2 sectors per cluster and 512 sectors in all, the same count the fixture
// passes as the sector range.
std::vector<uint8_t> BootSector()
{
    tagNtfsBootShape shape;
    shape.bytesPerSector = kSector;
    shape.sectorsPerCluster = kCluster / kSector;
    shape.totalSectors = kClusters * kCluster / kSector;
    shape.mftCluster = kMftCluster;
    shape.mirrorCluster = 2;
    return MakeNtfsBoot(shape);
}

// One 32-byte NTFS attribute-list entry: type at 0, entry length at 4, a zero name length at 6
// with name offset 26 at 7, the lowest VCN at 8, and the file reference at 16.
std::vector<uint8_t> ListEntry(uint32_t type, uint64_t lowestVcn, uint64_t record)
{
    std::vector<uint8_t> entry(32, 0);
    PutLe32(entry, 0, type);
    PutLe16(entry, 4, 32);
    entry[7] = 26;
    PutLe64(entry, 8, lowestVcn);
    // The file reference keeps the record number in its low 48 bits and puts sequence number 1 in
    // the top 16.
    PutLe64(entry, 16, record | (1ull << 48));
    return entry;
}

// One bit per cluster for all 256 clusters, which is 32 bytes. Cluster c is bit c % 8 of byte c /
// 8.
std::vector<uint8_t> VolumeBitmap(const std::vector<size_t>& used)
{
    std::vector<uint8_t> bitmap(kClusters / 8, 0);
    // Clusters 0 to 20 hold the boot sector, the MFT (clusters 4 to 19) and the bitmap (cluster
    // 20). That is 21 used clusters, and with the five in used the volume has 256 - 26 = 230 free.
    for (size_t c = 0; c <= kBitmapCluster; ++c) bitmap[c / 8] |= static_cast<uint8_t>(1u << (c % 8));
    for (size_t c : used) bitmap[c / 8] |= static_cast<uint8_t>(1u << (c % 8));
    return bitmap;
}

// The whole volume image as one 256 KiB vector. The constructor writes every structure the tests
// read, so copying or reassigning a CHandVolume gives a fresh, undamaged volume.
class CHandVolume {
public:
    explicit CHandVolume(bool listInClusters = false) : m_bytes(kClusters * kCluster, 0)
    {
        Put(0, BootSector());
        tagTestRecord mft = MakeTestRecord();
        AddResident(mft, kNtfsFileName, FileNameValue("$MFT", 3));
        // One run of 16 clusters at cluster 4, with run header 0x11 meaning a one-byte length and
        // a one-byte offset. Sixteen 1024-byte records fill exactly 16 KiB, so record 16 lies
        // outside the MFT.
        AddNonResident(mft, kNtfsData, 0, 15, 16 * kCluster, 16 * kCluster, {0x11, 16, kMftCluster});
        PutRecord(0, mft);

        tagTestRecord volume = MakeTestRecord();
        AddResident(volume, kNtfsFileName, FileNameValue("$Volume", 3));
        AddResident(volume, kNtfsVolumeName, Utf16("HAND"));
        PutRecord(3, volume);

        tagTestRecord bitmap = MakeTestRecord();
        AddResident(bitmap, kNtfsFileName, FileNameValue("$Bitmap", 3));
        // The bitmap is 32 bytes of data in a single allocated cluster at cluster 20.
        AddNonResident(bitmap, kNtfsData, 0, 0, kCluster, kClusters / 8, {0x11, 1, kBitmapCluster});
        PutRecord(6, bitmap);
        Put(kBitmapCluster * kCluster,
            VolumeBitmap({kFirstExtent, kFirstExtent + 1, kSecondExtent, kSecondExtent + 1, kListCluster}));

        tagTestRecord base = MakeTestRecord();
        std::vector<uint8_t> list;
        // The list names record 10 for the first $DATA extent (VCN 0) and record 11 for the extent
        // starting at VCN 2. Reading the data whole needs both.
        for (const auto& e : {ListEntry(kNtfsStandardInformation, 0, 10), ListEntry(kNtfsFileName, 0, 10),
                              ListEntry(kNtfsData, 0, 10), ListEntry(kNtfsData, 2, 11)}) {
            list.insert(list.end(), e.begin(), e.end());
        }
        AddResident(base, kNtfsStandardInformation, std::vector<uint8_t>(72, 0));
        // With the list in cluster 70, reading it takes a nonresident read. Otherwise it stays
        // inside record 10.
        if (listInClusters) {
            AddNonResident(base, kNtfsAttributeList, 0, 0, kCluster, list.size(), {0x11, 1, kListCluster});
            Put(kListCluster * kCluster, list);
        } else {
            AddResident(base, kNtfsAttributeList, list);
        }
        AddResident(base, kNtfsFileName, FileNameValue("split.bin", 1, 4 * kCluster, kSplitFileBytes));
        // Record 10 maps only VCNs 0 and 1 to clusters 40 and 41, but declares the full allocated
        // size (4096) and data size (4000).
        AddNonResident(base, kNtfsData, 0, 1, 4 * kCluster, kSplitFileBytes, {0x11, 2, kFirstExtent});
        PutRecord(10, base);

        tagTestRecord extension = MakeTestRecord();
        // Offset 0x20 of an NTFS file record holds the base record reference, so record 11
        // declares itself an extension of record 10.
        PutLe64(extension.bytes, 0x20, 10);
        // VCNs 2 and 3 map to clusters 60 and 61. The sizes are zero here, so the file's sizes
        // come only from the base record.
        AddNonResident(extension, kNtfsData, 2, 3, 0, 0, {0x11, 2, kSecondExtent});
        PutRecord(11, extension);

        for (size_t i = 0; i < 4 * kCluster; ++i) {
            // File bytes 0 to 2047 land at cluster 40. For bytes 2048 to 4095 the base cluster is
            // 58, so file offset 2048 falls at 58 * 1024 + 2048 = cluster 60, keeping the file
            // offset continuous across both extents.
            const size_t cluster = i < 2 * kCluster ? kFirstExtent : kSecondExtent - 2;
            m_bytes[cluster * kCluster + i] = SplitFileByte(i);
        }
    }

    // Record n starts at byte 4096 + n * 1024. Record 10, for example, is at byte 14336, which is
    // sector 28. The record is taken by value, so sealing changes only this copy.
    void PutRecord(size_t number, tagTestRecord record)
    {
        SealTestRecord(record);
        Put(kMftCluster * kCluster + number * 1024, record.bytes);
    }

    // Overwrites the image at a byte offset. Callers keep offset plus size within the 256 KiB
    // image.
    void Put(size_t offset, const std::vector<uint8_t>& bytes)
    {
        std::copy(bytes.begin(), bytes.end(), &m_bytes[offset]);
    }

    std::vector<uint8_t>& Bytes() { return m_bytes; }

private:
    std::vector<uint8_t> m_bytes;
};

// Adopt takes the returned reference without adding one. The range runs from start to start +
// sectors, and the boot sector is read at start unless an image of bootLength bytes is passed. The
// const_cast is needed only because the factory takes a non-const pointer.
CDRRefPtr<IDRFileSystem> OpenNtfs(IDRUnknown* device, unsigned long long sectors, const void* boot = nullptr,
                                  int bootLength = 0, unsigned long long start = 0)
{
    return CDRRefPtr<IDRFileSystem>::Adopt(CreateFileSystemNtfs(
        kFileSystemNtfs, device, nullptr, start, start + sectors, start, const_cast<void*>(boot), bootLength));
}

// Gives access to members of the NTFS class that IDRFileSystem does not declare. It is used only
// on objects made by the NTFS factory.
CDRFileSystemNtfs& AsNtfs(const CDRRefPtr<IDRFileSystem>& fs) { return *dynamic_cast<CDRFileSystemNtfs*>(fs.Get()); }

// Sizes the buffer from the stream's own size and reads it all from offset 0. A Read result of 0
// counts as success.
std::vector<uint8_t> ReadStream(IDRFileStream* stream)
{
    std::vector<uint8_t> bytes(static_cast<size_t>(stream->GetSize()));
    EXPECT_EQ(stream->Read(0, bytes.data(), static_cast<unsigned>(bytes.size())), 0);
    return bytes;
}

// The data of a record's unnamed $DATA, every extent, through a run stream.
std::vector<uint8_t> ReadFileData(CDRFileSystemNtfs& fs, unsigned long long number)
{
    // Fetches record 10's bytes, gathers the $DATA runs across its attribute list, turns the runs
    // into sector spans, and reads them as one stream cut to the data size. Any failed step gives
    // an empty vector.
    const std::vector<unsigned char> record = fs.GetMftRecord(true, number);
    std::vector<tagNTFS_RUN> runs;
    unsigned long long size = 0;
    if (!fs.GetAttributeRuns(record, kNtfsData, runs, size)) return {};
    std::vector<tagSECTOR_OR_CLUSER_NODE> sectors;
    if (!fs.RunsToSectors(runs, sectors)) return {};
    CDRRefPtr<IDRFileStream> stream =
        CDRRefPtr<IDRFileStream>::Adopt(fs.GetStream(sectors, static_cast<long long>(size)));
    return stream ? ReadStream(stream.Get()) : std::vector<uint8_t>();
}

// A non-zero result from GetVolumName becomes an empty string, so a failure and an empty name look
// the same to callers.
std::string VolumeName(IDRFileSystem& fs)
{
    char name[64] = {};
    return fs.GetVolumName(name, sizeof(name)) == 0 ? std::string(name) : std::string();
}

class CDRFileSystemNtfsTest : public ::testing::Test {
protected:
    void SetUp() override { Open(); }

    // Builds a new memory device over the current image bytes, so tests edit m_volume first and
    // then call Open again. The sector range is 256 * 1024 / 512 = 512.
    void Open()
    {
        m_device = MakeMemoryDevice(m_volume.Bytes(), kSector);
        ASSERT_TRUE(m_device);
        m_fs = OpenNtfs(m_device.Get(), kClusters * kCluster / kSector);
        ASSERT_TRUE(m_fs);
    }

    unsigned long long ClusterOffset(unsigned long long cluster) const { return cluster * kCluster; }

    // Declared before the device and file system, so it is constructed before them and destroyed
    // after them.
    CHandVolume m_volume;
    CDRRefPtr<IDRDevice> m_device;
    CDRRefPtr<IDRFileSystem> m_fs;
};

TEST_F(CDRFileSystemNtfsTest, GeometryAndNameComeFromTheVolume)
{
    IDRFileSystem& fs = *m_fs;
    EXPECT_EQ(fs.GetFileSystemType(), kFileSystemNtfs);
    EXPECT_FALSE(fs.IsFileSystemBad());
    EXPECT_EQ(fs.GetBytesPerSector(), 512);
    EXPECT_EQ(fs.GetSectorsPerCluser(), 2);
    EXPECT_EQ(fs.GetCountCluser(), kClusters);
    EXPECT_EQ(fs.GetRootCluser(), kMftCluster);
    // With 2 sectors per cluster, cluster 3 starts at sector 6 and sector 7 belongs to cluster 3.
    // Sectors run from 0 to 511, so sector 512 has no cluster.
    EXPECT_EQ(fs.GetSectorOfFirstCluser(3), 6u);
    EXPECT_EQ(fs.GetCluserFromSector(7), 3u);
    EXPECT_EQ(fs.GetCluserFromSector(512), ~0ull) << "past the end sector";
    // The backup boot sector is reported at sector 512, the sector count of the range.
    EXPECT_EQ(fs.GetBackupBootSector(), 512u);
    EXPECT_EQ(fs.GetNextCluser(5), 6u);
    EXPECT_EQ(fs.GetBootSector(nullptr, nullptr, false, nullptr), -1);
    EXPECT_FALSE(fs.IsCluserBad(3));
    EXPECT_FALSE(fs.IsSectorBad(3));
    EXPECT_EQ(VolumeName(fs), "HAND");
    int length = 0;
    const char* stored = fs.GetPartitionInfo()->ReadInfoByType(kPartitionInfoVolumeName, length);
    EXPECT_EQ(std::string(stored, static_cast<size_t>(length)), "HAND");
    char tiny[2];
    // A two-byte buffer cannot hold "HAND", so the call returns the needed size, 4 + 1 = 5.
    EXPECT_EQ(fs.GetVolumName(tiny, sizeof(tiny)), 5) << "too small: the length and one";
}

TEST_F(CDRFileSystemNtfsTest, PartitionInformationFallsBackOnTheBootSector)
{
    // Offsets 0x18 and 0x1A are the boot sector's sectors-per-track and heads fields, edited
    // before the device is built so it sees them.
    PutLe16(m_volume.Bytes(), 0x18, 32);  // sectors per track
    PutLe16(m_volume.Bytes(), 0x1A, 16);  // heads
    m_device = MakeMemoryDevice(m_volume.Bytes(), kSector);
    ASSERT_TRUE(m_device);
    IDRInformation& device = *m_device->GetDeviceInfo();
    // The device reports 0 heads and -1 sectors per track, values the file system does not take,
    // so both cases below expect the boot sector's numbers.
    device.AddNode(kDeviceInfoHeads, 0LL);
    device.AddNode(kDeviceInfoSectorsPerTrack, -1LL);
    m_fs = OpenNtfs(m_device.Get(), kClusters * kCluster / kSector);
    ASSERT_TRUE(m_fs);
    IDRInformation& own = *m_fs->GetPartitionInfo();
    struct Case {
        const char* why;
        int id;
        long long expected;
    };
    const Case kCases[] = {
        {"heads from the boot sector when the device reports none", kPartitionInfoHeads, 16},
        {"sectors per track from the boot sector", kPartitionInfoSectorsPerTrack, 32},
        {"the device's sector size", kPartitionInfoBytesPerSector, 512},
        {"the size of the sector range", kPartitionInfoSizeBytes, kClusters * kCluster},
        {"cylinders of the boot sector's geometry", kPartitionInfoCylinders, kClusters * kCluster / (32 * 512 * 16)},
        {"the type", kPartitionInfoFileSystemType, kFileSystemNtfs},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        long long value = -1;
        own.ReadInfoByType(c.id, kBasicInfoInt64, &value, sizeof(value));
        EXPECT_EQ(value, c.expected);
    }
    int length = 0;
    const char* name = own.ReadInfoByType(kPartitionInfoVolumeName, length);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(std::string(name, static_cast<size_t>(length)), "HAND");
}

TEST_F(CDRFileSystemNtfsTest, VolumeNameNeedsTheVolumeFileNameFirst)
{
    tagTestRecord volume = MakeTestRecord();
    // Record 3 now holds its volume name ahead of its file name, and that file name is spelled
    // "$VOLUME". No name is reported.
    AddResident(volume, kNtfsVolumeName, Utf16("HAND"));
    AddResident(volume, kNtfsFileName, FileNameValue("$VOLUME", 3));
    m_volume.PutRecord(3, volume);
    Open();
    EXPECT_EQ(VolumeName(*m_fs), "");
}

TEST_F(CDRFileSystemNtfsTest, FreeClustersFollowTheBitmapFromTheFirstQuery)
{
    IDRFileSystem& fs = *m_fs;
    // Asked before any window or stream was built.
    EXPECT_FALSE(fs.IsCluserFree(kBitmapCluster));
    // Cluster 20 is the last used metadata cluster and cluster 21 is the first free one.
    EXPECT_TRUE(fs.IsCluserFree(kBitmapCluster + 1));
    EXPECT_FALSE(fs.IsCluserFree(kFirstExtent + 1));
    EXPECT_FALSE(fs.IsCluserFree(kClusters)) << "past the volume";
    // The search starts after the given cluster. From 17, clusters 18 to 20 are used, so 21 is
    // returned. From 39, although 39 is free, the answer is 42 because 40 and 41 are the file's.
    // From 255 there is no later cluster, so ~0 is returned.
    EXPECT_EQ(fs.GetNextCluserFree(kBitmapCluster - 3), kBitmapCluster + 1);
    EXPECT_EQ(fs.GetNextCluserFree(kFirstExtent - 1), kFirstExtent + 2);
    EXPECT_EQ(fs.GetNextCluserFree(kClusters - 1), ~0ull);
    // 256 clusters less 21 metadata clusters and 5 file or list clusters leaves 230 free, which is
    // 235520 bytes.
    EXPECT_EQ(fs.GetFreeSpaceSize(), (kClusters - 21 - 5) * kCluster);
    long long free = -1;
    IDRInformation* info = fs.GetPartitionInfo();
    info->ReadInfoByType(kPartitionInfoFreeSpaceBytes, kBasicInfoInt64, &free, sizeof(free));
    EXPECT_EQ(free, static_cast<long long>((kClusters - 26) * kCluster));

    unsigned long long sectors[8] = {};
    // Clusters 18 to 29 are 12 clusters, more than the 4 slots offered, so the call returns 12 and
    // leaves the array untouched.
    EXPECT_EQ(fs.GetFreeClusers(ClusterOffset(18), ClusterOffset(30), sectors, 4), 12)
        << "an array too small: the range's cluster count, nothing written";
    EXPECT_EQ(sectors[0], 0u);
    // Of clusters 18 to 23 only 21, 22 and 23 are free. The results are sector numbers: 21 * 2 =
    // 42 and 23 * 2 = 46.
    EXPECT_EQ(fs.GetFreeClusers(ClusterOffset(18), ClusterOffset(24), sectors, 8), 3);
    EXPECT_EQ(sectors[0], 42u);
    EXPECT_EQ(sectors[2], 46u);
    EXPECT_EQ(fs.GetFreeClusers(ClusterOffset(18), ClusterOffset(24), nullptr, 8), -1);
}

TEST_F(CDRFileSystemNtfsTest, AttributeListExtentsAreReadWhole)
{
    for (bool listInClusters : {false, true}) {
        SCOPED_TRACE(listInClusters ? "a list in clusters of its own" : "a resident list");
        // Assigning a fresh volume and reopening tests both placements of the attribute list on
        // the same layout.
        m_volume = CHandVolume(listInClusters);
        Open();
        const std::vector<uint8_t> data = ReadFileData(AsNtfs(m_fs), 10);
        ASSERT_EQ(data.size(), kSplitFileBytes);
        for (size_t i = 0; i < data.size(); ++i) ASSERT_EQ(data[i], SplitFileByte(i)) << "byte " << i;
    }
}

// The file of record 10 as the result tree holds it.
CDRRefPtr<IDRFileInfo> SplitFile(unsigned long long positionType, unsigned long long position)
{
    // Only the type, position and size are set. The position type chosen by each caller says
    // whether the position is a record number or a sector.
    CDRRefPtr<IDRFileInfo> file = CDRRefPtr<IDRFileInfo>::Adopt(CreateFileInfo(kDRFileTypeFile));
    file->SetFileType(kDRFileTypeFile);
    file->SetFilePositionType(positionType);
    file->SetFilePosition(position);
    file->SetFileSize(kSplitFileBytes);
    return file;
}

TEST_F(CDRFileSystemNtfsTest, FileStreamJoinsTheExtentsOfItsAttributeList)
{
    // Record 10 starts at (4096 + 10240) / 512 = sector 28, the position used with position type
    // 4. Position type 3 takes the record number 10 itself.
    const unsigned long long recordSector = (kMftCluster * kCluster + 10 * 1024) / kSector;
    for (bool listInClusters : {false, true}) {
        m_volume = CHandVolume(listInClusters);
        Open();
        for (const auto& where : {std::make_pair(3ull, 10ull), std::make_pair(4ull, recordSector)}) {
            SCOPED_TRACE(std::string(listInClusters ? "list in clusters" : "resident list") + ", position type " +
                         std::to_string(where.first));
            CDRRefPtr<IDRFileInfo> file = SplitFile(where.first, where.second);
            int selector = -1;
            CDRRefPtr<IDRFileStream> stream = CDRRefPtr<IDRFileStream>::Adopt(m_fs->GetStream(file.Get(), selector));
            ASSERT_TRUE(stream);
            const std::vector<uint8_t> data = ReadStream(stream.Get());
            ASSERT_EQ(data.size(), kSplitFileBytes);
            for (size_t i = 0; i < data.size(); ++i) ASSERT_EQ(data[i], SplitFileByte(i)) << "byte " << i;
        }
    }
    // Sector 29 is the second half of record 10, so no record begins there.
    CDRRefPtr<IDRFileInfo> notARecord = SplitFile(4, recordSector + 1);
    int selector = -1;
    EXPECT_FALSE(m_fs->GetStream(notARecord.Get(), selector)) << "the sector holds no record start";
}

TEST_F(CDRFileSystemNtfsTest, FileStreamReadsZerosPastTheInitializedSize)
{
    const size_t recordAt = kMftCluster * kCluster + 10 * 1024;
    // Parses a copy of record 10 only to learn where its $DATA attribute sits. Every fresh
    // CHandVolume has the same layout, so the offset holds for each case.
    const std::vector<uint8_t> record(m_volume.Bytes().begin() + recordAt, m_volume.Bytes().begin() + recordAt + 1024);
    CDRMftRecord parsed(nullptr, record.data(), 1024, true, true);
    const std::vector<NTFS_ATTRIBUTE> data = parsed.FindAttributes(kNtfsData);
    ASSERT_EQ(data.size(), 1u);
    struct Case {
        const char* why;
        uint64_t initialized;
        size_t zerosFrom;
    };
    const Case kCases[] = {
        {"written up to byte 1000", 1000, 1000},
        {"nothing written", 0, 0},
        {"an initialized size past the data size is ignored", kSplitFileBytes + 1, kSplitFileBytes},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        m_volume = CHandVolume();
        std::vector<uint8_t> value(8);
        PutLe64(value, 0, c.initialized);
        // Offset 0x38 of a nonresident attribute header is the initialized size. Bytes from that
        // offset up to the data size must read as zeros.
        m_volume.Put(recordAt + data[0].recordOffset + 0x38, value);
        Open();
        CDRRefPtr<IDRFileInfo> file = SplitFile(3, 10);
        int selector = -1;
        CDRRefPtr<IDRFileStream> stream = CDRRefPtr<IDRFileStream>::Adopt(m_fs->GetStream(file.Get(), selector));
        ASSERT_TRUE(stream);
        const std::vector<uint8_t> bytes = ReadStream(stream.Get());
        ASSERT_EQ(bytes.size(), kSplitFileBytes);
        for (size_t i = 0; i < bytes.size(); ++i) {
            ASSERT_EQ(bytes[i], i < c.zerosFrom ? SplitFileByte(i) : 0) << "byte " << i;
        }
    }
}

TEST_F(CDRFileSystemNtfsTest, ClusterListStreamReadsTheFileInOrder)
{
    CDRFileSystemNtfs& fs = AsNtfs(m_fs);
    std::vector<unsigned long long> sectors;
    for (size_t c : {kFirstExtent, kFirstExtent + 1, kSecondExtent, kSecondExtent + 1}) {
        // Clusters 40, 41, 60 and 61 start at sectors 80, 82, 120 and 122.
        sectors.push_back(fs.GetSectorOfFirstCluser(c));
    }
    CDRRefPtr<IDRFileStream> stream =
        CDRRefPtr<IDRFileStream>::Adopt(fs.GetStreamEx(sectors, static_cast<long long>(kSplitFileBytes)));
    ASSERT_TRUE(stream);
    // GetStreamEx consumes the sector list it is given, which is why the second call below sees an
    // empty list.
    EXPECT_TRUE(sectors.empty());
    const std::vector<uint8_t> data = ReadStream(stream.Get());
    ASSERT_EQ(data.size(), kSplitFileBytes);
    // Byte 3000 is the third cluster of the list (cluster 60) at offset 3000 - 2048 = 952, so it
    // checks that the extents are read in list order.
    EXPECT_EQ(data[3000], SplitFileByte(3000));
    EXPECT_FALSE(fs.GetStreamEx(sectors, 10)) << "no clusters";
}

TEST_F(CDRFileSystemNtfsTest, AMissingExtentEndsTheRunsBeforeTheGap)
{
    std::vector<uint8_t>& bytes = m_volume.Bytes();
    // Overwriting the first byte of record 11 spoils its "FILE" signature.
    bytes[kMftCluster * kCluster + 11 * 1024] = 'X';  // the extension record is damaged
    Open();
    CDRFileSystemNtfs& fs = AsNtfs(m_fs);
    std::vector<tagNTFS_RUN> runs;
    unsigned long long size = 0;
    ASSERT_TRUE(fs.GetAttributeRuns(fs.GetMftRecord(true, 10), kNtfsData, runs, size));
    // Only the run from record 10 remains. The data size still comes from the base attribute, 4000
    // bytes.
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].firstCluster, kFirstExtent);
    EXPECT_EQ(size, kSplitFileBytes);
}

TEST_F(CDRFileSystemNtfsTest, BuffersWithinABudget)
{
    CDRFileSystemNtfs& fs = AsNtfs(m_fs);
    const int bitmapBytes = kClusters / 8;
    // The budget of 100 bytes cannot hold the 16 KiB record table but can hold the 32-byte bitmap,
    // leaving 100 - 32 = 68 bytes.
    EXPECT_EQ(fs.InitBuffer(100), 100 - bitmapBytes) << "the table does not fit; the bitmap does";
    // With 1 MiB, both fit: 1048576 - 16384 - 32 = 1032160 bytes are left.
    EXPECT_EQ(fs.InitBuffer(1 << 20), (1 << 20) - 16 * 1024 - bitmapBytes);
    EXPECT_EQ(fs.GetMftRecord(true, 15).size(), 1024u);
    EXPECT_TRUE(fs.GetMftRecord(true, 16).empty()) << "past the table held in memory";
    fs.ClearBuffer();
    // After ClearBuffer, record 3 has to come from the device again, and the name is still found.
    EXPECT_EQ(VolumeName(fs), "HAND") << "read through the table's stream again";
}

TEST_F(CDRFileSystemNtfsTest, DamagedBitmapRecordLeavesNothingFree)
{
    std::vector<uint8_t>& bytes = m_volume.Bytes();
    // Damaging record 6 (the $Bitmap) leaves no usable bitmap.
    bytes[kMftCluster * kCluster + 6 * 1024] = 'X';
    Open();
    EXPECT_FALSE(m_fs->IsCluserFree(kBitmapCluster + 1));
    EXPECT_EQ(m_fs->GetFreeSpaceSize(), 0u);
    EXPECT_EQ(m_fs->GetOffsetEnd(ClusterOffset(30), 10, 1), -1) << "a failure, not offset 0";
    EXPECT_EQ(m_fs->GetDistance(ClusterOffset(30), ClusterOffset(33), 1), -1) << "a failure, not 0 bytes";
    // Mode 0 is a plain difference of offsets: 33 KiB - 30 KiB = 3072 bytes.
    EXPECT_EQ(m_fs->GetDistance(ClusterOffset(30), ClusterOffset(33), 0), 3 * 1024) << "mode 0 needs no bitmap";
}

TEST_F(CDRFileSystemNtfsTest, OffsetEndAndDistanceOverFreeClusters)
{
    IDRFileSystem& fs = *m_fs;
    const unsigned long long volumeEnd = kClusters * kCluster;
    struct EndCase {
        const char* why;
        unsigned long long offset;
        long long length;
        int mode;
        long long expected;
    };
    const EndCase kEnds[] = {
        {"length 0 is the offset", ClusterOffset(30) + 7, 0, 1, static_cast<long long>(ClusterOffset(30) + 7)},
        {"mode 0 adds", ClusterOffset(20), 5000, 0, static_cast<long long>(ClusterOffset(20) + 5000)},
        {"allocated clusters are passed over", ClusterOffset(20), 1500, 1,
         static_cast<long long>(ClusterOffset(22) + 476)},
        {"over the file's clusters", ClusterOffset(39), 2048, 1, static_cast<long long>(ClusterOffset(43))},
        {"a negative length", ClusterOffset(30), -1, 1, -1},
        {"past the volume", volumeEnd, 10, 1, -1},
        {"more than the free space", ClusterOffset(30), 300 * 1024, 1, -1},
    };
    for (const EndCase& c : kEnds) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(fs.GetOffsetEnd(c.offset, c.length, c.mode), c.expected);
    }
    struct DistanceCase {
        const char* why;
        unsigned long long begin, end;
        int mode;
        long long expected;
    };
    const DistanceCase kDistances[] = {
        {"mode 0 counts every byte", ClusterOffset(10), ClusterOffset(12), 0, 2048},
        {"one allocated cluster: the difference", ClusterOffset(40) + 10, ClusterOffset(40) + 100, 1, 90},
        {"two allocated clusters", ClusterOffset(40) + 10, ClusterOffset(41) + 100, 1, 0},
        {"free clusters count whole", ClusterOffset(39), ClusterOffset(43) + 24, 1, 2 * 1024 + 24},
        {"the end is cut to the volume", ClusterOffset(10), ~0ull - 1, 0,
         static_cast<long long>(volumeEnd - ClusterOffset(10))},
        {"an end before the begin", ClusterOffset(12), ClusterOffset(10), 1, -1},
        {"an unset offset", ~0ull, ClusterOffset(10), 1, -1},
    };
    for (const DistanceCase& c : kDistances) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(fs.GetDistance(c.begin, c.end, c.mode), c.expected);
    }
}

TEST_F(CDRFileSystemNtfsTest, FreeClustersMergeIntoRuns)
{
    CDRFileSystemNtfs& fs = AsNtfs(m_fs);
    struct MergeCase {
        const char* why;
        std::vector<unsigned long long> sectors;
        std::vector<std::pair<uint64_t, uint64_t>> runs;
    };
    std::vector<unsigned long long> many;
    // 32768 clusters of 2 sectors each, all adjacent, starting at sector 1000: 65536 sectors in
    // all.
    for (unsigned long long i = 0; i < 32768; ++i) many.push_back(1000 + 2 * i);
    const MergeCase kCases[] = {
        {"one cluster", {100}, {{100, 2}}},
        {"a gap starts a new run", {10, 12, 100}, {{10, 4}, {100, 2}}},
        {"runs stop at 65535 sectors", many, {{1000, 65534}, {1000 + 65534, 2}}},
        {"none", {}, {}},
    };
    for (const MergeCase& c : kCases) {
        SCOPED_TRACE(c.why);
        std::vector<unsigned long long> list = c.sectors;
        const std::vector<tagSECTOR_OR_CLUSER_NODE> runs = fs.Clusers2ContinueSectors(list);
        // Clusers2ContinueSectors empties the list it is given.
        EXPECT_TRUE(list.empty());
        ASSERT_EQ(runs.size(), c.runs.size());
        for (size_t i = 0; i < runs.size(); ++i) {
            EXPECT_EQ(runs[i].startSector, c.runs[i].first);
            EXPECT_EQ(runs[i].sectorCount, c.runs[i].second);
        }
    }
}

TEST_F(CDRFileSystemNtfsTest, CarvedFilesAreLaidOverFreeClusters)
{
    std::vector<uint8_t>& bytes = m_volume.Bytes();
    // Clusters 36 to 45 are filled with their own numbers, so every byte shows which cluster it
    // came from.
    for (size_t c = 36; c < 46; ++c) {
        std::fill(&bytes[c * kCluster], &bytes[(c + 1) * kCluster], static_cast<uint8_t>(c));
    }
    Open();
    CDRRefPtr<IDRFileInfo> carved = CDRRefPtr<IDRFileInfo>::Adopt(CreateFileInfo(kDRFileTypeCarved));
    ASSERT_TRUE(carved);
    carved->SetFileType(kDRFileTypeCarved);
    carved->SetFilePositionType(1);  // clusters
    carved->SetFilePosition(38);
    carved->SetFileSize(4 * kCluster);
    int selector = -1;
    CDRRefPtr<IDRFileStream> stream = CDRRefPtr<IDRFileStream>::Adopt(m_fs->GetStream(carved.Get(), selector));
    ASSERT_TRUE(stream);
    const std::vector<uint8_t> data = ReadStream(stream.Get());
    ASSERT_EQ(data.size(), 4 * kCluster);
    // Starting at cluster 38, the carved file takes only free clusters: 38 and 39, then 42 and 43,
    // skipping 40 and 41.
    const uint8_t expected[] = {38, 39, 42, 43};  // clusters 40 and 41 belong to a file
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(data[i * kCluster], expected[i]) << "cluster " << i;

    carved->SetFilePosition(40);  // starts in an allocated cluster: read straight on
    stream = CDRRefPtr<IDRFileStream>::Adopt(m_fs->GetStream(carved.Get(), selector));
    ASSERT_TRUE(stream);
    EXPECT_EQ(ReadStream(stream.Get())[2 * kCluster], 42);
    selector = 0;
    // The same file with selector 0 gives no stream.
    EXPECT_FALSE(m_fs->GetStream(carved.Get(), selector));

    CDRRefPtr<IDRFileInfo> file = CDRRefPtr<IDRFileInfo>::Adopt(CreateFileInfo(kDRFileTypeFile));
    file->SetFileType(kDRFileTypeFile);
    selector = -1;
    EXPECT_FALSE(m_fs->GetStream(file.Get(), selector)) << "files of the MFT are read by their data streams";
}

TEST_F(CDRFileSystemNtfsTest, WindowsOfFreeClustersAndOfTheDevice)
{
    std::vector<uint8_t>& bytes = m_volume.Bytes();
    // Clusters 30 to 45 are filled with their own numbers, so the window contents show which
    // clusters were read.
    for (size_t c = 30; c < 46; ++c) {
        std::fill(&bytes[c * kCluster], &bytes[(c + 1) * kCluster], static_cast<uint8_t>(c));
    }
    Open();
    CDRRefPtr<IDRShareMemory> window =
        CDRRefPtr<IDRShareMemory>::Adopt(m_fs->GetShareMemory(ClusterOffset(38), 4 * kCluster, 1));
    ASSERT_TRUE(window);
    void* buffer = nullptr;
    ASSERT_EQ(window->GetBuffer(buffer), static_cast<int>(4 * kCluster));
    const uint8_t* data = static_cast<const uint8_t*>(buffer);
    EXPECT_EQ(data[0], 38);
    EXPECT_EQ(data[2 * kCluster], 42);
    unsigned long long* clusters = nullptr;
    // The window lists the first sectors of its clusters, so its third cluster, 42, shows as 84.
    ASSERT_EQ(window->GetClusers(clusters), 4);
    EXPECT_EQ(clusters[2], 84u);
    EXPECT_EQ(window->GetSectorsPerCluser(), 2);

    // Mode 0 reads the device as it lies and does not skip the file's clusters 40 and 41.
    window = CDRRefPtr<IDRShareMemory>::Adopt(m_fs->GetShareMemory(ClusterOffset(40), 2 * kCluster, 0));
    ASSERT_TRUE(window);
    window->GetBuffer(buffer);
    EXPECT_EQ(static_cast<const uint8_t*>(buffer)[0], 40);

    window = CDRRefPtr<IDRShareMemory>::Adopt(m_fs->GetShareMemory(ClusterOffset(38), 8 * kCluster, 3));
    ASSERT_TRUE(window);
    unsigned long long* free = nullptr;
    long long count = 0;
    unsigned char* bitmap = nullptr;
    long long bitmapBytes = 0;
    int bit = -1;
    window->GetFreeClustersBitmap(free, count, bitmap, bitmapBytes, bit);
    // The range covers clusters 38 to 45. All but 40 and 41 are free, which makes 6.
    ASSERT_EQ(count, 6) << "clusters 38, 39, 42 to 45";
    EXPECT_EQ(free[2], 84u);
    ASSERT_GE(bitmapBytes, 2);
    // The bitmap starts at the byte holding cluster 38, which is bit 38 % 8 = 6 of byte 4. Byte 1
    // of the window is then clusters 40 to 47.
    EXPECT_EQ(bit, 6);
    EXPECT_EQ(bitmap[1] & 0x03, 0x03) << "clusters 40 and 41 are allocated";
}

TEST_F(CDRFileSystemNtfsTest, RegistryMakesNtfsForBothCodes)
{
    for (unsigned long long code :
         {static_cast<unsigned long long>(kFileSystemNtfs), static_cast<unsigned long long>(kFileSystemNtfsRange)}) {
        SCOPED_TRACE(code);
        CDRRefPtr<IDRFileSystem> fs = CDRRefPtr<IDRFileSystem>::Adopt(
            CreateFileSystem(code, m_device.Get(), nullptr, 0, kClusters * 2, 0, nullptr, 0));
        ASSERT_TRUE(fs);
        EXPECT_EQ(fs->GetFileSystemType(), kFileSystemNtfs);
        // CompareFileSystem matches a second NTFS object opened over the same device and range.
        EXPECT_TRUE(AsNtfs(m_fs).CompareFileSystem(fs.Get()));
    }
    CDRRefPtr<IDRFileSystem> raw = CDRRefPtr<IDRFileSystem>::Adopt(
        CreateFileSystemRaw(kFileSystemRawRange, m_device.Get(), nullptr, 0, kClusters * 2, 0, nullptr, 0));
    EXPECT_FALSE(AsNtfs(m_fs).CompareFileSystem(raw.Get()));
    // Without a device the factory returns no object.
    EXPECT_EQ(CreateFileSystemNtfs(kFileSystemNtfs, nullptr, nullptr, 0, 8, 0, nullptr, 0), nullptr);
}

struct BootCase {
    const char* why;
    // Each pair overwrites one byte of the boot sector before it is opened.
    std::vector<std::pair<size_t, uint8_t>> edits;  // boot-sector byte, value
    int imageLength;
    int bytesPerSector;
    int sectorsPerCluster;
    unsigned recordBytes;
    bool bad;
};

TEST_F(CDRFileSystemNtfsTest, BootImagesAndTheirCorrections)
{
    const BootCase kCases[] = {
        {"a valid image", {}, 512, 512, 2, 1024, false},
        {"bytes per sector 520", {{0x0B, 0x08}, {0x0C, 0x02}}, 512, 512, 2, 1024, true},
        {"sectors per cluster 0", {{0x0D, 0}}, 512, 512, 8, 1024, true},
        {"one cluster of 8 sectors per record", {{0x0D, 8}, {0x40, 1}}, 512, 512, 8, 4096, false},
        {"4096-byte records", {{0x40, 0xF4}}, 512, 512, 2, 4096, false},
        {"an image of 91 bytes is used", {{0x0D, 4}}, 91, 512, 4, 1024, false},
        {"an image of 90 bytes is not: the device's boot sector", {{0x0D, 4}}, 90, 512, 2, 1024, false},
        {"256-byte sectors: below the range", {{0x0B, 0x00}, {0x0C, 0x01}}, 512, 512, 2, 1024, true},
        {"8 KiB sectors: above the range", {{0x0B, 0x00}, {0x0C, 0x20}}, 512, 512, 2, 1024, true},
        // The $MFT at cluster 4 lies past the volume's two such clusters.
        {"clusters of 2^8 sectors, written 0xF8", {{0x0D, 0xF8}}, 512, 512, 256, 1024, true},
        {"cluster size byte that names no size", {{0x0D, 0xF3}}, 512, 512, 8, 1024, true},
        {"records of 512 bytes: below the range", {{0x40, 0xF7}}, 512, 512, 2, 0, true},
        {"records of 8 KiB: above the range", {{0x40, 0xF3}}, 512, 512, 2, 0, true},
    };
    for (const BootCase& c : kCases) {
        SCOPED_TRACE(c.why);
        std::vector<uint8_t> boot = BootSector();
        for (const auto& edit : c.edits) boot[edit.first] = edit.second;
        CDRRefPtr<IDRFileSystem> fs = OpenNtfs(m_device.Get(), kClusters * 2, boot.data(), c.imageLength);
        ASSERT_TRUE(fs);
        EXPECT_EQ(fs->GetBytesPerSector(), c.bytesPerSector);
        EXPECT_EQ(fs->GetSectorsPerCluser(), c.sectorsPerCluster);
        EXPECT_EQ(fs->IsFileSystemBad(), c.bad);
        EXPECT_EQ(AsNtfs(fs).GetMftRecordSize(), c.recordBytes);
    }
}

TEST_F(CDRFileSystemNtfsTest, HostileBootFieldsReadNothing)
{
    struct HostileCase {
        const char* why;
        // Each pair writes eight bytes at a boot-sector offset: 0x28 is the total sector count and
        // 0x30 is the MFT cluster.
        std::vector<std::pair<size_t, uint64_t>> fields;  // boot-sector offset, 8-byte value
        uint8_t clustersPerRecord;
    };
    const HostileCase kCases[] = {
        {"records of 127 clusters", {}, 0x7F},
        {"records of 2^31 bytes", {}, 0xE1},
        {"the MFT past the device", {{0x30, 1ull << 50}}, 0xF6},
        {"2^60 sectors", {{0x28, 1ull << 60}, {0x30, 1ull << 40}}, 0xF6},
        {"an MFT cluster whose offset wraps onto the real one", {{0x30, (1ull << 63) + kMftCluster}}, 0xF6},
    };
    for (const HostileCase& c : kCases) {
        SCOPED_TRACE(c.why);
        std::vector<uint8_t> boot = BootSector();
        for (const auto& f : c.fields) PutLe64(boot, f.first, f.second);
        boot[0x40] = c.clustersPerRecord;
        CDRRefPtr<IDRFileSystem> fs = OpenNtfs(m_device.Get(), kClusters * 2, boot.data(), 512);
        ASSERT_TRUE(fs);
        EXPECT_FALSE(fs->IsCluserFree(kBitmapCluster + 1));
        EXPECT_EQ(fs->GetFreeSpaceSize(), 0u);
        char name[16];
        EXPECT_EQ(fs->GetVolumName(name, sizeof(name)), -1);
        EXPECT_TRUE(AsNtfs(fs).GetMftRecord(true, 3).empty());
    }
}

TEST_F(CDRFileSystemNtfsTest, DamagedMetadataIsReadWithinBounds)
{
    // Fields of the boot sector and of the records the volume reads, each
    // set to a hostile value on a fresh copy; every query must stay inside
    // what was read (the sanitizers watch) and give an answer.
    const size_t mft = kMftCluster * kCluster;
    // Boot-sector fields first, then offsets into the record header and attributes of records 0,
    // 6, 10 and 11, as laid out by CHandVolume.
    const size_t kOffsets[] = {0x0B,
                               0x0D,
                               0x28,
                               0x30,
                               0x40,
                               mft + 0x14,
                               mft + 0x1C,
                               mft + 0x38 + 4,
                               mft + 0x38 + 0x5C,
                               mft + 0x38 + 0x60,
                               mft + 0x38 + 0x88,
                               mft + 0x38 + 0x90,
                               mft + 0x38 + 0x98,
                               mft + 6 * 1024 + 0x38 + 0x5C + 0x30,
                               mft + 6 * 1024 + 0x38 + 0x5C + 0x40,
                               mft + 10 * 1024 + 0x38 + 0x60 + 4,
                               mft + 10 * 1024 + 0x38 + 0x60 + 0x10,
                               mft + 11 * 1024 + 0x38 + 0x40};
    const uint64_t kValues[] = {0, 1, 0x7F, 0x80, 0xFF, 0xFFFF, 0x7FFFFFFF, ~0ull};
    const CHandVolume clean;
    for (size_t offset : kOffsets) {
        for (uint64_t value : kValues) {
            SCOPED_TRACE(testing::Message() << "offset " << offset << " value " << value);
            CHandVolume damaged = clean;
            // Writes the low four bytes of each value, so ~0ull lands as 0xFFFFFFFF.
            PutLe(damaged.Bytes(), offset, value, 4);
            CDRRefPtr<IDRDevice> device = MakeMemoryDevice(damaged.Bytes(), kSector);
            CDRRefPtr<IDRFileSystem> fs = OpenNtfs(device.Get(), kClusters * kCluster / kSector);
            ASSERT_TRUE(fs);
            fs->IsCluserFree(30);
            fs->GetNextCluserFree(30);
            fs->GetFreeSpaceSize();
            VolumeName(*fs);
            fs->GetOffsetEnd(ClusterOffset(30), 5000, 1);
            fs->GetDistance(ClusterOffset(30), ClusterOffset(50), 1);
            CDRRefPtr<IDRShareMemory>::Adopt(fs->GetShareMemory(ClusterOffset(30), 4096, 1));
            std::vector<tagNTFS_RUN> runs;
            unsigned long long size = 0;
            AsNtfs(fs).GetAttributeRuns(AsNtfs(fs).GetMftRecord(true, 10), kNtfsData, runs, size);
            // Record 10 and record 11 yield one run each in the undamaged image. The bound keeps a
            // damaged run list from growing without limit.
            EXPECT_LE(runs.size(), 8u);
            EXPECT_GE(AsNtfs(fs).InitBuffer(1 << 20), -1);
        }
    }
}

TEST_F(CDRFileSystemNtfsTest, BpbIsWrittenBackWithItsRecordSize)
{
    struct Case {
        const char* why;
        uint8_t clusterField;
        uint8_t recordField;
        uint32_t writtenRecordField;
    };
    const Case kCases[] = {
        {"1024-byte records", 2, 0xF6, 0xF6},
        {"4096-byte records", 2, 0xF4, 0xF4},
        {"records of one 1024-byte cluster", 2, 0x01, 0xF6},
        {"clusters of 2^8 sectors", 0xF8, 0xF6, 0xF6},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        std::vector<uint8_t> boot = BootSector();
        boot[0x0D] = c.clusterField;
        boot[0x40] = c.recordField;
        CDRRefPtr<IDRFileSystem> fs = OpenNtfs(m_device.Get(), kClusters * 2, boot.data(), 512);
        // 0xEE marks bytes the call leaves unwritten.
        std::vector<uint8_t> bpb(80, 0xEE);
        fs->GetBpb(bpb.data(), static_cast<int>(bpb.size()));
        // The buffer mirrors the boot sector from offset 0x0B. Buffer offsets 29, 37, 53 and 61
        // are boot offsets 0x28, 0x30, 0x40 and 0x48.
        EXPECT_EQ(ReadLe16(ByteSpan(bpb), 0), 512);
        EXPECT_EQ(bpb[2], c.clusterField);
        EXPECT_EQ(ReadLe64(ByteSpan(bpb), 29), kClusters * 2);
        EXPECT_EQ(ReadLe64(ByteSpan(bpb), 37), kMftCluster);
        // A record field of 0x01 means one 1024-byte cluster, so it is written back as 0xF6, the
        // 2^10 form.
        EXPECT_EQ(ReadLe32(ByteSpan(bpb), 53), c.writtenRecordField);
        EXPECT_EQ(ReadLe64(ByteSpan(bpb), 61), 0x1122334455667788ull);
    }
}

TEST_F(CDRFileSystemNtfsTest, OriginBootSectorOfABackupAtTheEnd)
{
    std::vector<uint8_t> boot = BootSector();
    // Total sectors 1999999 with the boot sector read at sector 2000000 make it a backup at a
    // volume's end, so the volume starts at 2000000 - 1999999 = 1.
    PutLe64(boot, 0x28, 1999999);
    CDRRefPtr<IDRFileSystem> backup = CDRRefPtr<IDRFileSystem>::Adopt(
        CreateFileSystemNtfs(kFileSystemNtfs, m_device.Get(), nullptr, 0, 4000000, 2000000, boot.data(), 512));
    ASSERT_TRUE(backup);
    EXPECT_EQ(backup->GetOriginBootSector(), 1u);
    // Here the boot sector at sector 63 is not a backup, so the volume starts at sector 63 itself.
    PutLe64(boot, 0x28, 1000000);
    CDRRefPtr<IDRFileSystem> plain = CDRRefPtr<IDRFileSystem>::Adopt(
        CreateFileSystemNtfs(kFileSystemNtfs, m_device.Get(), nullptr, 0, 2000000, 63, boot.data(), 512));
    EXPECT_EQ(plain->GetOriginBootSector(), 63u);
}

}  // namespace
}  // namespace NORV
