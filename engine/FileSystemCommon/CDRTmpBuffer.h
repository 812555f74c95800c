// The temp buffer of a device-backed read stream: one block of the stream's
// bytes kept in memory so that many small reads (directory entries, MFT
// records) become few large device reads.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace NORV {

class CDRTmpBuffer {
public:
    // Reads length stream bytes at offset into dest; false only when the
    // bytes cannot be produced at all (no memory).
    using Filler = std::function<bool(uint64_t offset, uint8_t* dest, uint64_t length)>;

    int GetSize() const { return static_cast<int>(m_bytes.size()); }
    // Stream offset of the first cached byte, -1 when the block holds nothing.
    int64_t GetStart() const { return m_start; }
    void Release();

    // SetTmpBufferSize of the device-backed streams: 0 or less releases the
    // block; otherwise the size is rounded down to a multiple of unit and the
    // block grows to it (it never shrinks). A block that holds nothing yet is
    // filled from origin; one that does keeps its start and reads only what
    // it lacks. The whole block must lie inside the stream. On failure the
    // old block stays.
    bool Resize(int requestedBytes, uint64_t unit, uint64_t origin, uint64_t streamSize, const Filler& fill);

    // Serves [offset, offset + length), which lies inside the stream, through
    // the block. Refills start at a multiple of refillAlign; requests at least
    // as large as the block bypass it. A failed refill empties the block.
    bool Read(uint64_t offset, uint8_t* dest, uint64_t length, uint64_t streamSize, uint64_t refillAlign,
              const Filler& fill);

private:
    bool Grow(uint64_t sizeBytes, uint64_t origin, uint64_t streamSize, const Filler& fill);
    bool Holds(uint64_t offset) const;
    bool Refill(uint64_t origin, uint64_t streamSize, const Filler& fill);

    std::vector<uint8_t> m_bytes;
    int64_t m_start = -1;
    uint64_t m_validBytes = 0;  // bytes from m_start that belong to the stream
};

}  // namespace NORV
