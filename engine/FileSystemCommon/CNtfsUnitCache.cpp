/*
 * Hands out unit keys (starting at 1, since 0 marks an empty cache) and serves reads from the last
 * decoded unit, decoding anew under the lock whenever the requested key differs.
 */
#include "FileSystemCommon/CNtfsUnitCache.h"

#include <cstring>

namespace NORV {

uint64_t CNtfsUnitCache::NewKey()
{
    static std::atomic<uint64_t> s_next{1};
    return s_next.fetch_add(1, std::memory_order_relaxed);
}

bool CNtfsUnitCache::Read(uint64_t key, const Decoder& decode, uint64_t offset, uint8_t* out, size_t length)
{
    std::lock_guard<std::mutex> hold(m_lock);
    if (m_key != key) {
        // Clearing the key first means a decode that throws leaves the cache empty rather than
        // tagged with a stale unit.
        m_key = 0;
        decode(m_unit);
        m_key = key;
    }
    if (offset > m_unit.size() || length > m_unit.size() - offset) return false;
    if (length > 0) std::memcpy(out, m_unit.data() + offset, length);
    return true;
}

}  // namespace NORV
