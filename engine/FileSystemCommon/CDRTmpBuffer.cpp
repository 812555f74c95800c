/*
 * Caches one block of a stream's bytes. Resize sizes the block and fills it through the caller's
 * Filler, and Read copies out of it, refilling from an aligned origin when an offset lies outside
 * the valid range. m_start and m_validBytes together mark which stream bytes the block holds;
 * m_start of -1 means none, even while the memory stays allocated. Resize has to come first: with
 * an empty block every request is at least as large as the block, so Read sends it straight to the
 * filler.
 */
#include "FileSystemCommon/CDRTmpBuffer.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace NORV {

void CDRTmpBuffer::Release()
{
    // Swapping with an empty vector frees the memory; clear alone would keep the capacity.
    std::vector<uint8_t>().swap(m_bytes);
    m_start = -1;
    m_validBytes = 0;
}

bool CDRTmpBuffer::Holds(uint64_t offset) const
{
    if (m_start < 0) return false;
    const uint64_t start = static_cast<uint64_t>(m_start);
    // Subtracting before comparing keeps start plus length from wrapping near the top of the
    // range.
    return offset >= start && offset - start < m_validBytes;
}

bool CDRTmpBuffer::Resize(int requestedBytes, uint64_t unit, uint64_t origin, uint64_t streamSize, const Filler& fill)
{
    if (requestedBytes <= 0) {
        Release();
        return true;
    }
    // Example: 10000 bytes with a unit of 4096 round to 8192. A request smaller than one unit
    // rounds to 0 and fails below.
    const uint64_t rounded = static_cast<uint64_t>(requestedBytes) - static_cast<uint64_t>(requestedBytes) % unit;
    if (!m_bytes.empty() && m_bytes.size() >= rounded) return true;
    if (rounded == 0) return false;
    return Grow(rounded, origin, streamSize, fill);
}

bool CDRTmpBuffer::Grow(uint64_t sizeBytes, uint64_t origin, uint64_t streamSize, const Filler& fill)
{
    const bool hasContent = m_start >= 0;
    const uint64_t start = hasContent ? static_cast<uint64_t>(m_start) : origin;
    const uint64_t kept = hasContent ? m_validBytes : 0;
    // Written as a subtraction so that start + sizeBytes cannot wrap past the stream size check.
    if (start > streamSize || sizeBytes > streamSize - start) return false;
    std::vector<uint8_t> grown;
    try {
        grown.resize(sizeBytes);
    } catch (const std::bad_alloc&) {
        return false;
    }
    // Only the bytes past the kept ones are read, and the old content is copied in afterwards, so
    // a failed fill leaves the old block untouched.
    if (!fill(start + kept, grown.data() + kept, sizeBytes - kept)) return false;
    if (kept > 0) std::memcpy(grown.data(), m_bytes.data(), kept);
    m_bytes.swap(grown);
    m_start = static_cast<int64_t>(start);
    m_validBytes = sizeBytes;
    return true;
}

bool CDRTmpBuffer::Refill(uint64_t origin, uint64_t streamSize, const Filler& fill)
{
    // Near the stream's end the block is only partly valid: a 64 KiB block refilled 10 KiB before
    // the end holds 10240 stream bytes.
    const uint64_t length = std::min<uint64_t>(m_bytes.size(), streamSize - origin);
    if (!fill(origin, m_bytes.data(), length)) {
        m_start = -1;
        m_validBytes = 0;
        return false;
    }
    m_start = static_cast<int64_t>(origin);
    m_validBytes = length;
    return true;
}

bool CDRTmpBuffer::Read(uint64_t offset, uint8_t* dest, uint64_t length, uint64_t streamSize, uint64_t refillAlign,
                        const Filler& fill)
{
    uint64_t done = 0;
    while (done < length) {
        const uint64_t position = offset + done;
        const uint64_t remaining = length - done;
        if (!Holds(position)) {
            // A request as large as the block gains nothing from a copy through it.
            if (remaining >= m_bytes.size()) return fill(position, dest + done, remaining);
            uint64_t origin = position - position % refillAlign;
            // Example: with alignment 4096 and a 1024-byte block, position 5000 keeps origin 4096
            // (904 bytes in), but position 5200 is 1104 bytes in, so the refill starts at 5200.
            if (position - origin >= m_bytes.size()) origin = position;  // block smaller than the alignment
            if (!Refill(origin, streamSize, fill)) return false;
        }
        const uint64_t inBlock = position - static_cast<uint64_t>(m_start);
        const uint64_t n = std::min(remaining, m_validBytes - inBlock);
        std::memcpy(dest + done, m_bytes.data() + inBlock, n);
        done += n;
    }
    return true;
}

}  // namespace NORV
