/*
 * Builds a small NTFS volume in memory and checks that streams made by CDRNtfsStreamBuilder read
 * back as their run lists describe. Plain runs give their clusters' bytes, sparse runs and
 * clusters past the device give zeros, and compression units are decompressed or taken as stored
 * data. Bytes past the initialized size read as zeros. VolumeBytes lays out the boot sector and
 * marked clusters, and Expect assembles what a reader should see. The fixture opens the file
 * system on a memory device for each test, and Read turns a run list into a stream and reads it
 * whole.
 */
#include "FileSystem/CDRNtfsStreamBuilder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Common/CDRRefPtr.h"
#include "Device/IDRDevice.h"
#include "FileSystem/CDRFileSystemNtfs.h"
#include "MemoryDevice.h"
#include "PutBytes.h"

namespace NORV {
namespace {

// 512-byte sectors, 1024-byte clusters: a compression unit is 16 KiB, four chunks.
constexpr size_t kSector = 512;
constexpr size_t kCluster = 1024;
constexpr size_t kClusters = 256;
constexpr uint64_t kPlainFirst = 40;  // clusters 40-59 hold their own number in every byte
constexpr uint64_t kPlainLast = 59;
constexpr uint64_t kUnitAt100 = 100;  // a compressed chunk of literals
constexpr uint64_t kUnitAt56 = 56;
constexpr uint64_t kStoredA = 130;  // a stored chunk over clusters 130-131 and 140-142
constexpr uint64_t kStoredB = 140;

// Puts a zero byte before each group of up to eight text bytes and a two-byte header built from
// the body length. "unit at cluster 100" has 19 bytes, so groups of 8, 8 and 3 give a 22-byte body
// and 21 ORed into 0xB000.
std::vector<uint8_t> LiteralChunk(const std::string& text)
{
    std::vector<uint8_t> chunk;
    for (size_t i = 0; i < text.size(); i += 8) {
        chunk.push_back(0x00);
        chunk.insert(chunk.end(), text.begin() + static_cast<long>(i),
                     text.begin() + static_cast<long>(std::min(text.size(), i + 8)));
    }
    const uint16_t header = static_cast<uint16_t>(0xB000 | (chunk.size() - 1));
    chunk.insert(chunk.begin(), {static_cast<uint8_t>(header), static_cast<uint8_t>(header >> 8)});
    return chunk;
}

std::vector<uint8_t> StoredBytes()
{
    std::vector<uint8_t> bytes(4096);
    // Adding i / 1024 makes each 1024-byte cluster of the pattern differ, so fragments read in the
    // wrong order would not match.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7 + i / 1024);
    return bytes;
}

std::vector<uint8_t> VolumeBytes()
{
    std::vector<uint8_t> v(kClusters * kCluster, 0);
    // Boot-sector fields in the NTFS layout: bytes per sector, sectors per cluster (2), total
    // sectors (512) and the MFT's cluster, with the 0xAA55 signature at the sector's end.
    std::memcpy(&v[3], "NTFS    ", 8);
    PutLe16(v, 0x0B, kSector);
    v[0x0D] = kCluster / kSector;
    PutLe64(v, 0x28, kClusters * kCluster / kSector);
    PutLe64(v, 0x30, 4);
    v[0x40] = 0xF6;
    PutLe16(v, 510, 0xAA55);
    for (uint64_t c = kPlainFirst; c <= kPlainLast; ++c) std::fill_n(&v[c * kCluster], kCluster, uint8_t(c));
    // Cluster 56 lies inside the plain range 40 to 59 and is overwritten here, so it holds only a
    // chunk. The 20-cluster case relies on this when its second unit starts at cluster 56.
    for (uint64_t c : {kUnitAt100, kUnitAt56}) {
        const std::vector<uint8_t> chunk = LiteralChunk("unit at cluster " + std::to_string(c));
        std::fill_n(&v[c * kCluster], kCluster, 0);
        std::copy(chunk.begin(), chunk.end(), &v[c * kCluster]);
    }
    // A stored chunk is its header then 4096 raw bytes, 4098 in all. That needs five 1024-byte
    // clusters with just 2 bytes in the fifth, and places splits them over two fragments.
    std::vector<uint8_t> stored = {0xFF, 0x3F};
    const std::vector<uint8_t> body = StoredBytes();
    stored.insert(stored.end(), body.begin(), body.end());
    const uint64_t places[] = {kStoredA, kStoredA + 1, kStoredB, kStoredB + 1, kStoredB + 2};
    for (size_t i = 0; i * kCluster < stored.size(); ++i) {
        const size_t n = std::min(kCluster, stored.size() - i * kCluster);
        std::copy_n(&stored[i * kCluster], n, &v[places[i] * kCluster]);
    }
    return v;
}

tagNTFS_RUN Real(uint64_t lcn, uint64_t clusters) { return {lcn, clusters, false}; }

tagNTFS_RUN Sparse(uint64_t clusters) { return {0, clusters, true}; }

// What a reader must see, piece by piece.
struct Expect {
    std::vector<uint8_t> bytes;
    Expect& Clusters(uint64_t first, uint64_t count)
    {
        // Each cluster number repeated kCluster times, matching how VolumeBytes fills clusters 40
        // to 59.
        for (uint64_t c = first; c < first + count; ++c) bytes.insert(bytes.end(), kCluster, uint8_t(c));
        return *this;
    }
    Expect& Zeros(size_t n)
    {
        bytes.insert(bytes.end(), n, 0);
        return *this;
    }
    Expect& Text(const std::string& text, size_t paddedTo)
    {
        bytes.insert(bytes.end(), text.begin(), text.end());
        // paddedTo must be at least the text length.
        return Zeros(paddedTo - text.size());
    }
    Expect& Raw(const std::vector<uint8_t>& raw)
    {
        bytes.insert(bytes.end(), raw.begin(), raw.end());
        return *this;
    }
};

class CDRNtfsStreamBuilderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_device = MakeMemoryDevice(VolumeBytes(), kSector);
        ASSERT_TRUE(m_device);
        // Opens the file system over all 512 sectors of the memory device. If either the device or
        // the file system is missing, the assertion skips the test body.
        m_fs = CDRRefPtr<IDRFileSystem>::Adopt(CreateFileSystemNtfs(kFileSystemNtfs, m_device.Get(), nullptr, 0,
                                                                    kClusters * kCluster / kSector, 0, nullptr, 0));
        ASSERT_TRUE(m_fs);
    }

    // The default ~0ull leaves the whole size initialized.
    std::vector<uint8_t> Read(const std::vector<tagNTFS_RUN>& runs, bool compressed, uint64_t size,
                              uint64_t initialized = ~0ull)
    {
        // The builder needs the concrete NTFS class, so the interface is cast. A null stream from
        // FromRuns yields an empty vector.
        CDRNtfsStreamBuilder builder(dynamic_cast<CDRFileSystemNtfs&>(*m_fs), size);
        CDRRefPtr<IDRFileStream> stream =
            CDRRefPtr<IDRFileStream>::Adopt(builder.FromRuns(runs, compressed, initialized));
        if (!stream) return {};
        EXPECT_EQ(static_cast<uint64_t>(stream->GetSize()), size);
        // Filled with 0xEE so any byte the stream leaves unwritten stands out against the expected
        // data or zeros.
        std::vector<uint8_t> bytes(size, 0xEE);
        EXPECT_EQ(stream->Read(0, bytes.data(), static_cast<unsigned>(size)), 0);
        return bytes;
    }

    CDRRefPtr<IDRDevice> m_device;
    CDRRefPtr<IDRFileSystem> m_fs;
};

TEST_F(CDRNtfsStreamBuilderTest, RunListsReadAsTheirDataHolesAndUnits)
{
    // A unit is 16 clusters. One with fewer allocated clusters decompresses to its text, then
    // zeros; a fully allocated one reads as plain clusters. In the 20-cluster case clusters 40 to
    // 55 form the plain first unit, and the second starts at cluster 56, the chunk "unit at
    // cluster 56".
    const size_t unit = 16 * kCluster;
    const std::string at100 = "unit at cluster 100";
    const std::string at56 = "unit at cluster 56";
    struct Case {
        const char* why;
        std::vector<tagNTFS_RUN> runs;
        bool compressed;
        uint64_t size;
        Expect expected;
    };
    // clang-format off
    const Case kCases[] = {
        {"plain run, then a sparse run", {Real(40, 16), Sparse(8)}, false, 24 * kCluster,
         Expect().Clusters(40, 16).Zeros(8 * kCluster)},
        {"the size cuts a run no volume holds", {Real(40, 1ull << 40)}, false, 3 * kCluster,
         Expect().Clusters(40, 3)},
        {"a size past the runs reads zeros", {Real(40, 1)}, false, 2 * kCluster,
         Expect().Clusters(40, 1).Zeros(kCluster)},
        {"a cluster past any device reads zeros", {Real(1ull << 60, 2), Real(41, 1)}, false, 3 * kCluster,
         Expect().Zeros(2 * kCluster).Clusters(41, 1)},
        {"unit of 5 clusters and 11 sparse", {Real(kUnitAt100, 5), Sparse(11)}, true, unit,
         Expect().Text(at100, unit)},
        {"unit, then a sparse unit", {Real(kUnitAt100, 5), Sparse(27)}, true, 2 * unit,
         Expect().Text(at100, unit).Zeros(unit)},
        {"16 allocated clusters: stored uncompressed", {Real(40, 16)}, true, unit, Expect().Clusters(40, 16)},
        {"20 clusters: one plain unit, the next compressed", {Real(40, 20), Sparse(12)}, true, 2 * unit,
         Expect().Clusters(40, 16).Text(at56, unit)},
        {"unit over fragmented clusters", {Real(kStoredA, 2), Real(kStoredB, 3), Sparse(11)}, true, unit,
         Expect().Raw(StoredBytes()).Zeros(unit - 4096)},
        {"runs ending inside a unit: plain data", {Real(40, 3)}, true, 3 * kCluster, Expect().Clusters(40, 3)},
        {"the size ends inside a unit", {Real(kUnitAt100, 5), Sparse(11)}, true, 100,
         Expect().Text(at100, 100)},
        {"sparse units", {Sparse(48)}, true, 3 * unit, Expect().Zeros(3 * unit)},
    };
    // clang-format on
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(Read(c.runs, c.compressed, c.size), c.expected.bytes);
    }
}

TEST_F(CDRNtfsStreamBuilderTest, BytesPastTheInitializedSizeReadAsZeros)
{
    // Clusters past the written part may hold anything: another file's old data.
    std::vector<uint8_t> plain = Expect().Clusters(40, 2).bytes;
    // 1500 bytes: all of cluster 40 and 476 of cluster 41, then zeros up to the three-cluster
    // size.
    plain.resize(1500);
    plain.resize(3 * kCluster, 0);
    EXPECT_EQ(Read({Real(40, 3)}, false, 3 * kCluster, 1500), plain);
    const std::string text = "unit at cluster 100";
    // With 10 initialized bytes, only "unit at cl" survives from the decompressed text.
    EXPECT_EQ(Read({Real(kUnitAt100, 5), Sparse(11)}, true, 16 * kCluster, 10),
              Expect().Text(text.substr(0, 10), 16 * kCluster).bytes);
}

TEST_F(CDRNtfsStreamBuilderTest, ResidentValueAndNoRuns)
{
    CDRNtfsStreamBuilder builder(dynamic_cast<CDRFileSystemNtfs&>(*m_fs), 5);
    const uint8_t value[] = {'h', 'e', 'l', 'l', 'o', '!', '!'};
    // The resident value holds seven bytes, but the builder was given a size of 5, so the stream
    // keeps only "hello".
    CDRRefPtr<IDRFileStream> stream = CDRRefPtr<IDRFileStream>::Adopt(builder.FromValue(ByteSpan(value, 7)));
    ASSERT_TRUE(stream);
    EXPECT_EQ(stream->GetSize(), 5) << "cut to the file's size";
    char out[5] = {};
    ASSERT_EQ(stream->Read(0, out, 5), 0);
    EXPECT_EQ(std::string(out, 5), "hello");
    CDRNtfsStreamBuilder empty(dynamic_cast<CDRFileSystemNtfs&>(*m_fs), 5);
    // An empty run list gives no stream at all.
    EXPECT_FALSE(empty.FromRuns({}, false, 5));
}

}  // namespace
}  // namespace NORV
