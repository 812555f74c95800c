/*
 * Turns one NTFS attribute value into a single composite read stream. FromValue and FromRuns
 * append pieces to m_nodes in the order of the value's bytes, each piece a stream tagged with its
 * kind. Join then hands the pieces to a stream-index composite and empties m_nodes. For compressed
 * values, AddUnits walks the runs with a cursor: it places whole units through AddZeros or
 * AddSectors and hands split units to AddMixedUnit, which gathers the first sector of each
 * allocated cluster. When fewer bytes are initialized than the value holds, Join wraps the joined
 * stream with a zero tail and joins once more.
 */
#include "FileSystem/CDRNtfsStreamBuilder.h"

#include <algorithm>
#include <climits>
#include <new>

#include "Common/CDRRefPtr.h"
#include "FileSystem/CDRFileSystemNtfs.h"
#include "FileSystemCommon/CNtfsDecompress.h"
#include "FileSystemCommon/CNtfsUnitCache.h"
#include "Scaner/IDRFileHandle.h"

namespace NORV {

namespace {

// The largest value a signed long long holds; sector numbers and byte sizes are clamped to it
// before they are cast for the stream factories.
constexpr uint64_t kMaxSector = static_cast<uint64_t>(LLONG_MAX);

}  // namespace

// A negative geometry value counts as 0, so a zero sector or byte count leaves m_clusterBytes 0,
// and FromRuns then refuses to build.
CDRNtfsStreamBuilder::CDRNtfsStreamBuilder(CDRFileSystemNtfs& fileSystem, uint64_t sizeBytes)
    : m_fs(fileSystem),
      m_sizeBytes(sizeBytes),
      m_clusterBytes(static_cast<uint64_t>(std::max(fileSystem.GetSectorsPerCluser(), 0)) *
                     static_cast<uint64_t>(std::max(fileSystem.GetBytesPerSector(), 0))),
      m_sectorsPerCluster(static_cast<uint64_t>(std::max(fileSystem.GetSectorsPerCluser(), 0))),
      m_cache(std::make_shared<CNtfsUnitCache>())
{
}

CDRNtfsStreamBuilder::~CDRNtfsStreamBuilder()
{
    // Adopt wraps each leftover stream in a temporary ref pointer that drops the builder's
    // reference. After a successful Join, m_nodes is empty, so nothing is released twice.
    for (tagSTREAM_NODE& node : m_nodes) CDRRefPtr<IDRFileStream>::Adopt(node.stream);
}

IDRFileStream* CDRNtfsStreamBuilder::FromValue(ByteSpan value)
{
    // If the copy cannot be made, AddPiece puts zeros of the same size in its place. Join is given
    // m_sizeBytes as initialized, so it only cuts to size and adds no zero tail.
    AddPiece(kNtfsPieceBuffer, CreateBufferIndexStream(value.data, static_cast<long long>(value.size)), value.size);
    return Join(m_sizeBytes);
}

IDRFileStream* CDRNtfsStreamBuilder::FromRuns(const std::vector<tagNTFS_RUN>& runs, bool compressed,
                                              uint64_t initializedBytes)
{
    if (runs.empty() || m_clusterBytes == 0) return nullptr;
    // Clusters past the size are never read, so none is built: a damaged
    // run length cannot make the stream large.
    const uint64_t vcnLimit = m_sizeBytes / m_clusterBytes + (m_sizeBytes % m_clusterBytes != 0);
    if (compressed) {
        AddUnits(runs, vcnLimit);
    } else {
        AddPlainRuns(runs, vcnLimit);
    }
    return Join(initializedBytes);
}

void CDRNtfsStreamBuilder::AddPlainRuns(const std::vector<tagNTFS_RUN>& runs, uint64_t vcnLimit)
{
    uint64_t vcn = 0;
    for (const tagNTFS_RUN& run : runs) {
        // The last run is cut at the limit: with limit 3, vcn 2 and a run of 5 clusters, only 1
        // cluster is taken.
        if (vcn >= vcnLimit) break;
        const uint64_t take = std::min(run.lengthClusters, vcnLimit - vcn);
        if (run.sparse) {
            AddZeros(take * m_clusterBytes);
        } else {
            AddSectors(run.firstCluster, take);
        }
        vcn += take;
    }
}

void CDRNtfsStreamBuilder::AddUnits(const std::vector<tagNTFS_RUN>& runs, uint64_t vcnLimit)
{
    // Units are rounded up: vcnLimit 40 gives 2 + 1 = 3 units of 16 clusters.
    const uint64_t unitLimit = vcnLimit / kUnitClusters + (vcnLimit % kUnitClusters != 0);
    tagCursor at;
    for (uint64_t unit = 0; unit < unitLimit && at.run < runs.size();) {
        const tagNTFS_RUN& run = runs[at.run];
        const uint64_t left = run.lengthClusters - at.used;
        // This is set before any piece of the unit is added; AddCompressedUnit reads it as the
        // unit's first VCN.
        m_unitVcn = unit * kUnitClusters;
        if (left >= kUnitClusters) {
            // Whole units inside one run: all sparse, or all allocated and so
            // stored uncompressed.
            const uint64_t units = std::min(left / kUnitClusters, unitLimit - unit);
            if (run.sparse) {
                AddZeros(units * kUnitClusters * m_clusterBytes);
            } else {
                AddSectors(run.firstCluster + at.used, units * kUnitClusters);
            }
            at.used += units * kUnitClusters;
            unit += units;
        } else {
            // The mixed unit has already been added when this returns false; false means the runs
            // ended before it was filled, so no later unit can exist.
            if (!AddMixedUnit(runs, at)) break;
            ++unit;
        }
        // AddMixedUnit only moves to the next run while its unit still needs clusters, so a run
        // that ends exactly at a unit boundary is advanced here.
        if (at.run < runs.size() && at.used == runs[at.run].lengthClusters) {
            ++at.run;
            at.used = 0;
        }
    }
}

bool CDRNtfsStreamBuilder::AddMixedUnit(const std::vector<tagNTFS_RUN>& runs, tagCursor& at)
{
    std::vector<unsigned long long> sectors;
    uint64_t placed = 0;
    bool holes = false;
    while (placed < kUnitClusters && at.run < runs.size()) {
        const tagNTFS_RUN& run = runs[at.run];
        const uint64_t take = std::min(run.lengthClusters - at.used, kUnitClusters - placed);
        for (uint64_t i = 0; i < take && !run.sparse; ++i) {
            const uint64_t cluster = run.firstCluster + at.used + i;
            // A cluster whose sector would pass kMaxSector is recorded as kMaxSector instead of
            // wrapping. AddClusters then keeps such an entry out of a sector stream.
            sectors.push_back(cluster > (kMaxSector - m_fs.GetSectorOfFirstCluser(0)) / m_sectorsPerCluster
                                  ? kMaxSector
                                  : m_fs.GetSectorOfFirstCluser(cluster));
        }
        // Sparse clusters add nothing to `sectors`; they only count toward `placed` and mark the
        // unit as holding holes.
        holes = holes || run.sparse;
        placed += take;
        at.used += take;
        // Staying on a run that ends exactly where the unit ends lets AddUnits do the advance, so
        // it is never done twice.
        if (at.used == run.lengthClusters && placed < kUnitClusters) {
            ++at.run;
            at.used = 0;
        }
    }
    // No allocated cluster: the whole unit, or what the runs gave of it, reads as zeros.
    if (sectors.empty()) {
        AddZeros(placed * m_clusterBytes);
    } else if (holes) {
        AddCompressedUnit(sectors);
    } else {
        // Every cluster allocated (or the runs ended): stored uncompressed.
        AddClusters(sectors);
    }
    // This is true only when all 16 clusters were placed; a shorter tail means the run list ran
    // out.
    return placed == kUnitClusters;
}

void CDRNtfsStreamBuilder::AddClusters(std::vector<unsigned long long>& sectors)
{
    const uint64_t bytes = sectors.size() * m_clusterBytes;
    // Entries count as contiguous when each one lies exactly m_sectorsPerCluster after the one
    // before; with 8 sectors per cluster, 100, 108, 116 qualifies. A single entry always counts as
    // contiguous.
    const bool contiguous = std::adjacent_find(sectors.begin(), sectors.end(), [&](uint64_t a, uint64_t b) {
                                return b != a + m_sectorsPerCluster;
                            }) == sectors.end();
    if (contiguous) {
        const uint64_t first = sectors.front();
        const uint64_t count = sectors.size() * m_sectorsPerCluster;
        CDRRefPtr<IDRFileHandle> handle = m_fs.GetFileHandle();
        // The `first < kMaxSector` test rejects an entry clamped in AddMixedUnit. A missing handle
        // or a refused stream leaves null, which AddPiece turns into zeros.
        IDRFileStream* stream = handle && first < kMaxSector
                                    ? CreateSectorStream(handle.Get(), static_cast<long long>(first),
                                                         static_cast<long long>(count), m_fs.GetBytesPerSector())
                                    : nullptr;
        AddPiece(kNtfsPieceSectors, stream, bytes);
        return;
    }
    AddPiece(kNtfsPieceClusters, m_fs.GetStreamEx(sectors, static_cast<long long>(bytes)), bytes);
}

void CDRNtfsStreamBuilder::AddCompressedUnit(std::vector<unsigned long long>& sectors)
{
    // Only the allocated clusters hold compressed data; their count tells the decompressor how
    // much input it has.
    const uint64_t clusters = sectors.size();
    const size_t before = m_nodes.size();
    AddClusters(sectors);
    // The unit reads its compressed clusters through the piece just made.
    tagSTREAM_NODE data = m_nodes.back();
    // The node AddClusters just appended is taken back out of m_nodes, so the decompressor owns
    // that stream rather than the composite.
    m_nodes.resize(before);
    const long long firstVcn = static_cast<long long>(m_unitVcn);
    IDRFileStream* unit =
        new (std::nothrow) CNtfsDecompress(firstVcn, firstVcn + static_cast<long long>(kUnitClusters) - 1,
                                           static_cast<int>(m_clusterBytes), static_cast<int>(clusters), data, m_cache);
    // On allocation failure nothing else holds the data stream, so it is released here. AddPiece
    // then puts zeros in the unit's place.
    if (!unit) CDRRefPtr<IDRFileStream>::Adopt(data.stream);
    // The piece always spans a full unit, even though fewer clusters back it.
    AddPiece(kNtfsPieceCompressedUnit, unit, kUnitClusters * m_clusterBytes);
}

void CDRNtfsStreamBuilder::AddSectors(uint64_t firstCluster, uint64_t clusters)
{
    const uint64_t bytes = clusters * m_clusterBytes;
    const uint64_t origin = m_fs.GetSectorOfFirstCluser(0);
    // A cluster number no device can hold reads as zeros, never as a wrapped sector.
    if (firstCluster > (kMaxSector - origin) / m_sectorsPerCluster ||
        clusters > (kMaxSector - origin) / m_sectorsPerCluster - firstCluster) {
        AddZeros(bytes);
        return;
    }
    const long long first = static_cast<long long>(m_fs.GetSectorOfFirstCluser(firstCluster));
    CDRRefPtr<IDRFileHandle> handle = m_fs.GetFileHandle();
    IDRFileStream* stream =
        handle ? CreateSectorStream(handle.Get(), first, static_cast<long long>(clusters * m_sectorsPerCluster),
                                    m_fs.GetBytesPerSector())
               : nullptr;
    AddPiece(kNtfsPieceSectors, stream, bytes);
}

void CDRNtfsStreamBuilder::AddZeros(uint64_t bytes)
{
    // The zero stream's length is clamped to kMaxSector.
    AddPiece(kNtfsPieceZeros, CreateZeroStream(static_cast<long long>(std::min(bytes, kMaxSector))), bytes);
}

// Takes over the caller's reference to `stream`. sizeBytes is only used to size the zero stream
// that replaces a null one.
void CDRNtfsStreamBuilder::AddPiece(int32_t kind, IDRFileStream* stream, uint64_t sizeBytes)
{
    if (!stream) {
        kind = kNtfsPieceZeros;
        stream = CreateZeroStream(static_cast<long long>(std::min(sizeBytes, kMaxSector)));
        // If even the zero stream fails, throwing prevents a gap that would shift every later
        // byte.
        if (!stream) throw std::bad_alloc();
    }
    try {
        m_nodes.push_back({kind, stream});
    } catch (...) {
        // If push_back throws, the stream is released before rethrowing, so its reference does not
        // leak.
        CDRRefPtr<IDRFileStream>::Adopt(stream);
        throw;
    }
}

IDRFileStream* CDRNtfsStreamBuilder::Join(uint64_t initializedBytes)
{
    // When there is nothing to join, or the node count does not fit an int, the nodes stay in
    // m_nodes for the destructor to release.
    if (m_nodes.empty() || m_nodes.size() > INT_MAX) return nullptr;
    std::vector<tagSTREAM_NODE> nodes = std::move(m_nodes);
    // Leaving m_nodes empty lets the recursive Join below start from fresh pieces and keeps the
    // destructor from releasing streams the composite now holds.
    m_nodes.clear();
    // The composite takes over every piece, also when it fails.
    CDRRefPtr<IDRFileStream> joined =
        CDRRefPtr<IDRFileStream>::Adopt(CreateStreamIndexStream(nodes.data(), static_cast<int>(nodes.size())));
    if (!joined) return nullptr;
    const uint64_t size = std::min(m_sizeBytes, kMaxSector);
    if (initializedBytes >= size) {
        joined->SetSize(static_cast<long long>(size));
        return joined.Detach();
    }
    // For example, with a size of 10000 and 6000 initialized bytes, the joined stream is cut to
    // 6000, followed by 4000 zeros. It is then joined again with the full size, so the recursion
    // stops at the second call.
    joined->SetSize(static_cast<long long>(initializedBytes));
    AddPiece(kNtfsPieceComposite, joined.Detach(), initializedBytes);
    AddZeros(size - initializedBytes);
    return Join(size);
}

}  // namespace NORV
