#include "Scaner/DRLostExfatVolume.h"

#include <algorithm>
#include <optional>

#include "Common/CDRRefPtr.h"
#include "DataRecoveryCommon/DRUtility.h"
#include "FileParser/IDRFileNode.h"
#include "FileParser/IDRFileNodeList.h"
#include "FileSystem/IDRFileSystem.h"
#include "Scaner/DRLostVolume.h"
#include "Scaner/DRLostVolumeHooks.h"

namespace NORV {

namespace {

constexpr uint64_t kUnknown = ~0ull;
constexpr unsigned long long kTableNodeType = MakeFileTypeId("ExFATFAT");
constexpr unsigned long long kUpcaseNodeType = MakeFileTypeId("char");
constexpr unsigned long long kRootNodeType = MakeFileTypeId("exroot");
// Directory blocks lie whole clusters apart, and clusters are at least 2 KiB.
constexpr uint64_t kSpacingUnit = 2048;
// Cluster sizes tried: 2 KiB up to 4 MiB (2^12 steps of the unit at most).
constexpr int kMaxSizeSteps = 12;
constexpr uint64_t kSmallestClusterSectors = 4;
// Cluster numbers from 0xFFFFFFF6 on are not clusters.
constexpr uint64_t kClusterLimit = 0xFFFFFFF6ull;
constexpr int kWalkLimit = 10;
// Bounds on the work a hostile group of many nodes can cause: the spacing
// pass looks at this many pairs, the searches start it from this many nodes.
constexpr size_t kMaxSpacingPairs = 4096;
constexpr size_t kMaxWalkNodes = 256;

using NodeRef = CDRRefPtr<IDRFileNode>;

bool IsType(const NodeRef& node, unsigned long long type) { return node && node->GetNodeType() == type; }

bool Qualifies(uint64_t distance) { return distance >= kSpacingUnit && distance % kSpacingUnit == 0; }

// The widest gap a search kept so far; before any, every gap betters it.
class CWidestGap {
public:
    bool IsBetteredBy(uint64_t gap) const { return !m_kept || m_gap < gap; }
    void Keep(uint64_t gap)
    {
        m_kept = true;
        m_gap = gap;
    }

private:
    bool m_kept = false;
    uint64_t m_gap = 0;
};

uint64_t Distance(IDRFileNode& from, IDRFileNode& to)
{
    const uint64_t a = from.GetNodePosition();
    const uint64_t b = to.GetNodePosition();
    return b > a ? b - a : 0;
}

// Phase 1 of the scoring: the anchor (first node of the first pair spaced
// whole units apart) and how many cluster sizes every such distance allows.
struct tagSpacing {
    NodeRef anchor;
    int sizes = kMaxSizeSteps;
};

// The first block the spacing pass looks at: past a table node and the
// table or up-case node after it, and past an up-case node.
NodeRef FirstSpacedNode(IDRFileNodeList& group, IDRFileNode* node)
{
    NodeRef current = NodeRef::Share(node);
    if (IsType(current, kTableNodeType)) {
        current = NodeAfter(group, current.Get());
        if (IsType(current, kTableNodeType) || IsType(current, kUpcaseNodeType)) {
            current = NodeAfter(group, current.Get());
        }
    }
    if (IsType(current, kUpcaseNodeType)) current = NodeAfter(group, current.Get());
    return current;
}

void NarrowSizes(uint64_t distance, tagSpacing& spacing)
{
    for (int i = 1; i < spacing.sizes; ++i) {
        const uint64_t size = kSpacingUnit << i;
        if (distance < size || distance % size != 0) {
            spacing.sizes = i;
            break;
        }
    }
}

bool MeasureSpacing(IDRFileNodeList& group, IDRFileNode* node, tagSpacing& spacing)
{
    NodeRef a = FirstSpacedNode(group, node);
    NodeRef b = NodeAfter(group, a.Get());
    for (size_t pairs = 0; a && b && pairs < kMaxSpacingPairs; ++pairs) {
        NodeRef c = NodeAfter(group, b.Get());
        uint64_t distance = Distance(*a, *b);
        NodeRef second = b;
        if (!Qualifies(distance) && c) {
            if (IsType(a, kRootNodeType)) {
                distance = Distance(*b, *c);
                second = c;
            } else if (Qualifies(Distance(*b, *c))) {
                a = b;
                distance = Distance(*b, *c);
                second = c;
            } else if (Qualifies(Distance(*a, *c))) {
                distance = Distance(*a, *c);
                second = c;
            }
        }
        if (Qualifies(distance)) {
            if (!spacing.anchor) spacing.anchor = a;
            NarrowSizes(distance, spacing);
        }
        a = second;
        b = NodeAfter(group, a.Get());
    }
    return static_cast<bool>(spacing.anchor);
}

// Phase 2: candidates for one cluster size S, scored by level.
class CExfatScorer {
public:
    CExfatScorer(TEST_EXFAT_PARA& candidate, const TEST_FAT_PARA& layout, uint64_t anchorSector, bool rootAnchor)
        : m_candidate(candidate),
          m_layout(layout),
          m_anchor(anchorSector),
          m_rootAnchor(rootAnchor),
          m_start(candidate.startSector),
          m_end(candidate.startSector + candidate.sectorCount),
          m_bytesPerSector(static_cast<uint64_t>(candidate.bytesPerSector))
    {
    }

    int Score() const { return m_score; }

    void Try(uint64_t clusterSectors)
    {
        m_size = clusterSectors;
        if (m_rootAnchor && m_score <= 29) {
            TryRootAnchor();
        } else if (!m_rootAnchor && m_score <= 19 && GivenExfat()) {
            TryGivenHeap();
        } else {
            GeneralSearch();
        }
    }

private:
    bool GivenExfat() const { return m_layout.fileSystemType == static_cast<int64_t>(kFileSystemExfat); }

    // Clusters from y to the end; y is usable when they can be numbered.
    std::optional<uint64_t> Clusters(uint64_t y) const
    {
        if (y > m_end) return std::nullopt;
        const uint64_t clusters = (m_end - y) / m_size;
        if (clusters >= kClusterLimit) return std::nullopt;
        return clusters;
    }
    uint64_t TableSectors(uint64_t clusters) const
    {
        return (4 * clusters + 8 + m_bytesPerSector - 1) / m_bytesPerSector;
    }
    // The table length for data at y, or nothing when y is not usable.
    std::optional<uint64_t> Table(uint64_t y) const
    {
        const std::optional<uint64_t> clusters = Clusters(y);
        if (!clusters) return std::nullopt;
        return TableSectors(*clusters);
    }

    void Store(int level, uint64_t fatSector, uint64_t firstData)
    {
        const uint64_t clusters = *Clusters(firstData);
        m_candidate.sectorsPerCluster = static_cast<int32_t>(m_size);
        m_candidate.fatLength = TableSectors(clusters);
        m_candidate.clusterCount = clusters;
        m_candidate.fileSystemType = kFileSystemExfat;
        m_candidate.fatSector = fatSector;
        if (level != 23 && level != 22) m_candidate.firstDataSector = firstData;
        if (level == 22) m_candidate.fatSector = m_candidate.fatLength = 0;
        m_score = level;
    }

    // The root directory lies in cluster 4: cluster 2 is two clusters lower.
    void TryRootAnchor()
    {
        if (m_anchor < 2 * m_size) return GeneralSearch();
        const uint64_t heap = m_anchor - 2 * m_size;
        const std::optional<uint64_t> table = Table(heap);
        const uint64_t g = m_layout.fatSector;
        if (GivenExfat()) {
            const bool fits = table && g + *table <= heap;
            if (fits && heap == m_layout.firstDataSector) return Store(30, g, heap);
            if (m_score == 29) return;
            if (fits) return Store(29, g, heap);
            if (m_score == 28) return GeneralSearch();
            if (table) return Store(28, g, heap);
            return GeneralSearch();
        }
        if (m_score > 24) return;
        const uint64_t front = table ? m_start + *table : 0;
        if (table && front + 24 <= heap) return Store(25, heap - *table, heap);
        if (m_score == 24) return;
        if (table && front + 12 <= heap) return Store(24, heap - *table, heap);
        if (m_score == 23) return;
        if (table && front + 2 <= heap) return Store(23, heap - *table, heap);
        if (m_score == 22) return GeneralSearch();
        if (table) return Store(22, 0, heap);
        GeneralSearch();
    }

    // Another anchor beside a given exFAT volume: its heap, or a heap below the anchor.
    void TryGivenHeap()
    {
        const uint64_t heap = m_layout.firstDataSector;
        const uint64_t g = m_layout.fatSector;
        const std::optional<uint64_t> table = Table(heap);
        if (table && g + *table <= heap) return Store(20, g, heap);
        if (m_score == 18 || m_score == 19) return;
        if (table && m_start + *table + 24 <= heap) return Store(18, heap - *table, heap);
        if (m_score == 17) return;
        if (table && m_start + *table + 12 <= heap) return Store(17, heap - *table, heap);
        if (m_score == 16) return;
        if (!DownwardSearch()) GeneralSearch();
    }

    // The highest heap at or below `from` in steps of S that lies within the
    // volume. Heaps further down only have smaller gaps in front of them
    // (their tables grow as they move down) and stay unusable once one is,
    // so the first such heap decides every search below: the searches are
    // this one step, not a walk that a large disk makes billions long.
    std::optional<uint64_t> FirstHeapBelow(uint64_t from, uint64_t floor) const
    {
        if (from <= floor) return std::nullopt;
        uint64_t y = from;
        if (y > m_end) {
            const uint64_t steps = (y - m_end + m_size - 1) / m_size;
            if (steps > (y - floor) / m_size) return std::nullopt;
            y -= steps * m_size;
            if (y <= floor) return std::nullopt;
        }
        return y;
    }

    bool DownwardSearch()
    {
        const uint64_t g = m_layout.fatSector;
        if (m_anchor < 3) return false;
        const std::optional<uint64_t> w = FirstHeapBelow(m_anchor - 3, g);
        const std::optional<uint64_t> table = w ? Table(*w) : std::nullopt;
        if (!table || *w < *table + g) return false;
        const uint64_t gap = *w - *table - g;
        if (*w >= m_layout.firstDataSector) {
            Store(16, g, *w);
            return true;
        }
        if (m_score < 15 || m_level15Gap.IsBetteredBy(gap)) {
            Store(15, g, *w);
            m_level15Gap.Keep(gap);
            return true;
        }
        return false;
    }

    void GeneralSearch()
    {
        if (m_score > 9 || m_anchor < 3) return;
        const uint64_t front = m_start + 2;
        const std::optional<uint64_t> c = FirstHeapBelow(m_anchor - 3, front);
        const std::optional<uint64_t> table = c ? Table(*c) : std::nullopt;
        if (!table || front + 2 * *table > *c) return;
        const uint64_t gap = *c - (front + *table);
        const bool better = m_generalGap.IsBetteredBy(gap);
        int level = 0;
        if (*c >= m_start + 24 && better) {
            level = 10;
        } else if (m_score != 9 && *c >= m_start + 12 && better) {
            level = 9;
        } else if (better || m_score < 8) {
            level = 8;
        } else {
            return;
        }
        Store(level, m_layout.fatSector, *c);
        m_generalGap.Keep(gap);
    }

    TEST_EXFAT_PARA& m_candidate;
    const TEST_FAT_PARA& m_layout;
    const uint64_t m_anchor;
    const bool m_rootAnchor;
    const uint64_t m_start;
    const uint64_t m_end;
    const uint64_t m_bytesPerSector;
    uint64_t m_size = kSmallestClusterSectors;
    int m_score = 0;
    CWidestGap m_level15Gap;
    CWidestGap m_generalGap;
};

// Walks from `from` (a fresh copy of base per node) and keeps the best
// scoring candidate that differs from `avoid`; stops once `limit` nodes
// scored. The best score, 0 when none scored.
int WalkExfat(IDRFileNodeList& group, NodeRef from, const TEST_EXFAT_PARA& base, const TEST_FAT_PARA& layout,
              unsigned long long mask, int limit, const TEST_EXFAT_PARA* avoid, TEST_EXFAT_PARA& best)
{
    int bestScore = 0;
    int scored = 0;
    size_t visited = 0;
    for (NodeRef node = std::move(from); node && scored < limit && visited < kMaxWalkNodes;
         node = NodeAfter(group, node.Get()), ++visited) {
        TEST_EXFAT_PARA candidate = base;
        const int score = Test33ExfatPara(&group, node.Get(), candidate, layout, mask);
        if (score <= 0) continue;
        ++scored;
        if (score > bestScore && (!avoid || !IsSameExfatPara(*avoid, candidate))) {
            bestScore = score;
            best = candidate;
        }
    }
    return bestScore;
}

uint64_t SectorOf(IDRFileNode& node, const TEST_EXFAT_PARA& para)
{
    return node.GetNodePosition() / static_cast<uint64_t>(para.bytesPerSector);
}

IDRFileSystemDrv* Build(IDRFileNodeList& group, int score, const TEST_EXFAT_PARA& best, IDRDevice* device,
                        IDRDataManager* dataManager, IDRTaskCtrl* task, int mode)
{
    if (score <= 0 || best.firstDataSector == 0) return nullptr;
    return MakeFileSystemDrv(best, device, dataManager, task, mode,
                             group.GetMinOffset() / static_cast<uint64_t>(best.bytesPerSector));
}

// A table node at the group's head names where the table lies; the search
// alone would put it right in front of the heap, where no table was found.
void TakeHeadTable(IDRFileNodeList& group, TEST_EXFAT_PARA& best)
{
    NodeRef head = HeadNodeOf(group);
    if (!IsType(head, kTableNodeType)) return;
    const uint64_t sector = SectorOf(*head, best);
    if (sector == 0 || sector >= best.firstDataSector) return;
    best.fatSector = sector;
    best.fatLength = std::min(best.fatLength, best.firstDataSector - sector);
}

int ShiftOf(uint64_t value, int lowest, int highest)
{
    for (int i = lowest; i <= highest; ++i) {
        if ((1ull << i) == value) return i;
    }
    return 0;
}

void PutLe(std::vector<uint8_t>& bytes, size_t offset, uint64_t value, size_t width)
{
    for (size_t k = 0; k < width; ++k) bytes[offset + k] = static_cast<uint8_t>(value >> (8 * k));
}

// Whether the boot sector written from the geometry puts the table and the
// heap where the search found them, every field within its width.
bool IsBuildable(const TEST_EXFAT_PARA& para, uint64_t start)
{
    const uint64_t perCluster = static_cast<uint64_t>(para.sectorsPerCluster);
    const int sectorShift = ShiftOf(static_cast<uint64_t>(para.bytesPerSector), 9, 12);
    const int clusterShift = ShiftOf(perCluster, 0, 16);
    if (sectorShift == 0 || (perCluster != 1 && clusterShift == 0) || sectorShift + clusterShift > 25 ||
        para.fatSector <= start || para.firstDataSector <= para.fatSector || para.fatLength == 0 ||
        para.clusterCount == 0 || para.clusterCount >= kClusterLimit) {
        return false;
    }
    const uint64_t fatOffset = para.fatSector - start;
    const uint64_t heapOffset = para.firstDataSector - start;
    return fatOffset <= 0xFFFFFFFFull && heapOffset <= 0xFFFFFFFFull && para.fatLength <= 0xFFFFFFFFull &&
           para.fatLength <= para.firstDataSector - para.fatSector && heapOffset < para.sectorCount &&
           para.clusterCount <= (para.sectorCount - heapOffset) / perCluster &&
           para.fatLength * static_cast<uint64_t>(para.bytesPerSector) / 4 >= para.clusterCount + 2;
}

}  // namespace

int Test33ExfatPara(IDRFileNodeList* group, IDRFileNode* node, TEST_EXFAT_PARA& candidate, const TEST_FAT_PARA& layout,
                    unsigned long long mask)
{
    if (!group || !node || candidate.bytesPerSector <= 0) return -1;
    tagSpacing spacing;
    if (!MeasureSpacing(*group, node, spacing)) return -1;
    CExfatScorer scorer(candidate, layout, SectorOf(*spacing.anchor, candidate),
                        spacing.anchor->GetNodeType() == kRootNodeType);
    // The coarsest size first: every directory distance is a multiple of
    // the volume's cluster, so the largest size they all allow is the one
    // the blocks show; finer sizes only score where it does not.
    for (int i = spacing.sizes - 1; i >= 0; --i) {
        const uint64_t size = kSmallestClusterSectors << i;
        if (size & mask) continue;
        scorer.Try(size);
    }
    return scorer.Score();
}

bool IsSameExfatPara(const TEST_EXFAT_PARA& a, const TEST_EXFAT_PARA& b)
{
    auto sameOrZero = [](uint64_t x, uint64_t y) { return x == y || x == 0 || y == 0; };
    return a.bytesPerSector == b.bytesPerSector && a.sectorsPerCluster == b.sectorsPerCluster &&
           sameOrZero(static_cast<uint64_t>(a.fatCount), static_cast<uint64_t>(b.fatCount)) &&
           sameOrZero(a.fatLength, b.fatLength) && sameOrZero(a.firstDataSector, b.firstDataSector);
}

IDRFileSystemDrv* MakeFileSystemDrv(const TEST_EXFAT_PARA& para, IDRDevice* device, IDRDataManager* dataManager,
                                    IDRTaskCtrl* task, int mode, unsigned long long lowestNodeSector)
{
    if (!dataManager || !device || !task) return nullptr;
    uint64_t start = para.startSector;
    uint64_t count = para.sectorCount;
    if (start == kUnknown) {
        // Without a start the count runs from the device's first sector; the
        // volume is placed just in front of its table and keeps its end.
        const uint64_t deviceSectors = para.sectorCount;
        start = para.fatSector - std::min<uint64_t>(para.fatSector, 24);
        if (start >= deviceSectors) return nullptr;
        count = deviceSectors - start;
    }
    TEST_EXFAT_PARA placed = para;
    placed.sectorCount = count;
    if (!IsBuildable(placed, start)) return nullptr;
    tagLostVolumePlace place;
    place.fileSystemType = kFileSystemExfat;
    place.startSector = start;
    place.sectorCount = count;
    place.lowestNodeSector = lowestNodeSector;
    place.boot.assign(512, 0);
    PutLe(place.boot, 72, count, 8);
    PutLe(place.boot, 80, para.fatSector - start, 4);
    PutLe(place.boot, 84, para.fatLength, 4);
    PutLe(place.boot, 88, para.firstDataSector - start, 4);
    PutLe(place.boot, 92, para.clusterCount, 4);
    PutLe(place.boot, 96, para.rootCluster, 4);
    place.boot[108] = static_cast<uint8_t>(ShiftOf(static_cast<uint64_t>(para.bytesPerSector), 9, 26));
    place.boot[109] = static_cast<uint8_t>(ShiftOf(static_cast<uint64_t>(para.sectorsPerCluster), 0, 16));
    return MakeLostVolumeDrv(place, device, dataManager, task, mode);
}

IDRFileSystemDrv* TestExfatUnknown(IDRFileNodeList* group, IDRDevice* device, IDRDataManager* dataManager,
                                   IDRTaskCtrl* task, int mode, TEST_EXFAT_PARA& para, TEST_FAT_PARA& layout,
                                   unsigned long long mask)
{
    const tagLostVolumeGroupHooks hooks = GetLostVolumeGroupHooks();
    if (!group || (hooks.hasDriver && hooks.hasDriver(group))) return nullptr;
    NodeRef head = HeadNodeOf(*group);
    if (!head) return nullptr;
    TEST_EXFAT_PARA best;
    int bestScore = 0;
    size_t visited = 0;
    for (NodeRef node = std::move(head); node && bestScore <= 0 && visited < kMaxWalkNodes;
         node = NodeAfter(*group, node.Get()), ++visited) {
        TEST_EXFAT_PARA candidate = para;
        const int score = Test33ExfatPara(group, node.Get(), candidate, layout, mask);
        if (score > bestScore) {
            bestScore = score;
            best = candidate;
        }
    }
    if (bestScore > 0) TakeHeadTable(*group, best);
    return Build(*group, bestScore, best, device, dataManager, task, mode);
}

IDRFileSystemDrv* TestExfatWithBootExfat(IDRFileNodeList* group, IDRDevice* device, IDRDataManager* dataManager,
                                         IDRTaskCtrl* task, IDRFileSystemDrv*, int mode, TEST_EXFAT_PARA& para,
                                         TEST_FAT_PARA& layout, unsigned long long mask)
{
    if (!group || group->ListSize() < 3) return nullptr;
    NodeRef from = HeadNodeOf(*group);
    if (!from) return nullptr;
    TEST_EXFAT_PARA base;
    base.bytesPerSector = para.bytesPerSector;
    base.startSector = para.startSector;
    base.sectorCount = para.sectorCount;
    int limit = kWalkLimit;
    if (IsType(from, kTableNodeType)) {
        base.fatSector = SectorOf(*from, base);
        from = NodeAfter(*group, from.Get());
        if (!from) return nullptr;
        limit = 1;
    }
    TEST_EXFAT_PARA best;
    const int score = WalkExfat(*group, std::move(from), base, layout, mask, limit, &para, best);
    return Build(*group, score, best, device, dataManager, task, mode);
}

IDRFileSystemDrv* TestExfatWithBootNoExfat(IDRFileNodeList* group, IDRDevice* device, IDRDataManager* dataManager,
                                           IDRTaskCtrl* task, IDRFileSystemDrv*, int mode, TEST_EXFAT_PARA& para,
                                           TEST_FAT_PARA& layout, unsigned long long mask)
{
    if (!group || group->ListSize() < 3) return nullptr;
    NodeRef from = HeadNodeOf(*group);
    if (!from) return nullptr;
    int limit = kWalkLimit;
    if (IsType(from, kTableNodeType)) {
        para.fatSector = SectorOf(*from, para);
        limit = 1;
        NodeRef second = NodeAfter(*group, from.Get());
        if (!second) return nullptr;
        const uint64_t secondSector = SectorOf(*second, para);
        if (IsType(second, kTableNodeType) && secondSector > para.fatSector) {
            para.fatLength = secondSector - para.fatSector;
            para.firstDataSector = para.fatSector + 2 * para.fatLength;
            from = NodeAfter(*group, second.Get());
            if (!from) return nullptr;
        } else {
            from = std::move(second);
        }
    }
    TEST_EXFAT_PARA best;
    const int score = WalkExfat(*group, std::move(from), para, layout, mask, limit, nullptr, best);
    return Build(*group, score, best, device, dataManager, task, mode);
}

}  // namespace NORV
