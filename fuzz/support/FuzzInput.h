// The fuzz input read front to back: numbers for a target's parameters, then
// the bytes that are left (a device, a file). Past the end every number
// reads as 0, so any input drives a target.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class CFuzzInput {
public:
    CFuzzInput(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

    uint8_t TakeByte();
    uint32_t TakeU32();
    uint64_t TakeU64();
    // A number below bound (bound above 0).
    uint64_t TakeBelow(uint64_t bound) { return TakeU64() % bound; }
    std::vector<uint8_t> TakeBytes(size_t count);
    std::vector<uint8_t> TakeRest();
    size_t Remaining() const { return m_size - m_at; }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};
