// Damaged tables and boot sectors: every read stays inside what was read.
// Runs under the address sanitizer in the test build.
#include <gtest/gtest.h>

#include <zlib.h>

#include <random>
#include <utility>
#include <vector>

#include "DiskImageTools.h"
#include "PartitionTable.h"
#include "PutBytes.h"
#include "VolumeProbe.h"

using namespace diskarb;

namespace {

constexpr uint64_t kMiB = 1024 * 1024;
constexpr int kRounds = 400;

// Changes bytes of an image for one round and puts them back when the round
// ends, so that rounds need no fresh copy of a large image.
class CRoundChanges {
public:
    explicit CRoundChanges(std::vector<uint8_t>& bytes) : m_bytes(bytes) {}
    ~CRoundChanges()
    {
        // Backwards, so that a byte changed twice gets its first value back.
        for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) m_bytes[it->first] = it->second;
    }
    CRoundChanges(const CRoundChanges&) = delete;
    CRoundChanges& operator=(const CRoundChanges&) = delete;

    void Set(size_t offset, uint8_t value)
    {
        m_saved.emplace_back(offset, m_bytes[offset]);
        m_bytes[offset] = value;
    }

private:
    std::vector<uint8_t>& m_bytes;
    std::vector<std::pair<size_t, uint8_t>> m_saved;
};

TEST(HostileInput, RandomBootRecordsAndChains)
{
    std::mt19937 random(1234);
    std::vector<uint8_t> disk(256 * 1024);
    for (uint8_t& b : disk) b = static_cast<uint8_t>(random());
    for (int round = 0; round < kRounds; ++round) {
        // A boot-record walk reads the partition entries and the signature of
        // each record: those are new in every round, the rest is random once.
        for (size_t s = 0; s < disk.size() / 512; ++s) {
            uint8_t* sector = disk.data() + s * 512;
            for (int i = 446; i < 510; ++i) sector[i] = static_cast<uint8_t>(random());
            // Make every sector a plausible boot record so that chains get walked.
            for (int e = 0; e < 4; ++e) sector[446 + e * 16] = (random() & 1) ? 0x80 : 0x00;
            sector[446 + 16 + 4] = (random() & 1) ? 0x05 : sector[446 + 16 + 4];
            sector[446 + 4] = (random() % 3 == 0) ? 0x0F : sector[446 + 4];
            for (int e = 0; e < 4; ++e) PutLe32(disk, s * 512 + 446 + e * 16 + 8, random() % 600);
            sector[510] = 0x55;
            sector[511] = 0xAA;
        }
        CMemoryByteSource source{ByteSpan(disk)};
        PartitionTable table = ReadPartitionTable(source, 512);
        for (const PartitionEntry& e : table.entries) {
            EXPECT_LT(e.startSector, disk.size() / 512);
            EXPECT_LE(e.sectorCount, disk.size() / 512 - e.startSector);
        }
    }
}

TEST(HostileInput, GptEntriesWithRandomFieldsAndValidCrcs)
{
    CTestFolder dir;
    const std::string image = dir.File("gpt.img");
    ASSERT_TRUE(MakeSparseFile(image, 2 * kMiB));
    ASSERT_TRUE(PartitionImage(image, "label: gpt\nfirst-lba: 34\nstart=40, size=100, type=L\n"));
    std::vector<uint8_t> pristine = ReadFileBytes(image, 0, 34 * 512);
    ASSERT_EQ(pristine.size(), 34u * 512);
    std::mt19937 random(99);
    for (int round = 0; round < kRounds; ++round) {
        std::vector<uint8_t> disk = pristine;
        for (int i = 0; i < 64; ++i) disk[1024 + random() % (32 * 512)] = static_cast<uint8_t>(random());
        uint32_t entriesCrc = static_cast<uint32_t>(crc32(0, disk.data() + 1024, 128 * 128));
        PutLe32(disk, 512 + 88, entriesCrc);
        PutLe32(disk, 512 + 16, 0);
        PutLe32(disk, 512 + 16, static_cast<uint32_t>(crc32(0, disk.data() + 512, 92)));
        CMemoryByteSource source{ByteSpan(disk)};
        PartitionTable table = ReadPartitionTable(source, 512);
        EXPECT_EQ(table.scheme, eTableScheme::Gpt);
        for (const PartitionEntry& e : table.entries) EXPECT_LE(e.startSector + e.sectorCount, 34u);
    }
}

TEST(HostileInput, BootSectorsWithRandomFieldsBehindTheirMagic)
{
    struct Case {
        const char* kind;
        uint64_t sizeBytes;
    };
    const Case kCases[] = {{"fat32", 8 * kMiB}, {"exfat", 8 * kMiB}, {"ntfs", 4 * kMiB}, {"apfs", 128 * kMiB}};
    std::mt19937 random(7);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.kind);
        CTestFolder dir;
        const std::string image = dir.File("volume.img");
        ASSERT_TRUE(MakeFileSystemImage(image, c.kind, c.sizeBytes, "LABEL"));
        // Enough of the volume for the label searches: boot area and metadata.
        std::vector<uint8_t> pristine = ReadFileBytes(image, 0, 2 * kMiB);
        std::vector<uint8_t> volume = pristine;
        for (int round = 0; round < kRounds; ++round) {
            CRoundChanges changes(volume);
            for (int i = 0; i < 4; ++i) changes.Set(11 + random() % 100, static_cast<uint8_t>(random()));
            for (int i = 0; i < 64; ++i) {
                changes.Set(512 + random() % (volume.size() - 512), static_cast<uint8_t>(random()));
            }
            CMemoryByteSource source{ByteSpan(volume)};
            std::optional<VolumeInfo> info = ProbeVolume(source);
            if (info) {
                EXPECT_LE(info->label.size(), 4u * 128);  // bounded by the label fields
            }
        }
        EXPECT_EQ(volume, pristine) << "every round starts from the pristine volume";
    }
}

}  // namespace
