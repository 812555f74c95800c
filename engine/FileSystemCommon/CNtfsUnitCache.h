// The last decompressed compression unit of one file, shared by the
// decompression streams of its units, so that reading the file front to back
// in small pieces decompresses each unit once.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

namespace NORV {

class CNtfsUnitCache {
public:
    using Decoder = std::function<void(std::vector<uint8_t>& unit)>;

    // A key no other unit of any cache has.
    static uint64_t NewKey();

    // Copies length bytes from offset of the unit with that key, running
    // decode first when the cache holds another unit; false when the range
    // lies outside the decoded unit. Reads from several threads take turns.
    bool Read(uint64_t key, const Decoder& decode, uint64_t offset, uint8_t* out, size_t length);

private:
    std::mutex m_lock;
    uint64_t m_key = 0;  // 0: empty
    std::vector<uint8_t> m_unit;
};

}  // namespace NORV
