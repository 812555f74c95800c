/*
 * Collects slide text from a binary presentation record stream. ParserContainer starts
 * WalkContainer, which steps through records that each open with an 8-byte header, recurses into
 * container types and passes every atom to ParserRecord. RecordClass decides between container and
 * atom using a sorted table of atom type ranges. While the state is PPT_PARSER_COLLECT,
 * ParserRecord appends the text of the two text atom types to m_text and counts the characters in
 * m_collected against m_charLimit. Reaching that limit yields PPT_PARSER_LIMIT, which ends every
 * level of the walk, and GetUtf8Text then converts the collected wide text to UTF-8.
 */
#include "ProductAdapter/CPowerPoint.h"

#include <algorithm>
#include <iterator>

#include "ByteSpan.h"
#include "TarskBased/TarskUtf8.h"

namespace NORV {

namespace {

constexpr unsigned int kRecordHeaderBytes = 8;
constexpr unsigned short kTextCharsAtom = 0x0FA0;  // UTF-16 code units
constexpr unsigned short kTextBytesAtom = 0x0FA8;  // one byte per character
// Placeholder texts are only left out of names, not out of previews.
constexpr int kPlaceholderLimit = 259;
// Real documents nest a few levels; each level costs a hostile stream only
// 8 bytes, so deeper containers are passed over to keep the stack bounded.
constexpr int kMaxContainerDepth = 32;

struct TypeRange {
    unsigned short first;
    unsigned short last;
};

// Record types whose data is not itself a sequence of records, sorted.
// clang-format off
constexpr TypeRange kAtomTypes[] = {
    {0x03E9, 0x03EA}, {0x03EF, 0x03EF}, {0x03F1, 0x03F1}, {0x03F3, 0x03F3}, {0x03F9, 0x03F9},
    {0x03FB, 0x03FB}, {0x03FD, 0x03FE}, {0x0400, 0x0401}, {0x0406, 0x0406}, {0x040A, 0x040A},
    {0x040D, 0x040F}, {0x0412, 0x0412}, {0x0415, 0x0415}, {0x041C, 0x0420}, {0x0422, 0x0428},
    {0x07E5, 0x07E5}, {0x07E7, 0x07E7}, {0x07E9, 0x07E9}, {0x07F0, 0x07F0}, {0x07F9, 0x07F9},
    {0x0BC1, 0x0BC1}, {0x0BC3, 0x0BC3}, {0x0BDB, 0x0BDD}, {0x0F9E, 0x0FAD}, {0x0FAF, 0x0FB2},
    {0x0FB4, 0x0FB4}, {0x0FB6, 0x0FB8}, {0x0FBA, 0x0FBA}, {0x0FC1, 0x0FC1}, {0x0FC3, 0x0FC3},
    {0x0FCD, 0x0FCD}, {0x0FD1, 0x0FD3}, {0x0FD8, 0x0FD8}, {0x0FDA, 0x0FDA}, {0x0FDF, 0x0FDF},
    {0x0FE7, 0x0FE7}, {0x0FF1, 0x0FF1}, {0x0FF3, 0x0FF3}, {0x0FF5, 0x0FFB}, {0x1004, 0x1004},
    {0x1011, 0x1013}, {0x1015, 0x1015}, {0x1018, 0x1018}, {0x138B, 0x138B}, {0x1770, 0x1770},
    {0x1772, 0x1772}, {0x177A, 0x177C}, {0x177F, 0x177F}, {0x1784, 0x1785}, {0x2AFB, 0x2AFB},
    {0x2B00, 0x2B01}, {0x2B03, 0x2B03}, {0x2B05, 0x2B05}, {0x2B07, 0x2B07}, {0x2B09, 0x2B0B},
    {0x2B0D, 0x2B0D}, {0x2EE1, 0x2EE1}, {0x2EE5, 0x2EE7}, {0x2EEA, 0x2EEB}, {0x2EEF, 0x2EF0},
    {0x32C8, 0x32C8}, {0x36B0, 0x36B2}, {0x3715, 0x3715}, {0xF127, 0xF129}, {0xF133, 0xF13B},
    {0xF140, 0xF143},
};
// clang-format on

// Texts the presentation program puts into empty title and body boxes.
const wchar_t* const kPlaceholders[] = {
    L"单击此处编辑母版标题样式",
    L"单击此处编辑母版副标题样式",
    L"单击此处编辑母版文本样式",
    L"单击此处添加标题",
    L"单击此处添加副标题",
    L"单击此处添加文本/标题",
    L"单击此处添加文本",
    L"Click here to edit the Master title style",
    L"Click here to edit master sub title style",
    L"Click here to edit the master text style",
    L"Click here to add a title",
    L"Click here to add a subtitle",
    L"You can click here to enter your text.",
};

struct RecordHeader {
    unsigned short type;
    unsigned int dataBytes;
};

// The caller has checked that 8 bytes are there.
RecordHeader ReadHeader(const unsigned char* data)
{
    const ByteSpan header(data, kRecordHeaderBytes);
    // Bytes 0 and 1 are not read; the type is the little-endian 16-bit value at offset 2, and the
    // data length is the 32-bit value at offset 4.
    return {ReadLe16(header, 2), ReadLe32(header, 4)};
}

// A surrogate pair becomes its one character, so the text stays valid UTF-8.
void AppendUnit(std::wstring& text, unsigned short unit)
{
    // For example, D83D followed by DE00 becomes 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    const bool low = unit >= 0xDC00 && unit <= 0xDFFF;
    // Only the previous unit of the same atom's text is checked, because each atom builds its own
    // string.
    if (low && !text.empty() && text.back() >= 0xD800 && text.back() <= 0xDBFF) {
        text.back() = static_cast<wchar_t>(0x10000 + ((text.back() - 0xD800) << 10) + (unit - 0xDC00));
        return;
    }
    text.push_back(static_cast<wchar_t>(unit));
}

}  // namespace

int CPowerPoint::RecordClass(unsigned short recordType)
{
    // upper_bound finds the first range starting above the type, so only the range before it can
    // hold the type: 0x0FA0 lands after {0x0F9E, 0x0FAD} and gives 1, while 0x03E8 lies below
    // every range and gives 2.
    const auto it = std::upper_bound(std::begin(kAtomTypes), std::end(kAtomTypes), recordType,
                                     [](unsigned short type, const TypeRange& r) { return type < r.first; });
    if (it == std::begin(kAtomTypes)) return 2;
    return recordType <= std::prev(it)->last ? 1 : 2;
}

E_PPT_PARSER_STAT CPowerPoint::ParserContainer(unsigned char* data, unsigned int length, E_PPT_PARSER_STAT state)
{
    return WalkContainer(data, length, state, 0);
}

E_PPT_PARSER_STAT CPowerPoint::WalkContainer(const unsigned char* data, unsigned int length, E_PPT_PARSER_STAT state,
                                             int depth)
{
    // Fewer than 8 bytes cannot hold a header.
    if (data == nullptr || length < kRecordHeaderBytes) return PPT_PARSER_NO_DATA;
    unsigned int offset = 0;
    // remaining never underflows, because offset only grows by a record that was checked to fit.
    while (length - offset >= kRecordHeaderBytes) {
        const unsigned int remaining = length - offset;
        const RecordHeader header = ReadHeader(data + offset);
        // A record claiming more data than is left ends this level; the records before it have
        // already been handled.
        if (header.dataBytes > remaining - kRecordHeaderBytes) break;
        const unsigned char* record = data + offset;
        E_PPT_PARSER_STAT result = PPT_PARSER_OK;
        if (RecordClass(header.type) == 2) {
            // Beyond the depth cap the container is skipped with an OK result, and the walk goes
            // on with the next record.
            if (depth < kMaxContainerDepth)
                result = WalkContainer(record + kRecordHeaderBytes, header.dataBytes, state, depth + 1);
        } else {
            result = ParserRecord(const_cast<unsigned char*>(record), kRecordHeaderBytes + header.dataBytes, state);
        }
        // Only the limit stops the walk early; OK, NO_TEXT or NO_DATA from a record are dropped,
        // and the walk continues.
        if (result == PPT_PARSER_LIMIT) return PPT_PARSER_LIMIT;
        offset += kRecordHeaderBytes + header.dataBytes;
    }
    // When the walk ends without reaching the limit, the state passed in is returned unchanged.
    return state;
}

E_PPT_PARSER_STAT CPowerPoint::ParserRecord(unsigned char* data, unsigned int length, E_PPT_PARSER_STAT state)
{
    if (data == nullptr || length < kRecordHeaderBytes) return PPT_PARSER_NO_DATA;
    // Outside the collecting state, atoms are passed over and count as OK.
    if (state != PPT_PARSER_COLLECT) return PPT_PARSER_OK;
    if (m_collected >= m_charLimit) return PPT_PARSER_LIMIT;
    const RecordHeader header = ReadHeader(data);
    // This guards direct callers; coming from WalkContainer, the length already matches the
    // header.
    if (header.dataBytes > length - kRecordHeaderBytes) return PPT_PARSER_OK;

    const unsigned int room = static_cast<unsigned int>(m_charLimit - m_collected);
    const unsigned char* chars = data + kRecordHeaderBytes;
    std::wstring taken;
    if (header.type == kTextCharsAtom) {
        // The count is in UTF-16 units: with room for 10 characters and a 30-byte atom, 15 units
        // are present and 10 are read.
        const unsigned int count = std::min(room, header.dataBytes / 2);
        const ByteSpan units(chars, header.dataBytes);
        taken.reserve(count);
        // Merged surrogate pairs make taken shorter than count, so m_collected counts characters
        // rather than units.
        for (unsigned int k = 0; k < count; ++k) AppendUnit(taken, ReadLe16(units, 2 * k));
    } else if (header.type == kTextBytesAtom) {
        const unsigned int count = std::min(room, header.dataBytes);
        // Each byte becomes the wide character with the same value.
        taken.assign(chars, chars + count);
    } else {
        return PPT_PARSER_NO_TEXT;
    }
    // Placeholders are removed before counting, so their text does not use up the limit.
    if (m_charLimit <= kPlaceholderLimit) RemovePlaceholders(taken);
    m_text += taken;
    m_collected += static_cast<int>(taken.size());
    return m_collected >= m_charLimit ? PPT_PARSER_LIMIT : PPT_PARSER_OK;
}

void CPowerPoint::RemovePlaceholders(std::wstring& characters) const
{
    for (const wchar_t* placeholder : kPlaceholders) replace_wstr(characters, placeholder, std::wstring());
}

int CPowerPoint::GetUtf8Text(std::string& text) const
{
    // The return value is the UTF-8 byte count, not the character count.
    text = TarskBased::wide_to_utf8(m_text.c_str());
    return static_cast<int>(text.size());
}

std::wstring& CPowerPoint::replace_wstr(std::wstring& text, const std::wstring& from, const std::wstring& to)
{
    // An empty pattern would match everywhere and never advance, so the text is returned at once.
    if (from.empty()) return text;
    // The search resumes just past the inserted text, so the replacement itself is not searched
    // again; with an empty replacement it resumes at the same spot and also finds an occurrence
    // formed by the joined pieces.
    for (size_t at = text.find(from); at != std::wstring::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

}  // namespace NORV
