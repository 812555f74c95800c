/*
 * Holds the VCN range and cluster size of one compression unit and derives the unit's byte size
 * and its byte offset in the file from them; the destructor releases the reference on the data
 * stream that the constructor took over.
 */
#include "FileSystemCommon/CNtfsBlock.h"

#include "Common/CDRRefPtr.h"

namespace NORV {

namespace {

constexpr int kDefaultClusterBytes = 4096;

}  // namespace

CNtfsBlock::CNtfsBlock(long long firstVcn, long long lastVcn, int clusterSize, unsigned compressedClusters,
                       tagSTREAM_NODE data)
    : m_firstVcn(firstVcn),
      m_lastVcn(lastVcn),
      m_clusterBytes(clusterSize == 0 ? kDefaultClusterBytes : clusterSize),
      m_compressedClusters(compressedClusters),
      m_data(data)
{
}

CNtfsBlock::~CNtfsBlock() { CDRRefPtr<IDRFileStream>::Adopt(m_data.stream); }

long long CNtfsBlock::GetBlockSize()
{
    // Wrapping arithmetic on damaged VCNs gives a meaningless size, never undefined behaviour.
    const unsigned long long clusters =
        static_cast<unsigned long long>(m_lastVcn) - static_cast<unsigned long long>(m_firstVcn) + 1;
    return static_cast<long long>(clusters * static_cast<unsigned long long>(static_cast<long long>(m_clusterBytes)));
}

long long CNtfsBlock::GetBlockInFileOffset()
{
    // Example: 4096-byte clusters and first VCN 32 give offset 131072; the unsigned multiply wraps
    // instead of overflowing.
    return static_cast<long long>(static_cast<unsigned long long>(static_cast<long long>(m_clusterBytes)) *
                                  static_cast<unsigned long long>(m_firstVcn));
}

}  // namespace NORV
