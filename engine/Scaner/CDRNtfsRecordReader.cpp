/*
 * Parses one MFT record into a file record. Read takes flags and number from the header, the file
 * name value from an extension record named in the attribute list or else the record's first
 * $FILE_NAME, then sets name, times, attributes, deleted marks and size. ReadExtension walks the
 * list once and picks the first unnamed $DATA entry starting at VCN 0 and the $FILE_NAME entry
 * with the largest entry name-length byte. ExtensionDataBytes and ExtensionFileName read those
 * records through the callback into the one shared m_extension buffer. References at or past the
 * record count are ignored, not failed.
 */
#include "Scaner/CDRNtfsRecordReader.h"

#include <cstdio>

#include "ByteSpan.h"
#include "DataRecoveryCommon/DRUtility.h"
#include "FileSystemCommon/CDRMftRecord.h"

namespace NORV {

namespace {

// Record header.
constexpr size_t kHeaderFlags = 0x16;
constexpr size_t kHeaderNumber = 0x2C;
constexpr uint16_t kInUse = 0x0001;
constexpr uint16_t kDirectoryFlag = 0x0002;
// $STANDARD_INFORMATION: the times need its first 40 bytes.
constexpr int kMinStandardBytes = 40;
constexpr size_t kStdCreate = 0;
constexpr size_t kStdModify = 8;
constexpr size_t kStdAccess = 0x18;
// $FILE_NAME value.
constexpr size_t kNameParent = 0;
constexpr size_t kNameCreate = 8;
constexpr size_t kNameModify = 0x10;
constexpr size_t kNameAccess = 0x20;
constexpr size_t kNameFlags = 0x38;
constexpr size_t kNameLength = 0x40;
constexpr size_t kNameText = 0x42;
constexpr size_t kMinNameValue = 66;
constexpr size_t kMaxNameValue = 1024;
constexpr uint32_t kNameDirectory = 0x10000000;
// Attribute-list entry.
constexpr size_t kListEntryBytes = 26;
constexpr size_t kEntryLength = 4;
constexpr size_t kEntryNameLength = 6;
constexpr size_t kEntryNameOffset = 7;
constexpr size_t kEntryStartVcn = 8;
constexpr size_t kEntryReference = 16;
constexpr size_t kEntryAttributeId = 24;
// The record number of an NTFS file reference sits in its low 48 bits.
constexpr uint64_t kLow48 = 0xFFFFFFFFFFFFull;

// The size of the unnamed data, resident or in its first extent; a named
// stream that sorts before it must not lend the file its size.
uint64_t UnnamedDataBytes(const CDRMftRecord& record, int attributeId = -1)
{
    // Named streams, and other attribute ids when one is given, are skipped; a resident value
    // counts only when readable, a non-resident one only in the extent starting at VCN 0.
    for (const NTFS_ATTRIBUTE& a : record.FindAttributes(kNtfsData)) {
        if (a.nameLength != 0 || (attributeId >= 0 && a.attributeId != attributeId)) continue;
        if (!a.nonResident) return record.Value(a).data ? a.valueLength : 0;
        if ((a.lowestVcn & kLow48) == 0) return a.dataSize & kLow48;
    }
    return 0;
}

std::vector<unsigned char> FirstFileName(CDRMftRecord& record)
{
    DRByteBuffer value;
    const int size = record.GetData(kNtfsFileName, value);
    // No name gives an empty value, which Read then rejects by size.
    if (size <= 0 || !value) return {};
    return std::vector<unsigned char>(value.get(), value.get() + size);
}

std::string NameText(ByteSpan value)
{
    // Callers pass at least 66 bytes, so the subtraction cannot wrap; an 80-byte value claiming 20
    // units yields (80 - 66) / 2 = 7.
    const size_t units = std::min<size_t>(value.data[kNameLength], (value.size - kNameText) / 2);
    std::vector<unsigned short> text(units);
    for (size_t k = 0; k < units; ++k) text[k] = ReadLe16(value, kNameText + 2 * k);
    return WordUtf16toUtf8(text.data(), static_cast<int>(units));
}

}  // namespace

CDRNtfsRecordReader::CDRNtfsRecordReader(IDRFileSystem* fileSystem, int bytesPerSector, uint64_t recordCount,
                                         ReadRecordFunc read)
    : m_fileSystem(fileSystem), m_bytesPerSector(bytesPerSector), m_recordCount(recordCount), m_read(std::move(read))
{
}

bool CDRNtfsRecordReader::Read(const std::vector<unsigned char>& bytes, uint64_t index, tagNtfsScannedRecord& out)
{
    CDRMftRecord record(m_fileSystem, bytes.data(), static_cast<unsigned>(bytes.size()), false, false);
    const ByteSpan header(bytes);
    const uint16_t flags = ReadLe16(header, kHeaderFlags);
    // Only the 32 bits the header stores.
    out.number = ReadLe32(header, kHeaderNumber);

    tagExtension extension;
    // An extension record that cannot be read rejects the whole record.
    if (!ReadExtension(bytes, extension)) return false;
    std::vector<unsigned char> name = !extension.fileName.empty() ? extension.fileName : FirstFileName(record);
    if (name.size() < kMinNameValue || name.size() > kMaxNameValue) return false;
    const ByteSpan value(name);
    const uint32_t nameFlags = ReadLe32(value, kNameFlags);
    out.folder = (nameFlags & kNameDirectory) != 0;
    out.parentNumber = ReadLe64(value, kNameParent) & kLow48;
    out.name = NameText(value);
    // A name that decodes empty becomes "ScanFile" plus the index, as "ScanFile42".
    if (out.name.empty()) {
        char made[32];
        std::snprintf(made, sizeof(made), "ScanFile%llu", static_cast<unsigned long long>(index));
        out.name = made;
    }

    const int type = out.folder ? kDRFileTypeFolder : kDRFileTypeFile;
    out.file = CDRRefPtr<IDRFileInfo>::Adopt(CreateFileInfo(type));
    if (!out.file) return false;
    IDRFileInfo& file = *out.file;
    file.SetFileType(type);
    file.SetFileName(out.name.c_str(), static_cast<int>(out.name.size()));
    file.SetFileAttr(nameFlags);
    DRByteBuffer standard;
    const int standardBytes = record.GetData(kNtfsStandardInformation, standard);
    // Times come from $STANDARD_INFORMATION when it has its 40 bytes, else from the name value.
    const bool fromStandard = standard && standardBytes >= kMinStandardBytes;
    const ByteSpan times = fromStandard ? ByteSpan(standard.get(), static_cast<size_t>(standardBytes)) : value;
    file.SetCreateTime(ReadLe64(times, fromStandard ? kStdCreate : kNameCreate));
    file.SetModifyTime(ReadLe64(times, fromStandard ? kStdModify : kNameModify));
    file.SetAccessTime(ReadLe64(times, fromStandard ? kStdAccess : kNameAccess));
    // The directory bit is masked off: 0x0003 gives 1 (not deleted), 0x0002 gives 0 (deleted); any
    // other combination leaves the marks as CreateFileInfo set them.
    const uint16_t use = flags & static_cast<uint16_t>(~kDirectoryFlag);
    if (use == kInUse || use == 0) {
        file.SetIsFileDeleted(use == 0);
        file.SetIsOriginDeleted(use == 0);
    }
    // Size falls back from the extension's data, to this record's unnamed data, to
    // GetRealFileSize.
    uint64_t size = extension.dataBytes;
    if (size == 0) size = UnnamedDataBytes(record);
    if (size == 0) size = record.GetRealFileSize(false);
    file.SetFileSize(size);
    return true;
}

bool CDRNtfsRecordReader::ReadExtension(const std::vector<unsigned char>& bytes, tagExtension& out)
{
    CDRMftRecord record(m_fileSystem, bytes.data(), static_cast<unsigned>(bytes.size()), false, false);
    const std::vector<NTFS_ATTRIBUTE> lists = record.FindAttributes(kNtfsAttributeList);
    // No attribute list, or none readable, succeeds with nothing taken from extensions.
    if (lists.empty()) return true;
    const ByteSpan list = record.Value(lists.front());
    if (!list.data) return true;
    const unsigned char* data = nullptr;
    const unsigned char* longest = nullptr;
    // One walk over the entries; GetAttrList's bounds, each entry read once.
    for (size_t at = 0; list.size - at >= kListEntryBytes;) {
        const ByteSpan e = list.Sub(at, kListEntryBytes);
        const uint16_t entryLength = ReadLe16(e, kEntryLength);
        const uint8_t nameLength = e.data[kEntryNameLength];
        const uint8_t nameOffset = e.data[kEntryNameOffset];
        // A zero entry length would never advance; a name offset inside the fixed part or a name
        // running past the list also ends the walk.
        if (entryLength == 0 || nameOffset < kListEntryBytes || list.size - at < nameOffset + 2u * nameLength) break;
        const uint32_t type = ReadLe32(e, 0);
        if (type == kNtfsData && !data && nameLength == 0 && ReadLe64(e, kEntryStartVcn) == 0) data = e.data;
        if (type == kNtfsFileName && (!longest || nameLength > longest[kEntryNameLength])) longest = e.data;
        at += entryLength;
    }
    // Both reads must succeed; a missing entry counts as success.
    return (!data || ExtensionDataBytes(data, out.dataBytes)) && (!longest || ExtensionFileName(longest, out.fileName));
}

bool CDRNtfsRecordReader::ExtensionDataBytes(const unsigned char* entry, uint64_t& bytes)
{
    const ByteSpan e(entry, kListEntryBytes);
    const uint64_t number = ReadLe64(e, kEntryReference) & kLow48;
    if (number >= m_recordCount) return true;
    // Failure here makes Read skip the record.
    if (!m_read(number, m_extension)) return false;
    CDRMftRecord extension(m_fileSystem, m_extension.data(), static_cast<unsigned>(m_extension.size()), true, false);
    // The size is taken only when the buffer passes the MFT record check, and only from the $DATA
    // with the list entry's attribute id.
    if (extension.bIsMftRecord()) bytes = UnnamedDataBytes(extension, ReadLe16(e, kEntryAttributeId));
    return true;
}

bool CDRNtfsRecordReader::ExtensionFileName(const unsigned char* entry, std::vector<unsigned char>& value)
{
    const ByteSpan e(entry, kListEntryBytes);
    const uint64_t number = ReadLe64(e, kEntryReference) & kLow48;
    if (number >= m_recordCount) return true;
    if (!m_read(number, m_extension)) return false;
    DRByteBuffer name;
    const int size = GetAttrData(m_fileSystem, kNtfsFileName, ReadLe16(e, kEntryAttributeId), ByteSpan(m_extension),
                                 m_bytesPerSector, name);
    // Only a positive size replaces the value; otherwise it stays empty and Read falls back to the
    // record's own first name.
    if (size > 0 && name) value.assign(name.get(), name.get() + size);
    return true;
}

}  // namespace NORV
