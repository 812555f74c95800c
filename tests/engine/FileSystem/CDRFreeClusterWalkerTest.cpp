/*
 * Checks the free-cluster walker against small maps in which a set bit marks a used cluster. It
 * asks where a run of bytes laid only into free clusters ends, how many free bytes lie up to a
 * place in a last cluster, and which free clusters are listed in order. It also checks how map
 * bytes become 64-bit words. The walker is handed each map through the IDRClusterBitmap interface,
 * so CTestBits supplies the origin, the end cluster and the words, and can make one word
 * unreadable. Cases sit in tables, each under its own SCOPED_TRACE label.
 */
#include "FileSystem/CDRFreeClusterWalker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace NORV {
namespace {

// A map kept as bytes (bit c % 8 of byte c / 8 is cluster origin + c), whose
// word `failWord` cannot be read.
class CTestBits : public IDRClusterBitmap {
public:
    // failWord defaults to ~0, an index no case reaches, so by default every word reads.
    explicit CTestBits(std::vector<uint8_t> bytes, uint64_t origin = 0, uint64_t failWord = ~0ull)
        : m_bytes(std::move(bytes)), m_origin(origin), m_failWord(failWord)
    {
    }

    uint64_t Origin() const override { return m_origin; }
    // Eight clusters per byte past the origin: one byte at origin 2 ends at cluster 10, and
    // clusters from there on count as past the map.
    uint64_t EndCluster() const override { return m_origin + m_bytes.size() * 8; }
    bool ReadWord(uint64_t index, uint64_t& bits) const override
    {
        // The words come from the walker's own WordOfBytes, so bytes past the vector read as used
        // (see the last test). Bits are filled even for the failing word; only the return value
        // reports the failure.
        bits = CDRFreeClusterWalker::WordOfBytes(m_bytes, index);
        return index != m_failWord;
    }

private:
    std::vector<uint8_t> m_bytes;
    uint64_t m_origin;
    uint64_t m_failWord;
};

// Cluster size 10 bytes keeps the arithmetic readable.
constexpr unsigned long long kCluster = 10;

// Eight bytes of used clusters then free ones: a word of 64 used clusters.
std::vector<uint8_t> UsedWordThen(std::vector<uint8_t> rest)
{
    // Filled with 0xFF so the first eight bytes, clusters 0 to 63, are used before rest is copied
    // in from byte 8.
    std::vector<uint8_t> bytes(8 + rest.size(), 0xFF);
    std::copy(rest.begin(), rest.end(), bytes.begin() + 8);
    return bytes;
}

TEST(CDRFreeClusterWalkerTest, RunEndsStepOverWholeWords)
{
    struct Case {
        const char* why;
        CTestBits bits;
        unsigned long long first;
        unsigned long long length;
        // ends says whether the run fits in the map; cluster and bytesInCluster place its last
        // byte.
        bool ends;
        unsigned long long cluster;
        unsigned long long bytesInCluster;
    };
    // Bytes go only into free clusters from first on, at most kCluster per cluster. In "a free
    // byte is one piece", clusters 2 to 8 take 70 bytes and cluster 9 the last 5. In "a run
    // crosses into the next word", 56 to 62 are used, so 63 and 64 take 20 and 65 takes 5. A used
    // first cluster, as cluster 2 in the skipped-bytes case, is passed over. A run filling a
    // cluster exactly ends in it with 10 bytes.
    const Case kCases[] = {
        {"inside the first free cluster", CTestBits({0x00}), 2, 5, true, 2, 5},
        {"exactly one cluster", CTestBits({0x00}), 2, 10, true, 2, 10},
        {"a free byte is one piece", CTestBits({0x03, 0x00}), 2, 75, true, 9, 5},
        {"allocated bytes are skipped whole", CTestBits({0xFF, 0xFF, 0x00}), 2, 11, true, 17, 1},
        {"only clear bits count in mixed bytes", CTestBits({0xAB}), 2, 20, true, 4, 10},  // free: 2, 4, 6
        {"the map ends first", CTestBits({0x0F}), 2, 41, false, 0, 0},
        {"a word of used clusters is passed over", CTestBits(UsedWordThen({0xFE})), 3, 10, true, 64, 10},
        {"a run crosses into the next word", CTestBits({0, 0, 0, 0, 0, 0, 0, 0x7F, 0xF0}), 60, 25, true, 65, 5},
        {"clusters below the origin are in use", CTestBits({0x00}, 2), 0, 15, true, 3, 5},
        {"an unreadable word is no answer", CTestBits(UsedWordThen({0x00}), 0, 1), 2, 10, false, 0, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        const auto end = CDRFreeClusterWalker::FindRunEnd(c.bits, c.first, c.length, kCluster);
        // No value means the map ran out or a word could not be read, and then the end is not
        // checked.
        ASSERT_EQ(end.has_value(), c.ends);
        if (!end) continue;
        EXPECT_EQ(end->cluster, c.cluster);
        EXPECT_EQ(end->bytesInCluster, c.bytesInCluster);
    }
}

TEST(CDRFreeClusterWalkerTest, CountsFreeBytesUpToAPlaceInTheLastCluster)
{
    struct Case {
        const char* why;
        CTestBits bits;
        unsigned long long first;
        unsigned long long last;
        unsigned long long lastBytes;
        bool readable;
        unsigned long long bytes;
    };
    // clang-format off
    const Case kCases[] = {
        {"free bytes in one step", CTestBits({0x00, 0x00}), 2, 12, 3, true, 10 * kCluster + 3},
        {"allocated last cluster adds nothing of itself", CTestBits({0x00, 0x01}), 2, 8, 3, true, 6 * kCluster},
        {"mixed byte, allocated last cluster", CTestBits({0xAB}), 2, 7, 4, true, 3 * kCluster},  // 2, 4, 6 free
        {"nothing past the map is free", CTestBits({0x00}), 4, 40, 5, true, 4 * kCluster},
        {"free clusters of several words", CTestBits(UsedWordThen({0x0F, 0x00})), 60, 75, 0, true, 7 * kCluster},
        {"clusters below the origin are in use", CTestBits({0x00}, 2), 0, 4, 7, true, 2 * kCluster + 7},
        {"an unreadable word is no answer", CTestBits(UsedWordThen({0x00}), 0, 1), 2, 70, 0, false, 0},
        {"no bytes of the last cluster read nothing of it", CTestBits(UsedWordThen({0x00}), 0, 1), 2, 64, 0, true,
         0},
    };
    // clang-format on
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        // Free clusters in [first, last) count whole, and last adds lastBytes only if free. In
        // "free clusters of several words", clusters 0 to 67 are used, so 68 to 74 give 70 bytes.
        // With lastBytes 0, cluster 64 in the unreadable word is not needed, so that case still
        // answers 0.
        const auto bytes = CDRFreeClusterWalker::CountFreeBytes(c.bits, c.first, c.last, c.lastBytes, kCluster);
        ASSERT_EQ(bytes.has_value(), c.readable);
        if (bytes) {
            EXPECT_EQ(*bytes, c.bytes);
        }
    }
}

TEST(CDRFreeClusterWalkerTest, ListsFreeClustersInOrder)
{
    struct Case {
        const char* why;
        CTestBits bits;
        unsigned long long first;
        unsigned long long stop;
        unsigned long long most;
        bool readable;
        std::vector<uint64_t> clusters;
    };
    const Case kCases[] = {
        {"free bits of a mixed byte", CTestBits({0xAB}), 0, 8, 10, true, {2, 4, 6}},
        {"at most `most` of them", CTestBits({0xAB}), 0, 8, 2, true, {2, 4}},
        {"none from `stop` on", CTestBits({0x00}), 3, 5, 10, true, {3, 4}},
        {"none past the map", CTestBits({0xFE}), 0, 100, 10, true, {0}},
        {"across a word of used clusters", CTestBits(UsedWordThen({0xFD})), 0, 100, 10, true, {65}},
        {"bit 0 is the origin's cluster", CTestBits({0xFC}, 2), 0, 100, 10, true, {2, 3}},
        {"an unreadable word is no answer", CTestBits(UsedWordThen({0x00}), 0, 1), 0, 100, 10, false, {}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        std::vector<uint64_t> clusters;
        // Reports each free cluster from first up to but not including stop, at most most of them,
        // and returns how many. With origin 2 and 0xFC, clusters 0 and 1 below the origin are
        // skipped and 2 and 3 reported.
        const auto found = CDRFreeClusterWalker::ForEachFree(c.bits, c.first, c.stop, c.most,
                                                             [&](uint64_t cluster) { clusters.push_back(cluster); });
        ASSERT_EQ(found.has_value(), c.readable);
        if (!found) continue;
        EXPECT_EQ(*found, clusters.size());
        EXPECT_EQ(clusters, c.clusters);
    }
}

TEST(CDRFreeClusterWalkerTest, WordsOfByteMapsPadWithUsedClusters)
{
    const std::vector<uint8_t> bytes = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09};
    // Bytes pack with byte 0 lowest. The ninth byte alone forms word 1, whose seven missing bytes
    // read as 0xFF. Word 2 lies wholly past the bytes, so all its clusters read as used.
    EXPECT_EQ(CDRFreeClusterWalker::WordOfBytes(bytes, 0), 0x0807060504030201ull);
    EXPECT_EQ(CDRFreeClusterWalker::WordOfBytes(bytes, 1), 0xFFFFFFFFFFFFFF09ull);
    EXPECT_EQ(CDRFreeClusterWalker::WordOfBytes(bytes, 2), ~0ull);
}

}  // namespace
}  // namespace NORV
