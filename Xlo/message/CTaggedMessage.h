// Writes the flat message the sender process reads: fields of one tag byte,
// a 32-bit little-endian length and that many bytes, closed by the end tag,
// which has neither length nor bytes. The buffer grows with the fields, so a
// long field can never run past it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace xlo {

constexpr uint8_t kMessageEndTag = 0x8F;
// Tag and length in front of every field's bytes.
constexpr size_t kFieldHeaderBytes = 5;

class CTaggedMessage {
public:
    // Throws std::length_error for a field of 4 GiB or more.
    void AddField(uint8_t tag, const std::string& bytes);
    // Closes the message and hands its bytes over; the writer is empty after.
    std::vector<uint8_t> Finish();

private:
    std::vector<uint8_t> m_bytes;
};

}  // namespace xlo
