#include "FileSystemCommon/CDRFat32Fdt.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>

#include "DataRecoveryCommon/DRUtility.h"
#include "FileInfo/IDRFileInfo.h"
#include "FileSystemCommon/CDRFat32DirEntryView.h"

namespace NORV {

namespace {

constexpr size_t kEntrySize = sizeof(tagFAT32_FDT);
constexpr size_t kMinClassifyBytes = 512;
// The long name is handed to the record with its 16-bit units.
constexpr size_t kMaxLongNameBytes = 509;
// Long-name sequence bytes: number 1 to 20, the last piece flagged.
constexpr uint8_t kLongNameLastPiece = 0x40;
constexpr uint8_t kLongNameNumberMask = 0x1F;
// Case flags of a short entry (byte 12): the name's base or extension is shown in lower case.
constexpr uint8_t kCaseLowerBase = 0x08;
constexpr uint8_t kCaseLowerExtension = 0x10;
// Dot entries that name clusters past 2^27 are taken as damage.
constexpr unsigned long long kMaxClusterNumber = 0x07FFFFFF;

// Code page 437, the FAT default for short names, bytes 0x80 to 0xFF.
constexpr uint16_t kCodePage437High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
    0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
    0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

ByteSpan EntryAt(const uint8_t* entries, size_t index) { return ByteSpan(entries + index * kEntrySize, kEntrySize); }

// Every entry inside the buffer is 32 bytes long, so the view always exists.
CDRFat32DirEntryView ViewAt(const uint8_t* entries, size_t index)
{
    return *CDRFat32DirEntryView::From(EntryAt(entries, index));
}

long long FatStampToTicks(uint16_t date, uint16_t time)
{
    tagDRVTIME_ t{};
    t.second = 2u * (time & 0x1Fu);
    t.minute = (time >> 5) & 0x3Fu;
    t.hour = time >> 11;
    t.day = date & 0x1Fu;
    t.month = (date >> 5) & 0x0Fu;
    t.year = 1980u + (date >> 9);
    return Get1601Time(t);
}

// The checksum that long-name entries carry of their short entry's 11 name bytes.
uint8_t ShortNameChecksum(const uint8_t* name)
{
    uint8_t sum = 0;
    for (int k = 0; k < 11; ++k) sum = static_cast<uint8_t>(((sum & 1) << 7) + (sum >> 1) + name[k]);
    return sum;
}

// The lower-case form of a character of code page 437, where the code page
// has one (Å and å both; Θ but no θ): names are stored upper case.
char16_t LowerInCodePage437(char16_t c)
{
    if (c >= u'A' && c <= u'Z') return static_cast<char16_t>(c - u'A' + u'a');
    const bool latin = c >= 0x00C0 && c <= 0x00DE && c != 0x00D7;
    const bool greek = c >= 0x0391 && c <= 0x03A9;
    if (!latin && !greek) return c;
    const char16_t lower = static_cast<char16_t>(c + 0x20);
    const bool held =
        std::find(std::begin(kCodePage437High), std::end(kCodePage437High), lower) != std::end(kCodePage437High);
    return held ? lower : c;
}

// One short-name part: trailing padding dropped, cut at a zero byte, OEM
// bytes as code page 437, lower case when the entry's case flag says so.
std::u16string ShortNamePart(const uint8_t* bytes, size_t width, bool lower)
{
    size_t length = 0;
    while (length < width && bytes[length] != 0) ++length;
    while (length > 0 && bytes[length - 1] == ' ') --length;
    std::u16string part;
    for (size_t k = 0; k < length; ++k) {
        const uint8_t b = bytes[k];
        const char16_t c = b >= 0x80 ? static_cast<char16_t>(kCodePage437High[b - 0x80]) : static_cast<char16_t>(b);
        part += lower ? LowerInCodePage437(c) : c;
    }
    return part;
}

std::u16string ShortName(const CDRFat32DirEntryView& entry, uint8_t caseFlags)
{
    uint8_t base[8];
    std::memcpy(base, entry.NameBytes(), sizeof(base));
    if (base[0] == CDRFat32DirEntryView::kDeletedMark)
        base[0] = CDRFat32DirEntryView::kLostFirstLetter;
    else if (base[0] == CDRFat32DirEntryView::kLeadingE5)
        base[0] = CDRFat32DirEntryView::kDeletedMark;
    std::u16string name = ShortNamePart(base, sizeof(base), (caseFlags & kCaseLowerBase) != 0);
    const std::u16string extension = ShortNamePart(entry.ExtensionBytes(), 3, (caseFlags & kCaseLowerExtension) != 0);
    if (!extension.empty()) name += u'.' + extension;
    return name;
}

std::string Utf16ToUtf8(const std::u16string& units)
{
    return WordUtf16toUtf8(reinterpret_cast<const unsigned short*>(units.data()), static_cast<int>(units.size()));
}

// The long-name entries in front of a short entry and the name they spell.
struct tagLongName {
    std::u16string units;
    size_t entries = 0;
};

}  // namespace

CDRFat32Fdt::CDRFat32Fdt(void* buffer, int length, bool copy, bool release)
{
    if (!buffer || length <= 0) return;
    uint8_t* given = static_cast<uint8_t*>(buffer);
    if (copy) {
        std::unique_ptr<uint8_t[]> freed(release ? given : nullptr);
        m_copy.assign(given, given + length);
        m_entries = m_copy.data();
    } else {
        if (release) m_owned.reset(given);
        m_entries = given;
    }
    m_length = length;
}

CDRFat32Fdt::~CDRFat32Fdt() = default;

int CDRFat32Fdt::IsFat32DirCluser(unsigned long long clusterLimit, int& kind, unsigned long long cluster, bool strict)
{
    if (!m_entries || static_cast<size_t>(m_length) < kMinClassifyBytes) return -1;
    const CDRFat32DirEntryView first = ViewAt(m_entries, 0);
    const CDRFat32DirEntryView second = ViewAt(m_entries, 1);
    if (first.IsDotEntry() && first.FirstCluster() == cluster) {
        if (second.IsDotDotEntry()) kind = second.FirstCluster() == 0 ? kFat32DirFirstOfRoot : kFat32DirFirst;
        return 0;
    }
    if (strict) {
        kind = kFat32DirNone;
        return -1;
    }
    // The middle of a folder: a run of long-name entries of one short entry,
    // then an entry that names a cluster of the volume.
    kind = kFat32DirNone;
    const size_t count = EntryCount();
    for (size_t k = 0; k < count; ++k) {
        const CDRFat32DirEntryView entry = ViewAt(m_entries, k);
        if (entry.IsLongName() && entry.LongNameChecksum() == first.LongNameChecksum() && entry.FirstByte() < 0x80)
            continue;
        if (entry.IsLongName() || entry.Attributes() == 0) break;
        if (entry.FirstCluster() >= 2 && entry.FirstCluster() < clusterLimit) kind = kFat32DirMiddle;
        break;
    }
    if (cluster == 2 && kind == kFat32DirMiddle) kind = kFat32DirRootStart;
    return 0;
}

int CDRFat32Fdt::IsFat32Dir(int& kind, unsigned long long& self, unsigned long long& parent, unsigned long long& size)
{
    if (!m_entries || static_cast<size_t>(m_length) < kMinClassifyBytes) return -1;
    const CDRFat32DirEntryView first = ViewAt(m_entries, 0);
    const CDRFat32DirEntryView second = ViewAt(m_entries, 1);
    bool found = false;
    if (first.IsDotEntry() && first.FirstCluster() != 0) {
        self = first.FirstCluster();
        size = first.FileSizeBytes();
        if (second.IsDotDotEntry()) {
            found = true;
            parent = second.FirstCluster();
            kind = kFat32DirFirst;
            if (parent == 0) {
                parent = 2;
                kind = kFat32DirFirstOfRoot;
            }
        }
    }
    if (self > kMaxClusterNumber || parent > kMaxClusterNumber) kind = kFat32DirNone;
    return found ? 0 : -1;
}

int CDRFat32Fdt::GetFat32FDT(int index, IDRFileInfo* record)
{
    if (!m_entries || !record || index < 0 || static_cast<size_t>(index) >= EntryCount()) return -1;
    const size_t start = static_cast<size_t>(index);
    const size_t remaining = EntryCount() - start;
    DR_FILE_INFORMATION info{};
    record->GetFileInfo(&info, sizeof(info));
    if (ViewAt(m_entries, start).FirstByte() == CDRFat32DirEntryView::kEndOfFolder) return -1;

    // Long-name entries hold the last piece first.
    tagLongName longName;
    while (longName.entries < remaining) {
        const CDRFat32DirEntryView entry = ViewAt(m_entries, start + longName.entries);
        if (!entry.IsLongName()) break;
        if (entry.FirstByte() == 0) return -1;
        uint16_t units[CDRFat32DirEntryView::kUnitsPerLongEntry];
        entry.LongNameUnits(units);
        std::u16string piece;
        for (uint16_t unit : units) {
            if (unit == 0) break;
            piece += static_cast<char16_t>(unit);
        }
        if ((longName.units.size() + piece.size()) * 2 > kMaxLongNameBytes) return -1;
        longName.units.insert(0, piece);
        ++longName.entries;
    }
    if (longName.entries == remaining) return static_cast<int>(remaining);

    const size_t shortIndex = start + longName.entries;
    const CDRFat32DirEntryView entry = ViewAt(m_entries, shortIndex);
    const bool deleted = entry.IsDeleted();
    std::string name;
    // Deletion marks the long-name entries' sequence bytes and the short
    // entry's first byte: a long name keeps every character, a leading å too.
    if (!longName.units.empty() && (deleted || IsOwnLongName(start, longName.entries))) {
        name = Utf16ToUtf8(longName.units);
    }
    if (name.empty()) name = Utf16ToUtf8(ShortName(entry, entry.CaseFlags()));

    info.FileSize = entry.FileSizeBytes();
    info.FileIndex = info.FilePosition = entry.FirstCluster();
    SetInfoFlag(info.Flags, DRInfoFlag::FilePositionType, 1);
    if (deleted) SetInfoFlag(info.Flags, DRInfoFlag::IsFileDeleted, 1);
    SetInfoFlag(info.Flags, DRInfoFlag::FileAttr, entry.Attributes());
    SetInfoFlag(info.Flags, DRInfoFlag::FileType, entry.IsFolder() ? kDRFileTypeFolder : kDRFileTypeFile);
    info.AccessTime = static_cast<uint64_t>(FatStampToTicks(entry.AccessDate(), 0));
    info.CreateTime = static_cast<uint64_t>(FatStampToTicks(entry.CreateDate(), entry.CreateTime()));
    info.ModifyTime = static_cast<uint64_t>(FatStampToTicks(entry.WriteDate(), entry.WriteTime()));
    record->SetFileInfo(&info, sizeof(info));
    record->SetFileName(name.c_str(), static_cast<int>(name.size()));
    return static_cast<int>(longName.entries + 1);
}

bool CDRFat32Fdt::IsOwnLongName(size_t start, size_t count) const
{
    // A live short entry keeps the long name only when the run is whole and
    // in order (N|last, N-1, ..., 1) and carries its checksum: leftovers of a
    // deleted name in front of a reused slot would name the wrong file.
    const uint8_t sum = ShortNameChecksum(ViewAt(m_entries, start + count).NameBytes());
    for (size_t k = 0; k < count; ++k) {
        const CDRFat32DirEntryView piece = ViewAt(m_entries, start + k);
        const uint8_t expected = static_cast<uint8_t>(count - k) | (k == 0 ? kLongNameLastPiece : 0);
        if (piece.FirstByte() != expected || piece.LongNameChecksum() != sum) return false;
    }
    return count > 0 && count <= kLongNameNumberMask;
}

long long GetFat32ModTime(const tagFAT32_FDT* entry)
{
    if (!entry) return -1;
    const CDRFat32DirEntryView view = *CDRFat32DirEntryView::From(ByteSpan(entry->bytes, kEntrySize));
    return FatStampToTicks(view.WriteDate(), view.WriteTime());
}

long long GetFat32CreateTime(const tagFAT32_FDT* entry)
{
    if (!entry) return -1;
    const CDRFat32DirEntryView view = *CDRFat32DirEntryView::From(ByteSpan(entry->bytes, kEntrySize));
    return FatStampToTicks(view.CreateDate(), view.CreateTime());
}

long long GetFat32AccessTime(const tagFAT32_FDT* entry)
{
    if (!entry) return -1;
    const CDRFat32DirEntryView view = *CDRFat32DirEntryView::From(ByteSpan(entry->bytes, kEntrySize));
    return FatStampToTicks(view.AccessDate(), 0);
}

}  // namespace NORV
