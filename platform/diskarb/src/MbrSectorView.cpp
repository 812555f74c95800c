#include "MbrSectorView.h"

#include "BootSignature.h"

namespace diskarb {
namespace {

constexpr size_t kEntriesOffset = 446;
constexpr size_t kEntryBytes = 16;

size_t EntryOffset(int index) { return kEntriesOffset + static_cast<size_t>(index) * kEntryBytes; }

}  // namespace

// A file system's boot sector also ends in 55 AA, but has code where the
// status bytes are, which fails the status test.
eMbrSectorCheck CMbrSectorView::Check(ByteSpan s)
{
    if (s.size < kBootSectorBytes) return eMbrSectorCheck::TooShort;
    if (!HasBootSignature(s)) return eMbrSectorCheck::NoBootSignature;
    for (int i = 0; i < kEntries; ++i) {
        const uint8_t status = s.data[EntryOffset(i)];
        if (status != 0x00 && status != 0x80) return eMbrSectorCheck::BadStatus;
    }
    return eMbrSectorCheck::Ok;
}

std::optional<CMbrSectorView> CMbrSectorView::From(ByteSpan bytes)
{
    if (Check(bytes) != eMbrSectorCheck::Ok) return std::nullopt;
    return CMbrSectorView(bytes);
}

MbrEntry CMbrSectorView::Entry(int index) const
{
    const size_t off = EntryOffset(index);
    return MbrEntry{m_bytes.data[off], m_bytes.data[off + 4], ReadLe32(m_bytes, off + 8), ReadLe32(m_bytes, off + 12)};
}

}  // namespace diskarb
