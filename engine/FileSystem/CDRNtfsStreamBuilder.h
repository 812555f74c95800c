// Builds the read stream of one NTFS attribute value from its resident bytes
// or its runs: plain runs as sector streams, sparse runs as zeros and, for a
// compressed attribute, each 16-cluster compression unit as the plain
// clusters it holds (all 16 allocated: stored uncompressed), zeros (none
// allocated) or a decompression stream over the allocated ones. The pieces
// are joined in VCN order; nothing past the value's size is built, and a
// piece whose stream cannot be made reads as zeros of its size so that later
// bytes keep their place.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "ByteSpan.h"
#include "FileSystemCommon/CDRNtfsRunList.h"
#include "FileSystemCommon/IDRFileStream.h"

namespace NORV {

class CDRFileSystemNtfs;
class CNtfsUnitCache;

// Kinds of the pieces of a data stream.
enum eNtfsStreamPiece : int32_t {
    kNtfsPieceBuffer = 0,
    kNtfsPieceClusters = 1,
    kNtfsPieceComposite = 2,
    kNtfsPieceCompressedUnit = 3,
    kNtfsPieceSectors = 4,
    kNtfsPieceZeros = 5,
};

class CDRNtfsStreamBuilder {
public:
    static constexpr uint64_t kUnitClusters = 16;

    CDRNtfsStreamBuilder(CDRFileSystemNtfs& fileSystem, uint64_t sizeBytes);
    ~CDRNtfsStreamBuilder();
    CDRNtfsStreamBuilder(const CDRNtfsStreamBuilder&) = delete;
    CDRNtfsStreamBuilder& operator=(const CDRNtfsStreamBuilder&) = delete;

    // A stream over a copy of a resident value, cut to the size.
    IDRFileStream* FromValue(ByteSpan value);
    // A stream over the runs of a non-resident value (VCN 0 on), cut to the
    // size; bytes from `initializedBytes` on were never written and read as
    // zeros, whatever their clusters hold. Null without runs or a usable geometry.
    IDRFileStream* FromRuns(const std::vector<tagNTFS_RUN>& runs, bool compressed, uint64_t initializedBytes);

private:
    struct tagCursor {
        size_t run = 0;
        uint64_t used = 0;  // clusters of that run already placed
    };

    void AddPlainRuns(const std::vector<tagNTFS_RUN>& runs, uint64_t vcnLimit);
    void AddUnits(const std::vector<tagNTFS_RUN>& runs, uint64_t vcnLimit);
    // One unit that does not lie in a single run; false when the runs ended.
    bool AddMixedUnit(const std::vector<tagNTFS_RUN>& runs, tagCursor& at);
    // Clusters of the volume (first sectors) in file order.
    void AddClusters(std::vector<unsigned long long>& sectors);
    void AddCompressedUnit(std::vector<unsigned long long>& sectors);
    void AddSectors(uint64_t firstCluster, uint64_t clusters);
    void AddZeros(uint64_t bytes);
    // A null stream becomes zeros of sizeBytes.
    void AddPiece(int32_t kind, IDRFileStream* stream, uint64_t sizeBytes);
    IDRFileStream* Join(uint64_t initializedBytes);

    CDRFileSystemNtfs& m_fs;
    uint64_t m_sizeBytes;
    uint64_t m_clusterBytes;
    uint64_t m_sectorsPerCluster;
    uint64_t m_unitVcn = 0;  // first VCN of the unit being placed
    std::vector<tagSTREAM_NODE> m_nodes;
    std::shared_ptr<CNtfsUnitCache> m_cache;
};

}  // namespace NORV
