#include "FileParser/CDRFileParserExe.h"

#include <algorithm>

#include "ByteSpan.h"

namespace NORV {

namespace {

using ondisk::ByteSpan;
using ondisk::ReadLe16;
using ondisk::ReadLe32;

std::atomic<long long> g_DocNode{0};

constexpr long long kNoHeader = 0;
constexpr long long kRejected = -1;
constexpr uint32_t kMaxHeaderOffset = 1000;
// Bytes a candidate needs before its PE signature is looked at.
constexpr size_t kLeastCheckedBytes = 1024;
// The headers must lie in the first read unit: the common toolchains write
// 0x600 bytes for their 19 or 20 sections, 4 KiB hold a hundred.
constexpr uint32_t kMaxHeaderBytes = 4096;
constexpr size_t kCoffBytes = 24;  // the PE signature and the COFF file header
constexpr size_t kSectionBytes = 40;
constexpr uint16_t kOptional32 = 224;
constexpr uint16_t kOptional64 = 240;
constexpr uint16_t kMachine32 = 0x0100;
constexpr uint16_t kSystemFile = 0x1000;
constexpr uint16_t kLibrary = 0x2000;
constexpr unsigned long long kMaxSize = 1ull << 38;
constexpr unsigned long long kSymbolBytes = 18;
constexpr size_t kSecurityDirectory = 4;
// A certificate table starts on an 8-byte boundary with an entry header:
// length (4 bytes, header included), revision (2), certificate type (2).
constexpr uint32_t kCertificateAlignment = 8;
constexpr uint32_t kCertificateHeaderBytes = 8;
constexpr uint16_t kCertificateRevision1 = 0x0100;
constexpr uint16_t kCertificateRevision2 = 0x0200;
constexpr uint16_t kLastCertificateType = 4;
// The string table's first four bytes count the whole table, themselves included.
constexpr uint32_t kStringTableCountBytes = 4;

constexpr unsigned long long Kind(const char (&letters)[4])
{
    return static_cast<unsigned long long>(static_cast<uint8_t>(letters[0])) |
           static_cast<unsigned long long>(static_cast<uint8_t>(letters[1])) << 8 |
           static_cast<unsigned long long>(static_cast<uint8_t>(letters[2])) << 16;
}

unsigned long long AlignUp(unsigned long long value, uint32_t alignment)
{
    return (value + alignment - 1) / alignment * alignment;
}

// The certificate table's data directory entry of a file the kind tests
// accepted (which read its optional header): file offset and bytes, or 0 and 0.
struct tagCertificateEntry {
    uint32_t offset = 0;
    uint32_t bytes = 0;
};

tagCertificateEntry CertificateEntry(ByteSpan file)
{
    const uint32_t pe = ReadLe32(file, 60);
    const size_t optional = pe + kCoffBytes;
    const size_t directories = optional + (ReadLe16(file, pe + 20) == kOptional64 ? 112 : 96);
    if (ReadLe32(file, directories - 4) <= kSecurityDirectory) return {};
    const size_t entry = directories + 8 * kSecurityDirectory;
    return {ReadLe32(file, entry), ReadLe32(file, entry + 4)};
}

// The shared sequence of the kind tests; `bits` must all be set.
long long PeSize(const unsigned char* p, size_t length, uint16_t bits)
{
    const ByteSpan file(p, length);
    if (!file.Fits(0, 64) || p[0] != 'M' || p[1] != 'Z') return kNoHeader;
    const uint32_t pe = ReadLe32(file, 60);
    if (pe > kMaxHeaderOffset) return kNoHeader;
    if (!file.Fits(pe, kCoffBytes) || ReadLe32(file, pe) != 0x00004550) return kRejected;
    const uint16_t sections = ReadLe16(file, pe + 6);
    const uint16_t optionalBytes = ReadLe16(file, pe + 20);
    const uint16_t characteristics = ReadLe16(file, pe + 22);
    if ((characteristics & bits) != bits) return kRejected;
    // A 32-bit machine has the PE32 optional header, any other PE32+.
    if (optionalBytes != ((characteristics & kMachine32) ? kOptional32 : kOptional64)) return kRejected;
    const size_t optional = pe + kCoffBytes;
    if (!file.Fits(optional, optionalBytes)) return kRejected;
    const uint32_t alignment = ReadLe32(file, optional + 36);
    const uint32_t headerBytes = ReadLe32(file, optional + 60);
    if (headerBytes > kMaxHeaderBytes || optional + optionalBytes > headerBytes || alignment == 0) return kRejected;
    const unsigned long long headerArea = AlignUp(headerBytes, alignment);
    unsigned long long size = headerArea;
    const size_t table = optional + optionalBytes;
    if (sections != 0 && table + kSectionBytes < headerArea) {
        // The section table belongs to the header area and to the bytes read:
        // a count that runs past either is no program's.
        const unsigned long long tableBytes = static_cast<unsigned long long>(sections) * kSectionBytes;
        if (table + tableBytes > headerArea || !file.Fits(table, tableBytes)) return kRejected;
        for (size_t s = 0; s < sections; ++s) {
            size += AlignUp(ReadLe32(file, table + s * kSectionBytes + 16), alignment);
        }
    }
    return size > kMaxSize ? kRejected : static_cast<long long>(size);
}

bool Decides(long long result) { return result != kNoHeader && result != kRejected; }

// The tests in their order, the deciding one's result and kind.
long long Classify(const unsigned char* p, size_t length, unsigned long long& kind)
{
    struct tagTest {
        long long (*test)(const unsigned char*, size_t);
        unsigned long long kind;
    };
    const tagTest tests[] = {{IsDllFile, Kind("dll")}, {IsSysFile, Kind("sys")}, {IsExeFile, Kind("exe")}};
    long long result = kNoHeader;
    for (const tagTest& t : tests) {
        result = t.test(p, length);
        kind = t.kind;
        if (Decides(result)) break;
    }
    return result;
}

}  // namespace

long long IsDllFile(const unsigned char* p, size_t length) { return PeSize(p, length, kLibrary); }

long long IsSysFile(const unsigned char* p, size_t length) { return PeSize(p, length, kSystemFile); }

long long IsExeFile(const unsigned char* p, size_t length) { return PeSize(p, length, 0); }

CDRFileParserExe::CDRFileParserExe(const tagFILE_PARSER_PARA& para) : CDRContentFileParser(para)
{
    m_staticMemorySize.fetch_add(sizeof(*this));
    ++g_DocNode;
}

CDRFileParserExe::~CDRFileParserExe()
{
    m_staticMemorySize.fetch_sub(sizeof(*this));
    --g_DocNode;
}

int CDRFileParserExe::CheckFileFormat(unsigned char* data, int len, long long& size, long long)
{
    if (!data || len < 512 || data[0] != 'M' || data[1] != 'Z') return PARSER_CONFIDENCE_NONE;
    const ByteSpan file(data, static_cast<size_t>(len));
    const uint32_t pe = ReadLe32(file, 60);
    if (pe > kMaxHeaderOffset) return PARSER_CONFIDENCE_NONE;
    if (len < static_cast<int>(kLeastCheckedBytes)) return PARSER_CONFIDENCE_CERTAIN;
    if (ReadLe32(file, pe) != 0x00004550) return PARSER_CONFIDENCE_NONE;
    unsigned long long kind = 0;
    const long long result = Classify(data, file.size, kind);
    if (size <= 0 || size == result) return PARSER_CONFIDENCE_CERTAIN;
    size = result;
    return PARSER_CONFIDENCE_LOWEST;
}

int CDRFileParserExe::Step(const uint8_t* bytes, size_t remaining, int)
{
    switch (m_stage) {
    case eStage::Headers: return HeadersStep(bytes, remaining);
    case eStage::StringTable: return StringTableStep(bytes, remaining);
    case eStage::Certificate: return CertificateStep(bytes, remaining);
    case eStage::LastByte: return LastByteStep(remaining);
    }
    return PARSER_STAT_END;
}

int CDRFileParserExe::HeadersStep(const uint8_t* bytes, size_t remaining)
{
    const long long result = Classify(bytes, remaining, m_extension);
    if (!Decides(result)) return PARSER_STAT_END;
    const unsigned long long sectionsEnd = static_cast<unsigned long long>(result);
    const ByteSpan file(bytes, remaining);
    const uint32_t pe = ReadLe32(file, 60);
    const uint32_t symbols = ReadLe32(file, pe + 12);
    const uint32_t count = ReadLe32(file, pe + 16);
    // Only a symbol table behind the sections extends the file.
    if (symbols >= sectionsEnd && count != 0) {
        m_stringTable = symbols + static_cast<unsigned long long>(count) * kSymbolBytes;
    }
    const tagCertificateEntry certificate = CertificateEntry(file);
    m_certificate = certificate.offset;
    m_certificateBytes = certificate.bytes;
    return ConfirmUpTo(sectionsEnd, remaining);
}

int CDRFileParserExe::StringTableStep(const uint8_t* bytes, size_t remaining)
{
    if (remaining < kStringTableCountBytes) return PARSER_STAT_END;
    const uint32_t tableBytes = ReadLe32(ByteSpan(bytes, remaining), 0);
    // A table too short to count itself is none: the file ends before it.
    if (tableBytes < kStringTableCountBytes) return NextTable();
    return ConfirmUpTo(m_position + tableBytes, remaining);
}

int CDRFileParserExe::CertificateStep(const uint8_t* bytes, size_t remaining)
{
    if (remaining < kCertificateHeaderBytes) return PARSER_STAT_END;
    const ByteSpan header(bytes, remaining);
    const uint32_t entryBytes = ReadLe32(header, 0);
    const uint16_t revision = ReadLe16(header, 4);
    const uint16_t type = ReadLe16(header, 6);
    // Random bytes where the directory points are no certificate: the
    // program is not whole.
    if (entryBytes < kCertificateHeaderBytes || entryBytes > m_certificateBytes ||
        (revision != kCertificateRevision1 && revision != kCertificateRevision2) || type == 0 ||
        type > kLastCertificateType) {
        return PARSER_STAT_END;
    }
    const unsigned long long tableBytes = m_certificateBytes;
    m_certificateBytes = 0;
    return ConfirmUpTo(m_position + tableBytes, remaining);
}

int CDRFileParserExe::LastByteStep(size_t remaining)
{
    // No byte here: the disk ended before the file did.
    if (remaining == 0) return PARSER_STAT_END;
    m_fileSize = m_claimedEnd;
    return NextTable();
}

int CDRFileParserExe::NextTable()
{
    if (m_stringTable != 0) {
        const unsigned long long table = m_stringTable;
        m_stringTable = 0;
        return GoTo(table, eStage::StringTable);
    }
    if (m_certificate == 0 && m_certificateBytes == 0) return PARSER_STAT_COMPLETE;
    // A certificate table lies behind everything else, on its boundary, and
    // holds at least one entry header; any other entry is no program's.
    const unsigned long long table = m_certificate;
    if (table < m_fileSize || table % kCertificateAlignment != 0 || m_certificateBytes < kCertificateHeaderBytes) {
        return PARSER_STAT_END;
    }
    m_certificate = 0;
    return GoTo(table, eStage::Certificate);
}

int CDRFileParserExe::GoTo(unsigned long long fileOffset, eStage stage)
{
    if (fileOffset <= m_position || fileOffset > kMaxSize) return PARSER_STAT_END;
    m_nCurLength = fileOffset - m_position;
    m_position = fileOffset;
    m_stage = stage;
    return kGoOn;
}

int CDRFileParserExe::ConfirmUpTo(unsigned long long end, size_t remaining)
{
    if (end <= m_position || end > kMaxSize) return PARSER_STAT_END;
    m_claimedEnd = end;
    // The last byte among those at hand confirms the end at once.
    if (end - m_position <= remaining) return LastByteStep(remaining);
    return GoTo(end - 1, eStage::LastByte);
}

const char* CDRFileParserExe::NamePattern() const
{
    switch (m_extension) {
    case Kind("dll"): return "%llu.dll";
    case Kind("sys"): return "%llu.sys";
    default: return "%llu.exe";
    }
}

extern "C" IDRFileParser* CreateFileParserExe(void* para) { return CreateContentFileParser<CDRFileParserExe>(para); }

}  // namespace NORV
