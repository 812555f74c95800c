#include "FileSystemCommon/CDRExFatFdt.h"

#include <cstring>
#include <initializer_list>
#include <new>
#include <optional>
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
bool IsVolumeEntry(unsigned t) { return (t >= 0x01 && t <= 0x03) || (t >= 0x81 && t <= 0x83); }

// After these a file entry starts a set in order.
bool FileFollowsInOrder(unsigned p) { return p <= 0x03 || IsVolumeEntry(p) || In(p, {0x41, 0xC1}); }

// After these a file entry starts a set out of order: the previous set broke off.
bool FileFollowsBrokenSet(unsigned p) { return In(p, {0x05, 0x40, 0x85, 0xC0}); }

// Types that may follow a file or stream entry.
bool IsKnownNextType(unsigned n)
{
    return n <= 0x03 || IsVolumeEntry(n) || In(n, {0x05, 0x40, 0x41, 0x85, 0xC0, 0xC1});
}

// A stream entry of type t after p belongs to no file entry: the set before broke off.
bool StreamFollowsBrokenSet(unsigned t, unsigned p)
{
    const bool inUse = t == kExfatEntryStream;
    return IsVolumeEntry(p) || In(p, {0x41, 0xC1}) || (inUse ? p == 0x05 : p == 0x85);
}

// A name entry of type t after p goes on with the set of a stream or name entry.
bool NameContinuesSet(unsigned t, unsigned p)
{
    return t == kExfatEntryName ? In(p, {0xC0, 0xC1}) : In(p, {0x40, 0x41});
}

// A name entry of type t after p belongs to no set: the set before broke off.
bool NameFollowsBrokenSet(unsigned t, unsigned p)
{
    return IsVolumeEntry(p) || (t == kExfatEntryName ? p == 0x41 : p == 0xC1);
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

// One entry of a block as a walk over it sees it.
struct tagEntryInBlock {
    CDRExfatEntryView entry;
    const uint8_t* raw;  // its 32 bytes
    unsigned type;
    unsigned next;  // type of the entry after it, 0 after the walk's last
    int index;
    bool last;
};

// Entry `index` of the first `count` entries of a block; `all` holds them.
tagEntryInBlock EntryInBlock(ByteSpan all, int index, int count)
{
    const size_t at = CDRExfatEntryView::kSize * static_cast<size_t>(index);
    const CDRExfatEntryView entry = *CDRExfatEntryView::From(all.Sub(at, CDRExfatEntryView::kSize));
    const bool last = index == count - 1;
    return {entry, all.data + at, entry.Type(), last ? 0u : all.data[at + CDRExfatEntryView::kSize], index, last};
}

// The strict classifier's walk over the first entries of a block: each
// entry type has its step, which judges the entry after the one before
// (previous), and the walk counts the sets' parts it has seen.
class CStrictDirWalk {
public:
    CStrictDirWalk(unsigned incoming, unsigned long long& highestCluster)
        : m_previous(incoming),
          m_restart(incoming == 0),
          m_incoming(IsExfatKind(incoming, kExfatEntryFile)     ? Incoming::File
                     : IsExfatKind(incoming, kExfatEntryStream) ? Incoming::Stream
                     : IsExfatKind(incoming, kExfatEntryName)   ? Incoming::Name
                                                                : Incoming::None),
          m_files(m_incoming == Incoming::File),
          m_streams(m_incoming == Incoming::Stream),
          m_names(m_incoming == Incoming::Name),
          m_highestCluster(highestCluster)
    {
    }

    // Two unused entries in a row end the directory before the block does.
    static bool EndsDirectory(const tagEntryInBlock& e)
    {
        return e.type == kExfatEntryEnd && e.index != 0 && !e.last && e.next == kExfatEntryEnd;
    }
    // The verdict on a directory that ends early: the set the block came in
    // with was finished, or the block held whole sets.
    bool EndedWhole() const
    {
        switch (m_incoming) {
        case Incoming::File: return m_streams && m_names;
        case Incoming::Stream: return m_names != 0;
        case Incoming::Name: return m_names || m_files || m_streams;
        case Incoming::None: break;
        }
        return m_files && m_streams && m_names;
    }
    // The verdict after the whole block: it held every part of a set.
    bool HeldWholeSets() const { return m_files && m_streams && m_names; }

    // Judges one entry and moves the walk past it; false rejects the block.
    bool Accept(const tagEntryInBlock& e)
    {
        tagVerdict v = Judge(e);
        if (v.accepted && v.setHead && !e.last) v.accepted = IsKnownNextType(e.next);
        if (!v.accepted) return false;
        m_restart = v.restart && !e.last;
        m_previous = m_restart && e.index == 0 ? 0 : e.type;
        return true;
    }

private:
    enum class Incoming { None, File, Stream, Name };

    struct tagVerdict {
        bool accepted = false;
        bool restart = false;  // the set broke off: the next entry may start afresh
        bool setHead = false;  // a file or stream entry: the type after it must be known
    };

    tagVerdict Judge(const tagEntryInBlock& e)
    {
        const unsigned t = e.type;
        if (t == kExfatEntryEnd) return Unused(e);
        if (IsExfatKind(t, kExfatEntryBitmap)) return Bitmap(e);
        if (IsExfatKind(t, kExfatEntryUpcase)) return Upcase(e);
        if (IsExfatKind(t, kExfatEntryLabel)) return Label(e);
        if (IsExfatKind(t, kExfatEntryFile)) return File(e);
        if (IsExfatKind(t, kExfatEntryStream)) return Stream(e);
        if (IsExfatKind(t, kExfatEntryName)) return Name(e);
        return {};
    }

    // An unused entry alone passes only as the block's last.
    tagVerdict Unused(const tagEntryInBlock& e) { return {e.index != 0 && e.last}; }
    // The bitmap and up-case entries stand second and third, after the label.
    tagVerdict Bitmap(const tagEntryInBlock& e) { return {e.index == 1 && IsExfatKind(m_previous, kExfatEntryLabel)}; }
    tagVerdict Upcase(const tagEntryInBlock& e) { return {e.index == 2 && IsExfatKind(m_previous, kExfatEntryBitmap)}; }
    // Deleted labels are tolerated up to a bound.
    tagVerdict Label(const tagEntryInBlock& e)
    {
        const bool accepted = e.type == kExfatEntryLabel || m_labels <= kMaxDeletedLabels;
        ++m_labels;
        return {accepted};
    }
    tagVerdict File(const tagEntryInBlock& e)
    {
        tagVerdict v;
        v.accepted = FileFollowsInOrder(m_previous) || FileFollowsBrokenSet(m_previous);
        v.restart = FileFollowsBrokenSet(m_previous) || e.next != ExfatKindAs(e.type, kExfatEntryStream);
        v.setHead = true;
        if (v.accepted && !e.last) {
            v.accepted = e.entry.FileAttributes() < 0x40;
            ++m_files;
        }
        return v;
    }
    tagVerdict Stream(const tagEntryInBlock& e)
    {
        const bool ofFile = m_previous == ExfatKindAs(e.type, kExfatEntryFile);
        const bool broken = StreamFollowsBrokenSet(e.type, m_previous);
        tagVerdict v;
        v.accepted = ofFile || broken || m_restart;
        v.restart = (!ofFile && broken) || e.next != ExfatKindAs(e.type, kExfatEntryName);
        v.setHead = true;
        if (v.accepted && !e.last) {
            v.accepted = e.entry.StreamReservedClear();
            if (e.entry.FirstCluster() > m_highestCluster) m_highestCluster = e.entry.FirstCluster();
            ++m_streams;
        }
        return v;
    }
    tagVerdict Name(const tagEntryInBlock& e)
    {
        const bool continues = NameContinuesSet(e.type, m_previous);
        ++m_names;
        return {continues || NameFollowsBrokenSet(e.type, m_previous) || m_restart, !continues};
    }

    unsigned m_previous;  // the entry before, or 0 where a broken set restarted the walk
    bool m_restart;
    const Incoming m_incoming;
    int m_files, m_streams, m_names;
    int m_labels = 0;
    unsigned long long& m_highestCluster;
};

// What one entry did to the entry set being decoded.
struct tagSetStep {
    bool finish = false;      // the set is complete with this entry
    bool keepOrigin = false;  // a set cut by the block's end leaves IsOriginDeleted alone
    int originDeleted = 0;
};

// Decodes one entry set into a file record's information: each entry type
// has its step, and the set type carried between them says which entry may
// come next.
class CEntrySetDecoder {
public:
    explicit CEntrySetDecoder(DR_FILE_INFORMATION& info) : m_info(info) {}

    const std::string& Name() const { return m_name; }
    int Deleted() const { return m_deleted; }

    // The entry's step; nothing for a type that belongs to no set.
    std::optional<tagSetStep> Step(const tagEntryInBlock& e)
    {
        const unsigned t = e.type;
        if (IsExfatKind(t, kExfatEntryBitmap) || IsExfatKind(t, kExfatEntryUpcase) ||
            IsExfatKind(t, kExfatEntryLabel)) {
            return VolumeEntry(e);
        }
        if (IsExfatKind(t, kExfatEntryFile)) return File(e);
        if (IsExfatKind(t, kExfatEntryStream)) return Stream(e);
        if (IsExfatKind(t, kExfatEntryName)) return Name(e);
        return std::nullopt;
    }

private:
    // Bitmap, up-case table and label: a record of their own.
    tagSetStep VolumeEntry(const tagEntryInBlock& e)
    {
        const unsigned t = e.type;
        const bool label = IsExfatKind(t, kExfatEntryLabel);
        const bool gone = !e.entry.InUse();
        SetInfoFlag(m_info.Flags, DRInfoFlag::FileType, kDRFileTypeFile);
        if (gone) SetInfoFlag(m_info.Flags, DRInfoFlag::IsFileDeleted, 1);
        m_info.FileSize = label ? 0 : e.entry.DataLength();
        m_info.FilePosition = label ? 0 : e.entry.FirstCluster();
        if (!label) {
            m_info.FileIndex = e.entry.FirstCluster();
            SetInfoFlag(m_info.Flags, DRInfoFlag::FilePositionType, 1);
        }
        m_name = label ? "Volume" : IsExfatKind(t, kExfatEntryBitmap) ? "Bit Map File" : "CHAR Map File";
        tagSetStep step;
        step.finish = true;
        step.originDeleted = (!IsExfatKind(t, kExfatEntryBitmap) && gone) ? 1 : m_deleted;
        return step;
    }
    // Opens a set: attributes, times, folder or file, deleted or not. A file
    // entry inside an open set closes that set instead.
    tagSetStep File(const tagEntryInBlock& e)
    {
        tagSetStep step;
        step.originDeleted = m_deleted;
        if (m_setType != 0) {
            m_setType = 0;
            return step;
        }
        SetInfoFlag(m_info.Flags, DRInfoFlag::FileAttr, e.entry.FileAttributes() & 0xFF);
        m_info.CreateTime = static_cast<uint64_t>(GetExFatCreateTime(e.raw));
        m_info.ModifyTime = static_cast<uint64_t>(GetExFatModTime(e.raw));
        m_info.AccessTime = static_cast<uint64_t>(GetExFatAccessTime(e.raw));
        const bool folder = (e.entry.FileAttributes() & CDRExfatEntryView::kAttrDirectory) != 0;
        SetInfoFlag(m_info.Flags, DRInfoFlag::FileType, folder ? kDRFileTypeFolder : kDRFileTypeFile);
        if (!e.entry.InUse()) {
            SetInfoFlag(m_info.Flags, DRInfoFlag::IsFileDeleted, 1);
            m_deleted = 1;
            step.originDeleted = 1;
        }
        m_setType = IsExfatKind(e.next, kExfatEntryStream) ? e.type : 0;
        return step;
    }
    // After a file entry: flags, name length, first cluster and size.
    tagSetStep Stream(const tagEntryInBlock& e)
    {
        tagSetStep step;
        step.originDeleted = m_deleted;
        if (!IsExfatKind(m_setType, kExfatEntryFile)) return step;
        SetInfoFlag(m_info.Flags, DRInfoFlag::FileAttr, e.entry.StreamFlags());
        m_nameLength = e.entry.NameLength();
        m_info.FileIndex = e.entry.FirstCluster();
        m_info.FilePosition = e.entry.FirstCluster();
        SetInfoFlag(m_info.Flags, DRInfoFlag::FilePositionType, 1);
        m_info.FileSize = e.entry.ValidDataLength();
        m_setType = IsExfatKind(e.next, kExfatEntryName) ? e.type : 0;
        step.keepOrigin = true;
        return step;
    }
    // After a stream or name entry: 15 more units of the name; the set ends
    // with the last name entry or at the name's bound.
    tagSetStep Name(const tagEntryInBlock& e)
    {
        tagSetStep step;
        step.originDeleted = m_deleted;
        if (!IsExfatKind(m_setType, kExfatEntryStream) && !IsExfatKind(m_setType, kExfatEntryName)) return step;
        unsigned short units[CDRExfatEntryView::kNameUnits];
        for (int u = 0; u < CDRExfatEntryView::kNameUnits; ++u) units[u] = e.entry.NameUnit(u);
        m_name += WordUtf16toUtf8(units, CDRExfatEntryView::kNameUnits);
        m_setType = e.type;
        step.keepOrigin = true;
        step.finish = !IsExfatKind(e.next, kExfatEntryName) || m_nameLength > 511 || m_name.size() > kMaxNameBytes;
        return step;
    }

    DR_FILE_INFORMATION& m_info;
    std::string m_name;
    unsigned m_setType = 0;  // the last entry that continues a set
    int m_deleted = 0;
    int m_nameLength = 0;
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

uint8_t CDRExFatFdt::TypeAt(int index) const { return m_buffer[static_cast<size_t>(index) * CDRExfatEntryView::kSize]; }

int CDRExFatFdt::IsExFatDir(int& valid, int& previousType, unsigned long long& highestCluster)
{
    if (!m_buffer || m_length < kClassifiedEntries * 32) return -1;
    CStrictDirWalk walk(static_cast<unsigned>(previousType), highestCluster);
    const ByteSpan all(m_buffer, static_cast<size_t>(m_length));
    for (int i = 0; i < kClassifiedEntries; ++i) {
        const tagEntryInBlock e = EntryInBlock(all, i, kClassifiedEntries);
        previousType = static_cast<int>(e.type);
        if (CStrictDirWalk::EndsDirectory(e)) {
            previousType = 0;
            valid = walk.EndedWhole() ? 1 : 0;
            return 0;
        }
        if (!walk.Accept(e)) {
            valid = 0;
            return 0;
        }
    }
    valid = walk.HeldWholeSets() ? 1 : 0;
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
            const bool broken = StreamFollowsBrokenSet(t, p);
            accepted = p == ExfatKindAs(t, kExfatEntryFile) || p == 0 || broken;
            restart = broken || next != ExfatKindAs(t, kExfatEntryName);
        } else if (IsExfatKind(t, kExfatEntryName)) {
            // Here an entry of no set before a name breaks off too.
            const bool broken = p <= 0x03 || NameFollowsBrokenSet(t, p);
            accepted = NameContinuesSet(t, p) || broken;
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
    CEntrySetDecoder set(info);
    const ByteSpan all(m_buffer, static_cast<size_t>(EntryCount()) * CDRExfatEntryView::kSize);
    for (int i = index; i < EntryCount(); ++i) {
        const tagEntryInBlock e = EntryInBlock(all, i, EntryCount());
        std::optional<tagSetStep> step = set.Step(e);
        if (!step) {
            // A type of no set ends a set cut by the block's end, and is damage inside it.
            if (!e.last) return -1;
            step = tagSetStep{};
            step->originDeleted = set.Deleted();
        }
        if (!step->finish && !e.last) continue;
        if (!(e.last && step->keepOrigin)) {
            SetInfoFlag(info.Flags, DRInfoFlag::IsOriginDeleted, step->originDeleted ? 1 : 0);
        }
        record->SetFileInfo(&info, sizeof(info));
        record->SetFileName(set.Name().c_str(), static_cast<int>(set.Name().size()));
        return i - index + 1;
    }
    return -1;
}

long long GetExFatCreateTime(const void* fileEntry) { return StampTicks(fileEntry, 8); }

long long GetExFatModTime(const void* fileEntry) { return StampTicks(fileEntry, 12); }

long long GetExFatAccessTime(const void* fileEntry) { return StampTicks(fileEntry, 16); }

}  // namespace NORV
