/*
 * Implements the packed basic information of a file record and a process-wide count of name-buffer
 * bytes. Scalar fields sit in seven atomic 64-bit words and change by compare-and-swap, so fields
 * sharing a word keep each other's updates. The name and custom-data buffers change only under the
 * busy bit in word 1, which CBusyScope takes with test-and-set. Names are stored as UTF-8 or wide
 * characters, whichever SetName finds shorter, and each reader converts to its form.
 */
#include "FileInfo/DRFileBasicInfo.h"

#include <climits>
#include <cstring>

#include "FileInfo/IDRFileInfo.h"
#include "TarskBased/TarskTime.h"
#include "TarskBased/TarskUtf8.h"

namespace NORV {

namespace {

// Rises by each name buffer's m_nameBufferSize when it is allocated and falls by the same amount
// when it is freed, so the extra terminator byte is never counted.
std::atomic<long long> g_strAllMem{0};

constexpr uint64_t MaskOf(tagDRBasicField field)
{
    // For FileNameCodeType {1, 48, 4}, low is 0xF and the mask is 0xF << 48; a width of 64 takes
    // all bits, because shifting 1 by 64 is undefined.
    const uint64_t low = field.width >= 64 ? ~uint64_t(0) : (uint64_t(1) << field.width) - 1;
    return low << field.shift;
}

constexpr uint64_t kBusyBit = MaskOf(DRBasicField::Busy);

// A zero-filled buffer of size + 1 bytes, so the stored bytes are always
// followed by a terminator; null when it cannot be allocated.
DRByteBuffer CreateZeroedBuffer(size_t size)
{
    // The extra terminator byte must still fit the int that CreateByteBuffer takes.
    if (size >= static_cast<size_t>(INT_MAX)) return nullptr;
    DRByteBuffer buffer = CreateByteBuffer(static_cast<int>(size + 1));
    if (buffer) std::memset(buffer.get(), 0, size + 1);
    return buffer;
}

}  // namespace

std::wstring WideFromBytes(const void* bytes, size_t byteCount)
{
    const unsigned char* in = static_cast<const unsigned char*>(bytes);
    std::wstring wide;
    // A trailing partial character is dropped: 7 bytes with a 4-byte wchar_t give at most one
    // character.
    for (size_t i = 0; i + sizeof(wchar_t) <= byteCount; i += sizeof(wchar_t)) {
        wchar_t c;
        std::memcpy(&c, in + i, sizeof(c));
        if (c == 0) break;
        wide.push_back(c);
    }
    return wide;
}

long long GetFileNameBufferBytes() { return g_strAllMem.load(std::memory_order_relaxed); }

// Holds the busy flag: an indivisible test-and-set, and a 1 ms sleep while
// another thread holds it.
class DR_FILE_BASIC_INFO::CBusyScope {
public:
    explicit CBusyScope(DR_FILE_BASIC_INFO& info) : m_word(info.m_words[DRBasicField::Busy.word])
    {
        while (m_word.fetch_or(kBusyBit, std::memory_order_acquire) & kBusyBit) TarskBased_Sleep(1);
    }
    ~CBusyScope() { m_word.fetch_and(~kBusyBit, std::memory_order_release); }
    CBusyScope(const CBusyScope&) = delete;
    CBusyScope& operator=(const CBusyScope&) = delete;

private:
    std::atomic<uint64_t>& m_word;
};

DR_FILE_BASIC_INFO::DR_FILE_BASIC_INFO(unsigned long long fileType)
{
    // Set merges a field into the bits already there, so every word is zeroed before the defaults
    // go in.
    for (std::atomic<uint64_t>& word : m_words) word.store(0, std::memory_order_relaxed);
    Set(DRBasicField::FileIndex, kDRNone48);
    Set(DRBasicField::FilePosition, kDRNone48);
    Set(DRBasicField::ParentPosition, kDRNone48);
    Set(DRBasicField::FileNameCodeType, kDRFileNameUtf8);
    Set(DRBasicField::FileType, fileType);
}

DR_FILE_BASIC_INFO::~DR_FILE_BASIC_INFO()
{
    // Nothing else can hold the information now: no busy flag is needed.
    if (m_name) g_strAllMem.fetch_sub(m_nameBufferSize, std::memory_order_relaxed);
}

uint64_t DR_FILE_BASIC_INFO::Get(tagDRBasicField field) const
{
    return (m_words[field.word].load(std::memory_order_acquire) & MaskOf(field)) >> field.shift;
}

void DR_FILE_BASIC_INFO::Set(tagDRBasicField field, uint64_t value)
{
    const uint64_t mask = MaskOf(field);
    std::atomic<uint64_t>& word = m_words[field.word];
    uint64_t old = word.load(std::memory_order_relaxed);
    // The value is masked after shifting, so high bits cannot spill into the next field: FileAttr
    // given 0x1FF stores 0xFF and leaves FilePositionType alone. A failed exchange reloads old,
    // and the merge is rebuilt.
    while (!word.compare_exchange_weak(old, (old & ~mask) | ((value << field.shift) & mask), std::memory_order_acq_rel,
                                       std::memory_order_relaxed)) {}
}

tagRecordDigest DR_FILE_BASIC_INFO::GetRecordDigest() const
{
    tagRecordDigest digest;
    // This acquire load of the length pairs with SetRecordDigest's release store of it, so a
    // reader that sees a new length also sees the hash and offset stored before it.
    digest.lengthBytes = m_recordBytes.load(std::memory_order_acquire);
    digest.hash = m_recordHash.load(std::memory_order_relaxed);
    digest.offsetBytes = m_recordOffset.load(std::memory_order_relaxed);
    return digest;
}

void DR_FILE_BASIC_INFO::SetRecordDigest(const tagRecordDigest& digest)
{
    m_recordHash.store(digest.hash, std::memory_order_relaxed);
    m_recordOffset.store(digest.offsetBytes, std::memory_order_relaxed);
    m_recordBytes.store(digest.lengthBytes, std::memory_order_release);
}

void DR_FILE_BASIC_INFO::DecCopy()
{
    uint32_t count = m_copyCount.load(std::memory_order_relaxed);
    while (count > 0 && !m_copyCount.compare_exchange_weak(count, count - 1, std::memory_order_acq_rel)) {}
}

bool DR_FILE_BASIC_INFO::DropShare()
{
    // Only the step from 1 to 0 frees: a count that DecCopy already took to
    // 0 must not free the information a second time.
    uint32_t count = m_copyCount.load(std::memory_order_relaxed);
    while (count > 0) {
        // A failed exchange reloads count; after a success, count still holds the value before the
        // decrement, so 1 means this call took the last share.
        if (m_copyCount.compare_exchange_weak(count, count - 1, std::memory_order_acq_rel)) return count == 1;
    }
    return false;
}

std::string DR_FILE_BASIC_INFO::GetNameUtf8()
{
    CBusyScope busy(*this);
    if (!m_name) return std::string();
    const char* bytes = reinterpret_cast<const char*>(m_name.get());
    if (Get(DRBasicField::FileNameCodeType) != kDRFileNameWide) {
        return std::string(bytes, strnlen(bytes, m_nameBufferSize));
    }
    // A wide buffer ends in a zero character and then the extra byte. With a 4-byte wchar_t, a
    // 3-character name has a 16-byte buffer; 17 bytes are passed, and the fourth character read is
    // zero.
    return TarskBased::wide_to_utf8(WideFromBytes(bytes, size_t(m_nameBufferSize) + 1).c_str());
}

std::wstring DR_FILE_BASIC_INFO::GetNameWide()
{
    CBusyScope busy(*this);
    if (!m_name) return std::wstring();
    const char* bytes = reinterpret_cast<const char*>(m_name.get());
    if (Get(DRBasicField::FileNameCodeType) == kDRFileNameUtf8) return TarskBased::utf8_to_wide(bytes);
    return WideFromBytes(bytes, size_t(m_nameBufferSize) + 1);
}

bool DR_FILE_BASIC_INFO::SetName(const char* utf8)
{
    const size_t utf8Bytes = std::strlen(utf8);
    const std::wstring wide = TarskBased::utf8_to_wide(utf8);
    // The wide form is shorter only when decoding stopped at bytes that are
    // not UTF-8; what decoded before them is then kept.
    const size_t wideBytes = wide.size() * sizeof(wchar_t);
    // Example: a 10-byte ASCII name decodes to 10 characters, at least 20 bytes wide, so the UTF-8
    // form is stored.
    if (wideBytes + sizeof(wchar_t) < utf8Bytes) {
        return SetStoredName(reinterpret_cast<const unsigned char*>(wide.data()), static_cast<uint32_t>(wideBytes),
                             kDRFileNameWide);
    }
    if (utf8Bytes > UINT32_MAX - sizeof(wchar_t)) return false;
    return SetStoredName(reinterpret_cast<const unsigned char*>(utf8), static_cast<uint32_t>(utf8Bytes),
                         kDRFileNameUtf8);
}

bool DR_FILE_BASIC_INFO::SetStoredName(const unsigned char* bytes, uint32_t size, unsigned codeType)
{
    // A wide name keeps room for its terminating zero character.
    const uint32_t bufferSize = codeType == kDRFileNameWide ? size + sizeof(wchar_t) : size;
    CBusyScope busy(*this);
    // A buffer of the same length is reused; a buffer of any other length is freed and allocated
    // anew.
    if (m_name && m_nameBufferSize != bufferSize) FreeNameLocked();
    if (!m_name) {
        m_name = CreateZeroedBuffer(bufferSize);
        if (!m_name) return false;
        m_nameBufferSize = bufferSize;
        g_strAllMem.fetch_add(bufferSize, std::memory_order_relaxed);
    }
    std::memcpy(m_name.get(), bytes, size);
    // A reused buffer may hold a longer name of the other form behind the new one.
    std::memset(m_name.get() + size, 0, size_t(bufferSize) + 1 - size);
    m_nameSize.store(size, std::memory_order_release);
    Set(DRBasicField::FileNameCodeType, codeType);
    return true;
}

void DR_FILE_BASIC_INFO::SetNameSize(uint64_t size)
{
    m_nameSize.store(size > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(size), std::memory_order_release);
}

void DR_FILE_BASIC_INFO::FreeNameLocked()
{
    m_name.reset();
    g_strAllMem.fetch_sub(m_nameBufferSize, std::memory_order_relaxed);
    m_nameBufferSize = 0;
    m_nameSize.store(0, std::memory_order_release);
}

int DR_FILE_BASIC_INFO::GetCustomData(void* buffer, int size)
{
    if (!buffer) return -1;
    CBusyScope busy(*this);
    const uint32_t stored = m_customSize.load(std::memory_order_relaxed);
    // A negative size counts as too small: with 16 bytes stored, a size of 8 or -1 returns 16 and
    // copies nothing.
    if (size < 0 || static_cast<uint32_t>(size) < stored) return static_cast<int>(stored);
    if (stored > 0) std::memcpy(buffer, m_custom.get(), stored);
    return 0;
}

bool DR_FILE_BASIC_INFO::SetCustomData(const void* data, int size)
{
    CBusyScope busy(*this);
    // The size is zeroed before allocating, so a failed allocation leaves a record with no custom
    // data rather than a stale size.
    if (!m_custom || m_customSize.load(std::memory_order_relaxed) != static_cast<uint32_t>(size)) {
        m_custom.reset();
        m_customSize.store(0, std::memory_order_release);
        m_custom = CreateByteBuffer(size);
        if (!m_custom) return false;
    }
    std::memcpy(m_custom.get(), data, static_cast<size_t>(size));
    m_customSize.store(static_cast<uint32_t>(size), std::memory_order_release);
    return true;
}

}  // namespace NORV
