/*
 * Measures ISO base media files by walking their top-level boxes. Each Step reads one box header
 * at the current end, checks its type against kTopLevelTypes and adds its size to m_fileSize.
 * Three flags record whether file-type, movie and media-data boxes were walked, and EndOfBoxes
 * reports a complete file only when all three were. CheckFileFormat also picks m_extension from
 * the major brand, and NamePattern turns it into the output name.
 */
#include "FileParser/CDRFileParserMp4.h"

#include <cstring>

#include "ByteSpan.h"
#include "DataRecoveryCommon/DRUtility.h"

namespace NORV {

namespace {

using ondisk::ByteSpan;
using ondisk::ReadBe32;
using ondisk::ReadBe64;

std::atomic<long long> g_Mp4Node{0};

constexpr size_t kBoxHeaderBytes = 8;
constexpr size_t kLargeBoxHeaderBytes = 16;
// A size field of 1 says the 64-bit size follows the type.
constexpr uint32_t kLargeSize = 1;
// The top-level boxes a file may hold besides its file-type box.
constexpr char kTopLevelTypes[][5] = {"frea", "mfra", "meta", "uuid", "wide", "free", "moof", "pdin",
                                      "meco", "skip", "styp", "mdat", "prft", "moov", "sidx", "ssix"};

bool IsType(const uint8_t* type, const char* name) { return std::memcmp(type, name, 4) == 0; }

bool IsTopLevelType(const uint8_t* type)
{
    for (const char* name : kTopLevelTypes) {
        if (IsType(type, name)) return true;
    }
    return false;
}

unsigned long long ExtensionOfBrand(const uint8_t* brand, unsigned long long current)
{
    // Matches prefixes only: two bytes for QuickTime brands and three for M4A and 3GP. Any other
    // brand keeps the current extension.
    if (brand[0] == 'q' && brand[1] == 't') return MakeFileTypeId("mov");
    if (std::memcmp(brand, "M4A", 3) == 0) return MakeFileTypeId("m4a");
    if (std::memcmp(brand, "3gp", 3) == 0) return MakeFileTypeId("3gp");
    return current;
}

}  // namespace

CDRFileParserMp4::CDRFileParserMp4(const tagFILE_PARSER_PARA& para)
    : CDRContentFileParser(para), m_extension(MakeFileTypeId("mp4"))
{
    m_staticMemorySize.fetch_add(sizeof(*this));
    ++g_Mp4Node;
}

CDRFileParserMp4::~CDRFileParserMp4()
{
    m_staticMemorySize.fetch_sub(sizeof(*this));
    --g_Mp4Node;
}

int CDRFileParserMp4::CheckFileFormat(unsigned char* data, int len, long long&, long long)
{
    if (!data || len < 512) return PARSER_CONFIDENCE_NONE;
    const ByteSpan sector(data, static_cast<size_t>(len));
    m_extension = ExtensionOfBrand(data + 8, m_extension);
    const uint32_t size = ReadBe32(sector, 0);
    // The box size must be at least the 8-byte header before the next box can be located.
    if (!IsType(data + 4, "ftyp") || size < kBoxHeaderBytes) return PARSER_CONFIDENCE_NONE;
    if (!sector.Fits(size, kBoxHeaderBytes)) return 2;
    // The second box's type sits 4 bytes after its start. For example, a 32-byte file-type box
    // puts it at offset 36.
    return IsTopLevelType(data + size + 4) ? PARSER_CONFIDENCE_CERTAIN : PARSER_CONFIDENCE_NONE;
}

int CDRFileParserMp4::EndOfBoxes() const
{
    return m_fileTypeSeen && m_movieSeen && m_mediaDataSeen ? PARSER_STAT_COMPLETE : PARSER_STAT_END;
}

int CDRFileParserMp4::Step(const uint8_t* bytes, size_t remaining, int)
{
    const ByteSpan box(bytes, remaining);
    if (!box.Fits(0, kBoxHeaderBytes)) return EndOfBoxes();
    const uint32_t size = ReadBe32(box, 0);
    const uint8_t* type = bytes + 4;
    const bool fileType = IsType(type, "ftyp");
    // A second file-type box behind a whole file starts the next file.
    if ((fileType && m_fileTypeSeen && EndOfBoxes() == PARSER_STAT_COMPLETE) ||
        (!fileType && (!m_fileTypeSeen || !IsTopLevelType(type)))) {
        return EndOfBoxes();
    }
    const bool mediaData = IsType(type, "mdat");
    if (mediaData && size == 0) {
        // Media data to the end of the file: its end is unknown, the walk
        // reads on behind the header.
        m_fileSize += kBoxHeaderBytes;
        m_nCurLength = kBoxHeaderBytes;
        return kGoOn;
    }
    unsigned long long length = size;
    // With size 1, the 64-bit size at offset 8 counts the 16-byte header, so smaller values are
    // rejected.
    if (size == kLargeSize) {
        if (!box.Fits(0, kLargeBoxHeaderBytes)) return EndOfBoxes();
        length = ReadBe64(box, kBoxHeaderBytes);
        if (length < kLargeBoxHeaderBytes) return EndOfBoxes();
    } else if (size < kBoxHeaderBytes) {
        return EndOfBoxes();
    }
    unsigned long long grown = 0;
    if (__builtin_add_overflow(m_fileSize, length, &grown)) return EndOfBoxes();
    m_fileSize = grown;
    m_nCurLength = length;
    // Boxes before the file-type box were refused above, so the first box accepted is that box.
    m_fileTypeSeen = true;
    m_movieSeen = m_movieSeen || IsType(type, "moov");
    m_mediaDataSeen = m_mediaDataSeen || mediaData;
    return kGoOn;
}

const char* CDRFileParserMp4::NamePattern() const
{
    if (m_extension == MakeFileTypeId("m4a")) return "VIDEO_%llu.m4a";
    if (m_extension == MakeFileTypeId("3gp")) return "VIDEO_%llu.3gp";
    if (m_extension == MakeFileTypeId("mov")) return "VIDEO_%llu.mov";
    return "VIDEO_%llu.mp4";
}

extern "C" IDRFileParser* CreateFileParserMp4(void* para) { return CreateContentFileParser<CDRFileParserMp4>(para); }

}  // namespace NORV
