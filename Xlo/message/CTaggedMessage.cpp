/*
 * Appends tag, 32-bit length and bytes for each field to one growing buffer, which Finish closes
 * with the end tag and hands out.
 */
#include "CTaggedMessage.h"

#include <limits>
#include <stdexcept>

namespace xlo {

void CTaggedMessage::AddField(uint8_t tag, const std::string& bytes)
{
    if (bytes.size() > std::numeric_limits<uint32_t>::max()) throw std::length_error("message field too long");
    const uint32_t length = static_cast<uint32_t>(bytes.size());
    m_bytes.push_back(tag);
    // Low byte first: a 300-byte field writes 2C 01 00 00 after its tag.
    for (int shift = 0; shift < 32; shift += 8) m_bytes.push_back(static_cast<uint8_t>(length >> shift));
    m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
}

std::vector<uint8_t> CTaggedMessage::Finish()
{
    m_bytes.push_back(kMessageEndTag);
    std::vector<uint8_t> done;
    done.swap(m_bytes);
    return done;
}

}  // namespace xlo
