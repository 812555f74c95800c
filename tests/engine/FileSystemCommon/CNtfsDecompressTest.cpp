/*
 * Tests CNtfsDecompress, a stream over one NTFS compression unit of sixteen clusters that
 * decompresses the unit's compressed clusters from a piece stream. Each unit is made from its
 * first and last VCN, the cluster size, the count of compressed clusters, a node holding the piece
 * and, optionally, a CNtfsUnitCache shared between units. The tests check the unit's size and
 * no-short-read rule, geometry that is refused, pieces too short to read that give zeros, reuse of
 * a decompressed unit, counted through g_ntfsUnitsDecompressed, and readers on two threads sharing
 * one cache.
 */
#include "FileSystemCommon/CNtfsDecompress.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "Common/CDRRefPtr.h"

namespace NORV {
namespace {

constexpr int kPieceSectors = 4;

// Compressed clusters holding one chunk of eight literals per 4096 bytes of output.
std::vector<uint8_t> CompressedClusters(size_t clusterBytes, size_t clusters, size_t chunks)
{
    // Zero-filled, so the bytes after the last chunk form a zero header that ends the input.
    std::vector<uint8_t> bytes(clusterBytes * clusters, 0);
    for (size_t k = 0; k < chunks; ++k) {
        // Eleven bytes per chunk: a two-byte header, a zero flag byte marking all eight following
        // tokens as literals, and the literals "chunk 0k"; the digit is right only for k below 10.
        // Chunk k decodes to the start of the k-th 4096 bytes of output.
        const uint8_t chunk[] = {0x08, 0xB0, 0x00, 'c', 'h', 'u', 'n', 'k', ' ', '0', static_cast<uint8_t>('0' + k)};
        std::copy(std::begin(chunk), std::end(chunk), bytes.begin() + static_cast<long>(k * sizeof(chunk)));
    }
    return bytes;
}

CDRRefPtr<IDRFileStream> MakeUnit(long long firstVcn, int clusterBytes, int compressedClusters,
                                  const std::vector<uint8_t>& data, std::shared_ptr<CNtfsUnitCache> cache = nullptr)
{
    IDRFileStream* piece = CreateBufferIndexStream(data.data(), static_cast<long long>(data.size()));
    // The last VCN is firstVcn + 15, so each unit spans sixteen clusters.
    return CDRRefPtr<IDRFileStream>::Adopt(static_cast<IDRFileStream*>(new CNtfsDecompress(
        firstVcn, firstVcn + 15, clusterBytes, compressedClusters, {kPieceSectors, piece}, std::move(cache))));
}

TEST(CNtfsDecompress, UnitOfSixteenClustersReadsWholeOrNotAtAll)
{
    CDRRefPtr<IDRFileStream> unit = CDRRefPtr<IDRFileStream>::Adopt(CreateNtfsDecompress(
        0, 15, 4096, 5, kPieceSectors, CreateBufferIndexStream(CompressedClusters(4096, 5, 1).data(), 5 * 4096)));
    ASSERT_TRUE(unit);
    // Sixteen clusters of 4096 bytes: 65536.
    EXPECT_EQ(unit->GetSize(), 65536);
    std::vector<uint8_t> out(16, 0xEE);
    // 65530 + 11 = 65541 runs past 65536, and the whole read is refused rather than shortened.
    EXPECT_EQ(unit->Read(65530, out.data(), 11), -1) << "no short reads";
    EXPECT_EQ(unit->Read(0, nullptr, 1), -1);
    ASSERT_EQ(unit->Read(0, out.data(), 16), 0);
    EXPECT_EQ(std::string(out.begin(), out.begin() + 8), "chunk 00");
    // The chunk holds only eight literals, so the rest of its 4096 output bytes are zeros.
    EXPECT_EQ(out[8], 0);
    ASSERT_EQ(unit->Read(65520, out.data(), 16), 0);
    // Output chunks past the one compressed chunk decode to nothing and read as zeros.
    EXPECT_EQ(out, std::vector<uint8_t>(16, 0));
    // A decompressed unit has no device sector to report.
    EXPECT_EQ(unit->GetSector(0), -1);
    EXPECT_EQ(unit->GetTmpBufferSize(), -1);
    EXPECT_EQ(unit->GetInterface("IDRFileStreamInterface"), static_cast<void*>(unit.Get()));
}

TEST(CNtfsDecompress, SmallClustersGiveAUnitOfSeveralChunks)
{
    // Sixteen clusters of 512 bytes give 8192, two chunks of output, each from one compressed
    // chunk.
    CDRRefPtr<IDRFileStream> unit = MakeUnit(32, 512, 3, CompressedClusters(512, 3, 2));
    EXPECT_EQ(unit->GetSize(), 8192);
    std::vector<uint8_t> out(8192, 0xEE);
    ASSERT_EQ(unit->Read(0, out.data(), 8192), 0);
    EXPECT_EQ(std::string(out.begin(), out.begin() + 8), "chunk 00");
    EXPECT_EQ(std::string(out.begin() + 4096, out.begin() + 4104), "chunk 01");
    auto* block = dynamic_cast<CNtfsBlock*>(unit.Get());
    ASSERT_NE(block, nullptr);
    // The unit starts at VCN 32: 32 × 512 = 16384 bytes into the file.
    EXPECT_EQ(block->GetBlockInFileOffset(), 32 * 512);
    EXPECT_EQ(block->GetBlockSize(), 8192);
}

TEST(CNtfsDecompress, DamagedGeometryReadsNothing)
{
    CDRRefPtr<IDRFileStream> zeroCluster =
        CDRRefPtr<IDRFileStream>::Adopt(CreateNtfsDecompress(0, 15, 0, 1, kPieceSectors, nullptr));
    ASSERT_TRUE(zeroCluster);
    // GetCluserSize reports 4096 rather than the 0 it was given.
    EXPECT_EQ(dynamic_cast<CNtfsBlock*>(zeroCluster.Get())->GetCluserSize(), 4096);
    EXPECT_EQ(zeroCluster->GetSize(), 0);
    // More than one unit's clusters, or VCNs that run backwards: no buffer is
    // sized by them.
    for (const auto& vcns : {std::make_pair(0LL, 1LL << 40), std::make_pair(10LL, 2LL)}) {
        CDRRefPtr<IDRFileStream> unit = CDRRefPtr<IDRFileStream>::Adopt(
            CreateNtfsDecompress(vcns.first, vcns.second, 4096, 4, kPieceSectors, nullptr));
        ASSERT_TRUE(unit);
        std::vector<uint8_t> out(16);
        EXPECT_EQ(unit->Read(0, out.data(), 16), -1);
    }
}

TEST(CNtfsDecompress, UnreadableCompressedClustersReadAsZeros)
{
    // The data piece is shorter than the clusters the unit claims.
    CDRRefPtr<IDRFileStream> unit = MakeUnit(0, 4096, 5, CompressedClusters(4096, 1, 1));
    std::vector<uint8_t> out(4096, 0xEE);
    ASSERT_EQ(unit->Read(0, out.data(), 4096), 0);
    EXPECT_EQ(out, std::vector<uint8_t>(4096, 0));
}

TEST(CNtfsDecompress, UnitsSharingACacheDecompressOncePerVisit)
{
    auto cache = std::make_shared<CNtfsUnitCache>();
    CDRRefPtr<IDRFileStream> first = MakeUnit(0, 4096, 2, CompressedClusters(4096, 2, 4), cache);
    CDRRefPtr<IDRFileStream> second = MakeUnit(16, 4096, 2, CompressedClusters(4096, 2, 4), cache);
    std::vector<uint8_t> out(512);
    // The counter is global and shared with other tests, so only its growth from here is checked.
    const unsigned long long before = g_ntfsUnitsDecompressed.load();
    // 128 reads of 512 bytes walk the whole unit.
    for (long long offset = 0; offset < 65536; offset += 512) ASSERT_EQ(first->Read(offset, out.data(), 512), 0);
    EXPECT_EQ(g_ntfsUnitsDecompressed.load() - before, 1u) << "front to back: one decompression";
    // A unit at VCN 16 is a different unit, so reading it decompresses again and takes the shared
    // cache.
    ASSERT_EQ(second->Read(4096, out.data(), 8), 0);
    EXPECT_EQ(std::string(out.begin(), out.begin() + 8), "chunk 01");
    ASSERT_EQ(first->Read(0, out.data(), 8), 0);
    EXPECT_EQ(std::string(out.begin(), out.begin() + 8), "chunk 00");
    // Reading the first unit again decompresses it a third time, since the second unit had
    // replaced it in the cache.
    EXPECT_EQ(g_ntfsUnitsDecompressed.load() - before, 3u) << "the cache holds the last unit only";
}

TEST(CNtfsDecompress, UnitsSharingACacheAreReadFromSeveralThreads)
{
    auto cache = std::make_shared<CNtfsUnitCache>();
    // Four chunks in the first unit, two in the second; both share one cache, so each thread's
    // reads keep replacing the other's unit.
    CDRRefPtr<IDRFileStream> units[] = {MakeUnit(0, 4096, 2, CompressedClusters(4096, 2, 4), cache),
                                        MakeUnit(16, 4096, 1, CompressedClusters(4096, 1, 2), cache)};
    std::atomic<int> wrong{0};
    auto reader = [&](int which) {
        std::vector<uint8_t> out(8);
        for (int i = 0; i < 200; ++i) {
            // Chunk k of a unit starts at k × 4096 and reads as "chunk 0k".
            const long long chunk = i % (which == 0 ? 4 : 2);
            if (units[which]->Read(chunk * 4096, out.data(), 8) != 0 ||
                std::string(out.begin(), out.end()) != "chunk 0" + std::to_string(chunk)) {
                // Counted atomically because both threads add to it.
                ++wrong;
            }
        }
    };
    std::thread first(reader, 0), second(reader, 1);
    first.join();
    second.join();
    EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
}  // namespace NORV
