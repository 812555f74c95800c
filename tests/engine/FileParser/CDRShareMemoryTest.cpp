/*
 * Exercises share-memory windows: byte buffers mapped onto device sectors, either contiguously
 * from a start sector or block by block through a list of cluster first sectors. Helpers build
 * both shapes and fill them with a position- and seed-dependent pattern, so any misplaced copy
 * shows; others read back bytes or the cluster list. Tests check mapping both ways: GetFileOffset
 * and GetSectorFromOffset go from buffer position to device, GetBufferSize from device offset to
 * the bytes left. They also cover overflow edges, sub-windows, free-cluster windows, joins,
 * per-sector parser marks, kind-3 allocation bitmaps, device references and interface lookup.
 * Window::Adopt takes each returned reference; returns that are the window itself get released by
 * hand.
 */
#include "FileParser/CDRShareMemory.h"

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "Common/CDRRefPtr.h"
#include "TarskBased/TarskErrors.h"
#include "vessgrid/vessgrid.h"

namespace NORV {
namespace {

using Window = CDRRefPtr<IDRShareMemory>;

// Byte i of a window filled by Fill(seed): distinct per position and per seed.
unsigned char Pattern(size_t i, int seed) { return static_cast<unsigned char>((i / 512) * 31 + i * 7 + seed); }

// Copies out a window's buffer. A null buffer, as an empty window reports, yields an empty vector.
std::vector<unsigned char> Bytes(IDRShareMemory* window)
{
    void* buffer = nullptr;
    int size = window->GetBuffer(buffer);
    const unsigned char* bytes = static_cast<const unsigned char*>(buffer);
    return bytes ? std::vector<unsigned char>(bytes, bytes + size) : std::vector<unsigned char>();
}

// Writes Pattern(i, seed) over the whole buffer, so a byte copied from the wrong place or the
// wrong window differs. With seed 0, byte 512 becomes (31 + 3584) mod 256 = 31.
void Fill(IDRShareMemory* window, int seed)
{
    void* buffer = nullptr;
    int size = window->GetBuffer(buffer);
    for (int i = 0; i < size; ++i) static_cast<unsigned char*>(buffer)[i] = Pattern(i, seed);
}

// Builds a window of size bytes with no cluster list. Byte 0 maps to the first byte of sector
// start, with eight sectors per cluster.
Window Contiguous(unsigned long long start, int size, int kind = 0, int bytesPerSector = 512, int seed = 0)
{
    Window window = Window::Adopt(CreateShareMemory(0, size, 0, kind));
    window->SetBytesPerSector(bytesPerSector);
    window->SetSectorsPerCluser(8);
    window->SetStartSector(start);
    Fill(window.Get(), seed);
    return window;
}

// Builds a kind-1 window with one cluster-sized block per listed first sector, block i mapped to
// firstSectors[i]. {800, 16} gives 8192 bytes, with positions 4096 to 8191 on sectors 16 to 23.
// The reported start sector is the list's first entry despite SetStartSector(0).
Window Clusters(const std::vector<unsigned long long>& firstSectors, int seed = 0, int sectorsPerCluser = 8)
{
    const int size = static_cast<int>(firstSectors.size()) * sectorsPerCluser * 512;
    Window window = Window::Adopt(CreateShareMemory(static_cast<int>(firstSectors.size()), size, 0, 1));
    window->SetBytesPerSector(512);
    window->SetSectorsPerCluser(sectorsPerCluser);
    unsigned long long* list = nullptr;
    window->GetClusers(list);
    std::copy(firstSectors.begin(), firstSectors.end(), list);
    window->SetStartSector(0);
    Fill(window.Get(), seed);
    return window;
}

std::vector<unsigned long long> ClusterList(IDRShareMemory* window)
{
    unsigned long long* list = nullptr;
    int count = window->GetClusers(list);
    return list ? std::vector<unsigned long long>(list, list + count) : std::vector<unsigned long long>();
}

// GetBufferSize of a cluster window as a walk over every sector of the buffer.
long long WalkedBufferSize(IDRShareMemory* window, unsigned long long deviceOffset)
{
    void* buffer = nullptr;
    const long long size = window->GetBuffer(buffer);
    const unsigned long long bytesPerSector = window->GetBytesPerSector();
    // Tries each buffer position with the same in-sector remainder as deviceOffset, one per
    // sector, and returns the bytes left after the first whose sector matches. For clusters {800,
    // 16} and offset 17 * 512 + 88, it starts at 88 and stops at 4696, returning 3496.
    for (long long b = deviceOffset % bytesPerSector; b < size; b += bytesPerSector) {
        if (window->GetSectorFromOffset(static_cast<int>(b), 0, true) ==
            static_cast<long long>(deviceOffset / bytesPerSector)) {
            return size - b;
        }
    }
    return 0;
}

TEST(CDRShareMemory, ContiguousWindowMapsFromItsStartSector)
{
    // 8192 bytes are 16 sectors, so end sector 1016 is exclusive, and both 999 and 1016 fall
    // outside with 0 bytes.
    Window window = Contiguous(1000, 8192);
    EXPECT_EQ(window->GetStartSector(), 1000u);
    EXPECT_EQ(window->GetEndSector(), 1016u);
    EXPECT_EQ(window->GetBufferSize(1000 * 512 + 100), 8092);
    EXPECT_EQ(window->GetBufferSize(999 * 512), 0);
    EXPECT_EQ(window->GetBufferSize(1016 * 512), 0);
    // 1000 * 512 + 600 = 1001 * 512 + 88.
    EXPECT_EQ(window->GetFileOffset(600), 1001 * 512 + 88);
    // The second argument is added to the buffer offset: (600 + 512) / 512 = 2 sectors past 1000.
    EXPECT_EQ(window->GetSectorFromOffset(600, 512, false), 1002);

    // With 4096-byte sectors, 8192 bytes are two sectors, ending at 1002.
    Window large = Contiguous(1000, 8192, 0, 4096);
    EXPECT_EQ(large->GetEndSector(), 1002u);
}

TEST(CDRShareMemory, ClusterWindowMapsThroughItsList)
{
    // Each listed cluster holds 4096 bytes. The end sector 24 is the last cluster's 16 + 8, not
    // the largest sector.
    Window window = Clusters({800, 16});
    EXPECT_EQ(window->GetStartSector(), 800u);
    EXPECT_EQ(window->GetEndSector(), 24u);
    // 4696 is 600 bytes into block 1, so sector 16 + 1.
    EXPECT_EQ(window->GetSectorFromOffset(4096 + 600, 0, false), 17);
    // Offset 8192, the buffer's end, still maps to the end sector; only offsets beyond it give -1.
    EXPECT_EQ(window->GetSectorFromOffset(8192, 0, false), 24);
    EXPECT_EQ(window->GetSectorFromOffset(8193, 0, false), -1);
    EXPECT_EQ(window->GetSectorFromOffset(-1, 0, false), -1);
    EXPECT_EQ(window->GetFileOffset(4096 + 600), 17 * 512 + 88);
    EXPECT_EQ(window->GetBufferSize(800 * 512), 8192);
    EXPECT_EQ(window->GetBufferSize(17 * 512 + 88), 8192 - 4096 - 600);
    // 808 lies past the first cluster and 15 just below the second, so neither is in the window.
    EXPECT_EQ(window->GetBufferSize(808 * 512), 0);
    EXPECT_EQ(window->GetBufferSize(15 * 512), 0);
}

TEST(CDRShareMemory, ClusterLookupAgreesWithAWalkOverEverySector)
{
    struct Case {
        const char* why;
        std::vector<unsigned long long> clusters;
    };
    // When clusters share sectors, as 8 with 12 and 4 with 8, the walk returns the earliest buffer
    // position, so GetBufferSize must too.
    const Case kCases[] = {
        {"ascending with gaps", {8, 24, 32, 64}},
        {"file order, not disk order", {64, 8, 32, 24}},
        {"a cluster listed twice keeps its first copy", {40, 8, 40, 16}},
        {"overlapping clusters", {8, 12, 4, 100}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        Window window = Clusters(c.clusters);
        // A step of 173 is not a multiple of 512, so in-sector remainders vary, and 120 sectors
        // reach past every listed cluster.
        for (unsigned long long offset = 0; offset < 120 * 512; offset += 173) {
            ASSERT_EQ(window->GetBufferSize(offset), WalkedBufferSize(window.Get(), offset)) << offset;
        }
    }
}

TEST(CDRShareMemory, LookupsOnSeveralThreadsAtOnce)
{
    // Look-ups change nothing: parsers on other threads may hold the window.
    Window window = Clusters({64, 8, 32, 24, 200, 16});
    // One counter per thread, each written only by its own thread and read after every join.
    std::vector<int> wrong(4, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (long long position = 0; position < 6 * 4096; position += 512) {
                const long long deviceOffset = window->GetFileOffset(static_cast<unsigned long long>(position));
                if (window->GetBufferSize(static_cast<unsigned long long>(deviceOffset)) != 6 * 4096 - position) {
                    ++wrong[t];
                }
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(wrong, std::vector<int>(4, 0));
}

TEST(CDRShareMemory, MappingsAtTheEdgesOfTheOffsetRange)
{
    const long long lastSector = INT64_MAX / 1000;  // its first byte is INT64_MAX - 807
    struct Case {
        const char* why;
        int bytesPerSector;
        unsigned long long start;
        unsigned long long bufferOffset;
        long long expected;
    };
    // 2^54 sectors of 512 bytes start at 2^63, one past INT64_MAX, and 2^31 is one past INT_MAX.
    // Each overflow must give -1, not a wrapped offset.
    const Case kCases[] = {
        {"last byte below 2^63", 1000, lastSector, 807, INT64_MAX},
        {"in-sector part past 2^63", 1000, lastSector, 808, -1},
        {"sector whose first byte is past 2^63", 1000, lastSector, 1000, -1},
        {"start sector past 2^63 bytes", 512, 1ull << 54, 0, -1},
        {"buffer offset past any int", 512, 0, 1ull << 31, -1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        Window window = Contiguous(c.start, 4096, 0, c.bytesPerSector);
        EXPECT_EQ(window->GetFileOffset(c.bufferOffset), c.expected);
    }
    // The base (UINT64_MAX / 512 - 8) * 512 lies between 2^63 and 2^64, so the device offset must
    // be taken unsigned. 5 bytes in leaves 4096 - 5 = 4091.
    Window high = Contiguous(UINT64_MAX / 512 - 8, 4096);
    EXPECT_EQ(high->GetBufferSize((UINT64_MAX / 512 - 8) * 512 + 5), 4091) << "base between 2^63 and 2^64";
    // (UINT64_MAX / 512 + 1) * 512 is 2^64, which no offset reaches, so even UINT64_MAX gets 0.
    EXPECT_EQ(Contiguous(UINT64_MAX / 512 + 1, 4096)->GetBufferSize(UINT64_MAX), 0) << "base past 2^64";
}

TEST(CDRShareMemory, ClusterMappingWithClustersNearTheOffsetRange)
{
    // 2^30 sectors of 2^30 bytes: block 16 starts at buffer position 2^64,
    // which must not wrap to the start of the buffer.
    const int count = 17;
    Window window = Window::Adopt(CreateShareMemory(count, 4096, 0, 1));
    window->SetBytesPerSector(1 << 30);
    window->SetSectorsPerCluser(1 << 30);
    unsigned long long* list = nullptr;
    ASSERT_EQ(window->GetClusers(list), count);
    // Each block spans 2^30 * 2^30 = 2^60 buffer bytes, far beyond the 4096 held, and the entries
    // 2^33 + i overlap one another.
    for (int i = 0; i < count; ++i) list[i] = (1ull << 33) + static_cast<unsigned long long>(i);
    list[16] = 5;
    window->SetStartSector(0);
    // Sector 5 lies only in block 16, at position 16 * 2^60 = 2^64, past the buffer.
    EXPECT_EQ(window->GetBufferSize(5ull << 30), 0);
    // Sector 2^33 starts block 0, so all 4096 bytes remain.
    EXPECT_EQ(window->GetBufferSize((1ull << 33) << 30), 4096);
}

TEST(CDRShareMemory, OverlappingClusterListsAreLookedUpWithoutAWalk)
{
    // Every cluster of this hostile list holds every sector after its own
    // first one: a walk over the candidates would take n^2 / 2 steps.
    const int count = 1 << 17;
    Window window = Window::Adopt(CreateShareMemory(count, 4096, 0, 1));
    window->SetBytesPerSector(512);
    window->SetSectorsPerCluser(count);
    unsigned long long* list = nullptr;
    ASSERT_EQ(window->GetClusers(list), count);
    // Block i starts at sector count - 1 - i and covers count sectors, so sector s lies in blocks
    // count - 1 - s up to count - 1.
    for (int i = 0; i < count; ++i) list[i] = static_cast<unsigned long long>(count - 1 - i);
    window->SetStartSector(0);
    // The test fails if all 2^17 look-ups together take longer than ten seconds.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (unsigned long long sector = 0; sector < static_cast<unsigned long long>(count); ++sector) {
        // The first block holding the sector is the cluster that starts there.
        const long long expected = sector == static_cast<unsigned long long>(count - 1) ? 4096 : 0;
        // Only sector count - 1 has block 0, at position 0, as its first holder. Every other first
        // holder starts at (count - 1 - s) * count * 512, past the 4096-byte buffer.
        ASSERT_EQ(window->GetBufferSize(sector * 512), expected) << sector;
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "lookups walk the list; at sector " << sector;
    }
}

TEST(CDRShareMemory, SubWindowOfOwnStartAndSizeIsTheSameWindow)
{
    Window window = Contiguous(1000, 8192);
    // A request for the window's own start and size returns the window itself with one more
    // reference, hence the count of 2 and the explicit Release.
    IDRShareMemory* same = window->GetPartiShareMemory(1000 * 512, 8192);
    EXPECT_EQ(same, window.Get());
    EXPECT_EQ(dynamic_cast<IDRReference*>(window.Get())->GetCount(), 2);
    dynamic_cast<IDRReference*>(same)->Release();
}

TEST(CDRShareMemory, ContiguousSubWindowsCopyWholeSectors)
{
    struct Case {
        const char* why;
        unsigned long long offset;
        int length;
        unsigned long long start;  // 0: no window
        int size;
    };
    // Sub-windows round out to whole sectors: 10 + 20 stays in sector 1001 for 512 bytes, while
    // 500 + 20 crosses into 1002 for 1024. A range reaching past 1016, starting at or past it, or
    // of zero length yields null.
    const Case kCases[] = {
        {"inside one sector", 1001 * 512 + 10, 20, 1001, 512},
        {"across a sector boundary", 1001 * 512 + 500, 20, 1001, 1024},
        {"up to the end", 1014 * 512, 1024, 1014, 1024},
        {"before the window", 999 * 512, 512, 0, 0},
        {"past the end", 1015 * 512, 1024, 0, 0},
        {"at the end sector", 1016 * 512, 1, 0, 0},
        {"empty length", 1001 * 512, 0, 0, 0},
    };
    Window window = Contiguous(1000, 8192, 2);
    const std::vector<unsigned char> all = Bytes(window.Get());
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        Window part = Window::Adopt(window->GetPartiShareMemory(c.offset, c.length));
        if (c.start == 0) {
            EXPECT_FALSE(part);
            continue;
        }
        ASSERT_TRUE(part);
        EXPECT_EQ(part->GetStartSector(), c.start);
        const std::vector<unsigned char> bytes = Bytes(part.Get());
        ASSERT_EQ(static_cast<int>(bytes.size()), c.size);
        const size_t from = (c.start - 1000) * 512;
        EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), all.begin() + from));
        void* bitmap = nullptr;
        // Sub-windows carry no bitmap and map their byte 0 to their own start sector.
        EXPECT_EQ(part->GetBitmap(bitmap), 0);
        EXPECT_EQ(part->GetFileOffset(0), static_cast<long long>(c.start * 512));
    }
}

TEST(CDRShareMemory, ClusterSubWindowsFollowTheListOfAFragmentedWindow)
{
    // 16384 bytes, with blocks at positions 0, 4096, 8192 and 12288.
    Window window = Clusters({100, 16, 200, 208});
    const std::vector<unsigned char> all = Bytes(window.Get());

    // Sector 18 is in the second cluster; a device offset below the first
    // cluster's sector still lies in the window.
    Window part = Window::Adopt(window->GetPartiShareMemory(18 * 512 + 3, 5000));
    ASSERT_TRUE(part);
    EXPECT_EQ(ClusterList(part.Get()), (std::vector<unsigned long long>{16, 200}));
    EXPECT_EQ(part->GetStartSector(), 16u);
    EXPECT_EQ(part->GetEndSector(), 208u);
    const std::vector<unsigned char> bytes = Bytes(part.Get());
    ASSERT_EQ(bytes.size(), 8192u);
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), all.begin() + 4096));
    EXPECT_EQ(part->GetFileOffset(4096), 200 * 512);

    EXPECT_FALSE(Window::Adopt(window->GetPartiShareMemory(50 * 512, 100))) << "not in the window";
    // Cluster 208 starts at position 12288, and 8192 more bytes pass the 16384 held.
    EXPECT_FALSE(Window::Adopt(window->GetPartiShareMemory(208 * 512, 8192))) << "runs past the last cluster";
    // 100 * 512 with 16384 bytes is the whole window, returned itself with an extra reference.
    IDRShareMemory* whole = window->GetPartiShareMemory(100 * 512, 16384);
    EXPECT_EQ(whole, window.Get());
    dynamic_cast<IDRReference*>(whole)->Release();
}

TEST(CDRShareMemory, FreeClustersOfAContiguousWindow)
{
    Window window = Contiguous(1000, 16384);
    const std::vector<unsigned char> all = Bytes(window.Get());
    // Clusters 1008 and 1024 sit 8 and 24 sectors in, at positions 4096 and 12288. They are copied
    // in list order into an 8192-byte window.
    unsigned long long free[] = {1008, 1024};
    Window part = Window::Adopt(window->GetFreeShareMemory(free, 2));
    ASSERT_TRUE(part);
    const std::vector<unsigned char> bytes = Bytes(part.Get());
    ASSERT_EQ(bytes.size(), 8192u);
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.begin() + 4096, all.begin() + 4096));
    EXPECT_TRUE(std::equal(bytes.begin() + 4096, bytes.end(), all.begin() + 12288));
    EXPECT_EQ(part->GetStartSector(), 1008u);
    EXPECT_EQ(part->GetEndSector(), 1032u);
    EXPECT_EQ(part->GetFileOffset(4096 + 1), 1024 * 512 + 1);

    struct Case {
        const char* why;
        std::vector<unsigned long long> clusters;
    };
    // Every listed cluster must lie within sectors 1000 to 1032. Here 900 and 992 start before,
    // 5000 after, and 1028 + 8 = 1036 ends past.
    const Case kRefused[] = {
        {"a middle cluster before the window", {1008, 900, 1024}},
        {"a middle cluster past the window", {1000, 5000, 1024}},
        {"the last cluster runs past the buffer", {1000, 1028}},
        {"first cluster before the window", {992}},
    };
    for (const Case& c : kRefused) {
        SCOPED_TRACE(c.why);
        std::vector<unsigned long long> list = c.clusters;
        EXPECT_FALSE(Window::Adopt(window->GetFreeShareMemory(list.data(), static_cast<int>(list.size()))));
    }
    EXPECT_FALSE(Window::Adopt(window->GetFreeShareMemory(nullptr, 2)));
    // A kind-2 window refuses the same list.
    EXPECT_FALSE(Window::Adopt(Contiguous(1000, 16384, 2)->GetFreeShareMemory(free, 2))) << "kind 2";
}

TEST(CDRShareMemory, FreeClustersOfAClusterWindow)
{
    Window window = Clusters({100, 16, 200, 208});
    // A list of the window's first and last clusters with zeros between returns the window itself.
    unsigned long long same[] = {100, 0, 0, 208};
    IDRShareMemory* itself = window->GetFreeShareMemory(same, 4);
    EXPECT_EQ(itself, window.Get());
    dynamic_cast<IDRReference*>(itself)->Release();

    unsigned long long middle[] = {16, 200};
    Window part = Window::Adopt(window->GetFreeShareMemory(middle, 2));
    ASSERT_TRUE(part);
    EXPECT_EQ(ClusterList(part.Get()), (std::vector<unsigned long long>{16, 200}));
}

TEST(CDRShareMemory, ParserMarksOneBitPerSector)
{
    Window window = Contiguous(1000, 8192);
    EXPECT_EQ(window->GetHaveParser(0), 0);
    // 1500 / 512 = 2, so the mark covers buffer offsets 1024 to 1535.
    window->SetHaveParser(1500);
    EXPECT_EQ(window->GetHaveParser(1024), 1);
    EXPECT_EQ(window->GetHaveParser(1535), 1);
    EXPECT_EQ(window->GetHaveParser(1023), 0);
    EXPECT_EQ(window->GetHaveParser(1536), 0);
    // 8192 equals the buffer size, out of range, so nothing is marked. 8191 then marks sector 15,
    // from 7680.
    window->SetHaveParser(8192);
    EXPECT_EQ(window->GetHaveParser(8192), 0);
    window->SetHaveParser(8191);
    EXPECT_EQ(window->GetHaveParser(7680), 1);

    // Sub-windows are independent copies: marks are not carried.
    Window part = Window::Adopt(window->GetPartiShareMemory(1002 * 512, 512));
    ASSERT_TRUE(part);
    EXPECT_EQ(part->GetHaveParser(0), 0);
}

TEST(CDRShareMemory, JoinsConcatenateBytesAndMaps)
{
    Window a = Contiguous(1000, 4096, 0, 512, 1);
    Window b = Contiguous(1008, 4096, 0, 512, 2);
    std::vector<unsigned char> expected = Bytes(a.Get());
    const std::vector<unsigned char> bBytes = Bytes(b.Get());
    expected.insert(expected.end(), bBytes.begin(), bBytes.end());

    // The bool puts the argument first: a + b, and b + a with true, both give a's bytes then b's.
    Window ab = Window::Adopt(a->AddShareMemory(b.Get(), false));
    Window ba = Window::Adopt(b->AddShareMemory(a.Get(), true));
    for (Window* joined : {&ab, &ba}) {
        ASSERT_TRUE(*joined);
        EXPECT_EQ((*joined)->GetStartSector(), 1000u);
        EXPECT_EQ((*joined)->GetEndSector(), 1016u);
        // Two contiguous windows meeting at sector 1008 join into one contiguous window with no
        // list.
        EXPECT_EQ(ClusterList(joined->Get()).size(), 0u);
        EXPECT_EQ(Bytes(joined->Get()), expected);
    }
    EXPECT_EQ(Bytes(a.Get()).size(), 4096u) << "inputs unchanged";
}

TEST(CDRShareMemory, JoinsWithClusterWindowsListEveryCluster)
{
    struct Case {
        const char* why;
        bool firstHasList;
        bool secondHasList;
        std::vector<unsigned long long> expected;
    };
    // A contiguous side is listed as clusters of eight sectors: 8192 bytes from sector 2000 become
    // 2000 and 2008.
    const Case kCases[] = {
        {"both lists", true, true, {500, 300}},
        {"only the first", true, false, {500, 2000, 2008}},
        {"only the second", false, true, {1000, 1008, 300}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        Window first = c.firstHasList ? Clusters({500}, 1) : Contiguous(1000, 8192, 0, 512, 1);
        Window second = c.secondHasList ? Clusters({300}, 2) : Contiguous(2000, 8192, 0, 512, 2);
        Window joined = Window::Adopt(first->AddShareMemory(second.Get(), false));
        ASSERT_TRUE(joined);
        EXPECT_EQ(ClusterList(joined.Get()), c.expected);
        EXPECT_EQ(joined->GetStartSector(), c.expected.front());
        std::vector<unsigned char> expected = Bytes(first.Get());
        const std::vector<unsigned char> tail = Bytes(second.Get());
        expected.insert(expected.end(), tail.begin(), tail.end());
        EXPECT_EQ(Bytes(joined.Get()), expected);
        // Position first-size is the first block of second. That is index 1 after one listed
        // cluster, or index 2 after the two clusters a contiguous first becomes.
        EXPECT_EQ(joined->GetFileOffset(static_cast<unsigned long long>(Bytes(first.Get()).size())),
                  static_cast<long long>(ClusterList(joined.Get())[c.firstHasList ? 1 : 2] * 512));
    }
    EXPECT_FALSE(Window::Adopt(Contiguous(0, 512)->AddShareMemory(nullptr, false)));
}

TEST(CDRShareMemory, IsFreeCluserAnswersFreeOutsideKindThree)
{
    for (int kind : {0, 1, 2}) {
        SCOPED_TRACE(kind);
        Window window = Contiguous(1000, 8192, kind);
        const unsigned long long clusters[] = {1000};
        const unsigned char allocated[] = {0xFF};
        // Outside kind 3, the bitmap is dropped: GetFreeClustersBitmap reports nothing and the
        // cluster answers free.
        window->SetFreeClustersBitmap(clusters, 1, allocated, 1, 0);
        unsigned long long* list = nullptr;
        unsigned char* bitmap = nullptr;
        long long count = -1, size = -1;
        int bit = -1;
        window->GetFreeClustersBitmap(list, count, bitmap, size, bit);
        EXPECT_EQ(count, 0);
        EXPECT_EQ(size, 0);
        EXPECT_TRUE(window->IsFreeCluser(1000 * 512));
    }
}

// A kind-3 window of 64 sectors at 1000 (8 clusters of 8 sectors) whose
// allocation bitmap starts at bit 3 of its first byte: clusters 0, 2 and 5
// (bits 3, 5 and 8) are allocated.
Window KindThree(unsigned long long start = 1000, int seed = 0)
{
    Window window = Contiguous(start, 64 * 512, 3, 512, seed);
    // The free list names clusters 1, 3, 4, 6 and 7 by first sector, the clusters the bitmap
    // leaves clear.
    const unsigned long long free[] = {start + 8, start + 24, start + 32, start + 48, start + 56};
    // Bits count from the least significant of each byte, and cluster c reads bit 3 + c. 0x01 sets
    // bit 0 of byte 1, which is bit 8 overall.
    const unsigned char bitmap[] = {0x28, 0x01};
    window->SetFreeClustersBitmap(free, 5, bitmap, 2, 3);
    return window;
}

std::vector<bool> FreeClusters(IDRShareMemory* window, unsigned long long firstSector, int count)
{
    std::vector<bool> free;
    // Probes byte 7 of each cluster's first sector, so a look-up must round down to the cluster.
    for (int c = 0; c < count; ++c) free.push_back(window->IsFreeCluser((firstSector + c * 8) * 512 + 7));
    return free;
}

TEST(CDRShareMemory, KindThreeAnswersFromItsAllocationBitmap)
{
    Window window = KindThree();
    EXPECT_EQ(FreeClusters(window.Get(), 1000, 8),
              (std::vector<bool>{false, true, false, true, true, false, true, true}));
    EXPECT_TRUE(window->IsFreeCluser(999 * 512)) << "before the window";
    EXPECT_TRUE(window->IsFreeCluser(1064 * 512)) << "past the window";

    unsigned long long bad[] = {1};
    window->SetFreeClustersBitmap(bad, 1, reinterpret_cast<const unsigned char*>("x"), 1, 8);
    // Cluster 0 still reads allocated, as under the earlier bitmap.
    EXPECT_FALSE(window->IsFreeCluser(1000 * 512)) << "bit offset 8 is refused";

    // With a null list, a kind-3 window builds from its stored free list: five clusters, 20480
    // bytes, the first copied from position 8 * 512.
    Window free = Window::Adopt(window->GetFreeShareMemory(nullptr, 0));
    ASSERT_TRUE(free);
    EXPECT_EQ(ClusterList(free.Get()), (std::vector<unsigned long long>{1008, 1024, 1032, 1048, 1056}));
    const std::vector<unsigned char> all = Bytes(window.Get());
    const std::vector<unsigned char> bytes = Bytes(free.Get());
    ASSERT_EQ(bytes.size(), 5u * 4096);
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.begin() + 4096, all.begin() + 8 * 512));
}

TEST(CDRShareMemory, KindThreeSubWindowsKeepTheirClustersFreeData)
{
    struct Case {
        const char* why;
        unsigned long long firstSector;
        int sectors;
        std::vector<unsigned long long> free;
    };
    // 1016 to 1040 spans clusters 2 to 4, of which 3 and 4 are free. 1019 plus 26 sectors reaches
    // 1045, into allocated cluster 5. Sector 1040 also lies in cluster 5.
    const Case kCases[] = {
        {"on the cluster grid", 1016, 24, {1024, 1032}},
        {"off the grid by three sectors", 1019, 26, {1024, 1032}},
        {"one sector", 1040, 1, {}},
    };
    Window window = KindThree();
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        Window part = Window::Adopt(window->GetPartiShareMemory(c.firstSector * 512, c.sectors * 512));
        ASSERT_TRUE(part);
        ASSERT_NE(part.Get(), window.Get());
        EXPECT_EQ(part->GetStartSector(), c.firstSector);
        unsigned long long* list = nullptr;
        unsigned char* bitmap = nullptr;
        long long count = 0, size = 0;
        int bit = 0;
        part->GetFreeClustersBitmap(list, count, bitmap, size, bit);
        EXPECT_EQ(std::vector<unsigned long long>(list, list + count), c.free);
        // Every sector of the part must agree with the parent, even when the part starts off the
        // cluster grid.
        for (unsigned long long sector = c.firstSector; sector < c.firstSector + c.sectors; ++sector) {
            ASSERT_EQ(part->IsFreeCluser(sector * 512), window->IsFreeCluser(sector * 512)) << sector;
        }
    }
}

TEST(CDRShareMemory, KindThreeJoinsKeepBothFreeMaps)
{
    Window a = KindThree(1000, 1);
    Window b = KindThree(1064, 2);
    Window ab = Window::Adopt(a->AddShareMemory(b.Get(), false));
    Window ba = Window::Adopt(b->AddShareMemory(a.Get(), true));
    for (Window* joined : {&ab, &ba}) {
        ASSERT_TRUE(*joined);
        EXPECT_EQ((*joined)->GetStartSector(), 1000u);
        EXPECT_EQ((*joined)->GetEndSector(), 1128u);
        // The joined free map is a's eight clusters followed by b's, and the free lists add up to
        // 5 + 5 = 10 entries.
        std::vector<bool> expected = FreeClusters(a.Get(), 1000, 8);
        const std::vector<bool> tail = FreeClusters(b.Get(), 1064, 8);
        expected.insert(expected.end(), tail.begin(), tail.end());
        EXPECT_EQ(FreeClusters(joined->Get(), 1000, 16), expected);
        unsigned long long* list = nullptr;
        unsigned char* bitmap = nullptr;
        long long count = 0, size = 0;
        int bit = 0;
        (*joined)->GetFreeClustersBitmap(list, count, bitmap, size, bit);
        EXPECT_EQ(count, 10);
    }
    // A kind-3 window refuses to join a kind-0 one.
    EXPECT_FALSE(Window::Adopt(a->AddShareMemory(Contiguous(1064, 512).Get(), false))) << "other kind";
}

TEST(CDRShareMemory, DeviceIsHeldWithAReference)
{
    Window device = Contiguous(0, 512);
    IDRReference* counter = dynamic_cast<IDRReference*>(device.Get());
    {
        Window window = Contiguous(0, 512);
        EXPECT_EQ(window->GetDevice(), nullptr);
        window->SetDevice(device.Get());
        window->SetDevice(device.Get());
        // Setting the same device twice holds one reference, not two.
        EXPECT_EQ(counter->GetCount(), 2);
        IDRUnknown* got = window->GetDevice();
        EXPECT_EQ(got, device.Get());
        // GetDevice adds a reference, which the caller releases.
        EXPECT_EQ(counter->GetCount(), 3);
        counter->Release();
        window->SetDevice(nullptr);
        // Setting null leaves the count at 2. It falls to 1 once the window is destroyed.
        EXPECT_EQ(counter->GetCount(), 2);
    }
    EXPECT_EQ(counter->GetCount(), 1);
}

TEST(CDRShareMemory, CreationAndInterfaces)
{
    Window empty = Window::Adopt(CreateShareMemory(-1, 0, 0, 0));
    ASSERT_TRUE(empty);
    // Starting buffer at its own address shows that GetBuffer overwrote it with null.
    void* buffer = &buffer;
    EXPECT_EQ(empty->GetBuffer(buffer), 0);
    EXPECT_EQ(buffer, nullptr);
    EXPECT_EQ(empty->GetBufferSize(0), 0);
    EXPECT_FALSE(Window::Adopt(empty->GetPartiShareMemory(0, 0)));

    // Two cluster entries, a 16-byte bitmap and kind 1. The list starts zeroed, and geometry
    // defaults to 512-byte sectors and 8 sectors per cluster.
    Window window = Window::Adopt(CreateShareMemory(2, 8192, 16, 1));
    unsigned long long* list = nullptr;
    EXPECT_EQ(window->GetClusers(list), 2);
    EXPECT_EQ(list[0], 0u);
    void* bitmap = nullptr;
    EXPECT_EQ(window->GetBitmap(bitmap), 16);
    EXPECT_EQ(window->GetBytesPerSector(), 512);
    EXPECT_EQ(window->GetSectorsPerCluser(), 8);
    window->SetBytesPerSector(0);
    // Zero and negative geometry is ignored.
    window->SetSectorsPerCluser(-8);
    EXPECT_EQ(window->GetBytesPerSector(), 512);
    EXPECT_EQ(window->GetSectorsPerCluser(), 8);

    EXPECT_EQ(window->GetInterface("IDRShareMemoryInterface"), static_cast<void*>(window.Get()));
    EXPECT_EQ(window->GetInterface("IDRUnknownInterface"), static_cast<void*>(window.Get()));
    EXPECT_EQ(window->GetInterface("IDRReferenceInterface"),
              static_cast<void*>(dynamic_cast<IDRReference*>(window.Get())));
    // An unknown name returns null and records a general error naming the interface.
    EXPECT_EQ(window->GetInterface("IDRFileStreamInterface"), nullptr);
    EXPECT_EQ(GetTarskException()->GetExceptionCode(), TarskBased::kErrGeneral);
    EXPECT_EQ(std::string(GetTarskException()->GetExceptionMsg()),
              "get interface name=\"IDRFileStreamInterface\" not found");
}

TEST(CDRShareMemory, ContiguousWindowWithAnAuxiliaryBitmap)
{
    // Kind 1 with a 4-byte bitmap but no cluster entries. GetBufferSize, GetFileOffset and
    // GetSectorFromOffset with true give -1, while GetSectorFromOffset with false maps from the
    // start sector.
    Window window = Window::Adopt(CreateShareMemory(0, 4096, 4, 1));
    window->SetStartSector(100);
    EXPECT_EQ(window->GetBufferSize(100 * 512), -1);
    EXPECT_EQ(window->GetSectorFromOffset(0, 0, true), -1);
    EXPECT_EQ(window->GetSectorFromOffset(0, 0, false), 100);
    EXPECT_EQ(window->GetFileOffset(0), -1);
}

}  // namespace
}  // namespace NORV
