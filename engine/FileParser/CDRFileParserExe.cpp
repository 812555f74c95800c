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
constexpr size_t kHeaderArea = 1024;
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

// The end of the certificate table that a signed file carries behind its
// sections (its data directory entry holds a file offset), 0 without one.
unsigned long long CertificateEnd(ByteSpan file, size_t optional, bool wide)
{
    const size_t directories = optional + (wide ? 112 : 96);
    if (ReadLe32(file, directories - 4) <= kSecurityDirectory) return 0;
    const size_t entry = directories + 8 * kSecurityDirectory;
    return static_cast<unsigned long long>(ReadLe32(file, entry)) + ReadLe32(file, entry + 4);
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
    if (optional + optionalBytes > kHeaderArea || !file.Fits(optional, optionalBytes)) return kRejected;
    const uint32_t alignment = ReadLe32(file, optional + 36);
    const uint32_t headerBytes = ReadLe32(file, optional + 60);
    if (headerBytes > kHeaderArea || alignment == 0) return kRejected;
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
    size = std::max(size, CertificateEnd(file, optional, optionalBytes == kOptional64));
    return size > kMaxSize ? kRejected : static_cast<long long>(size);
}

bool Decides(long long result)
{
    return result != kNoHeader && result != kRejected;
}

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

long long IsDllFile(const unsigned char* p, size_t length)
{
    return PeSize(p, length, kLibrary);
}

long long IsSysFile(const unsigned char* p, size_t length)
{
    return PeSize(p, length, kSystemFile);
}

long long IsExeFile(const unsigned char* p, size_t length)
{
    return PeSize(p, length, 0);
}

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
    if (len < static_cast<int>(kHeaderArea)) return PARSER_CONFIDENCE_CERTAIN;
    if (ReadLe32(file, pe) != 0x00004550) return PARSER_CONFIDENCE_NONE;
    unsigned long long kind = 0;
    const long long result = Classify(data, file.size, kind);
    if (size <= 0 || size == result) return PARSER_CONFIDENCE_CERTAIN;
    size = result;
    return PARSER_CONFIDENCE_LOWEST;
}

int CDRFileParserExe::Step(const uint8_t* bytes, size_t remaining, int)
{
    return m_stringTable == 0 ? HeaderStep(bytes, remaining) : StringTableStep(bytes, remaining);
}

int CDRFileParserExe::HeaderStep(const uint8_t* bytes, size_t remaining)
{
    const long long result = Classify(bytes, remaining, m_extension);
    if (!Decides(result)) return PARSER_STAT_END;
    m_fileSize = static_cast<unsigned long long>(result);
    const ByteSpan file(bytes, remaining);
    const uint32_t pe = ReadLe32(file, 60);
    const uint32_t symbols = ReadLe32(file, pe + 12);
    const uint32_t count = ReadLe32(file, pe + 16);
    // Only a table behind the sections extends the file.
    if (symbols < m_fileSize || count == 0) return PARSER_STAT_COMPLETE;
    m_stringTable = symbols + static_cast<unsigned long long>(count) * kSymbolBytes;
    m_nCurLength = m_stringTable;
    return kGoOn;
}

int CDRFileParserExe::StringTableStep(const uint8_t* bytes, size_t remaining)
{
    // The string table's first four bytes count the whole table, themselves included.
    const uint32_t tableBytes = remaining >= 4 ? ReadLe32(ByteSpan(bytes, remaining), 0) : 0;
    if (tableBytes >= 4 && m_stringTable + tableBytes <= kMaxSize) m_fileSize = m_stringTable + tableBytes;
    return PARSER_STAT_COMPLETE;
}

const char* CDRFileParserExe::NamePattern() const
{
    switch (m_extension) {
    case Kind("dll"): return "%llu.dll";
    case Kind("sys"): return "%llu.sys";
    default: return "%llu.exe";
    }
}

extern "C" IDRFileParser* CreateFileParserExe(void* para)
{
    return CreateContentFileParser<CDRFileParserExe>(para);
}

}  // namespace NORV
