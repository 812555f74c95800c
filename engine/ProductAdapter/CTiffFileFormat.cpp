/*
 * Renames a found TIFF file by prepending a title taken from its text tags, and sets its creation
 * and modification times from its date tags. RenameFile reads up to 4096 bytes and takes the byte
 * order from the first byte. CheckTiffIFH checks the magic, walks the first directory and then, if
 * needed, one Exif directory. Each entry fills a field at most once and sets its bit in the check
 * number, and the walks stop once every bit in kTiffFoundAll is set. Title then picks one text,
 * and ApplyTimes writes both times to the record.
 */
#include "ProductAdapter/CTiffFileFormat.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "ProductAdapter/DRRenameText.h"

namespace NORV {

namespace {

constexpr uint16_t kTagDocumentName = 269;
constexpr uint16_t kTagImageDescription = 270;
constexpr uint16_t kTagMake = 271;
constexpr uint16_t kTagModel = 272;
constexpr uint16_t kTagSoftware = 305;
constexpr uint16_t kTagDateTime = 306;
constexpr uint16_t kTagExifIfd = 34665;
constexpr uint16_t kTagDateTimeOriginal = 36867;

constexpr uint16_t kTypeAscii = 2;
constexpr uint16_t kTypeLong = 4;
constexpr uint16_t kTypeIfd = 13;

// Four magic bytes and the 32-bit offset of the first directory.
constexpr int kHeaderBytes = 8;
// Each entry holds a 16-bit tag, a 16-bit type, a 32-bit count and a 32-bit value or offset.
constexpr int kEntryBytes = 12;
// Entry count and first entry: the least a directory needs.
constexpr int kDirectoryStartBytes = 14;
constexpr int kWindowBytes = 4096;
constexpr uint32_t kMaxTextBytes = 1024;
// Values of up to four bytes are kept in the entry itself.
constexpr uint32_t kInlineValueBytes = 4;
// Limit passed to PrependToRecordName for the title.
constexpr size_t kTitleBytes = 30;

const uint8_t kMagicLittle[4] = {'I', 'I', 42, 0};
const uint8_t kMagicBig[4] = {'M', 'M', 0, 42};

bool IsValidTime(const tagDRVTIME_& t)
{
    // Only ranges are checked, so 31 February passes here; the year is not checked.
    return t.day >= 1 && t.day <= 31 && t.month >= 1 && t.month <= 12 && t.hour <= 23 && t.minute <= 59 &&
           t.second <= 59;
}

}  // namespace

uint16_t CTiffFileFormat::Read16(const uint8_t* bytes) const
{
    const ByteSpan span(bytes, 2);
    // m_bigEndian is set by RenameFile before any directory is read.
    return m_bigEndian == 1 ? ReadBe16(span, 0) : ReadLe16(span, 0);
}

uint32_t CTiffFileFormat::Read32(const uint8_t* bytes) const
{
    const ByteSpan span(bytes, 4);
    return m_bigEndian == 1 ? ReadBe32(span, 0) : ReadLe32(span, 0);
}

void CTiffFileFormat::RenameFile(int)
{
    const int size = GetDataSize();
    // Fewer than 8 bytes cannot hold the header.
    if (size <= 7 || !GetRecord()) return;
    const std::string name = GetRecordName();
    const unsigned long long extension =
        GetFileExtName(name.c_str(), static_cast<unsigned short>(std::min<size_t>(name.size(), 0xFFFF)));
    if (extension == kNoFileTypeName || extension == kInvalidFileTypeId) return;

    const int wanted = std::min(size, kWindowBytes);
    int available = 0;
    unsigned char* data = nullptr;
    // The whole window must be readable: a 2000-byte file must give all 2000 bytes.
    if (GetBuffer(0, wanted, available, data) != 0 || available < wanted) return;
    uint8_t header[kHeaderBytes];
    std::memcpy(header, data, sizeof(header));
    // A first byte of 'M' picks big-endian and any other byte little-endian; the magic check below
    // then rejects a mismatch such as "MI".
    m_bigEndian = header[0] == 'M' ? 1 : 0;
    if (!CheckTiffIFH(m_bigEndian == 1 ? kMagicBig : kMagicLittle, header, kHeaderBytes)) return;

    PrependToRecordName(Title(), kTitleBytes);
    ApplyTimes();
}

bool CTiffFileFormat::CheckTiffIFH(const uint8_t* magic, const uint8_t* header, int length)
{
    if (!magic || !header || length < kHeaderBytes || std::memcmp(header, magic, 4) != 0) return false;
    const uint32_t first = Read32(header + 4);
    // The rename depends only on the first directory; the Exif walk's result is ignored.
    if (!WalkDirectoryAt(first)) return false;
    // One level only: the sub-directory's own pointers are not followed, and
    // one that points back at the first directory is not walked twice.
    if (m_exifOffset != 0 && m_exifOffset != first && (GetCheckNum() & kTiffFoundAll) != kTiffFoundAll) {
        WalkDirectoryAt(m_exifOffset);
    }
    return true;
}

bool CTiffFileFormat::WalkDirectoryAt(uint32_t offset)
{
    const unsigned int size = static_cast<unsigned int>(GetDataSize());
    // The sum is taken in 64 bits, so an offset near 4 GiB cannot wrap past the size check.
    if (static_cast<unsigned long long>(offset) + kDirectoryStartBytes > size) return false;
    const int wanted = static_cast<int>(std::min<unsigned int>(size - offset, kWindowBytes));
    int available = 0;
    unsigned char* data = nullptr;
    if (GetBuffer(offset, wanted, available, data) != 0 || available < wanted) return false;
    uint8_t start[kDirectoryStartBytes];
    std::memcpy(start, data, sizeof(start));
    // wanted is the number of bytes readable from offset, at most 4096.
    return CheckTiffIFD(offset, start, wanted);
}

bool CTiffFileFormat::CheckTiffIFD(uint32_t offset, const uint8_t* start, int length)
{
    // Fewer than 16 readable bytes from the directory's start give false.
    if (!start || length < 16) return false;
    const uint16_t count = Read16(start);
    if (count == 0) return false;

    // At most 65535 x 12 = 786420 bytes.
    std::vector<uint8_t> entries(static_cast<size_t>(count) * kEntryBytes, 0);
    // The 4 bytes after the entries hold the next directory's offset; they are read but not
    // followed.
    const int wanted = static_cast<int>(entries.size()) + 4;
    const unsigned long long end = static_cast<unsigned long long>(offset) + 2 + static_cast<unsigned int>(wanted);
    int available = 0;
    unsigned char* data = nullptr;
    if (end <= static_cast<unsigned int>(GetDataSize()) && GetBuffer(offset + 2, wanted, available, data) == 0 &&
        available >= wanted) {
        std::memcpy(entries.data(), data, entries.size());
    } else {
        // When the full table cannot be read, only the first entry is used; the zeroed rest has
        // tag 0 and falls to the default case.
        std::memcpy(entries.data(), start + 2, kEntryBytes);
    }
    // The loop ends early once every wanted tag has been found.
    for (uint16_t i = 0; i < count && (GetCheckNum() & kTiffFoundAll) != kTiffFoundAll; ++i) {
        CheckTiffED(entries.data() + static_cast<size_t>(i) * kEntryBytes);
    }
    return true;
}

void CTiffFileFormat::CheckTiffED(const uint8_t* entry)
{
    switch (Read16(entry)) {
    case kTagDocumentName: SetTextOnce(entry, m_documentName, kTiffFoundDocumentName); break;
    case kTagImageDescription: SetTextOnce(entry, m_description, kTiffFoundDescription); break;
    case kTagMake: SetTextOnce(entry, m_maker, kTiffFoundMaker); break;
    case kTagModel: SetTextOnce(entry, m_model, kTiffFoundModel); break;
    case kTagSoftware:
        // Software sets no flag; the first non-empty value is kept.
        if (m_software.empty()) m_software = RemoveChar(CheckTiffEDStr(entry), ' ');
        break;
    case kTagDateTime: SetTimeOnce(entry, m_timeChanged, m_timeChangedValid, kTiffFoundTimeChanged); break;
    case kTagDateTimeOriginal: SetTimeOnce(entry, m_timeTaken, m_timeTakenValid, kTiffFoundTimeTaken); break;
    case kTagExifIfd: {
        const uint16_t type = Read16(entry + 2);
        // Only the first Exif pointer of type LONG or IFD with a count of at least 1 is kept; its
        // value field is the offset.
        if (m_exifOffset == 0 && (type == kTypeLong || type == kTypeIfd) && Read32(entry + 4) >= 1)
            m_exifOffset = Read32(entry + 8);
        break;
    }
    default: break;
    }
}

void CTiffFileFormat::SetTextOnce(const uint8_t* entry, std::string& field, int flag)
{
    if (GetCheckNum() & flag) return;
    field = RemoveChar(CheckTiffEDStr(entry), ' ');
    // Empty text leaves the flag clear, so a later entry with the same tag can still fill the
    // field.
    if (!field.empty()) SetCheckNum(GetCheckNum() | flag);
}

void CTiffFileFormat::SetTimeOnce(const uint8_t* entry, tagDRVTIME_& field, bool& valid, int flag)
{
    if (GetCheckNum() & flag) return;
    tagDRVTIME_ time{};
    // A failed parse leaves the field and its valid flag unchanged.
    if (CheckTiffEDStr(entry, time) != 0) return;
    field = time;
    valid = true;
    SetCheckNum(GetCheckNum() | flag);
}

std::string CTiffFileFormat::CheckTiffEDStr(const uint8_t* entry)
{
    const uint32_t count = Read32(entry + 4);
    // Only ASCII values of 1 to 1024 bytes, and no longer than the file, are read.
    if (Read16(entry + 2) != kTypeAscii || count < 1 || count > kMaxTextBytes ||
        count > static_cast<unsigned int>(GetDataSize())) {
        return std::string();
    }
    std::vector<uint8_t> text(count);
    // Up to four bytes sit in the entry's value field itself; longer text sits at the offset held
    // there.
    if (count <= kInlineValueBytes) {
        std::memcpy(text.data(), entry + 8, count);
    } else {
        int available = 0;
        unsigned char* data = nullptr;
        if (GetBuffer(Read32(entry + 8), static_cast<int>(count), available, data) != 0 ||
            available < static_cast<int>(count)) {
            return std::string();
        }
        std::memcpy(text.data(), data, count);
    }
    // The last byte is forced to zero: count 5 holding "ABCDE" gives "ABCD".
    text[count - 1] = 0;
    return GetStrEnCode(text.data(), static_cast<int>(count));
}

int CTiffFileFormat::CheckTiffEDStr(const uint8_t* entry, tagDRVTIME_& time)
{
    tagDRVTIME_ parsed{};
    // A text that does not parse, or parses out of range, gives -1 and leaves time unchanged.
    if (GetStrTime2Tm(CheckTiffEDStr(entry), parsed) != 0 || !IsValidTime(parsed)) return -1;
    time = parsed;
    return 0;
}

bool CTiffFileFormat::GetCreateTime(tagDRVTIME_& time) const
{
    if (!m_timeTakenValid) return false;
    // The creation time comes from DateTimeOriginal.
    time = m_timeTaken;
    return true;
}

bool CTiffFileFormat::GetModTime(tagDRVTIME_& time) const
{
    if (!m_timeChangedValid) return false;
    // The modification time comes from DateTime.
    time = m_timeChanged;
    return true;
}

std::string CTiffFileFormat::Title() const
{
    if (!m_documentName.empty()) return m_documentName;
    if (!m_description.empty()) return m_description;
    // Maker and model are joined without a separator: "Maker" and "Z9" give "MakerZ9".
    if (!m_maker.empty() || !m_model.empty()) return m_maker + m_model;
    return m_software;
}

void CTiffFileFormat::ApplyTimes()
{
    tagDRVTIME_ time{};
    // A date the calendar does not have (a year 0, 30 February) sets nothing.
    if (GetCreateTime(time) && Get1601Time(time) >= 0)
        GetRecord()->SetCreateTime(static_cast<unsigned long long>(Get1601Time(time)));
    if (GetModTime(time) && Get1601Time(time) >= 0)
        GetRecord()->SetModifyTime(static_cast<unsigned long long>(Get1601Time(time)));
}

// The caller owns the returned object.
IRenameFile* CreateTiffRename() { return new CTiffFileFormat(); }

}  // namespace NORV
