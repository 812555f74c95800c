// The basic information of a file record: packed fields, the name and custom
// data buffers, and the count of node records that share it. One exists for
// every entry a scan files, so the fields are packed into 64-bit words.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "Common/DRByteBuffer.h"
#include "FileInfo/DRRecordDigest.h"

namespace NORV {

// A packed field: its word, lowest bit and width.
struct tagDRBasicField {
    uint8_t word;
    uint8_t shift;
    uint8_t width;
};

namespace DRBasicField {
inline constexpr tagDRBasicField FileIndex{0, 0, 48};
inline constexpr tagDRBasicField FileAttr{0, 48, 8};
inline constexpr tagDRBasicField FilePositionType{0, 56, 8};
inline constexpr tagDRBasicField FileSize{1, 0, 48};
inline constexpr tagDRBasicField FileNameCodeType{1, 48, 4};
inline constexpr tagDRBasicField IsOriginDeleted{1, 52, 1};
inline constexpr tagDRBasicField IsFileDeleted{1, 53, 1};
inline constexpr tagDRBasicField IsUnknownName{1, 54, 1};
inline constexpr tagDRBasicField ReservedFlagA{1, 55, 1};
inline constexpr tagDRBasicField ReservedFlagB{1, 56, 1};
inline constexpr tagDRBasicField IsReNamed{1, 57, 1};
inline constexpr tagDRBasicField Busy{1, 58, 1};
inline constexpr tagDRBasicField FilePosition{2, 0, 48};
inline constexpr tagDRBasicField FileType{2, 48, 7};
inline constexpr tagDRBasicField ParentPosition{3, 0, 48};
inline constexpr tagDRBasicField ModifyTime{4, 0, 64};
inline constexpr tagDRBasicField CreateTime{5, 0, 64};
inline constexpr tagDRBasicField AccessTime{6, 0, 64};
}  // namespace DRBasicField

class DR_FILE_BASIC_INFO {
public:
    // Defaults of a new record: positions and index "none", UTF-8 names,
    // one share, the low 7 bits of fileType.
    explicit DR_FILE_BASIC_INFO(unsigned long long fileType);
    ~DR_FILE_BASIC_INFO();
    DR_FILE_BASIC_INFO(const DR_FILE_BASIC_INFO&) = delete;
    DR_FILE_BASIC_INFO& operator=(const DR_FILE_BASIC_INFO&) = delete;

    // Every update changes its field in one indivisible step, so fields that
    // share a word never lose each other's changes.
    uint64_t Get(tagDRBasicField field) const;
    void Set(tagDRBasicField field, uint64_t value);

    // How many node records share this information; full width.
    uint32_t GetCopyCount() const { return m_copyCount.load(std::memory_order_acquire); }
    void AddShare() { m_copyCount.fetch_add(1, std::memory_order_acq_rel); }
    // Lowers the count without freeing anything; stays at 0.
    void DecCopy();
    // Gives one share back; true when it was the last one and the caller
    // deletes the information.
    bool DropShare();

    // Name, read under the busy flag. Empty without a name.
    std::string GetNameUtf8();
    std::wstring GetNameWide();
    // Stores a UTF-8 name in the shorter of its UTF-8 and wide forms; false
    // when the buffer cannot be allocated (the record then has no name).
    bool SetName(const char* utf8);
    // Stores `size` bytes of a name already in its stored form.
    bool SetStoredName(const unsigned char* bytes, uint32_t size, unsigned codeType);
    uint64_t GetNameSize() const { return m_nameSize.load(std::memory_order_acquire); }
    // Only the recorded size changes; the buffer keeps its own length.
    void SetNameSize(uint64_t size);

    // Custom data, under the busy flag: -1 for a null buffer; the size when
    // `size` is smaller; else 0 after copying.
    int GetCustomData(void* buffer, int size);
    // false when the buffer cannot be allocated (no custom data remains).
    bool SetCustomData(const void* data, int size);
    uint32_t GetCustomSize() const { return m_customSize.load(std::memory_order_acquire); }

    // Kept by the scan that filed the record, read by the copies.
    tagRecordDigest GetRecordDigest() const;
    void SetRecordDigest(const tagRecordDigest& digest);

private:
    class CBusyScope;
    void FreeNameLocked();

    std::atomic<uint64_t> m_words[7];
    std::atomic<uint32_t> m_copyCount{1};
    std::atomic<uint32_t> m_nameSize{0};     // FileNameSize as recorded
    std::atomic<uint32_t> m_customSize{0};   // CustomSize
    std::atomic<uint32_t> m_recordBytes{0};  // the digest's length, stored last
    std::atomic<uint64_t> m_recordHash{0};
    std::atomic<uint64_t> m_recordOffset{0};
    uint32_t m_nameBufferSize = 0;  // stored length, without the terminator
    DRByteBuffer m_name;            // m_nameBufferSize + 1 bytes, zero-terminated
    DRByteBuffer m_custom;          // m_customSize bytes
};

// The wide characters held in byteCount bytes: whole characters only, up to
// the first zero character. The bytes need no alignment.
std::wstring WideFromBytes(const void* bytes, size_t byteCount);

// Bytes of name buffers SetName and SetStoredName allocated less those they freed.
long long GetFileNameBufferBytes();

}  // namespace NORV
