// The file record: every file, folder, file-system root and carved file the
// engine finds is handed around as one IDRFileInfo.
#pragma once

#include <cstdint>

#include "DataRecoveryCommon/IDRUnknown.h"
#include "FileInfo/DRRecordDigest.h"

namespace NORV {

struct DR_FILE_INFO_ALL;

// File-type codes (7 bits). IsFolder is true for every code but the file and
// carved codes, so an undecided record counts as a folder.
enum eDRFileType : int {
    kDRFileTypeUndecided = 0,
    kDRFileTypeFile = 1,
    kDRFileTypeFile2 = 2,
    kDRFileTypeFolder = 3,
    kDRFileTypeFolder2 = 4,
    kDRFileTypeDevice = 8,
    kDRFileTypeFileSystemRoot = 9,
    kDRFileTypeDesktop = 10,
    kDRFileTypeRecycleBin = 11,
    kDRFileTypeCarvedFirst = 20,
    kDRFileTypeCarvedLast = 22,
    kDRFileTypeCarved = 22,  // what the signature parsers create
};

// Name storage forms (FileNameCodeType).
enum eDRFileNameCode : int {
    kDRFileNameUtf8 = 1,
    kDRFileNameWide = 2,  // 32-bit wchar_t per character
};

// "None" for the 48-bit positions, indexes and sizes.
inline constexpr uint64_t kDRNone48 = (uint64_t(1) << 48) - 1;
// "Not filed" for ids.
inline constexpr uint64_t kDRNoId = ~uint64_t(0);

// The 64-byte exchange form, little-endian, copied whole by GetFileInfo and
// SetFileInfo. The 48-bit fields keep their bits 48-63 zero on output.
struct DR_FILE_INFORMATION {
    uint64_t FileIndex;
    uint64_t FileSize;
    uint64_t FilePosition;
    uint64_t ParentPosition;
    uint64_t ModifyTime;
    uint64_t CreateTime;
    uint64_t AccessTime;
    uint64_t Flags;  // fields below, bit 0 = least significant bit of byte 56
};
static_assert(sizeof(DR_FILE_INFORMATION) == 64, "the exchange form is 64 bytes");

// One field of the exchange form's flags word.
struct tagDRInfoFlag {
    unsigned shift;
    unsigned width;
};

namespace DRInfoFlag {
inline constexpr tagDRInfoFlag CopyCount{0, 11};  // capped at 2047 on output
// bit 11 is not used: GetFileInfo leaves it as the caller's buffer had it
inline constexpr tagDRInfoFlag FileNameCodeType{12, 4};
inline constexpr tagDRInfoFlag CustomSize{16, 10};  // capped at 1023 on output
inline constexpr tagDRInfoFlag ReservedFlagA{26, 1};
inline constexpr tagDRInfoFlag IsOriginDeleted{27, 1};
inline constexpr tagDRInfoFlag IsFileDeleted{28, 1};
inline constexpr tagDRInfoFlag IsUnknownName{29, 1};
inline constexpr tagDRInfoFlag ReservedFlagB{30, 1};
inline constexpr tagDRInfoFlag Busy{31, 1};
inline constexpr tagDRInfoFlag FilePositionType{32, 8};
inline constexpr tagDRInfoFlag FileAttr{40, 8};
inline constexpr tagDRInfoFlag FileNameSize{48, 9};  // capped at 511 on output
inline constexpr tagDRInfoFlag FileType{57, 7};
}  // namespace DRInfoFlag

inline uint64_t GetInfoFlag(uint64_t flags, tagDRInfoFlag field)
{
    return (flags >> field.shift) & ((uint64_t(1) << field.width) - 1);
}

inline void SetInfoFlag(uint64_t& flags, tagDRInfoFlag field, uint64_t value)
{
    const uint64_t mask = ((uint64_t(1) << field.width) - 1) << field.shift;
    flags = (flags & ~mask) | ((value << field.shift) & mask);
}

class IDRFileInfo : public IDRUnknown {
public:
    // Exchange form: -1 for a null buffer or a record without information;
    // the needed size (64) when size is smaller; else 0.
    virtual int GetFileInfo(void* info, int size) = 0;
    // Takes the exchange form over, except Busy, CopyCount, FileNameSize and
    // CustomSize, which describe the record's own buffers and sharing.
    virtual int SetFileInfo(const void* info, int size) = 0;
    // The name as UTF-8 (or as wide characters when it is stored wide):
    // 0 when copied (terminator only when there is room), the needed size
    // when the buffer is too small, -1 for a null buffer.
    virtual int GetFileName(void* buffer, int size) = 0;
    // name: NUL-terminated UTF-8; size is not used.
    virtual int SetFileName(const void* name, int size) = 0;
    virtual unsigned long long GetFileID() = 0;
    virtual unsigned long long GetParentID() = 0;
    // Identity of the basic information: equal for records that share it.
    virtual unsigned long long GetCopyID() = 0;
    virtual void AddCopy() = 0;
    virtual void DecCopy() = 0;
    virtual void SetFileID(unsigned long long id) = 0;
    virtual void SetParentID(unsigned long long id) = 0;
    // Makes this record share the basic information of record `id` of the
    // data manager `manager`.
    virtual void SetCopyID(IDRUnknown* manager, unsigned long long id) = 0;
    virtual unsigned long long GetFilePosition() = 0;
    virtual unsigned long long GetFileIndex() = 0;
    virtual unsigned long long GetParentPosition() = 0;
    virtual unsigned long long GetFileSize() = 0;
    virtual unsigned long long GetModifyTime() = 0;
    virtual unsigned long long GetCreateTime() = 0;
    virtual unsigned long long GetAccessTime() = 0;
    virtual unsigned long long GetFileAttr() = 0;
    virtual unsigned long long GetFileType() = 0;
    virtual unsigned long long GetIsFileDeleted() = 0;
    virtual unsigned long long GetIsOriginDeleted() = 0;
    virtual unsigned long long GetFilePositionType() = 0;
    virtual unsigned long long GetFileNameCodeType() = 0;
    virtual unsigned long long GetFileNameSize() = 0;
    virtual int IsFileStatSelfChecked() = 0;
    virtual int IsFileStatChildrenAllChecked() = 0;
    virtual int IsFileStatChildrenPartyChecked() = 0;
    virtual int IsFileStatReady() = 0;
    virtual int IsFileStatChangging() = 0;
    virtual int IsFileStatChanged() = 0;
    virtual int IsUnknownName() = 0;
    virtual int IsReNamed() = 0;
    virtual void SetFilePosition(unsigned long long value) = 0;
    virtual void SetFileIndex(unsigned long long value) = 0;
    virtual void SetParentPosition(unsigned long long value) = 0;
    virtual void SetFileSize(unsigned long long value) = 0;
    virtual void SetModifyTime(unsigned long long value) = 0;
    virtual void SetCreateTime(unsigned long long value) = 0;
    virtual void SetAccessTime(unsigned long long value) = 0;
    virtual void SetFileAttr(unsigned long long value) = 0;
    virtual void SetFileType(unsigned long long value) = 0;
    virtual void SetIsFileDeleted(unsigned long long value) = 0;
    virtual void SetIsOriginDeleted(int value) = 0;
    virtual void SetFilePositionType(unsigned long long value) = 0;
    virtual void SetFileNameCodeType(unsigned long long value) = 0;
    virtual void SetIsFileStatSelfChecked(int value) = 0;
    virtual void SetIsFileStatChildrenAllChecked(int value) = 0;
    virtual void SetIsFileStatChildrenPartyChecked(int value) = 0;
    virtual void SetIsFileStatReady(int value) = 0;
    virtual void SetIsFileStatChangging(int value) = 0;
    virtual void SetIsFileStatChanged(int value) = 0;
    virtual void SetIsUnknownName(int value) = 0;
    virtual void SetIsReNamed(int value) = 0;
    // -1 for a null buffer or no record; CustomSize when size is smaller; else 0.
    virtual int GetCustomData(void* buffer, int size) = 0;
    virtual int GetCustomSize() = 0;
    virtual int SetCustomData(const void* data, int size) = 0;
    // Gives this record basic information of its own, equal to other's.
    virtual void CopyFileInfo(IDRFileInfo* other) = 0;
    // 1 or 0 by the file type; -1 without basic information.
    virtual int IsFolder() = 0;
    // Exact, case-sensitive comparison of the two names.
    virtual bool IsSameName(IDRFileInfo* other) = 0;
    // Marks the node record as held by the data manager (lowest bit of hold)
    // and returns it.
    virtual DR_FILE_INFO_ALL* GetAllFileInfo(int hold) = 0;

protected:
    ~IDRFileInfo() override = default;

public:
    virtual void SetFileNameSize(unsigned long long value) = 0;
    // The digest of the file-system record the scan read for the file; a
    // length of 0 when none was kept.
    virtual tagRecordDigest GetRecordDigest() = 0;
    virtual void SetRecordDigest(const tagRecordDigest& digest) = 0;
};

// Carved files have no directory: consumers treat 20 to 22 as one range.
inline bool IsCarvedFileType(unsigned long long type)
{
    return type >= kDRFileTypeCarvedFirst && type <= kDRFileTypeCarvedLast;
}

// A new record of the given type (low 7 bits), one reference; null when it
// cannot be allocated.
extern "C" IDRFileInfo* CreateFileInfo(int type);
// A new record over an existing node record (data manager entries); null for
// a null node.
extern "C" IDRFileInfo* CreateFileInfoFromAll(int type, DR_FILE_INFO_ALL* node);
// Live records; *bytes receives the name-buffer byte count.
extern "C" long long GetFileInfoNum(unsigned long long* bytes);

}  // namespace NORV
