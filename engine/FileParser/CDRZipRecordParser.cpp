#include "FileParser/CDRZipRecordParser.h"

#include <cstring>

#include "ByteSpan.h"

namespace NORV {

namespace {

using ondisk::ByteSpan;
using ondisk::ReadLe16;
using ondisk::ReadLe32;
using ondisk::ReadLe64;

constexpr size_t kLocalHeaderBytes = 30;
constexpr size_t kCentralHeaderBytes = 46;
constexpr size_t kEndRecordBytes = 22;
constexpr size_t kZip64EndLead = 12;  // signature and the size field, not counted by it
constexpr size_t kZip64LocatorBytes = 20;
constexpr size_t kDescriptorBytes = 16;
constexpr size_t kZip64DescriptorBytes = 24;
constexpr size_t kUnsignedDescriptorBytes = 12;
// General-purpose flag 3: CRC and sizes follow the data in a descriptor.
constexpr uint16_t kFlagDescriptor = 0x0008;
constexpr uint32_t kZip64Marker = 0xFFFFFFFF;
constexpr uint16_t kZip64ExtraId = 0x0001;
// A descriptor search reads at most the largest entry its sizes can state.
constexpr unsigned long long kMaxSearch32 = 1ull << 32;
constexpr unsigned long long kMaxSearch64 = 1ull << 40;
// Bytes kept between two search steps, so that a signature and the fields
// around it are seen whole in one of them.
constexpr size_t kSearchOverlap = 36;
constexpr size_t kSearchLookAhead = 24;

// The compressed size of a ZIP64 entry from its extra field: the 64-bit
// sizes there stand in the order uncompressed, compressed, each present
// only when its 32-bit field holds the marker.
bool Zip64CompressedSize(ByteSpan extra, bool uncompressedInExtra, unsigned long long& size)
{
    size_t at = 0;
    while (extra.Fits(at, 4)) {
        const uint16_t id = ReadLe16(extra, at);
        const uint16_t length = ReadLe16(extra, at + 2);
        if (!extra.Fits(at + 4, length)) return false;
        if (id == kZip64ExtraId) {
            const size_t field = at + 4 + (uncompressedInExtra ? 8 : 0);
            if (!extra.Fits(field, 8) || field + 8 > at + 4 + length) return false;
            size = ReadLe64(extra, field);
            return true;
        }
        at += 4 + length;
    }
    return false;
}

}  // namespace

CDRZipRecordParser::CDRZipRecordParser(const tagFILE_PARSER_PARA& para) : CDRContentFileParser(para) {}

CDRZipRecordParser::eZipRecord CDRZipRecordParser::RecordAt(const uint8_t* bytes, size_t length)
{
    if (length < 4 || bytes[0] != 'P' || bytes[1] != 'K') return eZipRecord::None;
    const uint16_t kind = static_cast<uint16_t>(bytes[2] | (bytes[3] << 8));
    switch (kind) {
    case 0x0403: return eZipRecord::Local;
    case 0x0201: return eZipRecord::Central;
    case 0x0605: return eZipRecord::EndOfDirectory;
    case 0x0606: return eZipRecord::Zip64End;
    case 0x0706: return eZipRecord::Zip64Locator;
    case 0x0807: return eZipRecord::Descriptor;
    default: return eZipRecord::None;
    }
}

int CDRZipRecordParser::Take(unsigned long long length)
{
    m_fileSize += length;
    m_nCurLength = length;
    return kGoOn;
}

int CDRZipRecordParser::Step(const uint8_t* bytes, size_t remaining, int)
{
    if (m_searching) return SearchStep(bytes, remaining);
    if (m_fileSize == 0) {
        const int first = OnFirstRecord(bytes, remaining);
        if (first) return first;
    }
    return RecordStep(bytes, remaining);
}

int CDRZipRecordParser::RecordStep(const uint8_t* bytes, size_t remaining)
{
    const ByteSpan record(bytes, remaining);
    switch (RecordAt(bytes, remaining)) {
    case eZipRecord::Local: return LocalStep(bytes, remaining);
    case eZipRecord::Central: {
        if (!record.Fits(0, kCentralHeaderBytes)) return PARSER_STAT_END;
        const size_t nameBytes = ReadLe16(record, 28);
        if (record.Fits(kCentralHeaderBytes, nameBytes)) OnMemberName(bytes + kCentralHeaderBytes, nameBytes);
        return Take(kCentralHeaderBytes + nameBytes + ReadLe16(record, 30) + ReadLe16(record, 32));
    }
    case eZipRecord::EndOfDirectory: {
        if (!record.Fits(0, kEndRecordBytes)) return PARSER_STAT_END;
        Take(kEndRecordBytes + ReadLe16(record, 20));
        m_endRecordSeen = true;
        return EndsAtEndRecord() ? PARSER_STAT_COMPLETE : kGoOn;
    }
    case eZipRecord::Zip64End: {
        if (!record.Fits(0, kZip64EndLead)) return PARSER_STAT_END;
        const unsigned long long rest = ReadLe64(record, 4);
        if (rest > kMaxSearch32) return PARSER_STAT_END;
        return Take(kZip64EndLead + rest);
    }
    case eZipRecord::Zip64Locator: return Take(kZip64LocatorBytes);
    case eZipRecord::Descriptor: return DescriptorStep(bytes, remaining);
    case eZipRecord::None: break;
    }
    // The first bytes that continue no archive end it.
    return EndOfRecords();
}

int CDRZipRecordParser::EndOfRecords() const
{
    // Without its end record an archive is cut short, whatever was walked.
    return m_endRecordSeen ? PARSER_STAT_COMPLETE : PARSER_STAT_END;
}

int CDRZipRecordParser::LocalStep(const uint8_t* bytes, size_t remaining)
{
    const ByteSpan header(bytes, remaining);
    if (!header.Fits(0, kLocalHeaderBytes)) return PARSER_STAT_END;
    // A local header behind an end record starts another archive.
    m_endRecordSeen = false;
    const uint16_t flags = ReadLe16(header, 6);
    const size_t nameBytes = ReadLe16(header, 26);
    const size_t extraBytes = ReadLe16(header, 28);
    unsigned long long dataBytes = ReadLe32(header, 18);
    if (header.Fits(kLocalHeaderBytes, nameBytes)) OnMemberName(bytes + kLocalHeaderBytes, nameBytes);
    const ByteSpan extra = header.Sub(kLocalHeaderBytes + nameBytes, extraBytes);
    unsigned long long zip64Size = 0;
    m_zip64Entry =
        extra.size == extraBytes && Zip64CompressedSize(extra, ReadLe32(header, 22) == kZip64Marker, zip64Size);
    if (dataBytes == kZip64Marker) {
        if (!m_zip64Entry) return PARSER_STAT_END;
        dataBytes = zip64Size;
    }
    const unsigned long long headerBytes = kLocalHeaderBytes + nameBytes + extraBytes;
    if ((flags & kFlagDescriptor) && dataBytes == 0) {
        m_searching = true;
        m_searched = 0;
        return Take(headerBytes);
    }
    return Take(headerBytes + dataBytes);
}

int CDRZipRecordParser::DescriptorStep(const uint8_t* bytes, size_t remaining)
{
    // A descriptor behind data whose size its header gave: 32-bit sizes
    // unless only the 64-bit width puts a record right behind it.
    const bool narrow = remaining >= kDescriptorBytes &&
                        RecordAt(bytes + kDescriptorBytes, remaining - kDescriptorBytes) != eZipRecord::None;
    const bool wide = remaining >= kZip64DescriptorBytes &&
                      RecordAt(bytes + kZip64DescriptorBytes, remaining - kZip64DescriptorBytes) != eZipRecord::None;
    return Take(!narrow && wide ? kZip64DescriptorBytes : kDescriptorBytes);
}

int CDRZipRecordParser::SearchStep(const uint8_t* bytes, size_t remaining)
{
    if (remaining < kSearchOverlap + kSearchLookAhead) return PARSER_STAT_END;
    const ByteSpan chunk(bytes, remaining);
    const size_t last = remaining - kSearchLookAhead;
    for (size_t at = 0; at <= last;) {
        const void* found = std::memchr(bytes + at, 'P', last + 1 - at);
        if (!found) break;
        const size_t p = static_cast<size_t>(static_cast<const uint8_t*>(found) - bytes);
        at = p + 1;
        const eZipRecord kind = RecordAt(bytes + p, remaining - p);
        const unsigned long long dataBytes = m_searched + p;
        if (kind == eZipRecord::Descriptor) {
            const bool exact = m_zip64Entry ? ReadLe64(chunk, p + 8) == dataBytes : ReadLe32(chunk, p + 8) == dataBytes;
            if (!exact) continue;
            m_searching = false;
            return Take(p + (m_zip64Entry ? kZip64DescriptorBytes : kDescriptorBytes));
        }
        // A descriptor without its optional signature: CRC and sizes right
        // before the next record.
        if (kind == eZipRecord::None || p < kUnsignedDescriptorBytes || m_zip64Entry) continue;
        if (ReadLe32(chunk, p - 8) != dataBytes - kUnsignedDescriptorBytes) continue;
        m_searching = false;
        return Take(p);
    }
    const unsigned long long step = remaining - kSearchOverlap;
    m_searched += step;
    if (m_searched > (m_zip64Entry ? kMaxSearch64 : kMaxSearch32)) return PARSER_STAT_END;
    return Take(step);
}

}  // namespace NORV
