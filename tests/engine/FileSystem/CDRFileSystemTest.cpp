/*
 * Tests a file system made by CreateFileSystemRaw over an in-memory device: geometry, free
 * clusters, streams, read windows, sector size, partition and device text, interface lookup and
 * live counts. The fixture builds a 4096-sector device filled by PatternBytes and a raw range over
 * its upper half, sectors 2048 to 4096. Tests that check bytes regenerate the same pattern and
 * compare against it. Sector and byte positions are absolute on the device, while cluster numbers
 * count from the range start.
 */
#include "FileSystem/CDRFileSystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "Common/CDRInformation.h"
#include "Common/CDRRefPtr.h"
#include "DataManager/IDRDataManager.h"
#include "DataRecoveryCommon/DRInformationIds.h"
#include "DataRecoveryCommon/DRPartitionInformation.h"
#include "Device/IDRDevice.h"
#include "FileInfo/IDRFileInfo.h"
#include "FileParser/IDRShareMemory.h"
#include "FileSystemCommon/IDRFileStream.h"
#include "MemoryDevice.h"
#include "MemoryFileHandle.h"
#include "TarskBased/TarskErrors.h"
#include "vessgrid/vessgrid.h"

namespace NORV {
namespace {

using FileSystem = CDRRefPtr<IDRFileSystem>;

// Sector s of the test device holds the byte (s * 7 + offset) & 0xFF.
std::vector<uint8_t> PatternBytes(size_t sectors, size_t bytesPerSector)
{
    std::vector<uint8_t> bytes(sectors * bytesPerSector);
    // The sector index times 7 is added to the absolute index i and the sum is cut to a byte. With
    // 512-byte sectors, i and its offset in the sector agree modulo 256, so byte 1025 is in sector
    // 2 and holds (14 + 1025) & 0xFF = 15. Sectors fewer than 256 apart differ at equal offsets,
    // so a read from the wrong sector shows in a compare.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i / bytesPerSector * 7 + i);
    return bytes;
}

// Builds a raw range from start up to end, with boot as its boot sector. Adopt takes the reference
// the create call returns, so resetting the pointer ends the object, which the live count in
// InterfacesDeviceAndCounts relies on.
FileSystem MakeRaw(IDRUnknown* device, IDRInformation* partition, unsigned long long start, unsigned long long end,
                   unsigned long long boot)
{
    return FileSystem::Adopt(CreateFileSystemRaw(kFileSystemRawRange, device, partition, start, end, boot, nullptr, 0));
}

// The read's result is ignored, so -1 comes back for an absent entry and for a stored -1 alike;
// tests use it as the absent mark.
long long IntegerOf(IDRInformation& store, int id)
{
    long long value = -1;
    store.ReadInfoByType(id, kBasicInfoInt64, &value, sizeof(value));
    return value;
}

class CDRFileSystemTest : public ::testing::Test {
protected:
    // 4096 sectors of 512 bytes make a 2 MiB device, and the raw range is its upper 2048 sectors,
    // 1048576 bytes. A failed ASSERT_TRUE here stops the test before its body runs.
    void SetUp() override
    {
        m_device = MakeMemoryDevice(PatternBytes(4096, 512), 512);
        ASSERT_TRUE(m_device);
        m_raw = MakeRaw(m_device.Get(), nullptr, 2048, 4096, 2048);
        ASSERT_TRUE(m_raw);
    }

    CDRRefPtr<IDRDevice> m_device;
    FileSystem m_raw;
};

TEST_F(CDRFileSystemTest, RawGeometryAnswers)
{
    IDRFileSystem& fs = *m_raw;
    // The sector count is end minus start, 4096 - 2048. With one sector per cluster, the cluster
    // count is the same.
    EXPECT_EQ(fs.GetCountSector(), 2048u);
    EXPECT_EQ(fs.GetCountCluser(), 2048u);
    // Sector 2053 is cluster 2053 - 2048 = 5.
    EXPECT_EQ(fs.GetCluserFromSector(2053), 5u);
    // The whole range counts as free: 2048 * 512 = 1048576.
    EXPECT_EQ(fs.GetFreeSpaceSize(), 1048576u);
    EXPECT_EQ(fs.GetSectorsPerCluser(), 1);
    EXPECT_EQ(fs.GetBytesPerSector(), 512);
    // Every cluster reads as free, even 12345, which lies past the range's 2048 clusters.
    EXPECT_TRUE(fs.IsCluserFree(12345));
    EXPECT_EQ(fs.GetNextCluser(7), 8u);
    EXPECT_EQ(fs.GetNextCluserFree(7), 8u);
    // The range start is answered whatever cluster is asked for.
    EXPECT_EQ(fs.GetSectorOfFirstCluser(99), 2048u);
    EXPECT_EQ(fs.GetRootCluser(), 0u);
    EXPECT_EQ(fs.GetStartSector(), 2048u);
    EXPECT_EQ(fs.GetBootSector(), 2048u);
    EXPECT_EQ(fs.GetOriginBootSector(), 2048u);
    EXPECT_EQ(fs.GetBackupBootSector(), ~0ull);
    EXPECT_EQ(fs.GetFileSystemType(), kFileSystemUnknown);
    EXPECT_TRUE(fs.IsRawFreeSpace());
    EXPECT_FALSE(fs.IsFileSystemBad());
    EXPECT_FALSE(fs.IsCluserBad(1));
    EXPECT_FALSE(fs.IsSectorBad(1));
    EXPECT_EQ(fs.GetBootSector(nullptr, nullptr, false, nullptr), -1);
    EXPECT_EQ(fs.InitBuffer(0), 0);
    EXPECT_EQ(fs.InitBitMapBuffer(0, 0), -1);
    EXPECT_EQ(fs.GetCustomData(0), nullptr);
    // An end is start plus length: 1000 + 24 = 1024.
    EXPECT_EQ(fs.GetOffsetEnd(1000, 24, 1), 1024);
    // Lengths come from sizes read on disk: an end past the largest offset stays there.
    EXPECT_EQ(fs.GetOffsetEnd(1000, LLONG_MAX, 0), LLONG_MAX);
    // A start past LLONG_MAX is capped at LLONG_MAX and does not wrap.
    EXPECT_EQ(fs.GetOffsetEnd(~0ull, 1, 0), LLONG_MAX);
    // A negative length puts the end before the start: 1000 - 24 = 976.
    EXPECT_EQ(fs.GetOffsetEnd(1000, -24, 0), 976);
    EXPECT_EQ(fs.GetDistance(1000, 1024, 1), 24);
    fs.SetFileSystemType(kFileSystemWholeDisk);
    EXPECT_EQ(fs.GetFileSystemType(), kFileSystemWholeDisk);
    fs.SetRawFreeSpace(false);
    EXPECT_FALSE(fs.IsRawFreeSpace());
}

TEST_F(CDRFileSystemTest, FreeClustersOfAByteRange)
{
    struct Case {
        const char* why;
        unsigned long long from;
        unsigned long long to;
        int capacity;
        long long result;
        bool writes;
    };
    // Byte offset of the range start: 2048 * 512 = 1048576. From base to base + 4096 is 8 sectors,
    // clusters 0 to 7.
    const unsigned long long base = 2048 * 512ull;
    const Case kCases[] = {
        {"more than the capacity", base, base + 4096, 4, 8, false},
        {"fits", base, base + 4096, 8, 8, true},
        {"empty range", base + 512, base + 1000, 8, 0, false},
        {"below the boot sector", base - 512, base + 4096, 8, -1, false},
        {"past the end", base, 4096 * 512ull + 1, 8, -1, false},
        {"backwards", base + 4096, base, 8, -1, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        // Every slot is filled with 99, so any write by the call shows up.
        std::vector<unsigned long long> clusters(8, 99);
        // Capacity 4 against 8 clusters returns the 8 needed and writes nothing. The 488 bytes
        // inside sector 2049 count 0. Ranges starting below sector 2048, ending past 4096 * 512
        // bytes, or running backwards give -1.
        EXPECT_EQ(m_raw->GetFreeClusers(c.from, c.to, clusters.data(), c.capacity), c.result);
        for (size_t i = 0; i < clusters.size(); ++i) EXPECT_EQ(clusters[i], c.writes ? i : 99u);
    }
    // A null output fails even with enough capacity.
    EXPECT_EQ(m_raw->GetFreeClusers(base, base + 4096, nullptr, 8), -1);
}

TEST_F(CDRFileSystemTest, StreamOfARecordCoversItsSectors)
{
    CDRRefPtr<IDRFileInfo> record = CDRRefPtr<IDRFileInfo>::Adopt(CreateFileInfo(kDRFileTypeCarved));
    // The position is sector 100 of the device, not counted from the range start.
    record->SetFilePosition(100);
    record->SetFileSize(1000);
    int main = -1;
    // main is passed by reference with -1 and yields the stream; 0 yields none.
    CDRRefPtr<IDRFileStream> data = CDRRefPtr<IDRFileStream>::Adopt(m_raw->GetStream(record.Get(), main));
    ASSERT_TRUE(data);
    EXPECT_EQ(data->GetSize(), 1000);
    EXPECT_EQ(data->GetSector(0), 100);
    // Byte 999 falls in sector 100 + 999 / 512 = 101.
    EXPECT_EQ(data->GetSector(999), 101);
    std::vector<uint8_t> bytes(1000);
    ASSERT_EQ(data->Read(0, bytes.data(), 1000), 0);
    const std::vector<uint8_t> device = PatternBytes(4096, 512);
    // The stream holds the device's own bytes from 100 * 512 on, even though sector 100 lies below
    // the range start.
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), device.begin() + 100 * 512));
    // 500 + 600 = 1100 runs past the 1000-byte size.
    EXPECT_NE(data->Read(500, bytes.data(), 600), 0) << "past the file's size";

    int other = 0;
    EXPECT_EQ(m_raw->GetStream(record.Get(), other), nullptr);
    EXPECT_EQ(m_raw->GetStream(nullptr, main), nullptr);
}

TEST_F(CDRFileSystemTest, ReadWindowHoldsTheDeviceBytes)
{
    CDRRefPtr<IDRShareMemory> window = CDRRefPtr<IDRShareMemory>::Adopt(m_raw->GetShareMemory(2050 * 512ull, 4096, 0));
    ASSERT_TRUE(window);
    void* buffer = nullptr;
    ASSERT_EQ(window->GetBuffer(buffer), 4096);
    EXPECT_EQ(window->GetStartSector(), 2050u);
    // The end is exclusive: 2050 + 4096 / 512 = 2058.
    EXPECT_EQ(window->GetEndSector(), 2058u);
    EXPECT_EQ(window->GetBytesPerSector(), 512);
    EXPECT_EQ(window->GetSectorsPerCluser(), 1);
    const std::vector<uint8_t> device = PatternBytes(4096, 512);
    EXPECT_EQ(0, std::memcmp(buffer, device.data() + 2050 * 512, 4096));
    // A zero-length window is refused.
    EXPECT_EQ(m_raw->GetShareMemory(0, 0, 0), nullptr);
}

TEST_F(CDRFileSystemTest, ReadWindowAtAnOffsetInsideASector)
{
    // A window maps its first byte to the start of its first sector, so the
    // bytes asked for sit at their offset inside that sector.
    const unsigned long long offset = 2050 * 512ull + 100;
    CDRRefPtr<IDRShareMemory> window = CDRRefPtr<IDRShareMemory>::Adopt(m_raw->GetShareMemory(offset, 1000, 0));
    ASSERT_TRUE(window);
    EXPECT_EQ(window->GetStartSector(), 2050u);
    // GetBufferSize counts from a device offset to the buffer's end, so the window ends exactly at
    // offset + 1000.
    ASSERT_EQ(window->GetBufferSize(offset), 1000) << "every byte asked for is there";
    void* buffer = nullptr;
    const int size = window->GetBuffer(buffer);
    // The buffer starts at 2050 * 512, so its size is 1100, and 1100 - 1000 puts the asked-for
    // bytes at position 100.
    const long long position = size - window->GetBufferSize(offset);
    // Position 100 maps back to 2050 * 512 + 100.
    EXPECT_EQ(window->GetFileOffset(static_cast<unsigned long long>(position)), static_cast<long long>(offset));
    const std::vector<uint8_t> device = PatternBytes(4096, 512);
    EXPECT_EQ(0, std::memcmp(static_cast<uint8_t*>(buffer) + position, device.data() + offset, 1000));
}

TEST_F(CDRFileSystemTest, AnUnreadableSectorCostsTheReadWindowOnlyThatSector)
{
    // The window's block is not zeroed before the read: the reader writes
    // zeros for what it cannot read. (A sanitizer fills a new block's first
    // bytes with garbage, which the first row would show.)
    struct tagCase {
        const char* why;
        unsigned long long badSector;
    };
    const tagCase cases[] = {
        {"the window's first sector", 2050},
        {"a sector inside the window", 2100},
    };
    CDRRefPtr<IDRFileHandle> handle = CDRRefPtr<IDRFileHandle>::Adopt(m_device->GetFileHandle());
    // The memory-backed handle is the one that can be told to fail reads.
    CMemoryFileHandle* memory = dynamic_cast<CMemoryFileHandle*>(handle.Get());
    ASSERT_NE(memory, nullptr);
    std::vector<uint8_t> expected = PatternBytes(4096, 512);
    // The expected bytes start at sector 2050, the window's first sector.
    expected.erase(expected.begin(), expected.begin() + 2050 * 512);
    for (const tagCase& c : cases) {
        SCOPED_TRACE(c.why);
        // Failures add up: each row reads with the sectors of the rows before it failing too.
        memory->FailReadsTouching(c.badSector * 512ull, 512);
        const unsigned long long offset = 2050 * 512ull + 100;
        // 200 sectors of length, starting 100 bytes into sector 2050, reach into sector 2250, so
        // the window spans 201 sectors.
        const int length = 200 * 512;
        CDRRefPtr<IDRShareMemory> window = CDRRefPtr<IDRShareMemory>::Adopt(m_raw->GetShareMemory(offset, length, 0));
        ASSERT_TRUE(window);
        void* buffer = nullptr;
        const int size = window->GetBuffer(buffer);
        // 100 lead bytes plus the length: 102500.
        ASSERT_EQ(size, length + 100);
        // expected is reused, so earlier rows' zeros stay, just as their failures stay on the
        // handle.
        expected.resize(static_cast<size_t>(size));
        // The bad sector starts at 0 for sector 2050 and at (2100 - 2050) * 512 = 25600 for sector
        // 2100.
        const long long bad = static_cast<long long>(c.badSector - 2050) * 512;
        std::fill(expected.begin() + bad, expected.begin() + bad + 512, 0);
        // Only the failing sectors are zero. Every other byte, the 100 lead bytes included,
        // matches the device.
        EXPECT_EQ(std::vector<uint8_t>(static_cast<uint8_t*>(buffer), static_cast<uint8_t*>(buffer) + size), expected);
    }
}

TEST(CDRFileSystemSectorSizeTest, DeviceSectorSizeIsTakenWhenItIsAMultipleOf512)
{
    struct Case {
        long long reported;
        int used;
    };
    // 520 is not a multiple of 512, and 0 and -1 are not usable, so each falls back to 512; 4096
    // and 1024 are taken as reported.
    const Case kCases[] = {{520, 512}, {4096, 4096}, {1024, 1024}, {0, 512}, {-1, 512}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.reported);
        CDRRefPtr<IDRDevice> device = MakeMemoryDevice(std::vector<uint8_t>(8192), 512);
        device->GetDeviceInfo()->AddNode(kDeviceInfoBytesPerSector, c.reported);
        // Two sectors from 0 are enough, since only the sector size is checked.
        FileSystem fs = MakeRaw(device.Get(), nullptr, 0, 2, 0);
        EXPECT_EQ(fs->GetBytesPerSector(), c.used);
    }
}

TEST_F(CDRFileSystemTest, GivenPartitionInformationIsCopied)
{
    CDRInformation partition;
    partition.AddNode(kPartitionInfoVolumeName, std::string("DATA"));
    partition.AddNode(kPartitionInfoVolumeId, std::string("VOLUME-ID"));
    partition.AddNode(kPartitionInfoVolumeIndex, 2LL);
    partition.AddNode(kPartitionInfoFileSystemType, 12LL);
    partition.AddNode(kPartitionInfoStartSector, 2048LL);
    const unsigned char guid[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    partition.AddNode(kPartitionInfoVolumeGuid, guid, 16);
    tagPartition_Information record{};
    record.partitionNumber = 3;
    partition.SetCustomInfo(&record, sizeof(record));
    partition.AddNode(kPartitionInfoCylinders, 77LL);
    partition.AddNode(kPartitionInfoMediaName, std::string("MEDIA"));

    FileSystem fs = MakeRaw(m_device.Get(), &partition, 2048, 4096, 2048);
    IDRInformation& own = *fs->GetPartitionInfo();
    // The file system keeps its own copy, not the given object.
    EXPECT_NE(&own, static_cast<IDRInformation*>(&partition));
    // The type comes from the partition's entry, 12, not the raw range's unknown type.
    EXPECT_EQ(fs->GetFileSystemType(), 12);
    EXPECT_EQ(IntegerOf(own, kPartitionInfoStartSector), 2048);
    // Given integers such as cylinders 77 are copied; entries never given read back as absent.
    EXPECT_EQ(IntegerOf(own, kPartitionInfoCylinders), 77);
    EXPECT_EQ(IntegerOf(own, kPartitionInfoSizeBytes), -1) << "absent stays absent";
    int length = 0;
    EXPECT_EQ(own.ReadInfoByType(kPartitionInfoVolumeId, length), nullptr) << "text 13 is not among the copied texts";
    const char* media = own.ReadInfoByType(kPartitionInfoMediaName, length);
    ASSERT_NE(media, nullptr);
    EXPECT_EQ(std::string(media, length), "MEDIA");
    unsigned char copiedGuid[16] = {};
    // The blob arrives whole: its last byte, 16, is there.
    EXPECT_EQ(own.ReadInfoByType(kPartitionInfoVolumeGuid, kBasicInfoBlob, copiedGuid, 16), 0);
    EXPECT_EQ(copiedGuid[15], 16);
    tagPartition_Information copiedRecord{};
    // The custom record is copied, so partition number 3 survives.
    ASSERT_EQ(own.GetCustomInfo(&copiedRecord, sizeof(copiedRecord)), 0);
    EXPECT_EQ(copiedRecord.partitionNumber, 3);

    char name[16] = {};
    EXPECT_EQ(fs->GetVolumName(name, sizeof(name)), 0);
    // The label gets the letter for index 2, C, in parentheses.
    EXPECT_STREQ(name, "DATA(C)");
    char cut[3] = {'x', 'x', 'x'};
    // Size 2 copies "DA" and still returns 0, and the third byte keeps its 'x'.
    EXPECT_EQ(fs->GetVolumName(cut, 2), 0);
    EXPECT_EQ(std::string(cut, 3), "DAx") << "no terminator";
    EXPECT_EQ(fs->GetVolumName(nullptr, 2), -1);

    // With the index now 26, the next name carries no letter.
    partition.AddNode(kPartitionInfoVolumeIndex, 26LL);
    FileSystem noLetter = MakeRaw(m_device.Get(), &partition, 2048, 4096, 2048);
    // Cleared so a leftover "DATA(C)" cannot pass as the result.
    std::memset(name, 0, sizeof(name));
    noLetter->GetVolumName(name, sizeof(name));
    EXPECT_STREQ(name, "DATA");
}

TEST_F(CDRFileSystemTest, SerialTextComesFromTheDevice)
{
    m_device->GetDeviceInfo()->AddNode(kDeviceInfoIdentifier, std::string("DEVICE-GUID"));
    FileSystem fs = MakeRaw(m_device.Get(), nullptr, 0, 10, 0);
    char serial[32] = {};
    // GetSerialID copies the device identifier text.
    EXPECT_EQ(fs->GetSerialID(serial, sizeof(serial)), 0);
    EXPECT_STREQ(serial, "DEVICE-GUID");
    EXPECT_EQ(fs->GetSerialID(nullptr, 4), -1);
}

TEST_F(CDRFileSystemTest, PartitionInformationFromTheDevice)
{
    IDRInformation& device = *m_device->GetDeviceInfo();
    device.AddNode(kDeviceInfoDiskNumber, 3LL);
    device.AddNode(kDeviceInfoDriveType, 0LL);
    device.AddNode(kDeviceInfoIdentifier, std::string("GUID-TEXT"));
    device.AddNode(kDeviceInfoHeads, 0LL);  // below 1: 255
    device.AddNode(kDeviceInfoSectorsPerTrack, 32LL);
    // Boot 2049 differs from start 2048, so the two entries can be told apart.
    FileSystem fs = MakeRaw(m_device.Get(), nullptr, 2048, 4096, 2049);
    // No partition was given, so this fills the information from the device entries above and from
    // the range.
    dynamic_cast<CDRFileSystem*>(fs.Get())->InitPartitionInfo();
    IDRInformation& own = *fs->GetPartitionInfo();
    EXPECT_EQ(IntegerOf(own, kPartitionInfoDiskNumber), 3);
    EXPECT_EQ(IntegerOf(own, kPartitionInfoDriveType), 0);
    EXPECT_EQ(IntegerOf(own, kPartitionInfoBytesPerSector), 512);
    EXPECT_EQ(IntegerOf(own, kPartitionInfoHeads), 255);
    EXPECT_EQ(IntegerOf(own, kPartitionInfoSectorsPerTrack), 32);
    // The range length in bytes: 2048 * 512.
    EXPECT_EQ(IntegerOf(own, kPartitionInfoSizeBytes), 1048576);
    // Size over sectors per track times bytes per sector times heads: 1048576 / 4177920, which
    // truncates to 0.
    EXPECT_EQ(IntegerOf(own, kPartitionInfoCylinders), 1048576 / (32 * 512 * 255));
    EXPECT_EQ(IntegerOf(own, kPartitionInfoStartSector), 2048);
    EXPECT_EQ(IntegerOf(own, kPartitionInfoBootSector), 2049);
    EXPECT_EQ(IntegerOf(own, kPartitionInfoFileSystemType), kFileSystemUnknown);
    EXPECT_EQ(IntegerOf(own, kPartitionInfoFreeSpaceBytes), 1048576);
    int length = 0;
    // The device identifier text becomes the volume id.
    const char* id = own.ReadInfoByType(kPartitionInfoVolumeId, length);
    ASSERT_NE(id, nullptr);
    EXPECT_EQ(std::string(id, length), "GUID-TEXT");
}

TEST_F(CDRFileSystemTest, InterfacesDeviceAndCounts)
{
    IDRFileSystem* self = m_raw.Get();
    // Cleared so the codes read below come only from these lookups.
    GetTarskException()->Clear();
    EXPECT_EQ(self->GetInterface("IDRInformationInterface"), nullptr);
    EXPECT_EQ(GetTarskException()->GetExceptionCode(), 0) << "no error recorded";
    EXPECT_EQ(self->GetInterface("IDRFileSystemInterface"), static_cast<void*>(self));
    EXPECT_EQ(self->GetInterface("IDRFileSystemMgrInterface"), nullptr);
    // Unlike the first name, this one records kErrGeneral.
    EXPECT_EQ(GetTarskException()->GetExceptionCode(), TarskBased::kErrGeneral);

    IDRUnknown* device = self->GetDevice();
    EXPECT_EQ(device, static_cast<IDRUnknown*>(m_device.Get()));
    // GetDevice hands out a reference, which adopting and resetting gives back.
    CDRRefPtr<IDRUnknown>::Adopt(device).Reset();

    // Creating one more raises the count by one, and resetting it brings the count back.
    const int before = GetFileSystemNum();
    FileSystem second = MakeRaw(m_device.Get(), nullptr, 0, 1, 0);
    EXPECT_EQ(GetFileSystemNum(), before + 1);
    second.Reset();
    EXPECT_EQ(GetFileSystemNum(), before);

    // Type 0 with a null device yields no object and records kErrBadPointer.
    EXPECT_EQ(CreateFileSystemRaw(0, nullptr, nullptr, 0, 1, 0, nullptr, 0), nullptr);
    EXPECT_EQ(GetTarskException()->GetExceptionCode(), TarskBased::kErrBadPointer);

    CDRFileSystem* concrete = dynamic_cast<CDRFileSystem*>(self);
    FileSystem same = MakeRaw(m_device.Get(), nullptr, 2048, 5000, 2048);
    FileSystem moved = MakeRaw(m_device.Get(), nullptr, 2049, 4096, 2049);
    // The same start compares equal despite a different end, 5000 against 4096. Start and boot of
    // 2049 do not compare equal.
    EXPECT_TRUE(concrete->CompareFileSystem(same.Get()));
    EXPECT_FALSE(concrete->CompareFileSystem(moved.Get()));
    EXPECT_FALSE(concrete->CompareFileSystem(nullptr));
    EXPECT_EQ(concrete->IsFileMine(nullptr), 0);
}

// The using declaration makes CopyVolumeText public; it is called without an object, so it is
// static.
struct CVolumeText : CDRFileSystem {
    using CDRFileSystem::CopyVolumeText;
};

TEST(CDRFileSystemVolumeTextTest, TextGettersAnswerInThreeWays)
{
    struct Case {
        const char* why;
        std::string text;
        bool buffer;
        int size;
        int answer;
        std::string copied;
    };
    // Failure gives -1, and a size too short or negative gives the text length plus a terminator,
    // 5 + 1 = 6.
    const Case kCases[] = {
        {"no buffer", "LABEL", false, 16, -1, "....."},
        {"no text", "", true, 16, -1, "....."},
        {"a buffer without room for a terminator gets the size needed", "LABEL", true, 5, 6, "....."},
        {"a negative size gets the size needed", "LABEL", true, -1, 6, "....."},
        {"the text without a terminator", "LABEL", true, 6, 0, "LABEL"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        // With size 6 there is room for a terminator, yet out[5] stays '.', so only the text's
        // bytes are written.
        char out[16] = {'.', '.', '.', '.', '.', '.'};
        EXPECT_EQ(CVolumeText::CopyVolumeText(c.text, c.buffer ? out : nullptr, c.size), c.answer);
        EXPECT_EQ(std::string(out, 5), c.copied);
        EXPECT_EQ(out[5], '.') << "nothing past the text";
    }
}

TEST_F(CDRFileSystemTest, RawFileTypeIndexStaysUnanswered)
{
    EXPECT_EQ(m_raw->GetRawFileTypeIndex(1), -1);
    m_raw->InitRawFileTypeIndex(m_device.Get());  // not a data manager: ignored
    CDRRefPtr<IDRDataManager> store = CDRRefPtr<IDRDataManager>::Adopt(CreateDataManager(m_device.Get()));
    IDRReference* storeCount = dynamic_cast<IDRReference*>(store.Get());
    m_raw->InitRawFileTypeIndex(store.Get());
    // The count of 2 is the test's reference plus the one the file system took.
    EXPECT_EQ(storeCount->GetCount(), 2) << "kept with a reference";
    m_raw->InitRawFileTypeIndex(store.Get());
    // A second call with the same manager takes no further reference.
    EXPECT_EQ(storeCount->GetCount(), 2) << "later calls change nothing";
    // Even with a manager kept, index 1 has no answer.
    EXPECT_EQ(m_raw->GetRawFileTypeIndex(1), -1);
}

}  // namespace
}  // namespace NORV
