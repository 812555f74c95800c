/*
 * Assembles zip archive bytes in memory. Add and AddRaw queue entries in the order they are given,
 * and WithDataDescriptors switches every entry to the streamed layout. Build then writes each
 * local header followed by its data, then one central directory entry per entry pointing back at
 * the recorded offsets, and finally the end record. Build reads the builder's state without
 * changing it, so calling it twice gives the same bytes.
 */
#include "ZipImageBuilder.h"

#include "OfficeStreamBytes.h"

namespace {

// Writes the low width bytes of value, least significant first, as zip wants; higher bits are
// dropped, so with width 2 the value 0x0808 becomes 08 08 and 20 becomes 14 00.
void AppendLe(std::vector<uint8_t>& out, uint64_t value, size_t width)
{
    for (size_t k = 0; k < width; ++k) out.push_back(static_cast<uint8_t>(value >> (8 * k)));
}

}  // namespace

ZipImageBuilder& ZipImageBuilder::Add(const std::string& name, const std::string& content, bool stored)
{
    const std::vector<uint8_t> bytes = Bytes(content);
    // The size recorded is always that of the content before compression; method 8 is deflate in
    // the zip format, 0 is stored.
    return AddRaw(name, stored ? bytes : RawDeflate(bytes), static_cast<uint32_t>(bytes.size()), stored ? 0 : 8);
}

ZipImageBuilder& ZipImageBuilder::AddRaw(const std::string& name, const std::vector<uint8_t>& data,
                                         uint32_t uncompressedBytes, uint16_t method)
{
    m_entries.push_back({name, data, uncompressedBytes, method});
    return *this;
}

ZipImageBuilder& ZipImageBuilder::WithDataDescriptors()
{
    m_descriptors = true;
    return *this;
}

std::vector<uint8_t> ZipImageBuilder::Build() const
{
    // Bit 11 marks names as UTF-8; bit 3, set only with descriptors, tells readers to find the CRC
    // and sizes after the data.
    const uint16_t flags = m_descriptors ? 0x0808 : 0x0800;
    std::vector<uint8_t> out;
    std::vector<uint32_t> offsets;
    for (const Entry& e : m_entries) {
        // Where this local header starts, kept for the central directory entry of the same index.
        offsets.push_back(static_cast<uint32_t>(out.size()));
        AppendLe(out, 0x04034B50, 4);
        AppendLe(out, 20, 2);
        AppendLe(out, flags, 2);
        AppendLe(out, e.method, 2);
        AppendLe(out, 0, 4);  // time and date
        AppendLe(out, 0, 4);  // crc, not checked by the readers
        // With descriptors both sizes are zero here and appear only after the data and in the
        // central directory.
        AppendLe(out, m_descriptors ? 0 : e.data.size(), 4);
        AppendLe(out, m_descriptors ? 0 : e.uncompressedBytes, 4);
        AppendLe(out, e.name.size(), 2);
        AppendLe(out, 0, 2);
        out.insert(out.end(), e.name.begin(), e.name.end());
        out.insert(out.end(), e.data.begin(), e.data.end());
        if (!m_descriptors) continue;
        AppendLe(out, 0x08074B50, 4);
        AppendLe(out, 0, 4);  // crc
        AppendLe(out, e.data.size(), 4);
        AppendLe(out, e.uncompressedBytes, 4);
    }
    const uint32_t directoryStart = static_cast<uint32_t>(out.size());
    for (size_t k = 0; k < m_entries.size(); ++k) {
        const Entry& e = m_entries[k];
        AppendLe(out, 0x02014B50, 4);
        AppendLe(out, 20, 2);
        AppendLe(out, 20, 2);
        AppendLe(out, flags, 2);
        AppendLe(out, e.method, 2);
        // Time, date and CRC of the central entry, all zero.
        AppendLe(out, 0, 8);
        AppendLe(out, e.data.size(), 4);
        AppendLe(out, e.uncompressedBytes, 4);
        AppendLe(out, e.name.size(), 2);
        AppendLe(out, 0, 2);  // extra length
        AppendLe(out, 0, 2);  // comment length
        AppendLe(out, 0, 2);  // disk number
        AppendLe(out, 0, 2);  // internal attributes
        AppendLe(out, 0, 4);  // external attributes
        AppendLe(out, offsets[k], 4);
        out.insert(out.end(), e.name.begin(), e.name.end());
    }
    const uint32_t directoryBytes = static_cast<uint32_t>(out.size()) - directoryStart;
    AppendLe(out, 0x06054B50, 4);
    // Both disk numbers are zero: the archive is a single piece.
    AppendLe(out, 0, 4);
    // Entries on this disk and entries in total, the same count twice.
    AppendLe(out, m_entries.size(), 2);
    AppendLe(out, m_entries.size(), 2);
    AppendLe(out, directoryBytes, 4);
    AppendLe(out, directoryStart, 4);
    AppendLe(out, 0, 2);
    return out;
}
