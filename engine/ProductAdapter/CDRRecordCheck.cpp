#include "ProductAdapter/CDRRecordCheck.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "FileInfo/DRRecordDigest.h"
#include "FileInfo/IDRFileInfo.h"
#include "Scaner/IDRFileHandle.h"

namespace NORV {

namespace {

// Directory entries and MFT records share the clusters and sectors of a
// folder or table: one aligned read serves all of them.
constexpr uint64_t kBlockBytes = 0x1000;  // 4 KiB
// Blocks kept at most; a recovery of a huge tree starts the cache afresh.
constexpr size_t kMaxBlocks = 0x1000;  // 16 MiB of blocks
constexpr uint64_t kLastOffset = static_cast<uint64_t>(INT64_MAX);

}  // namespace

bool CDRRecordCheck::Holds(IDRFileInfo* record, IDRFileHandle* device)
{
    if (!record || !device) return true;
    const tagRecordDigest digest = record->GetRecordDigest();
    const uint64_t length = digest.lengthBytes;
    if (length == 0 || length > kMaxRecordDigestBytes || digest.offsetBytes > kLastOffset - length) return true;
    std::vector<uint8_t> bytes(length);
    for (uint64_t at = 0; at < length;) {
        const uint64_t position = digest.offsetBytes + at;
        const uint64_t inBlock = position % kBlockBytes;
        const uint64_t take = std::min(length - at, kBlockBytes - inBlock);
        const std::vector<uint8_t>& block = Block(device, position / kBlockBytes);
        if (block.size() < inBlock + take) return true;
        std::memcpy(bytes.data() + at, block.data() + inBlock, take);
        at += take;
    }
    return HashRecordBytes(bytes.data(), bytes.size()) == digest.hash;
}

const std::vector<uint8_t>& CDRRecordCheck::Block(IDRFileHandle* device, uint64_t index)
{
    const auto key = std::make_pair(static_cast<const IDRFileHandle*>(device), index);
    const auto known = m_blocks.find(key);
    if (known != m_blocks.end()) return known->second;
    if (m_blocks.size() >= kMaxBlocks) m_blocks.clear();
    std::vector<uint8_t> block(kBlockBytes, 0);
    const int read = device->Read(static_cast<long long>(index * kBlockBytes), block.data(),
                                  static_cast<unsigned int>(block.size()));
    block.resize(read > 0 ? std::min(static_cast<size_t>(read), block.size()) : 0);
    return m_blocks.emplace(key, std::move(block)).first->second;
}

}  // namespace NORV
