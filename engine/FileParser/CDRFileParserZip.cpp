/*
 * Rates and carves ZIP archives on the shared record walker. CheckFileFormat measures only the
 * record at the start of the offered bytes. The walker's hooks note whether the archive opens the
 * way an Office document does and whether it holds a member that the document parser knows. When
 * both are true, EndsBeforeStep answers PARSER_STAT_END, and that sector's file is left to the
 * document parser.
 */
#include "FileParser/CDRFileParserZip.h"

#include "ByteSpan.h"
#include "FileParser/CDRFileParserDocx.h"

namespace NORV {

namespace {

using ondisk::ByteSpan;
using ondisk::ReadLe16;
using ondisk::ReadLe32;

std::atomic<long long> g_ZipNode{0};

// The length of the record at the start, 0 when it is none of the three.
unsigned long long FirstRecordLength(const uint8_t* bytes, size_t length)
{
    const ByteSpan record(bytes, length);
    switch (CDRZipRecordParser::RecordAt(bytes, length)) {
    case CDRZipRecordParser::eZipRecord::Local:
        // A local header is 30 fixed bytes plus the name length (at 26), the extra length (at 28)
        // and the compressed size (at 18); a name of 8 bytes, no extra and 1000 bytes of data give
        // 1038.
        return 30ull + ReadLe16(record, 26) + ReadLe16(record, 28) + ReadLe32(record, 18);
    case CDRZipRecordParser::eZipRecord::Central:
        // A central entry is 46 fixed bytes plus the name, extra and comment lengths read at 28,
        // 30 and 32.
        return 46ull + ReadLe16(record, 28) + ReadLe16(record, 30) + ReadLe16(record, 32);
    case CDRZipRecordParser::eZipRecord::EndOfDirectory: return 22ull + ReadLe16(record, 20);
    default: return 0;
    }
}

}  // namespace

CDRFileParserZip::CDRFileParserZip(const tagFILE_PARSER_PARA& para) : CDRZipRecordParser(para)
{
    m_staticMemorySize.fetch_add(sizeof(*this));
    ++g_ZipNode;
}

CDRFileParserZip::~CDRFileParserZip()
{
    m_staticMemorySize.fetch_sub(sizeof(*this));
    --g_ZipNode;
}

int CDRFileParserZip::CheckFileFormat(unsigned char* data, int len, long long& size, long long)
{
    if (!data || len < 512) return PARSER_CONFIDENCE_NONE;
    const unsigned long long length = FirstRecordLength(data, static_cast<size_t>(len));
    if (length == 0) return PARSER_CONFIDENCE_NONE;
    if (size <= 0 || static_cast<unsigned long long>(size) == length) return PARSER_CONFIDENCE_CERTAIN;
    // A caller's size of 4096 against a 1038-byte record is rewritten to 1038 and rated lowest.
    size = static_cast<long long>(length);
    return PARSER_CONFIDENCE_LOWEST;
}

int CDRFileParserZip::OnFirstRecord(const uint8_t* bytes, size_t remaining)
{
    m_documentStart = CDRFileParserDocx::IsDocumentStart(bytes, remaining);
    return kGoOn;
}

void CDRFileParserZip::OnMemberName(const uint8_t* name, size_t length)
{
    if (m_documentStart && CDRFileParserDocx::KindOfMember(name, length) != 0) m_documentMember = true;
}

int CDRFileParserZip::EndsBeforeStep() const
{
    // One file per start sector: the document parser's record is kept.
    return m_documentMember ? PARSER_STAT_END : 0;
}

extern "C" IDRFileParser* CreateFileParserZip(void* para) { return CreateContentFileParser<CDRFileParserZip>(para); }

}  // namespace NORV
