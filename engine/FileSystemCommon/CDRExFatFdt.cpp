#include "FileSystemCommon/CDRExFatFdt.h"

#include <cstring>
#include <initializer_list>
#include <new>
#include <string>

#include "DataRecoveryCommon/DRUtility.h"
#include "FileInfo/IDRFileInfo.h"
#include "FileSystemCommon/CDRExfatEntryView.h"
#include "TarskBased/TarskGuard.h"

namespace NORV {

namespace {

constexpr int kClassifiedEntries = 16;  // both classifiers judge the first 512 bytes
constexpr size_t kMaxNameBytes = 511;
// Deleted labels are tolerated up to this many in a block.
constexpr int kMaxDeletedLabels = 8;

bool In(unsigned type, std::initializer_list<unsigned> set)
{
    for (unsigned t : set) {
        if (t == type) return true;
    }
    return false;
}

// Bitmap, up-case and label entries, in use or deleted.
bool IsVolumeEntry(unsigned t)
{
    return (t >= 0x01 && t <= 0x03) || (t >= 0x81 && t <= 0x83);
}

// After these a file entry starts a set in order.
bool FileFollowsInOrder(unsigned p)
{
    return p <= 0x03 || IsVolumeEntry(p) || In(p, {0x41, 0xC1});
}

// After these a file entry starts a set out of order: the previous set broke off.
bool FileFollowsBrokenSet(unsigned p)
{
    return In(p, {0x05, 0x40, 0x85, 0xC0});
}

// Types that may follow a file or stream entry.
bool IsKnownNextType(unsigned n)
{
    return n <= 0x03 || IsVolumeEntry(n) || In(n, {0x05, 0x40, 0x41, 0x85, 0xC0, 0xC1});
}

long long StampTicks(const void* entry, size_t offset)
{
    if (!entry) return -1;
    const uint32_t stamp = ReadLe32(ByteSpan(static_cast<const uint8_t*>(entry), CDRExfatEntryView::kSize), offset);
    tagDRVTIME_ t{};
    t.second = (stamp & 0x1F) * 2;
    t.minute = (stamp >> 5) & 0x3F;
    t.hour = (stamp >> 11) & 0x1F;
    t.day = (stamp >> 16) & 0x1F;
    t.month = (stamp >> 21) & 0x0F;
    t.year = 1980 + (stamp >> 25);
    return Get1601Time(t);
}

// Walk state of the strict classifier.
struct tagStrictWalk {
    unsigned previous;
    bool restart;
    int files, streams, names, labels;
};

}  // namespace

CDRExFatFdt::CDRExFatFdt(void* buffer, int length, bool copy, bool release) : m_copy(copy), m_release(release)
{
    Take(buffer, length, copy, release);
}

CDRExFatFdt::~CDRExFatFdt() = default;

int CDRExFatFdt::ChangeBuffer(void* buffer, int length, bool copy, bool)
{
    Drop();
    m_copy = copy;
    Take(buffer, length, copy, m_release);
    return 0;
}

void CDRExFatFdt::Drop()
{
    m_owned.reset();
    m_buffer = nullptr;
    m_length = 0;
}

void CDRExFatFdt::Take(void* buffer, int length, bool copy, bool release)
{
    if (!buffer || length <= 0) return;
    uint8_t* given = static_cast<uint8_t*>(buffer);
    if (!copy) {
        if (release) m_owned.reset(given);
        m_buffer = given;
        m_length = length;
        return;
    }
    const bool copied = TarskBased::Guarded(TARSK_HERE, false, [&] {
        m_owned.reset(new uint8_t[static_cast<size_t>(length)]);
        std::memcpy(m_owned.get(), given, static_cast<size_t>(length));
        return true;
    });
    if (release) delete[] given;
    if (!copied) return;
    m_buffer = m_owned.get();
    m_length = length;
}

uint8_t CDRExFatFdt::TypeAt(int index) const
{
    return m_buffer[static_cast<size_t>(index) * CDRExfatEntryView::kSize];
}

int CDRExFatFdt::IsExFatDir(int& valid, int& previousType, unsigned long long& highestCluster)
{
    if (!m_buffer || m_length < kClassifiedEntries * 32) return -1;
    const unsigned incoming = static_cast<unsigned>(previousType);
    const int mode = IsExfatKind(incoming, kExfatEntryFile)     ? 1
                     : IsExfatKind(incoming, kExfatEntryStream) ? 2
                     : IsExfatKind(incoming, kExfatEntryName)   ? 3
                                                                : 0;
    tagStrictWalk w{incoming, incoming == 0, mode == 1, mode == 2, mode == 3, 0};
    valid = 1;
    const ByteSpan all(m_buffer, static_cast<size_t>(m_length));
    for (int i = 0; i < kClassifiedEntries; ++i) {
        const CDRExfatEntryView entry = *CDRExfatEntryView::From(all.Sub(32 * static_cast<size_t>(i), 32));
        const unsigned t = entry.Type();
        const bool last = i == kClassifiedEntries - 1;
        const unsigned next = last ? 0 : TypeAt(i + 1);
        const unsigned p = w.previous;
        previousType = static_cast<int>(t);
        bool accepted = false;
        bool restart = false;
        bool setHead = false;  // a file or stream entry: next-type and field tests
        if (t == 0x00) {
            if (i != 0 && !last && next == 0x00) {
                previousType = 0;
                const bool ok = mode == 1   ? w.streams && w.names
                                : mode == 2 ? w.names != 0
                                : mode == 3 ? (w.names || w.files || w.streams)
                                            : (w.files && w.streams && w.names);
                valid = ok ? 1 : 0;
                return 0;
            }
            accepted = i != 0 && last;
        } else if (IsExfatKind(t, kExfatEntryBitmap)) {
            accepted = i == 1 && IsExfatKind(p, kExfatEntryLabel);
        } else if (IsExfatKind(t, kExfatEntryUpcase)) {
            accepted = i == 2 && IsExfatKind(p, kExfatEntryBitmap);
        } else if (t == kExfatEntryLabel) {
            accepted = true;
            ++w.labels;
        } else if (t == ExfatDeleted(kExfatEntryLabel)) {
            accepted = w.labels <= kMaxDeletedLabels;
            ++w.labels;
        } else if (IsExfatKind(t, kExfatEntryFile)) {
            const unsigned stream = ExfatKindAs(t, kExfatEntryStream);
            accepted = FileFollowsInOrder(p) || FileFollowsBrokenSet(p);
            restart = FileFollowsBrokenSet(p) || next != stream;
            setHead = true;
            if (accepted && !last) {
                accepted = entry.FileAttributes() < 0x40;
                ++w.files;
            }
        } else if (IsExfatKind(t, kExfatEntryStream)) {
            const bool inUse = t == kExfatEntryStream;
            const unsigned file = ExfatKindAs(t, kExfatEntryFile);
            const unsigned name = ExfatKindAs(t, kExfatEntryName);
            const bool broken = IsVolumeEntry(p) || In(p, {0x41, 0xC1}) || (inUse ? p == 0x05 : p == 0x85);
            accepted = p == file || broken || w.restart;
            restart = (p != file && broken) || next != name;
            setHead = true;
            if (accepted && !last) {
                accepted = entry.StreamReservedClear();
                if (entry.FirstCluster() > highestCluster) highestCluster = entry.FirstCluster();
                ++w.streams;
            }
        } else if (IsExfatKind(t, kExfatEntryName)) {
            const bool inUse = t == kExfatEntryName;
            const bool continues = inUse ? In(p, {0xC0, 0xC1}) : In(p, {0x40, 0x41});
            const bool broken = IsVolumeEntry(p) || (inUse ? p == 0x41 : p == 0xC1);
            accepted = continues || broken || w.restart;
            restart = !continues;
            ++w.names;
        }
        if (accepted && setHead && !last) accepted = IsKnownNextType(next);
        if (!accepted) {
            valid = 0;
            return 0;
        }
        if (restart && !last) {
            w.restart = true;
            w.previous = i == 0 ? 0 : t;
        } else {
            w.restart = false;
            w.previous = t;
        }
    }
    valid = w.files && w.streams && w.names ? 1 : 0;
    return 0;
}

int CDRExFatFdt::IsExFatDirCluser(int& valid, unsigned long long, int previousType)
{
    if (!m_buffer || m_length < kClassifiedEntries * 32) return -1;
    valid = 1;
    unsigned p = static_cast<unsigned>(previousType);
    for (int i = 0; i < kClassifiedEntries; ++i) {
        const unsigned t = TypeAt(i);
        const bool last = i == kClassifiedEntries - 1;
        const unsigned next = last ? 0 : TypeAt(i + 1);
        bool accepted = false;
        bool restart = false;
        if (t == 0x00) {
            accepted = i != 0 && (last || next == 0x00);
        } else if (IsVolumeEntry(t)) {
            accepted = true;
        } else if (IsExfatKind(t, kExfatEntryFile)) {
            const unsigned stream = ExfatKindAs(t, kExfatEntryStream);
            accepted = FileFollowsInOrder(p) || FileFollowsBrokenSet(p);
            restart = FileFollowsBrokenSet(p) || next != stream;
        } else if (IsExfatKind(t, kExfatEntryStream)) {
            const bool inUse = t == kExfatEntryStream;
            const unsigned file = ExfatKindAs(t, kExfatEntryFile);
            const unsigned name = ExfatKindAs(t, kExfatEntryName);
            const bool broken = IsVolumeEntry(p) || In(p, {0x41, 0xC1}) || (inUse ? p == 0x05 : p == 0x85);
            accepted = p == file || p == 0 || broken;
            restart = broken || next != name;
        } else if (IsExfatKind(t, kExfatEntryName)) {
            const bool inUse = t == kExfatEntryName;
            const bool continues = inUse ? In(p, {0xC0, 0xC1}) : In(p, {0x40, 0x41});
            const bool broken = p <= 0x03 || IsVolumeEntry(p) || (inUse ? p == 0x41 : p == 0xC1);
            accepted = continues || broken;
            restart = broken;
        }
        if (!accepted) {
            valid = 0;
            return 0;
        }
        if (restart) {
            ++i;  // the entry after a broken set is passed over
            p = 0;
        } else {
            p = t;
        }
    }
    return 0;
}

int CDRExFatFdt::GetExFatFDT(int index, IDRFileInfo* record)
{
    if (!m_buffer || !record || index < 0 || index >= EntryCount()) return -1;
    DR_FILE_INFORMATION info;
    std::memset(&info, 0, sizeof(info));
    if (record->GetFileInfo(&info, sizeof(info)) != 0 || TypeAt(index) == 0) return -1;

    const ByteSpan all(m_buffer, static_cast<size_t>(EntryCount()) * CDRExfatEntryView::kSize);
    std::string name;
    unsigned setType = 0;  // the last entry that continues a set
    int deleted = 0;
    int nameLength = 0;
    for (int i = index; i < EntryCount(); ++i) {
        const CDRExfatEntryView entry = *CDRExfatEntryView::From(all.Sub(32 * static_cast<size_t>(i), 32));
        const unsigned t = entry.Type();
        const bool last = i == EntryCount() - 1;
        const unsigned next = last ? 0 : TypeAt(i + 1);
        const int walked = i - index + 1;
        const uint64_t gone = entry.InUse() ? 0 : 1;
        bool finish = last;
        bool keepOrigin = false;  // a set cut by the end of the block leaves IsOriginDeleted alone
        int originDeleted = deleted;

        if (IsExfatKind(t, kExfatEntryBitmap) || IsExfatKind(t, kExfatEntryUpcase) ||
            IsExfatKind(t, kExfatEntryLabel)) {
            const bool label = IsExfatKind(t, kExfatEntryLabel);
            SetInfoFlag(info.Flags, DRInfoFlag::FileType, kDRFileTypeFile);
            if (gone) SetInfoFlag(info.Flags, DRInfoFlag::IsFileDeleted, 1);
            info.FileSize = label ? 0 : entry.DataLength();
            info.FilePosition = label ? 0 : entry.FirstCluster();
            if (!label) {
                info.FileIndex = entry.FirstCluster();
                SetInfoFlag(info.Flags, DRInfoFlag::FilePositionType, 1);
            }
            if (!IsExfatKind(t, kExfatEntryBitmap) && gone) originDeleted = 1;
            name = label ? "Volume" : IsExfatKind(t, kExfatEntryBitmap) ? "Bit Map File" : "CHAR Map File";
            finish = true;
        } else if (IsExfatKind(t, kExfatEntryFile)) {
            if (setType != 0) {
                setType = 0;
            } else {
                SetInfoFlag(info.Flags, DRInfoFlag::FileAttr, entry.FileAttributes() & 0xFF);
                const uint8_t* raw = all.data + 32 * static_cast<size_t>(i);
                info.CreateTime = static_cast<uint64_t>(GetExFatCreateTime(raw));
                info.ModifyTime = static_cast<uint64_t>(GetExFatModTime(raw));
                info.AccessTime = static_cast<uint64_t>(GetExFatAccessTime(raw));
                const bool folder = (entry.FileAttributes() & CDRExfatEntryView::kAttrDirectory) != 0;
                SetInfoFlag(info.Flags, DRInfoFlag::FileType, folder ? kDRFileTypeFolder : kDRFileTypeFile);
                if (gone) {
                    SetInfoFlag(info.Flags, DRInfoFlag::IsFileDeleted, 1);
                    deleted = 1;
                    originDeleted = 1;
                }
                setType = IsExfatKind(next, kExfatEntryStream) ? t : 0;
            }
        } else if (IsExfatKind(t, kExfatEntryStream)) {
            if (IsExfatKind(setType, kExfatEntryFile)) {
                SetInfoFlag(info.Flags, DRInfoFlag::FileAttr, entry.StreamFlags());
                nameLength = entry.NameLength();
                info.FileIndex = entry.FirstCluster();
                info.FilePosition = entry.FirstCluster();
                SetInfoFlag(info.Flags, DRInfoFlag::FilePositionType, 1);
                info.FileSize = entry.ValidDataLength();
                setType = IsExfatKind(next, kExfatEntryName) ? t : 0;
                keepOrigin = true;
            }
        } else if (IsExfatKind(t, kExfatEntryName)) {
            if (IsExfatKind(setType, kExfatEntryStream) || IsExfatKind(setType, kExfatEntryName)) {
                unsigned short units[CDRExfatEntryView::kNameUnits];
                for (int u = 0; u < CDRExfatEntryView::kNameUnits; ++u) units[u] = entry.NameUnit(u);
                name += WordUtf16toUtf8(units, CDRExfatEntryView::kNameUnits);
                setType = t;
                keepOrigin = true;
                finish = finish || !IsExfatKind(next, kExfatEntryName) || nameLength > 511 ||
                         name.size() > kMaxNameBytes;
            }
        } else if (!last) {
            return -1;
        }
        if (!finish) continue;
        if (!(last && keepOrigin)) SetInfoFlag(info.Flags, DRInfoFlag::IsOriginDeleted, originDeleted ? 1 : 0);
        record->SetFileInfo(&info, sizeof(info));
        record->SetFileName(name.c_str(), static_cast<int>(name.size()));
        return walked;
    }
    return -1;
}

long long GetExFatCreateTime(const void* fileEntry)
{
    return StampTicks(fileEntry, 8);
}

long long GetExFatModTime(const void* fileEntry)
{
    return StampTicks(fileEntry, 12);
}

long long GetExFatAccessTime(const void* fileEntry)
{
    return StampTicks(fileEntry, 16);
}

}  // namespace NORV
