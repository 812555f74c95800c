// The file record object callers hold: a counted wrapper around a node record.
#pragma once

#include <string>

#include "Common/CDRReference.h"
#include "FileInfo/DRFileInfoAll.h"
#include "FileInfo/IDRFileInfo.h"

namespace NORV {

class CDRFileInfo : public IDRFileInfo, public CDRReference {
public:
    // Wraps `node` (which may be null when its allocation failed).
    explicit CDRFileInfo(DR_FILE_INFO_ALL* node);
    ~CDRFileInfo() override;

    void* GetInterface(const char* name) override;

    int GetFileInfo(void* info, int size) override;
    int SetFileInfo(const void* info, int size) override;
    int GetFileName(void* buffer, int size) override;
    int SetFileName(const void* name, int size) override;
    // FileID and ParentID of a new node record start as kDRNoId, not 0.
    unsigned long long GetFileID() override;
    unsigned long long GetParentID() override;
    unsigned long long GetCopyID() override;
    // The shared basic information's own DecCopy stops at 0 and frees nothing; only its DropShare
    // reports the step from 1 to 0 after which the information is deleted.
    void AddCopy() override;
    void DecCopy() override;
    void SetFileID(unsigned long long id) override;
    void SetParentID(unsigned long long id) override;
    void SetCopyID(IDRUnknown* manager, unsigned long long id) override;
    unsigned long long GetFilePosition() override;
    unsigned long long GetFileIndex() override;
    unsigned long long GetParentPosition() override;
    unsigned long long GetFileSize() override;
    unsigned long long GetModifyTime() override;
    unsigned long long GetCreateTime() override;
    unsigned long long GetAccessTime() override;
    // FileAttr and FilePositionType are 8-bit fields and FileType is a 7-bit one;
    // DR_FILE_BASIC_INFO::Set keeps only the bits that fit, so a FileType of 200 reads back as 72.
    unsigned long long GetFileAttr() override;
    unsigned long long GetFileType() override;
    unsigned long long GetIsFileDeleted() override;
    unsigned long long GetIsOriginDeleted() override;
    unsigned long long GetFilePositionType() override;
    unsigned long long GetFileNameCodeType() override;
    unsigned long long GetFileNameSize() override;
    // eDRNodeFlag has a bit for each of these six states and DRBasicField has none, so they belong
    // to the node record, not to the basic information it may share.
    int IsFileStatSelfChecked() override;
    int IsFileStatChildrenAllChecked() override;
    int IsFileStatChildrenPartyChecked() override;
    int IsFileStatReady() override;
    int IsFileStatChangging() override;
    int IsFileStatChanged() override;
    // IsUnknownName and IsReNamed are one-bit fields in word 1 of the shared basic information.
    int IsUnknownName() override;
    int IsReNamed() override;
    // Positions and the index are 48-bit fields that a new basic information sets to kDRNone48.
    void SetFilePosition(unsigned long long value) override;
    void SetFileIndex(unsigned long long value) override;
    void SetParentPosition(unsigned long long value) override;
    void SetFileSize(unsigned long long value) override;
    // Each time fills a whole 64-bit word, so no value is cut.
    void SetModifyTime(unsigned long long value) override;
    void SetCreateTime(unsigned long long value) override;
    void SetAccessTime(unsigned long long value) override;
    void SetFileAttr(unsigned long long value) override;
    void SetFileType(unsigned long long value) override;
    void SetIsFileDeleted(unsigned long long value) override;
    void SetIsOriginDeleted(int value) override;
    void SetFilePositionType(unsigned long long value) override;
    void SetFileNameCodeType(unsigned long long value) override;
    void SetIsFileStatSelfChecked(int value) override;
    void SetIsFileStatChildrenAllChecked(int value) override;
    void SetIsFileStatChildrenPartyChecked(int value) override;
    void SetIsFileStatReady(int value) override;
    void SetIsFileStatChangging(int value) override;
    void SetIsFileStatChanged(int value) override;
    void SetIsUnknownName(int value) override;
    void SetIsReNamed(int value) override;
    // The basic information's GetCustomData returns -1 for a null buffer and the stored size when
    // `size` is too small, with a negative size counting as too small; it returns 0 after copying.
    int GetCustomData(void* buffer, int size) override;
    int GetCustomSize() override;
    int SetCustomData(const void* data, int size) override;
    void CopyFileInfo(IDRFileInfo* other) override;
    int IsFolder() override;
    bool IsSameName(IDRFileInfo* other) override;
    DR_FILE_INFO_ALL* GetAllFileInfo(int hold) override;
    void SetFileNameSize(unsigned long long value) override;
    tagRecordDigest GetRecordDigest() override;
    void SetRecordDigest(const tagRecordDigest& digest) override;

    // The name as wide characters; size in bytes: 0 when copied (terminator
    // only when there is room), the needed size when too small, -1 for null.
    int GetFileNameW(wchar_t* buffer, int size);
    // The name read under the busy flag; empty without one.
    std::string GetSelfFileName();
    std::wstring GetSelfFileNameW();

private:
    // DR_FILE_INFO_ALL starts its BasicInfo pointer at null, so a node need not have basic
    // information.
    DR_FILE_BASIC_INFO* Basic() const;
    uint64_t GetField(tagDRBasicField field, uint64_t missing) const;
    void SetField(tagDRBasicField field, uint64_t value);
    int GetNodeFlag(uint32_t flag) const;
    void SetNodeFlag(uint32_t flag, int value);

    // Several wrappers may hold one node; its ReleaseWrapper returns true only for the last
    // wrapper, and only once the data manager's hold is also gone.
    DR_FILE_INFO_ALL* m_node;
};

}  // namespace NORV
