/*
 * Implements the header's made-up format as a content parser on the CDRFileParser base, with
 * factories and a generator for matching bytes. CheckFileFormat rates a sector by its magic and
 * confidence byte. Over successive StartParse calls the parser may ask once for the scanner's next
 * buffer and then waits for a share buffer. Walk then steps one sector at a time through the held
 * window, using the base's GetNextOffset. Step checks the header on the first sector and counts
 * sectors against the declared size, and End writes the outcome into m_fileInfo, which GetFileInfo
 * hands out.
 */
#include "CFakeFileParser.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "DataRecoveryCommon/DRUtility.h"
#include "FileParser/IDRShareMemory.h"
#include "TarskBased/TarskGuard.h"

using namespace NORV;

namespace {

constexpr int kSectorBytes = 512;
constexpr size_t kMagicBytes = 8;
constexpr int kCarvedWithConfirmedEnd = 21;

bool Begins(const unsigned char* bytes, const char* magic) { return std::memcmp(bytes, magic, kMagicBytes) == 0; }

// A null para gives no parser; construction runs through TarskBased::Guarded, with null as its
// fallback value.
IDRFileParser* Make(void* para, eFileParserType kind, int bias)
{
    if (!para) return nullptr;
    return TarskBased::Guarded(TARSK_HERE, static_cast<IDRFileParser*>(nullptr), [&]() -> IDRFileParser* {
        return new CFakeFileParser(*static_cast<tagFILE_PARSER_PARA*>(para), kind, bias);
    });
}

}  // namespace

CFakeFileParser::CFakeFileParser(const tagFILE_PARSER_PARA& para, eFileParserType kind, int confidenceBias)
    : CDRFileParser(para.nStartOffset, kind, para.pUserData, para.pfnGetShareBuffer, para.pfnNotifyParserStat),
      m_confidenceBias(confidenceBias),
      m_fileInfo(CDRRefPtr<IDRFileInfo>::Adopt(CreateFileInfo(kDRFileTypeCarved)))
{
    m_nFileFormatType = para.nFileType;
    // Raised by sizeof(*this) here and lowered by the same amount in the destructor.
    m_staticMemorySize.fetch_add(sizeof(*this));
}

CFakeFileParser::~CFakeFileParser() { m_staticMemorySize.fetch_sub(sizeof(*this)); }

IDRUnknown* CFakeFileParser::GetFileInfo() { return CDRRefPtr<IDRUnknown>(m_fileInfo).Detach(); }

int CFakeFileParser::CheckFileFormat(unsigned char* data, int len, long long&, long long)
{
    // Less than a sector is never rated, so the header bytes read below are always in range.
    if (!data || len < kSectorBytes) return PARSER_CONFIDENCE_NONE;
    if (m_eParserType == FILE_PARSER_TYPE_BOOT) {
        return Begins(data, kFakeBootMagic) ? PARSER_CONFIDENCE_CERTAIN : PARSER_CONFIDENCE_NONE;
    }
    if (!Begins(data, kFakeFileMagic)) return PARSER_CONFIDENCE_NONE;
    // Byte 13 equal to 1 leaves the flag false, so the first StartParse asks for the next buffer;
    // any other value skips that step.
    m_askedNextBuffer = data[13] != 1;
    // Confidence byte minus bias, clamped to 0..4: byte 4 with the doubter's bias 1 gives 3; byte
    // 0 gives 0.
    return std::max(0, std::min(4, data[12] - m_confidenceBias));
}

int CFakeFileParser::StartParse()
{
    // After the parse has ended, a further call adds no bits, fills the file record again and
    // returns the status.
    if (m_nParserStat & PARSER_STAT_ENDED) return End(0);
    m_nParserStat = PARSER_STAT_RUNNING;
    if (m_eParserType == FILE_PARSER_TYPE_BOOT) return End(PARSER_STAT_COMPLETE);
    // Asked at most once: the flag is set before returning, so the next call moves on.
    if (!m_askedNextBuffer) {
        m_askedNextBuffer = true;
        m_nParserStat |= PARSER_STAT_NEXT_BUFFER;
        return m_nParserStat;
    }
    if (!m_pShareBuffer) {
        m_nParserStat |= PARSER_STAT_NEED_DATA;
        return m_nParserStat;
    }
    IDRShareMemory* window = dynamic_cast<IDRShareMemory*>(m_pShareBuffer.Get());
    // Only a share-memory window of 512-byte sectors is walked; anything else ends without
    // COMPLETE.
    if (!window || window->GetBytesPerSector() != kSectorBytes) return End(PARSER_STAT_END);
    // The first call with a known window offset fixes the start offset and sector used for the
    // record's position and name: offset 1024 gives sector 2.
    if (m_nCurOffset == kNoOffset && m_nWindowOffset != kNoOffset) {
        m_nCurOffset = m_nWindowOffset;
        m_startSector = m_nWindowOffset / kSectorBytes;
    }
    return Walk(*window);
}

int CFakeFileParser::Walk(IDRShareMemory& window)
{
    for (;;) {
        // Any other answer from the base leaves its status bits as they are and gives the buffer
        // back.
        if (GetNextOffset(&window, kSectorBytes) != PARSER_STAT_COMPLETE) {
            ClearParserBuffer();
            return m_nParserStat;
        }
        m_nCurOffset = m_nNextOffset;
        m_bReadPlanned = false;
        m_nCurLength = 0;
        void* buffer = nullptr;
        const int length = window.GetBuffer(buffer);
        const long long remaining = window.GetBufferSize(m_nCurOffset);
        if (!buffer || length < 0 || remaining < kSectorBytes) {
            m_nParserStat |= PARSER_STAT_NEED_DATA;
            ClearParserBuffer();
            return m_nParserStat;
        }
        // length - remaining is the current offset's place in the buffer: 4096 bytes held with
        // 3584 remaining puts the sector at 512.
        if (!Step(static_cast<const unsigned char*>(buffer) + (length - remaining), kSectorBytes)) {
            return m_nParserStat;
        }
    }
}

bool CFakeFileParser::Step(const unsigned char* sector, int bytesPerSector)
{
    if (m_fileSize == 0) {
        // The declared size is taken only from the first sector, from the four bytes after the
        // magic.
        m_declaredSize = BYTE2DWORD(sector + kMagicBytes);
        if (!Begins(sector, kFakeFileMagic) || m_declaredSize < static_cast<unsigned long long>(bytesPerSector)) {
            End(PARSER_STAT_END);
            return false;
        }
    }
    m_fileSize += static_cast<unsigned long long>(bytesPerSector);
    // The file ends on the sector whose count reaches the declared size: 1536 ends on the third
    // sector and 1000 ends on the second with a size of 1024. It ends COMPLETE only when that
    // sector starts with the end magic.
    if (m_fileSize >= m_declaredSize) {
        End(Begins(sector, kFakeEndMagic) ? PARSER_STAT_COMPLETE : PARSER_STAT_END);
        return false;
    }
    m_nCurLength = static_cast<unsigned long long>(bytesPerSector);
    return true;
}

int CFakeFileParser::End(int bits)
{
    m_nParserStat |= bits;
    ClearParserBuffer();
    // Only the file kind fills a record; its size is the sectors counted, and the name comes from
    // the start sector, so sector 2 gives "2.tvr".
    if (m_fileInfo && m_eParserType == FILE_PARSER_TYPE_FILE) {
        m_fileInfo->SetFileSize(m_fileSize);
        m_fileInfo->SetFilePosition(m_startSector);
        m_fileInfo->SetFilePositionType(0);
        char name[50];
        std::snprintf(name, sizeof(name), "%llu.tvr", m_startSector);
        m_fileInfo->SetFileName(name, static_cast<int>(std::strlen(name)));
        if (m_nParserStat & PARSER_STAT_COMPLETE) {
            m_fileInfo->SetFileType(kCarvedWithConfirmedEnd);
        }
    }
    return m_nParserStat;
}

extern "C" IDRFileParser* CreateFakeFileParser(void* para) { return Make(para, FILE_PARSER_TYPE_FILE, 0); }

extern "C" IDRFileParser* CreateFakeFileParserDoubter(void* para) { return Make(para, FILE_PARSER_TYPE_FILE, 1); }

extern "C" IDRFileParser* CreateFakeBootParser(void* para) { return Make(para, FILE_PARSER_TYPE_BOOT, 0); }

// Filler bytes, then the magic, the size as four little-endian bytes, the confidence and the ask
// flag. With confirmedEnd the end magic goes at sizeBytes minus one sector, so sizeBytes is taken
// to be whole sectors and at least one.
std::vector<uint8_t> MakeFakeFile(uint32_t sizeBytes, int confidence, bool confirmedEnd, bool askNextBuffer)
{
    std::vector<uint8_t> bytes(sizeBytes, 0x5A);
    std::memcpy(bytes.data(), kFakeFileMagic, kMagicBytes);
    for (int i = 0; i < 4; ++i) bytes[kMagicBytes + i] = static_cast<uint8_t>(sizeBytes >> (8 * i));
    bytes[12] = static_cast<uint8_t>(confidence);
    bytes[13] = askNextBuffer ? 1 : 0;
    if (confirmedEnd) std::memcpy(bytes.data() + sizeBytes - kSectorBytes, kFakeEndMagic, kMagicBytes);
    return bytes;
}
