/*
 * Turns a file record into the detail record the results page shows: its size, id, type, position,
 * name and three times. The times come from the record's 1601-based ticks through
 * GetTimeFrom1601Tm and are stored as raw 64-bit words copied from the calendar record's bytes.
 * The item kind is derived from the record's type code by a fixed switch.
 */
#include "ProductAdapter/DRFileDetails.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "FileInfo/IDRFileInfo.h"
#include "ProductAdapter/DRRecoveryNames.h"

namespace NORV {

namespace {

uint64_t Packed(const tagDRVTIME_& t)
{
    uint64_t word = 0;
    // Copies the first eight bytes of the calendar record as they lie in memory.
    std::memcpy(&word, &t, sizeof(word));
    return word;
}

tagDRVTIME_ TimeOf(unsigned long long ticks)
{
    tagDRVTIME_ t{};
    // Unlike the search's conversion, this one also converts zero ticks.
    GetTimeFrom1601Tm(ticks, t);
    return t;
}

}  // namespace

int32_t ItemKindOfType(unsigned long long typeCode)
{
    // Codes outside 3 to 11 share the answer of codes 4 and 7.
    switch (typeCode) {
    case 3: return 5;
    case 4: return 6;
    case 5:
    case 6: return 4;
    case 7: return 6;
    case 8:
    case 9: return 4;
    case 10: return 1;
    case 11: return 2;
    default: return 6;
    }
}

void GetFileInfoTime(IDRFileInfo* record, tagDRVTIME_& created, tagDRVTIME_& accessed, tagDRVTIME_& modified)
{
    if (!record) return;
    created = TimeOf(record->GetCreateTime());
    accessed = TimeOf(record->GetAccessTime());
    modified = TimeOf(record->GetModifyTime());
}

void FileInfo2StdInfo(tagSTD_FILEINFO* out, IDRFileInfo* record)
{
    if (!out || !record) return;
    out->size = record->GetFileSize();
    out->fileId = record->GetFileID();
    const unsigned long long type = record->GetFileType();
    // Only the low eight bits of the type code fit this field; the item kind below is taken from
    // the full code.
    out->type = static_cast<uint8_t>(type);
    out->itemKind = ItemKindOfType(type);
    out->position = record->GetFilePosition();
    const std::string name = GetFileName(record);
    // A name longer than the field is cut at the field's size; a name that fills it exactly is
    // stored without a terminator.
    std::memcpy(out->name, name.data(), std::min(name.size(), sizeof(out->name)));
    // The record may hold an earlier, longer name.
    if (name.size() < sizeof(out->name)) out->name[name.size()] = '\0';
    tagDRVTIME_ created{};
    tagDRVTIME_ accessed{};
    tagDRVTIME_ modified{};
    GetFileInfoTime(record, created, accessed, modified);
    out->accessTime = Packed(accessed);
    out->modifyTime = Packed(modified);
    out->createTime = Packed(created);
    if (record->GetIsFileDeleted() != 0) out->deletedType = static_cast<uint8_t>(type);
}

}  // namespace NORV
