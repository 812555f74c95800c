/*
 * Wraps a file record node for the IDRFileInfo interface: each CDRFileInfo is one wrapper counted
 * on its node, and the node points at basic information that records made copies share through a
 * share count. Field getters and setters read or write that shared basic information, so a change
 * through one copy shows in all; state flags live on the node itself and stay each record's own.
 * GetFileInfo and SetFileInfo move fields through a fixed little-endian exchange form of eight
 * 64-bit words, packing the smaller fields into its Flags word. SetCopyID makes a node share
 * another record's information; CopyFileInfo gives it a private copy instead.
 */
#include "FileInfo/CDRFileInfo.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "ByteSpan.h"
#include "Common/CDRRefPtr.h"
#include "DataManager/IDRDataManager.h"
#include "TarskBased/TarskGuard.h"
#include "TarskBased/TarskUtf8.h"

namespace NORV {

namespace {

// Live wrappers, reported by GetFileInfoNum; relaxed order is enough for a tally.
std::atomic<long long> g_fileInfoNum{0};

// Decode and encode touch bytes 0 to 63 of a buffer this size, eight words of eight bytes.
constexpr int kExchangeSize = sizeof(DR_FILE_INFORMATION);
// The only bit of Flags that GetFileInfo keeps from the caller's buffer; every other bit is taken
// from the record.
constexpr uint64_t kUnusedFlagBit = uint64_t(1) << 11;

uint64_t CapTo(uint64_t value, tagDRInfoFlag field)
{
    // Clamps to the largest value the field's width holds: a field of width 4 given 20 stores 15.
    return std::min<uint64_t>(value, (uint64_t(1) << field.width) - 1);
}

// The exchange form travels as little-endian bytes whatever the host order.
DR_FILE_INFORMATION DecodeExchange(const void* bytes)
{
    const ByteSpan in(static_cast<const uint8_t*>(bytes), kExchangeSize);
    // Word i comes from bytes 8i to 8i+7, low byte first, whatever the host's byte order.
    return {ReadLe64(in, 0),  ReadLe64(in, 8),  ReadLe64(in, 16), ReadLe64(in, 24),
            ReadLe64(in, 32), ReadLe64(in, 40), ReadLe64(in, 48), ReadLe64(in, 56)};
}

void EncodeExchange(const DR_FILE_INFORMATION& info, void* bytes)
{
    const uint64_t words[8] = {info.FileIndex,  info.FileSize,   info.FilePosition, info.ParentPosition,
                               info.ModifyTime, info.CreateTime, info.AccessTime,   info.Flags};
    unsigned char* out = static_cast<unsigned char*>(bytes);
    for (int w = 0; w < 8; ++w) {
        // Byte b of word w goes to offset w*8+b, low byte first: a FileIndex of 0x0102 writes 02
        // 01 then six zero bytes.
        for (int b = 0; b < 8; ++b) out[w * 8 + b] = static_cast<unsigned char>(words[w] >> (8 * b));
    }
}

DR_FILE_INFORMATION ReadExchange(DR_FILE_BASIC_INFO& basic, uint64_t keptFlags)
{
    DR_FILE_INFORMATION info{};
    info.FileIndex = basic.Get(DRBasicField::FileIndex);
    info.FileSize = basic.Get(DRBasicField::FileSize);
    info.FilePosition = basic.Get(DRBasicField::FilePosition);
    info.ParentPosition = basic.Get(DRBasicField::ParentPosition);
    info.ModifyTime = basic.Get(DRBasicField::ModifyTime);
    info.CreateTime = basic.Get(DRBasicField::CreateTime);
    info.AccessTime = basic.Get(DRBasicField::AccessTime);
    // Flags start from the caller's bit 11 alone; each field below is packed in on top of it.
    uint64_t flags = keptFlags & kUnusedFlagBit;
    // The counters and sizes are wider inside than their exchange fields.
    SetInfoFlag(flags, DRInfoFlag::CopyCount, CapTo(basic.GetCopyCount(), DRInfoFlag::CopyCount));
    SetInfoFlag(flags, DRInfoFlag::FileNameCodeType, basic.Get(DRBasicField::FileNameCodeType));
    SetInfoFlag(flags, DRInfoFlag::CustomSize, CapTo(basic.GetCustomSize(), DRInfoFlag::CustomSize));
    SetInfoFlag(flags, DRInfoFlag::ReservedFlagA, basic.Get(DRBasicField::ReservedFlagA));
    SetInfoFlag(flags, DRInfoFlag::IsOriginDeleted, basic.Get(DRBasicField::IsOriginDeleted));
    SetInfoFlag(flags, DRInfoFlag::IsFileDeleted, basic.Get(DRBasicField::IsFileDeleted));
    SetInfoFlag(flags, DRInfoFlag::IsUnknownName, basic.Get(DRBasicField::IsUnknownName));
    SetInfoFlag(flags, DRInfoFlag::ReservedFlagB, basic.Get(DRBasicField::ReservedFlagB));
    SetInfoFlag(flags, DRInfoFlag::Busy, basic.Get(DRBasicField::Busy));
    SetInfoFlag(flags, DRInfoFlag::FilePositionType, basic.Get(DRBasicField::FilePositionType));
    SetInfoFlag(flags, DRInfoFlag::FileAttr, basic.Get(DRBasicField::FileAttr));
    SetInfoFlag(flags, DRInfoFlag::FileNameSize, CapTo(basic.GetNameSize(), DRInfoFlag::FileNameSize));
    SetInfoFlag(flags, DRInfoFlag::FileType, basic.Get(DRBasicField::FileType));
    info.Flags = flags;
    return info;
}

// Busy, CopyCount, FileNameSize and CustomSize describe the record's own
// buffers and sharing; taking them from outside would free shared
// information early or let a reader run past a buffer.
void WriteExchange(DR_FILE_BASIC_INFO& basic, const DR_FILE_INFORMATION& info)
{
    basic.Set(DRBasicField::FileIndex, info.FileIndex);
    basic.Set(DRBasicField::FileSize, info.FileSize);
    basic.Set(DRBasicField::FilePosition, info.FilePosition);
    basic.Set(DRBasicField::ParentPosition, info.ParentPosition);
    basic.Set(DRBasicField::ModifyTime, info.ModifyTime);
    basic.Set(DRBasicField::CreateTime, info.CreateTime);
    basic.Set(DRBasicField::AccessTime, info.AccessTime);
    // Flags are unpacked field by field, so bits outside the fields listed here have no effect on
    // the record.
    const uint64_t flags = info.Flags;
    basic.Set(DRBasicField::FileNameCodeType, GetInfoFlag(flags, DRInfoFlag::FileNameCodeType));
    basic.Set(DRBasicField::ReservedFlagA, GetInfoFlag(flags, DRInfoFlag::ReservedFlagA));
    basic.Set(DRBasicField::IsOriginDeleted, GetInfoFlag(flags, DRInfoFlag::IsOriginDeleted));
    basic.Set(DRBasicField::IsFileDeleted, GetInfoFlag(flags, DRInfoFlag::IsFileDeleted));
    basic.Set(DRBasicField::IsUnknownName, GetInfoFlag(flags, DRInfoFlag::IsUnknownName));
    basic.Set(DRBasicField::ReservedFlagB, GetInfoFlag(flags, DRInfoFlag::ReservedFlagB));
    basic.Set(DRBasicField::FilePositionType, GetInfoFlag(flags, DRInfoFlag::FilePositionType));
    basic.Set(DRBasicField::FileAttr, GetInfoFlag(flags, DRInfoFlag::FileAttr));
    basic.Set(DRBasicField::FileType, GetInfoFlag(flags, DRInfoFlag::FileType));
}

// Gives back a node record's share of its basic information, freeing the
// information with its last share.
void GiveBackShare(DR_FILE_INFO_ALL& node)
{
    // The node lets go of the pointer before it is freed; a second call finds null and does
    // nothing.
    DR_FILE_BASIC_INFO* basic = node.BasicInfo.exchange(nullptr, std::memory_order_acq_rel);
    // DropShare answers true for the last share, and only then is the information deleted.
    if (basic && basic->DropShare()) delete basic;
}

// One wrapper of the node record ends; the node goes with the last wrapper
// unless the data manager holds it.
void ReleaseWrapper(DR_FILE_INFO_ALL* node)
{
    if (!node->ReleaseWrapper()) return;
    // The node's share of the basic information is given back before the node itself goes.
    GiveBackShare(*node);
    delete node;
}

// The other record's name in UTF-8, read through its interface into a
// buffer sized by its FileNameSize; empty when it does not fit.
std::string NameOf(IDRFileInfo& other)
{
    // Room for the name plus one wchar_t terminator: a name size of 10 asks for 14 bytes where
    // wchar_t is 4 bytes.
    const uint64_t size = other.GetFileNameSize() + sizeof(wchar_t);
    // GetFileName takes its size as an int, so a longer buffer cannot be described to it.
    if (size > static_cast<uint64_t>(INT32_MAX)) return std::string();
    std::vector<char> buffer(size, 0);
    // A nonzero answer means the name failed or did not fit; an empty name answers 0 and leaves
    // the zeroed buffer, which reads as empty.
    if (other.GetFileName(buffer.data(), static_cast<int>(size)) != 0) return std::string();
    if (other.GetFileNameCodeType() == kDRFileNameWide) {
        return TarskBased::wide_to_utf8(WideFromBytes(buffer.data(), buffer.size()).c_str());
    }
    // A narrow name ends at its first zero byte or at the buffer's end.
    return std::string(buffer.data(), strnlen(buffer.data(), buffer.size()));
}

}  // namespace

CDRFileInfo::CDRFileInfo(DR_FILE_INFO_ALL* node) : m_node(node)
{
    // A null node is allowed; the wrapper then answers as a record without information.
    if (m_node) m_node->AddWrapper();
    // Counted even without a node, to match the decrement in the destructor.
    g_fileInfoNum.fetch_add(1, std::memory_order_relaxed);
}

CDRFileInfo::~CDRFileInfo()
{
    g_fileInfoNum.fetch_sub(1, std::memory_order_relaxed);
    if (m_node) ReleaseWrapper(m_node);
}

void* CDRFileInfo::GetInterface(const char* name)
{
    IDRFileInfo* self = this;
    return FindInterface(name, this, self, {{kIDRFileInfoInterface, self}});
}

DR_FILE_BASIC_INFO* CDRFileInfo::Basic() const
{
    // Acquire pairs with the release stores that publish new basic information in SetCopyID,
    // CopyFileInfo and CreateFileInfo.
    return m_node ? m_node->BasicInfo.load(std::memory_order_acquire) : nullptr;
}

uint64_t CDRFileInfo::GetField(tagDRBasicField field, uint64_t missing) const
{
    DR_FILE_BASIC_INFO* basic = Basic();
    // The missing value is chosen per getter: ids and positions answer kDRNoId, sizes, times and
    // flags answer 0.
    return basic ? basic->Get(field) : missing;
}

void CDRFileInfo::SetField(tagDRBasicField field, uint64_t value)
{
    if (DR_FILE_BASIC_INFO* basic = Basic()) basic->Set(field, value);
}

int CDRFileInfo::GetNodeFlag(uint32_t flag) const { return m_node && m_node->HasFlag(flag) ? 1 : 0; }

void CDRFileInfo::SetNodeFlag(uint32_t flag, int value)
{
    // Only the low bit of value sets or clears the flag.
    if (m_node) m_node->SetFlag(flag, (value & 1) != 0);
}

int CDRFileInfo::GetFileInfo(void* info, int size)
{
    if (!info) return -1;
    // A buffer too small is left untouched and the needed size is returned: a size of 10 answers
    // kExchangeSize.
    if (size < kExchangeSize) return kExchangeSize;
    DR_FILE_BASIC_INFO* basic = Basic();
    if (!basic) return -1;
    // The caller's buffer is read first, for its bit 11, and then overwritten whole.
    EncodeExchange(ReadExchange(*basic, DecodeExchange(info).Flags), info);
    return 0;
}

int CDRFileInfo::SetFileInfo(const void* info, int size)
{
    if (!info) return -1;
    if (size < kExchangeSize) return kExchangeSize;
    DR_FILE_BASIC_INFO* basic = Basic();
    if (!basic) return -1;
    // Only the fields WriteExchange takes reach the record; the rest of the buffer is ignored.
    WriteExchange(*basic, DecodeExchange(info));
    return 0;
}

int CDRFileInfo::GetFileName(void* buffer, int size)
{
    if (!buffer) return -1;
    DR_FILE_BASIC_INFO* basic = Basic();
    if (!basic) return -1;
    // A wide-coded name goes to GetFileNameW, and size is then counted in bytes.
    if (basic->Get(DRBasicField::FileNameCodeType) == kDRFileNameWide) {
        return GetFileNameW(static_cast<wchar_t*>(buffer), size);
    }
    const std::string name = basic->GetNameUtf8();
    const size_t length = name.size();
    // An empty name answers 0 without writing anything, not even a terminator.
    if (length == 0) return 0;
    // Too small, or negative, answers the length plus one: for "abc", a size of 2 answers 4, a
    // size of 3 gets the three bytes without a terminator, and 4 or more gets the terminator too.
    if (size < 0 || static_cast<size_t>(size) < length) return static_cast<int>(length + 1);
    std::memcpy(buffer, name.data(), length);
    if (static_cast<size_t>(size) > length) static_cast<char*>(buffer)[length] = '\0';
    return 0;
}

int CDRFileInfo::GetFileNameW(wchar_t* buffer, int size)
{
    if (!buffer) return -1;
    DR_FILE_BASIC_INFO* basic = Basic();
    if (!basic) return -1;
    const std::wstring name = basic->GetNameWide();
    const size_t bytes = name.size() * sizeof(wchar_t);
    if (bytes == 0) return 0;
    // Sizes are in bytes: three wide characters of 4 bytes need 12; a size below 12 answers 16, 12
    // to 15 gets the name without a terminator, and 16 or more gets one.
    if (size < 0 || static_cast<size_t>(size) < bytes) return static_cast<int>(bytes + sizeof(wchar_t));
    // The caller's buffer need not be aligned for wchar_t.
    unsigned char* out = reinterpret_cast<unsigned char*>(buffer);
    std::memcpy(out, name.data(), bytes);
    if (static_cast<size_t>(size) >= bytes + sizeof(wchar_t)) std::memset(out + bytes, 0, sizeof(wchar_t));
    return 0;
}

std::string CDRFileInfo::GetSelfFileName()
{
    DR_FILE_BASIC_INFO* basic = Basic();
    return basic ? basic->GetNameUtf8() : std::string();
}

std::wstring CDRFileInfo::GetSelfFileNameW()
{
    DR_FILE_BASIC_INFO* basic = Basic();
    return basic ? basic->GetNameWide() : std::wstring();
}

int CDRFileInfo::SetFileName(const void* name, int)
{
    DR_FILE_BASIC_INFO* basic = Basic();
    if (!name || !basic) return -1;
    // The length argument is not used; name is read as zero-terminated narrow text.
    return basic->SetName(static_cast<const char*>(name)) ? 0 : -1;
}

unsigned long long CDRFileInfo::GetFileID()
{
    // Ids sit on the node rather than in the shared information, so each record keeps its own.
    return m_node ? m_node->FileID.load(std::memory_order_acquire) : kDRNoId;
}

unsigned long long CDRFileInfo::GetParentID()
{
    return m_node ? m_node->ParentID.load(std::memory_order_acquire) : kDRNoId;
}

// The copy id is the address of the shared basic information: records sharing it answer the same
// id, and a record without information answers 0.
unsigned long long CDRFileInfo::GetCopyID() { return reinterpret_cast<uintptr_t>(Basic()); }

void CDRFileInfo::AddCopy()
{
    if (DR_FILE_BASIC_INFO* basic = Basic()) basic->AddShare();
}

void CDRFileInfo::DecCopy()
{
    if (DR_FILE_BASIC_INFO* basic = Basic()) basic->DecCopy();
}

void CDRFileInfo::SetFileID(unsigned long long id)
{
    if (m_node) m_node->FileID.store(id, std::memory_order_release);
}

void CDRFileInfo::SetParentID(unsigned long long id)
{
    if (m_node) m_node->ParentID.store(id, std::memory_order_release);
}

void CDRFileInfo::SetCopyID(IDRUnknown* manager, unsigned long long id)
{
    if (!m_node || !manager) return;
    // The manager has to answer the data manager interface; anything else leaves this record as it
    // is.
    auto* store = static_cast<IDRDataManager*>(manager->GetInterface(kIDRDataManagerInterface));
    if (!store) return;
    // Adopt releases the reference the lookup handed out once this call returns.
    CDRRefPtr<IDRFileInfo> other = CDRRefPtr<IDRFileInfo>::Adopt(store->GetFileInfo(static_cast<long long>(id)));
    // Only another CDRFileInfo has basic information that can be shared.
    CDRFileInfo* otherRecord = dynamic_cast<CDRFileInfo*>(other.Get());
    if (!otherRecord) return;
    DR_FILE_BASIC_INFO* shared = otherRecord->Basic();
    // Already sharing the same information leaves the record as it is, with the share counts
    // unchanged.
    if (!shared || shared == Basic()) return;
    shared->AddShare();
    // The node's old information loses this share and is freed if it was the last.
    GiveBackShare(*m_node);
    m_node->BasicInfo.store(shared, std::memory_order_release);
    // Marks the node as sharing information that another record made.
    m_node->SetFlag(kDRNodeIsCopy, true);
}

unsigned long long CDRFileInfo::GetFilePosition() { return GetField(DRBasicField::FilePosition, kDRNoId); }

unsigned long long CDRFileInfo::GetFileIndex() { return GetField(DRBasicField::FileIndex, kDRNoId); }

unsigned long long CDRFileInfo::GetParentPosition() { return GetField(DRBasicField::ParentPosition, kDRNoId); }

unsigned long long CDRFileInfo::GetFileSize() { return GetField(DRBasicField::FileSize, 0); }

unsigned long long CDRFileInfo::GetModifyTime() { return GetField(DRBasicField::ModifyTime, 0); }

unsigned long long CDRFileInfo::GetCreateTime() { return GetField(DRBasicField::CreateTime, 0); }

unsigned long long CDRFileInfo::GetAccessTime() { return GetField(DRBasicField::AccessTime, 0); }

unsigned long long CDRFileInfo::GetFileAttr() { return GetField(DRBasicField::FileAttr, 0); }

unsigned long long CDRFileInfo::GetFileType() { return GetField(DRBasicField::FileType, 0); }

unsigned long long CDRFileInfo::GetIsFileDeleted() { return GetField(DRBasicField::IsFileDeleted, 0); }

unsigned long long CDRFileInfo::GetIsOriginDeleted() { return GetField(DRBasicField::IsOriginDeleted, 0); }

unsigned long long CDRFileInfo::GetFilePositionType() { return GetField(DRBasicField::FilePositionType, 0); }

// A record without information answers kDRNoId here, not 0 like the other flag getters.
unsigned long long CDRFileInfo::GetFileNameCodeType() { return GetField(DRBasicField::FileNameCodeType, kDRNoId); }

unsigned long long CDRFileInfo::GetFileNameSize()
{
    DR_FILE_BASIC_INFO* basic = Basic();
    return basic ? basic->GetNameSize() : 0;
}

// Node flags are kept per node, so records sharing information keep these states apart.
int CDRFileInfo::IsFileStatSelfChecked() { return GetNodeFlag(kDRNodeSelfChecked); }

int CDRFileInfo::IsFileStatChildrenAllChecked() { return GetNodeFlag(kDRNodeChildrenAllChecked); }

int CDRFileInfo::IsFileStatChildrenPartyChecked() { return GetNodeFlag(kDRNodeChildrenPartyChecked); }

int CDRFileInfo::IsFileStatReady() { return GetNodeFlag(kDRNodeReady); }

int CDRFileInfo::IsFileStatChangging() { return GetNodeFlag(kDRNodeChangging); }

int CDRFileInfo::IsFileStatChanged() { return GetNodeFlag(kDRNodeChanged); }

int CDRFileInfo::IsUnknownName() { return static_cast<int>(GetField(DRBasicField::IsUnknownName, 0)); }

int CDRFileInfo::IsReNamed() { return static_cast<int>(GetField(DRBasicField::IsReNamed, 0)); }

void CDRFileInfo::SetFilePosition(unsigned long long value) { SetField(DRBasicField::FilePosition, value); }

void CDRFileInfo::SetFileIndex(unsigned long long value) { SetField(DRBasicField::FileIndex, value); }

void CDRFileInfo::SetParentPosition(unsigned long long value) { SetField(DRBasicField::ParentPosition, value); }

void CDRFileInfo::SetFileSize(unsigned long long value) { SetField(DRBasicField::FileSize, value); }

void CDRFileInfo::SetModifyTime(unsigned long long value) { SetField(DRBasicField::ModifyTime, value); }

void CDRFileInfo::SetCreateTime(unsigned long long value) { SetField(DRBasicField::CreateTime, value); }

void CDRFileInfo::SetAccessTime(unsigned long long value) { SetField(DRBasicField::AccessTime, value); }

void CDRFileInfo::SetFileAttr(unsigned long long value) { SetField(DRBasicField::FileAttr, value); }

void CDRFileInfo::SetFileType(unsigned long long value) { SetField(DRBasicField::FileType, value); }

// Any nonzero value is stored as 1.
void CDRFileInfo::SetIsFileDeleted(unsigned long long value) { SetField(DRBasicField::IsFileDeleted, value != 0); }

void CDRFileInfo::SetIsOriginDeleted(int value) { SetField(DRBasicField::IsOriginDeleted, value != 0); }

void CDRFileInfo::SetFilePositionType(unsigned long long value) { SetField(DRBasicField::FilePositionType, value); }

void CDRFileInfo::SetFileNameCodeType(unsigned long long value) { SetField(DRBasicField::FileNameCodeType, value); }

void CDRFileInfo::SetIsFileStatSelfChecked(int value) { SetNodeFlag(kDRNodeSelfChecked, value); }

void CDRFileInfo::SetIsFileStatChildrenAllChecked(int value) { SetNodeFlag(kDRNodeChildrenAllChecked, value); }

void CDRFileInfo::SetIsFileStatChildrenPartyChecked(int value) { SetNodeFlag(kDRNodeChildrenPartyChecked, value); }

void CDRFileInfo::SetIsFileStatReady(int value) { SetNodeFlag(kDRNodeReady, value); }

void CDRFileInfo::SetIsFileStatChangging(int value) { SetNodeFlag(kDRNodeChangging, value); }

void CDRFileInfo::SetIsFileStatChanged(int value) { SetNodeFlag(kDRNodeChanged, value); }

// Only the low bit of value is stored.
void CDRFileInfo::SetIsUnknownName(int value) { SetField(DRBasicField::IsUnknownName, value & 1); }

void CDRFileInfo::SetIsReNamed(int value) { SetField(DRBasicField::IsReNamed, value & 1); }

int CDRFileInfo::GetCustomData(void* buffer, int size)
{
    DR_FILE_BASIC_INFO* basic = Basic();
    if (!buffer || !basic) return -1;
    return basic->GetCustomData(buffer, size);
}

int CDRFileInfo::GetCustomSize()
{
    DR_FILE_BASIC_INFO* basic = Basic();
    return basic ? static_cast<int>(basic->GetCustomSize()) : 0;
}

int CDRFileInfo::SetCustomData(const void* data, int size)
{
    DR_FILE_BASIC_INFO* basic = Basic();
    // A size of zero or less is refused with -1.
    if (!data || size <= 0 || !basic) return -1;
    return basic->SetCustomData(data, size) ? 0 : -1;
}

void CDRFileInfo::CopyFileInfo(IDRFileInfo* other)
{
    // A copy id of 0 means the other record has no information, and nothing is copied.
    if (!other || !m_node || other->GetCopyID() == 0) return;
    // Everything is read from the other record first: it may be this one.
    DR_FILE_INFORMATION info{};
    if (other->GetFileInfo(&info, kExchangeSize) != 0) return;
    const int renamed = other->IsReNamed();
    const tagRecordDigest digest = other->GetRecordDigest();
    // A negative custom size reads as no custom data.
    std::vector<unsigned char> custom(static_cast<size_t>(std::max(other->GetCustomSize(), 0)));
    // A custom data read that fails drops the custom data rather than copying part of it.
    if (custom.empty() || other->GetCustomData(custom.data(), static_cast<int>(custom.size())) != 0) custom.clear();
    const uint64_t nameSize = other->GetFileNameSize();
    const unsigned codeType = static_cast<unsigned>(other->GetFileNameCodeType());
    std::vector<unsigned char> name;
    // The name is read with room for a terminator, and skipped when that buffer would not fit an
    // int size.
    if (nameSize > 0 && nameSize + sizeof(wchar_t) <= static_cast<uint64_t>(INT32_MAX)) {
        name.assign(nameSize + sizeof(wchar_t), 0);
        if (other->GetFileName(name.data(), static_cast<int>(name.size())) != 0) name.clear();
    }

    // Only after everything is read does the node give back its share, so copying a record onto
    // itself still sees its old values.
    GiveBackShare(*m_node);
    // From here the node owns information of its own rather than sharing another's.
    m_node->SetFlag(kDRNodeIsCopy, false);
    std::unique_ptr<DR_FILE_BASIC_INFO> basic(new (std::nothrow)
                                                  DR_FILE_BASIC_INFO(GetInfoFlag(info.Flags, DRInfoFlag::FileType)));
    if (!basic) return;
    // WriteExchange leaves the buffer sizes alone; the custom data and name set below set them
    // from what was read.
    WriteExchange(*basic, info);
    basic->Set(DRBasicField::IsReNamed, renamed & 1);
    basic->SetRecordDigest(digest);
    if (!custom.empty()) basic->SetCustomData(custom.data(), static_cast<int>(custom.size()));
    if (!name.empty()) basic->SetStoredName(name.data(), static_cast<uint32_t>(nameSize), codeType);
    // Published with release so that Basic on another thread sees the finished information.
    m_node->BasicInfo.store(basic.release(), std::memory_order_release);
}

int CDRFileInfo::IsFolder()
{
    DR_FILE_BASIC_INFO* basic = Basic();
    if (!basic) return -1;
    const uint64_t type = basic->Get(DRBasicField::FileType);
    // Every type other than the two file types and the carved types counts as a folder; -1 without
    // information.
    return type == kDRFileTypeFile || type == kDRFileTypeFile2 || IsCarvedFileType(type) ? 0 : 1;
}

bool CDRFileInfo::IsSameName(IDRFileInfo* other)
{
    if (!other || !m_node) return false;
    // Both names are compared as UTF-8, so a narrow and a wide name with the same text match; a
    // name that could not be read compares as empty.
    return GetSelfFileName() == NameOf(*other);
}

DR_FILE_INFO_ALL* CDRFileInfo::GetAllFileInfo(int hold)
{
    if (!m_node) return nullptr;
    // Each call sets or clears the node's held-by-store state from the low bit of hold; no wrapper
    // is added for the pointer returned.
    m_node->SetHeldByStore((hold & 1) != 0);
    return m_node;
}

void CDRFileInfo::SetFileNameSize(unsigned long long value)
{
    if (DR_FILE_BASIC_INFO* basic = Basic()) basic->SetNameSize(value);
}

tagRecordDigest CDRFileInfo::GetRecordDigest()
{
    DR_FILE_BASIC_INFO* basic = Basic();
    return basic ? basic->GetRecordDigest() : tagRecordDigest();
}

void CDRFileInfo::SetRecordDigest(const tagRecordDigest& digest)
{
    if (DR_FILE_BASIC_INFO* basic = Basic()) basic->SetRecordDigest(digest);
}

extern "C" IDRFileInfo* CreateFileInfo(int type)
{
    return TarskBased::Guarded(TARSK_HERE, static_cast<IDRFileInfo*>(nullptr), [type]() -> IDRFileInfo* {
        // A record whose node or basic information could not be allocated is
        // still returned and answers as a record without information.
        std::unique_ptr<DR_FILE_INFO_ALL> node(new (std::nothrow) DR_FILE_INFO_ALL);
        std::unique_ptr<DR_FILE_BASIC_INFO> basic(
            node ? new (std::nothrow) DR_FILE_BASIC_INFO(static_cast<unsigned>(type) & 0x7F) : nullptr);
        // If the wrapper's allocation throws, the two unique pointers still free the node and the
        // information.
        CDRFileInfo* record = new CDRFileInfo(node.get());
        // From here the node belongs to its wrapper count, and its information is published with
        // release.
        if (node) node.release()->BasicInfo.store(basic.release(), std::memory_order_release);
        return record;
    });
}

extern "C" IDRFileInfo* CreateFileInfoFromAll(int, DR_FILE_INFO_ALL* node)
{
    // Unlike CreateFileInfo, a null node gives no record at all.
    if (!node) return nullptr;
    // Adds one more wrapper to a node that already exists.
    return TarskBased::Guarded(TARSK_HERE, static_cast<IDRFileInfo*>(nullptr),
                               [node]() -> IDRFileInfo* { return new CDRFileInfo(node); });
}

extern "C" long long GetFileInfoNum(unsigned long long* bytes)
{
    // The name buffer bytes go out through the pointer; the count of live wrappers is the return
    // value.
    if (bytes) *bytes = static_cast<unsigned long long>(GetFileNameBufferBytes());
    return g_fileInfoNum.load(std::memory_order_relaxed);
}

}  // namespace NORV
