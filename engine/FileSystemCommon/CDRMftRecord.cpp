/*
 * Checks NTFS master file table records, applies their update-sequence fix-ups and reads
 * attributes out of them: resident values, the preferred file name, run lists turned into clusters
 * or sector runs, and sizes. CDRMftRecord wraps one record, either borrowing the caller's buffer
 * or keeping a private copy in m_own, and many of its queries run bIsMftRecord again before they
 * read anything. It caches a cluster size the first time one is needed, taken from the volume when
 * there is one and guessed from an attribute otherwise. The free functions make a fixed private
 * copy of a caller's record with FixedCopy, find an attribute by id or by position and read it.
 * Attribute lookups walk the record with WalkAttributes over NTFS_ATTRIBUTE::Read, and run lists
 * are decoded through CDRNtfsRunList.
 */
#include "FileSystemCommon/CDRMftRecord.h"

#include <algorithm>
#include <cstring>

#include "FileSystem/IDRFileSystem.h"

namespace NORV {

namespace {

// Record header, offsets from the record's start.
constexpr size_t kSignature = 0;
// The array offset and word count are 16-bit fields. The word at the offset is the sequence
// number, and the word after it holds the saved tail of each protected stride in turn.
constexpr size_t kUpdateSequenceOffset = 4;
constexpr size_t kUpdateSequenceCount = 6;
// A 16-bit offset where the attribute walk begins unless a caller passes its own start.
constexpr size_t kFirstAttribute = 0x14;
// A 32-bit allocated record size, which must be a nonzero multiple of 1024; GetRecordSize also
// caps it at 8192.
constexpr size_t kAllocatedBytes = 0x1C;
constexpr size_t kHeaderBytes = 0x20;
// The member bIsMftRecord rejects shorter buffers, and CheckMftRecord only allows a record without
// an update sequence when sectors are larger than this.
constexpr unsigned kMinRecordBytes = 1024;
constexpr unsigned kMaxRecordBytes = 8192;
// NTFS_ATTRIBUTE::Read always takes a window this large, because the non-resident fields it
// decodes reach to offset 0x40.
constexpr size_t kAttributeHeaderBytes = 64;
// $FILE_NAME value fields.
constexpr size_t kFileNameAllocated = 0x28;
constexpr size_t kFileNameReal = 0x30;
// ChooseFileName treats a value of 1 or 3 here as final, 2 as the DOS name and 0 as the POSIX
// name.
constexpr size_t kFileNameSpace = 0x41;
// Shorter $FILE_NAME values are skipped, and NameSize ignores a chosen name outside 66 to 1024
// bytes.
constexpr uint32_t kMinFileNameBytes = 66;
constexpr uint32_t kMaxFileNameBytes = 1024;
// The number of leading bytes of the first usable name that are copied over the chosen one;
// kFileNameAllocated and kFileNameReal both lie inside them.
constexpr size_t kFileNameHeader = 64;
// Attribute-list entry fields.
constexpr int kListEntryBytes = 26;
// VCNs and sizes are used in their low 48 bits.
constexpr uint64_t kLow48 = 0xFFFFFFFFFFFFull;
// A clamped run longer than this is handed out in pieces.
constexpr uint64_t kMaxRunUnits = 0x40000000;

// Only the four signature bytes are compared, so callers test that the record holds its 32-byte
// header first.
bool HasSignature(ByteSpan r) { return std::memcmp(r.data + kSignature, "FILE", 4) == 0; }

// Calls visit(tail, entry) for each sector the update sequence covers, up to
// the first whose tail or entry lies past the record; stops when visit
// answers false.
template <class Visit>
void ForEachProtectedSector(ByteSpan r, size_t bps, Visit visit)
{
    const uint16_t usaOffset = ReadLe16(r, kUpdateSequenceOffset);
    const uint16_t usaCount = ReadLe16(r, kUpdateSequenceCount);
    // The sequence guards 512-byte strides whatever the sector size: a
    // 4096-byte record on 4096-byte sectors carries nine words. Taking the
    // sector as the stride would restore one tail with the first stride's
    // word and leave the other seven corrupt.
    const size_t stride = usaCount >= 2 && (usaCount - 1u) * size_t(512) == ReadLe32(r, kAllocatedBytes) ? 512 : bps;
    // Rounds the count down to even: a count of 3 gives 2 strides and a count of 9 gives 8.
    size_t sectors = usaCount & ~1u;
    // Never covers less than the buffer. A buffer longer than the words cover gets one step per
    // stride, and the bounds test in the loop stops it at the first entry or tail that leaves the
    // record.
    if (sectors * stride < r.size) sectors = r.size / stride;
    for (size_t k = 0; k < sectors; ++k) {
        // The last two bytes of stride k, for example 510 and 1022 with a stride of 512; the entry
        // is word k + 1 of the array.
        const size_t tail = (k + 1) * stride - 2;
        const size_t entry = usaOffset + 2 + 2 * k;
        if (tail + 2 > r.size || entry + 2 > r.size || !visit(tail, entry)) return;
    }
}

// The record test; with fixup the update sequence is put back into buffer.
bool TestRecord(unsigned char* buffer, size_t length, size_t bps, bool fixup)
{
    const ByteSpan r(buffer, length);
    // Checking again after a fix-up still passes, because the torn test also accepts a tail equal
    // to its own saved entry.
    if (CheckMftRecord(r, static_cast<int>(bps)) != eMftRecordCheck::Ok) return false;
    // Nothing is written when no fix-up is asked for, or for a record on large sectors that has no
    // update sequence.
    if (!fixup || (ReadLe16(r, kUpdateSequenceCount) == 0 && bps > kMinRecordBytes)) return true;
    // CheckMftRecord has already accepted every tail, so each one is now overwritten with its
    // saved word from the array.
    ForEachProtectedSector(r, bps, [&](size_t tail, size_t entry) {
        buffer[tail] = buffer[entry];
        buffer[tail + 1] = buffer[entry + 1];
        return true;
    });
    return true;
}

// Calls visit for every attribute from the first on, until it answers false.
// The walk ends at the end marker, a length of 0, or a length past the record.
template <class Visit>
void WalkAttributes(ByteSpan r, Visit visit, uint64_t start = 0)
{
    if (r.size < kHeaderBytes) return;
    // A nonzero start inside the record resumes the walk there, as FindByIndex does with its
    // cursor. A start of 0 or one past the end uses the header's first-attribute offset.
    uint64_t offset = start != 0 && start < r.size ? start : ReadLe16(r, kFirstAttribute);
    NTFS_ATTRIBUTE a;
    // The walk also ends when Read cannot take a 64-byte window at the offset.
    while (NTFS_ATTRIBUTE::Read(r, static_cast<uint32_t>(offset), a)) {
        // The comparison uses r.size - offset so it cannot wrap; it keeps offset + length inside
        // the record, so the next offset is valid.
        if (a.type == kNtfsEndMarker || a.length == 0 || a.length > r.size - offset) return;
        if (!visit(a)) return;
        offset += a.length;
    }
}

// A resident value inside its attribute and the record; empty otherwise.
ByteSpan ResidentValue(ByteSpan r, const NTFS_ATTRIBUTE& a)
{
    // Both bounds are tested by subtraction, the offset within the length first and then the value
    // length within what remains, so no sum can overflow.
    if (a.nonResident || a.valueOffset > a.length || a.valueLength > a.length - a.valueOffset) return ByteSpan();
    return r.Sub(a.recordOffset + a.valueOffset, a.valueLength);
}

// Allocates one byte more than the value and sets that byte to zero, so the copy can also be read
// as a C string. size is 0 when the allocation fails and otherwise the value length without the
// terminator.
DRByteBuffer CopyValue(ByteSpan value, int& size)
{
    size = 0;
    DRByteBuffer copy = CreateByteBuffer(static_cast<int>(value.size) + 1);
    if (!copy) return copy;
    // An empty value may have no bytes at all to copy from.
    if (value.size != 0) std::memcpy(copy.get(), value.data, value.size);
    copy[value.size] = 0;
    size = static_cast<int>(value.size);
    return copy;
}

// The file name among consecutive $FILE_NAME attributes: a Win32 one at
// once, else the DOS one, else the POSIX one; it carries the parent, times
// and sizes of the first name.
std::vector<uint8_t> ChooseFileName(ByteSpan r, bool keepBothName = false)
{
    std::vector<uint8_t> header, dos, posix, last, chosen;
    bool inRun = false;
    bool ended = false;  // the run was followed by another attribute
    // Non-name attributes before the first $FILE_NAME are skipped, and the first one after it
    // stops the walk, so only the first group of consecutive names is considered.
    WalkAttributes(r, [&](const NTFS_ATTRIBUTE& a) {
        if (a.type != kNtfsFileName) {
            if (!inRun) return true;
            ended = true;
            return false;
        }
        inRun = true;
        const ByteSpan value = ResidentValue(r, a);
        // Values that are too short or do not fit are passed over, but they still count as part of
        // the run.
        if (value.size < kMinFileNameBytes) return true;
        std::vector<uint8_t> bytes(value.data, value.data + value.size);
        // The first usable name supplies the leading 64 bytes that are laid over whatever name is
        // chosen.
        if (header.empty()) header.assign(bytes.begin(), bytes.begin() + kFileNameHeader);
        const uint8_t space = bytes[kFileNameSpace];
        if (space == 1 || space == 3) {
            chosen = std::move(bytes);
            // With keepBothName, a namespace-3 name keeps its own leading 64 bytes instead of the
            // first name's.
            if (space == 3 && keepBothName) header.clear();
            return false;
        }
        if (space == 2 && dos.empty()) dos = bytes;
        if (space == 0 && posix.empty()) posix = bytes;
        // last always holds the most recent usable name, whatever its namespace.
        last = std::move(bytes);
        return true;
    });
    // Without a namespace 1 or 3 name, the first DOS name wins, then the first POSIX name. The
    // last name is used only when another attribute ended the run; a run closed by the end marker
    // or a bad length gives an empty result.
    if (chosen.empty()) chosen = !dos.empty() ? dos : !posix.empty() ? posix : ended ? last : chosen;
    // Overlays the first name's header onto the chosen name's first 64 bytes.
    if (!chosen.empty() && !header.empty()) std::copy(header.begin(), header.end(), chosen.begin());
    return chosen;
}

// A fixed private copy of a caller's record, or empty when it is no record.
std::vector<unsigned char> FixedCopy(ByteSpan record, int bytesPerSector, bool fixup = true)
{
    // A null record gives an empty copy.
    if (!record.data) return {};
    std::vector<unsigned char> copy(record.data, record.data + record.size);
    // Checks the copy and fixes it up, leaving the caller's bytes untouched. An empty result makes
    // every later lookup fail, because WalkAttributes needs at least the 32-byte header.
    if (!bIsMftRecord(copy.data(), static_cast<int>(copy.size()), bytesPerSector, fixup)) return {};
    return copy;
}

bool FindById(ByteSpan r, int type, int attributeId, NTFS_ATTRIBUTE& found)
{
    bool have = false;
    WalkAttributes(r, [&](const NTFS_ATTRIBUTE& a) {
        // An attributeId of -1 matches any id, so the first attribute of the type in record order
        // is returned.
        if (a.type != static_cast<uint32_t>(type) || (attributeId != -1 && a.attributeId != attributeId)) return true;
        found = a;
        have = true;
        return false;
    });
    return have;
}

// cursor is read and written. The walk starts at cursor, with 0 meaning the first attribute, and
// index counts matches from there. On success cursor holds the found attribute's offset; otherwise
// it points just past the last attribute visited. Calling again with the same cursor and index 0
// returns the same attribute, and index 1 returns the next one.
bool FindByIndex(ByteSpan r, int type, unsigned& cursor, int index, NTFS_ATTRIBUTE& found)
{
    if (index < 0) return false;
    int seen = 0;
    bool have = false;
    WalkAttributes(
        r,
        [&](const NTFS_ATTRIBUTE& a) {
            if (a.type == static_cast<uint32_t>(type) && seen++ == index) {
                cursor = a.recordOffset;
                found = a;
                have = true;
                return false;
            }
            cursor = a.recordOffset + a.length;
            return true;
        },
        cursor);
    return have;
}

// The only types whose resident value GetAttrData and GetAttrDataIndex copy out.
bool IsValueType(int type)
{
    return type == kNtfsStandardInformation || type == kNtfsFileName || type == kNtfsData || type == kNtfsIndexRoot ||
           type == kNtfsBitmap;
}

int ValueOf(ByteSpan r, const NTFS_ATTRIBUTE& a, DRByteBuffer& value)
{
    const ByteSpan bytes = ResidentValue(r, a);
    // Gives 0 for a non-resident attribute and for a resident value that does not fit. An empty
    // value also gives 0, but value still gets a one-byte buffer.
    if (a.nonResident || (!bytes.data && a.valueLength != 0)) return 0;
    int size = 0;
    value = CopyValue(bytes, size);
    return size;
}

long long ClustersOf(IDRFileSystem* fs, ByteSpan fixed, const NTFS_ATTRIBUTE& a, std::vector<unsigned long long>& out)
{
    if (a.type != kNtfsData && a.type != kNtfsIndexAllocation) return -1;
    // Wraps the already fixed bytes without copying or fixing them again; the reader borrows fixed
    // only for the length of this call.
    CDRMftRecord reader(fs, fixed.data, static_cast<unsigned>(fixed.size), false, false);
    return reader.GetClustersOf(a, out);
}

uint64_t NameSize(ByteSpan r, size_t field)
{
    const std::vector<uint8_t> name = ChooseFileName(r);
    // A missing or implausible name gives a size of 0 rather than a stray read.
    if (name.size() < kMinFileNameBytes || name.size() > kMaxFileNameBytes) return 0;
    // Reads the 64-bit little-endian size field at the given offset of the chosen name.
    return ReadLe64(ByteSpan(name), field);
}

// The byte budget handed to the run decoder: the attribute length minus nameLength minus 24. It
// can be negative when length is smaller than nameLength + 24.
int64_t RunBudget(const NTFS_ATTRIBUTE& a) { return static_cast<int64_t>(a.length) - a.nameLength - 24; }

}  // namespace

bool NTFS_ATTRIBUTE::Read(ByteSpan r, uint32_t offset, NTFS_ATTRIBUTE& a)
{
    // Fails when the 64-byte window does not fit at the offset, which ends any attribute walk
    // there.
    if (!r.Fits(offset, kAttributeHeaderBytes)) return false;
    const ByteSpan h = r.Sub(offset, kAttributeHeaderBytes);
    a.recordOffset = offset;
    a.type = ReadLe32(h, 0);
    a.length = ReadLe32(h, 4);
    a.nonResident = h.data[8];
    a.nameLength = h.data[9];
    a.nameOffset = ReadLe16(h, 0x0A);
    a.flags = ReadLe16(h, 0x0C);
    a.attributeId = ReadLe16(h, 0x0E);
    // The resident fields and the non-resident ones from lowestVcn on are read from the same
    // bytes. Only the set that matches nonResident means anything, and the callers test
    // nonResident before using either set.
    a.valueLength = ReadLe32(h, 0x10);
    a.valueOffset = ReadLe16(h, 0x14);
    a.lowestVcn = ReadLe64(h, 0x10);
    a.highestVcn = ReadLe64(h, 0x18);
    a.runListOffset = ReadLe16(h, 0x20);
    a.allocatedSize = ReadLe64(h, 0x28);
    a.dataSize = ReadLe64(h, 0x30);
    a.initializedSize = ReadLe64(h, 0x38);
    return true;
}

// With fixup or copy, the record is copied into m_own; otherwise m_buffer borrows the caller's
// buffer, which must outlive the object. The final bIsMftRecord applies the fix-ups to the copy at
// once, and its result is not kept.
CDRMftRecord::CDRMftRecord(IDRFileSystem* fileSystem, const unsigned char* buffer, unsigned int length, bool fixup,
                           bool copy)
    : m_fileSystem(CDRRefPtr<IDRFileSystem>::Share(fileSystem)), m_fixup(fixup)
{
    if (fileSystem) m_bytesPerSector = fileSystem->GetBytesPerSector();
    if (!buffer || length == 0) return;
    if (fixup || copy) {
        m_own.assign(buffer, buffer + length);
        buffer = m_own.data();
    }
    m_buffer = buffer;
    m_length = length;
    bIsMftRecord();
}

// Always works on a fixed private copy. bytesPerSector comes from the caller instead of a file
// system.
CDRMftRecord::CDRMftRecord(const unsigned char* buffer, unsigned int length, int bytesPerSector) : m_fixup(true)
{
    m_bytesPerSector = bytesPerSector;
    if (!buffer || length == 0) return;
    m_own.assign(buffer, buffer + length);
    m_buffer = m_own.data();
    m_length = length;
    bIsMftRecord();
}

CDRMftRecord::~CDRMftRecord() = default;

// Called again by many queries. Repeat calls on the fixed copy rewrite the same bytes, so they
// give the same answer each time.
bool CDRMftRecord::bIsMftRecord()
{
    // Records under 1024 bytes or shorter than one sector fail before any byte is read.
    if (!m_buffer || m_length < kMinRecordBytes || m_bytesPerSector <= 0 ||
        m_length < static_cast<unsigned>(m_bytesPerSector)) {
        return false;
    }
    // Fix-ups only ever touch the private copy.
    unsigned char* own = m_own.empty() ? nullptr : m_own.data();
    if (m_fixup && own) return TestRecord(own, m_length, static_cast<size_t>(m_bytesPerSector), true);
    // When there is no private copy, or m_fixup is false, the record is only checked. TestRecord
    // writes nothing when fixup is false, so the caller's buffer is not modified through the
    // const_cast.
    return TestRecord(const_cast<unsigned char*>(m_buffer), m_length, static_cast<size_t>(m_bytesPerSector), false);
}

// Returns the first attribute of the type in walk order. It does not re-check the record.
bool CDRMftRecord::FindFirst(uint32_t type, NTFS_ATTRIBUTE& found) const
{
    bool have = false;
    WalkAttributes(Bytes(), [&](const NTFS_ATTRIBUTE& a) {
        if (a.type != type) return true;
        found = a;
        have = true;
        return false;
    });
    return have;
}

// Collects matches in record order and stops wherever the walk stops.
std::vector<NTFS_ATTRIBUTE> CDRMftRecord::FindAttributes(uint32_t type) const
{
    std::vector<NTFS_ATTRIBUTE> found;
    WalkAttributes(Bytes(), [&](const NTFS_ATTRIBUTE& a) {
        if (a.type == type) found.push_back(a);
        return true;
    });
    return found;
}

std::vector<NTFS_ATTRIBUTE> CDRMftRecord::AllAttributes() const
{
    std::vector<NTFS_ATTRIBUTE> found;
    WalkAttributes(Bytes(), [&](const NTFS_ATTRIBUTE& a) {
        found.push_back(a);
        return true;
    });
    return found;
}

// The span points into the object's buffer and is empty for a non-resident or ill-sized value.
ByteSpan CDRMftRecord::Value(const NTFS_ATTRIBUTE& attribute) const { return ResidentValue(Bytes(), attribute); }

int CDRMftRecord::GetData(int type, DRByteBuffer& value)
{
    // value is emptied first, so every early return leaves it empty.
    value.reset();
    if (!bIsMftRecord()) return 0;
    int size = 0;
    // File names go through ChooseFileName rather than the first $FILE_NAME attribute.
    if (type == kNtfsFileName) {
        const std::vector<uint8_t> name = ChooseFileName(Bytes());
        if (!name.empty()) value = CopyValue(ByteSpan(name), size);
        return size;
    }
    if (type != kNtfsStandardInformation && type != kNtfsData && type != kNtfsIndexRoot) return 0;
    NTFS_ATTRIBUTE a;
    if (!FindFirst(static_cast<uint32_t>(type), a)) return 0;
    // A non-resident value is not read. The call only fills the cluster-size cache, and 0 is
    // returned with no value.
    if (a.nonResident) {
        GetClusterBytes(a);
        return 0;
    }
    const ByteSpan bytes = ResidentValue(Bytes(), a);
    if (!bytes.data && a.valueLength != 0) return 0;
    value = CopyValue(bytes, size);
    return size;
}

unsigned long long CDRMftRecord::GetClusterBytes(const NTFS_ATTRIBUTE& a)
{
    // Once set, the cache is never recomputed here, so the first attribute asked about decides the
    // guess for all later calls.
    if (m_clusterBytes != 0) return m_clusterBytes;
    // The volume knows its cluster size; the record alone can only guess it,
    // and cannot for the later extents of a list-held attribute.
    if (m_fileSystem && m_fileSystem->GetSectorsPerCluser() > 0 && m_bytesPerSector >= 512) {
        // The volume's value wins, for example 8 sectors of 512 bytes giving 4096.
        m_clusterBytes = static_cast<unsigned>(m_fileSystem->GetSectorsPerCluser() * m_bytesPerSector);
        return m_clusterBytes;
    }
    unsigned long long guessed = 0;
    if (!GetMftBytesPerCluser(a, Bytes(), m_bytesPerSector, guessed) || guessed > UINT32_MAX) {
        // When the guess fails or exceeds 32 bits, eight sectors are assumed, which is 4096 with
        // 512-byte sectors.
        guessed = 8ull * static_cast<unsigned>(m_bytesPerSector);
    }
    m_clusterBytes = static_cast<unsigned>(guessed);
    return m_clusterBytes;
}

// Unlike GetClusterBytes, this always recomputes the cache from the record, ignores the volume and
// overwrites any cached value. The attribute read at offset replaces the argument when a header
// fits there. It returns -1 only without a buffer or a sector size.
int CDRMftRecord::GetMftClusers(unsigned int offset, NTFS_ATTRIBUTE attribute, unsigned long long& clusterSize)
{
    if (!m_buffer || m_bytesPerSector <= 0) return -1;
    NTFS_ATTRIBUTE at;
    if (NTFS_ATTRIBUTE::Read(Bytes(), offset, at)) attribute = at;
    unsigned long long guessed = 0;
    if (!GetMftBytesPerCluser(attribute, Bytes(), m_bytesPerSector, guessed) || guessed > UINT32_MAX) {
        guessed = 8ull * static_cast<unsigned>(m_bytesPerSector);
    }
    m_clusterBytes = static_cast<unsigned>(guessed);
    clusterSize = guessed;
    return 0;
}

void CDRMftRecord::CompleteSizes(NTFS_ATTRIBUTE& a, bool repairFromName)
{
    // Only the low 48 bits of sizes and VCNs are kept.
    a.allocatedSize &= kLow48;
    a.dataSize &= kLow48;
    a.lowestVcn &= kLow48;
    a.highestVcn &= kLow48;
    // A data attribute with no sizes takes them from the chosen file name. A real size of 0 falls
    // back to the allocated size.
    if (repairFromName && a.type == kNtfsData && a.allocatedSize == 0 && a.dataSize == 0) {
        const uint64_t allocated = NameSize(Bytes(), kFileNameAllocated);
        const uint64_t real = NameSize(Bytes(), kFileNameReal);
        a.allocatedSize = allocated & kLow48;
        a.dataSize = (real != 0 ? real : allocated) & kLow48;
    }
    // An extent without sizes (a later extent of a list-held attribute)
    // covers its own VCN range.
    if (a.allocatedSize == 0 && a.highestVcn >= a.lowestVcn) {
        // For example, lowestVcn 0x10 and highestVcn 0x1F with 4096-byte clusters give 16 × 4096 =
        // 65536 bytes.
        a.allocatedSize = (a.highestVcn - a.lowestVcn + 1) * GetClusterBytes(a) & kLow48;
    }
    if (a.dataSize == 0) a.dataSize = a.allocatedSize;
}

std::vector<tagNTFS_RUN> CDRMftRecord::DecodeRuns(NTFS_ATTRIBUTE& a)
{
    const uint64_t clusterBytes = GetClusterBytes(a);
    // The cluster must be a whole number of sectors of at least 512 bytes; otherwise no runs are
    // decoded.
    if (clusterBytes == 0 || m_bytesPerSector < 512 || clusterBytes % static_cast<unsigned>(m_bytesPerSector) != 0) {
        return {};
    }
    // a is completed in place, so callers that read a.allocatedSize afterwards see the repaired
    // size.
    CompleteSizes(a, false);
    const uint64_t wanted = std::min(a.allocatedSize, a.dataSize);
    // The cluster count is rounded up: 10000 bytes with 4096-byte clusters asks for 3 clusters.
    const uint64_t need = wanted / clusterBytes + (wanted % clusterBytes != 0);
    return CDRNtfsRunList::Decode(Bytes(), uint64_t(a.recordOffset) + a.runListOffset, RunBudget(a), need,
                                  a.allocatedSize, clusterBytes);
}

// Sizes the extent by its VCN range alone, working on a copy. highestVcn 0x1F and lowestVcn 0x10
// ask for 16 clusters and at most 16 × clusterBytes bytes.
std::vector<tagNTFS_RUN> CDRMftRecord::GetExtentRuns(const NTFS_ATTRIBUTE& attribute)
{
    NTFS_ATTRIBUTE a = attribute;
    const uint64_t clusterBytes = GetClusterBytes(a);
    if (!a.nonResident || clusterBytes == 0 || (a.highestVcn & kLow48) < (a.lowestVcn & kLow48)) return {};
    const uint64_t count = (a.highestVcn & kLow48) - (a.lowestVcn & kLow48) + 1;
    return CDRNtfsRunList::Decode(Bytes(), uint64_t(a.recordOffset) + a.runListOffset, RunBudget(a), count,
                                  count * clusterBytes, clusterBytes);
}

long long CDRMftRecord::GetDataClusersEx(std::vector<unsigned long long>& clusters)
{
    return GetAttrDataClusersEx(kNtfsData, clusters);
}

long long CDRMftRecord::GetAttrDataClusersEx(int type, std::vector<unsigned long long>& clusters)
{
    NTFS_ATTRIBUTE a;
    if ((type != kNtfsData && type != kNtfsIndexAllocation) || !bIsMftRecord() ||
        !FindFirst(static_cast<uint32_t>(type), a)) {
        return -1;
    }
    return GetClustersOf(a, clusters);
}

long long CDRMftRecord::GetClustersOf(NTFS_ATTRIBUTE a, std::vector<unsigned long long>& clusters)
{
    if (!m_fileSystem || !a.nonResident) return -1;
    // DecodeRuns runs first because it completes a.allocatedSize, and the cap computed below
    // depends on that value.
    const std::vector<tagNTFS_RUN> runs = DecodeRuns(a);
    const uint64_t clusterBytes = GetClusterBytes(a);
    if (clusterBytes == 0) return -1;
    // A damaged run may claim far more clusters than the attribute holds or
    // the volume has: the list stops at the smaller of the two.
    uint64_t left = std::min<uint64_t>(a.allocatedSize / clusterBytes + (a.allocatedSize % clusterBytes != 0),
                                       m_fileSystem->GetCountCluser());
    clusters.reserve(clusters.size() + static_cast<size_t>(left));
    for (const tagNTFS_RUN& run : runs) {
        const uint64_t take = std::min(run.lengthClusters, left);
        for (uint64_t i = 0; i < take; ++i) clusters.push_back(run.firstCluster + i);
        left -= take;
        if (left == 0) break;
    }
    // Returns 0 even when no run was decoded and nothing was appended.
    return 0;
}

unsigned int CDRMftRecord::GetDataClusterBytes()
{
    NTFS_ATTRIBUTE a;
    if (!bIsMftRecord() || !FindFirst(kNtfsData, a) || !a.nonResident) return 0;
    return static_cast<unsigned int>(GetClusterBytes(a));
}

void CDRMftRecord::GetDataClusersIndex(std::vector<CLUSER_SECTOR_INDEX>& out)
{
    NTFS_ATTRIBUTE a;
    if (!bIsMftRecord() || !FindFirst(kNtfsData, a) || !a.nonResident) return;
    const uint64_t clusterBytes = GetClusterBytes(a);
    uint64_t covered = 0;
    for (const tagNTFS_RUN& run : DecodeRuns(a)) {
        // Each entry holds the byte offset in the data where the run begins, its first cluster and
        // its length in clusters. With 4096-byte clusters, runs of 3 and 5 clusters give offsets 0
        // and 12288.
        out.push_back({covered, static_cast<int64_t>(run.firstCluster), static_cast<uint32_t>(run.lengthClusters)});
        covered += run.lengthClusters * clusterBytes;
    }
}

long long CDRMftRecord::GetDataSectors(std::vector<tagSECTOR_OR_CLUSER_NODE>& runs, bool clamp)
{
    return GetAttrDataSectors(kNtfsData, runs, clamp);
}

long long CDRMftRecord::GetAttrDataSectors(int type, std::vector<tagSECTOR_OR_CLUSER_NODE>& runs, bool clamp)
{
    // Sector runs are offered for the data attribute only.
    if (type != kNtfsData) return -1;
    return GetRuns(type, runs, clamp, eUnit::Sectors);
}

long long CDRMftRecord::GetDataClusers(std::vector<tagSECTOR_OR_CLUSER_NODE>& runs, bool clamp)
{
    return GetAttrDataClusers(kNtfsData, runs, clamp);
}

long long CDRMftRecord::GetAttrDataClusers(int type, std::vector<tagSECTOR_OR_CLUSER_NODE>& runs, bool clamp)
{
    if (type != kNtfsData && type != kNtfsIndexAllocation) return -1;
    return GetRuns(type, runs, clamp, eUnit::Clusters);
}

long long CDRMftRecord::GetRuns(int type, std::vector<tagSECTOR_OR_CLUSER_NODE>& out, bool clamp, eUnit unit)
{
    NTFS_ATTRIBUTE a;
    if (!m_fileSystem || !bIsMftRecord() || !FindFirst(static_cast<uint32_t>(type), a) || !a.nonResident) return -1;
    const std::vector<tagNTFS_RUN> runs = DecodeRuns(a);
    const uint64_t clusterBytes = GetClusterBytes(a);
    if (clusterBytes == 0) return -1;
    // For example, 4096-byte clusters on 512-byte sectors give 8 sectors per cluster.
    const uint64_t perCluster = clusterBytes / static_cast<unsigned>(m_bytesPerSector);
    const uint64_t unitBytes = unit == eUnit::Sectors ? static_cast<unsigned>(m_bytesPerSector) : clusterBytes;
    const uint64_t wanted = std::min(a.allocatedSize, a.dataSize);
    // The limit is counted in the requested unit and rounded up.
    uint64_t left = wanted / unitBytes + (wanted % unitBytes != 0);
    // Starts are absolute sectors, counted from the sector where cluster 0 lies.
    const uint64_t origin = m_fileSystem->GetSectorOfFirstCluser(0);
    for (const tagNTFS_RUN& run : runs) {
        // The start is in sectors in both units. With origin 63, 8 sectors per cluster and a run
        // at cluster 100, it is 863.
        uint64_t start = origin + run.firstCluster * perCluster;
        if (!clamp) {
            // Unclamped runs are pushed with their length in clusters and no cap.
            out.push_back({start, run.lengthClusters});
            continue;
        }
        const uint64_t units = unit == eUnit::Sectors ? run.lengthClusters * perCluster : run.lengthClusters;
        // A run of 3 clusters gives 24 units for sectors or 3 for clusters, capped by what is
        // still wanted. Once left reaches 0, later runs add nothing.
        uint64_t count = std::min(units, left);
        left -= count;
        while (count > 0) {
            // Runs longer than 0x40000000 units are split, and each piece's start moves on by the
            // sectors that piece covers.
            const uint64_t piece = std::min(count, kMaxRunUnits);
            out.push_back({start, piece});
            start += unit == eUnit::Sectors ? piece : piece * perCluster;
            count -= piece;
        }
    }
    return 0;
}

unsigned long long CDRMftRecord::GetAllocFileSize(bool fromData)
{
    if (!bIsMftRecord()) return 0;
    // Without fromData, the allocated size comes from the chosen file name and is 0 when there is
    // none.
    if (!fromData) return NameSize(Bytes(), kFileNameAllocated);
    NTFS_ATTRIBUTE a;
    if (!FindFirst(kNtfsData, a)) return 0;
    // A resident data attribute reports its value length.
    return a.nonResident ? a.allocatedSize & kLow48 : a.valueLength;
}

unsigned long long CDRMftRecord::GetRealFileSize(bool fromData)
{
    if (fromData) return GetAttrDataSize(kNtfsData);
    return bIsMftRecord() ? NameSize(Bytes(), kFileNameReal) : 0;
}

unsigned long long CDRMftRecord::GetAttrDataSize(int type)
{
    NTFS_ATTRIBUTE a;
    if ((type != kNtfsStandardInformation && type != kNtfsFileName && type != kNtfsData) || !bIsMftRecord() ||
        !FindFirst(static_cast<uint32_t>(type), a)) {
        return 0;
    }
    if (!a.nonResident) return a.valueLength;
    // Missing sizes are filled in, from the file name if needed, and the smaller of allocated and
    // real size is returned.
    CompleteSizes(a, true);
    return std::min(a.allocatedSize, a.dataSize);
}

long long CDRMftRecord::GetFirstCluser()
{
    NTFS_ATTRIBUTE a;
    if (!bIsMftRecord() || !FindFirst(kNtfsData, a) || !a.nonResident) return -1;
    CompleteSizes(a, false);
    uint64_t cluster = 0;
    // Returns -1 when the attribute has no size or no first run offset can be read.
    if (std::min(a.allocatedSize, a.dataSize) == 0 ||
        !CDRNtfsRunList::FirstOffset(Bytes(), uint64_t(a.recordOffset) + a.runListOffset, RunBudget(a), cluster)) {
        return -1;
    }
    return static_cast<long long>(cluster);
}

eMftRecordCheck CheckMftRecord(ByteSpan r, int bytesPerSector)
{
    // Checks run in order, and the first failure is the one reported.
    if (!r.data || r.size < kHeaderBytes || bytesPerSector < 2) return eMftRecordCheck::TooShort;
    const size_t bps = static_cast<size_t>(bytesPerSector);
    const uint32_t allocated = ReadLe32(r, kAllocatedBytes);
    if (allocated == 0 || allocated % kMinRecordBytes != 0) return eMftRecordCheck::BadAllocatedSize;
    if (!HasSignature(r)) return eMftRecordCheck::BadSignature;
    const uint16_t usaOffset = ReadLe16(r, kUpdateSequenceOffset);
    const uint16_t usaCount = ReadLe16(r, kUpdateSequenceCount);
    // Volumes of 4096-byte sectors may leave a record without an update
    // sequence; its offset field still reads 0x30.
    if (usaCount == 0 && bps > kMinRecordBytes) {
        // Only the low byte of the offset field is compared.
        return (usaOffset & 0xFF) == 0x30 ? eMftRecordCheck::Ok : eMftRecordCheck::BadUpdateSequenceOffset;
    }
    // The array must start in this narrow window after the header.
    if (usaOffset < 42 || usaOffset > 55) return eMftRecordCheck::BadUpdateSequenceOffset;
    // Sectors under 1024 bytes need at least 3 words (the sequence number and two tails); larger
    // sectors need 2.
    if (usaCount < (bps < kMinRecordBytes ? 3 : 2)) return eMftRecordCheck::TooFewUpdateSequenceWords;
    // Verified before anything is written: a torn sector fails the record
    // also when the fix-ups are to be applied.
    bool torn = false;
    // Each tail must equal the sequence number or its own saved entry. The second case accepts a
    // record that was already fixed.
    ForEachProtectedSector(r, bps, [&](size_t tail, size_t entry) {
        const uint16_t value = ReadLe16(r, tail);
        torn = value != ReadLe16(r, usaOffset) && value != ReadLe16(r, entry);
        return !torn;
    });
    return torn ? eMftRecordCheck::TornSector : eMftRecordCheck::Ok;
}

bool bIsMftRecord(unsigned char* buffer, int length, int bytesPerSector, bool fixup)
{
    // Unlike the member version, this does not demand 1024 bytes; it only needs one whole sector.
    if (!buffer || bytesPerSector <= 0 || length < bytesPerSector) return false;
    return TestRecord(buffer, static_cast<size_t>(length), static_cast<size_t>(bytesPerSector), fixup);
}

int GetRecordSize(const unsigned char* buffer, int length, int bytesPerSector)
{
    // Reads the allocated size without checking the signature and returns -1 unless it is a
    // nonzero multiple of 1024 up to 8192.
    if (!buffer || length < bytesPerSector || length < static_cast<int>(kHeaderBytes)) return -1;
    const uint32_t allocated = ReadLe32(ByteSpan(buffer, static_cast<size_t>(length)), kAllocatedBytes);
    if (allocated == 0 || allocated % kMinRecordBytes != 0 || allocated > kMaxRecordBytes) return -1;
    return static_cast<int>(allocated);
}

// Returns a pointer to the n-th entry, counted from 0, of the given type in an attribute-list
// buffer, or null.
const unsigned char* GetAttrList(uint32_t type, const unsigned char* list, int length, int n)
{
    if (!list || n < 0) return nullptr;
    const ByteSpan l(list, static_cast<size_t>(std::max(length, 0)));
    int seen = 0;
    for (size_t at = 0; at <= l.size && l.size - at >= kListEntryBytes;) {
        const uint16_t entryLength = ReadLe16(l, at + 4);
        const uint8_t nameLength = l.data[at + 6];
        const uint8_t nameOffset = l.data[at + 7];
        // The scan stops at an entry whose name starts inside its fixed 26 bytes, whose name runs
        // past the buffer, or whose length is 0.
        if (nameOffset < kListEntryBytes || l.size - at < nameOffset + 2u * nameLength || entryLength == 0) break;
        if (ReadLe32(l, at) == type && seen++ == n) return list + at;
        at += entryLength;
    }
    return nullptr;
}

// Guesses the cluster size in steps. First it divides the size by the VCN span. Then it falls back
// to a fixed value when the size is unusable. Then it divides the size by the clusters claimed by
// the runs. Last it scans powers of two.
bool GetMftBytesPerCluser(const NTFS_ATTRIBUTE& a, ByteSpan record, int bytesPerSector,
                          unsigned long long& clusterBytes)
{
    if (!a.nonResident || !record.data || bytesPerSector <= 0) return false;
    const uint64_t bps = static_cast<unsigned>(bytesPerSector);
    const uint64_t lowest = a.lowestVcn & kLow48;
    const uint64_t highest = a.highestVcn & kLow48;
    uint64_t alloc = a.allocatedSize & kLow48;
    if (alloc == 0 && highest >= lowest) alloc = highest - lowest + 1;
    const uint64_t count = highest == 0 ? 1 - lowest : highest < lowest ? 0 : highest + 1 - lowest;
    // For example, VCNs 0 to 15 and 65536 allocated bytes give 4096, which is a whole number of
    // 512-byte sectors.
    if (count != 0 && alloc % bps == 0 && alloc % count == 0 && count <= alloc && (alloc / count) % bps == 0) {
        clusterBytes = alloc / count;
        return true;
    }
    if (alloc == 0 || alloc % bps != 0) {
        // A missing or non-sector-aligned size yields 4096 for 512-byte sectors and one sector
        // otherwise.
        clusterBytes = bps == 512 ? 4096 : bps;
        return true;
    }
    const uint64_t listAt = uint64_t(a.recordOffset) + a.runListOffset;
    if (listAt >= record.size || alloc < bps) return false;
    // Sums the cluster counts claimed by the runs, limited to alloc / bps.
    const uint64_t sum = CDRNtfsRunList::SumLengths(record, listAt, RunBudget(a), alloc / bps);
    if (sum == 0) return false;
    if ((alloc / sum) % 512 == 0 && sum <= alloc && alloc % sum == 0) {
        clusterBytes = alloc / sum;
        return true;
    }
    uint64_t candidate = 0;
    // Keeps the largest power of two from bps up to 256 × bps that divides the size and still
    // covers the run sum. With 1048576 bytes, a sum of 200 and 512-byte sectors, 8192 gives 128 <
    // 200, so 4096 is kept.
    for (uint64_t v = bps; v <= bps * 256; v *= 2) {
        if (alloc % v == 0 && alloc / v >= sum)
            candidate = v;
        else if (candidate != 0 && alloc / v < sum)
            break;
    }
    if (candidate == 0) return false;
    clusterBytes = candidate;
    return true;
}

long long ExtractRealAllocSize(const NTFS_ATTRIBUTE& a, ByteSpan record, unsigned long long clusterBytes)
{
    if (clusterBytes == 0) return -1;
    if (!a.nonResident) return a.valueLength;
    // A missing allocated size lets the runs go up to the 48-bit maximum.
    const uint64_t alloc = (a.allocatedSize & kLow48) != 0 ? a.allocatedSize & kLow48 : kLow48;
    uint64_t data = a.dataSize & kLow48;
    if (data == 0) data = alloc;
    const uint64_t wanted = std::min(alloc, data);
    const uint64_t need = wanted / clusterBytes + (wanted % clusterBytes != 0);
    // A 128-bit total cannot overflow; the result is capped at INT64_MAX.
    unsigned __int128 total = 0;
    for (const tagNTFS_RUN& run : CDRNtfsRunList::Decode(record, uint64_t(a.recordOffset) + a.runListOffset,
                                                         RunBudget(a), need, alloc, clusterBytes)) {
        total += static_cast<unsigned __int128>(run.lengthClusters) * clusterBytes;
    }
    return total > static_cast<unsigned __int128>(INT64_MAX) ? INT64_MAX : static_cast<long long>(total);
}

// Only the first data attribute is measured. The result is 0 for other types, a zero cluster size
// or a record without one.
long long GetNtfsRealAllocSizeEx(unsigned long long clusterBytes, int type, ByteSpan record)
{
    if (type != kNtfsData || clusterBytes == 0) return 0;
    long long size = 0;
    WalkAttributes(record, [&](const NTFS_ATTRIBUTE& a) {
        if (a.type != kNtfsData) return true;
        size = ExtractRealAllocSize(a, record, clusterBytes);
        return false;
    });
    return size;
}

namespace {

// Reports bit 0 of the flags as compression. The VCNs and size are filled in whether the bit is
// set or not, with the size falling back to the allocated size.
bool Compressed(const NTFS_ATTRIBUTE& a, unsigned long long& lowestVcn, unsigned long long& highestVcn,
                unsigned long long& size)
{
    lowestVcn = a.lowestVcn & kLow48;
    highestVcn = a.highestVcn & kLow48;
    size = (a.dataSize & kLow48) != 0 ? a.dataSize & kLow48 : a.allocatedSize & kLow48;
    return (a.flags & 1) != 0;
}

}  // namespace

bool IsAttrCompress(int type, ByteSpan record, int bytesPerSector, unsigned long long& lowestVcn,
                    unsigned long long& highestVcn, unsigned long long& size, int attributeId)
{
    // An invalid record gives an empty copy, so the lookup fails and the out-parameters are left
    // untouched.
    const std::vector<unsigned char> fixed = FixedCopy(record, bytesPerSector);
    NTFS_ATTRIBUTE a;
    return FindById(ByteSpan(fixed), type, attributeId, a) && Compressed(a, lowestVcn, highestVcn, size);
}

bool IsAttrCompressIndex(int type, unsigned& cursor, int index, ByteSpan record, int bytesPerSector,
                         unsigned long long& lowestVcn, unsigned long long& highestVcn, unsigned long long& size)
{
    const std::vector<unsigned char> fixed = FixedCopy(record, bytesPerSector);
    NTFS_ATTRIBUTE a;
    return FindByIndex(ByteSpan(fixed), type, cursor, index, a) && Compressed(a, lowestVcn, highestVcn, size);
}

int GetAttrData(IDRFileSystem*, int type, int attributeId, ByteSpan record, int bytesPerSector, DRByteBuffer& value)
{
    value.reset();
    // A $FILE_NAME here is the first attribute matching the id, not the name ChooseFileName would
    // pick.
    const std::vector<unsigned char> fixed = FixedCopy(record, bytesPerSector);
    NTFS_ATTRIBUTE a;
    if (!IsValueType(type) || !FindById(ByteSpan(fixed), type, attributeId, a)) return 0;
    return ValueOf(ByteSpan(fixed), a, value);
}

int GetAttrDataIndex(IDRFileSystem*, int type, unsigned& cursor, int index, ByteSpan record, int bytesPerSector,
                     DRByteBuffer& value)
{
    value.reset();
    const std::vector<unsigned char> fixed = FixedCopy(record, bytesPerSector);
    NTFS_ATTRIBUTE a;
    if (!IsValueType(type) || !FindByIndex(ByteSpan(fixed), type, cursor, index, a)) return 0;
    return ValueOf(ByteSpan(fixed), a, value);
}

long long GetAttrClusers(IDRFileSystem* fileSystem, int type, int attributeId, ByteSpan record, int bytesPerSector,
                         std::vector<unsigned long long>& clusters)
{
    const std::vector<unsigned char> fixed = FixedCopy(record, bytesPerSector);
    NTFS_ATTRIBUTE a;
    // The type is tested in ClustersOf, so types other than data and index allocation give -1;
    // clusters are appended.
    if (!FindById(ByteSpan(fixed), type, attributeId, a)) return -1;
    return ClustersOf(fileSystem, ByteSpan(fixed), a, clusters);
}

long long GetAttrClusersIndex(IDRFileSystem* fileSystem, int type, unsigned& cursor, int index, ByteSpan record,
                              int bytesPerSector, std::vector<unsigned long long>& clusters)
{
    const std::vector<unsigned char> fixed = FixedCopy(record, bytesPerSector);
    NTFS_ATTRIBUTE a;
    if (!FindByIndex(ByteSpan(fixed), type, cursor, index, a)) return -1;
    return ClustersOf(fileSystem, ByteSpan(fixed), a, clusters);
}

long long ExtractDataPartition(const NTFS_ATTRIBUTE& a, ByteSpan record, bool wantValue, DRByteBuffer& value,
                               unsigned long long& clusterBytes, unsigned long long& firstCluster)
{
    if (!a.nonResident) {
        if (!wantValue) return a.valueLength;
        const ByteSpan bytes = ResidentValue(record, a);
        if (!bytes.data && a.valueLength != 0) return 0;
        int size = 0;
        value = CopyValue(bytes, size);
        return size;
    }
    const uint64_t allocated = a.allocatedSize & kLow48;
    if (allocated == 0) return -1;
    const uint64_t data = (a.dataSize & kLow48) != 0 ? a.dataSize & kLow48 : allocated;
    // The cluster size is guessed assuming 512-byte sectors, whatever the volume uses.
    if (!GetMftBytesPerCluser(a, record, 512, clusterBytes)) return -1;
    uint64_t first = 0;
    // firstCluster is changed only when a first run offset can be read.
    if (CDRNtfsRunList::FirstOffset(record, uint64_t(a.recordOffset) + a.runListOffset, RunBudget(a), first)) {
        firstCluster = first;
    }
    return static_cast<long long>(std::min(allocated, data));
}

long long GetNtfsFileAttrPartition(int type, ByteSpan record, int bytesPerSector, bool wantValue, DRByteBuffer& value,
                                   bool fixup, unsigned long long& clusterBytes, unsigned long long& firstCluster)
{
    value.reset();
    // With fixup false, the copy is only checked and left unfixed.
    const std::vector<unsigned char> fixed = FixedCopy(record, bytesPerSector, fixup);
    const ByteSpan r(fixed);
    if (type == kNtfsFileName) {
        // The namespace-3 name keeps its own header here.
        const std::vector<uint8_t> name = ChooseFileName(r, true);
        int size = 0;
        if (!name.empty()) value = CopyValue(ByteSpan(name), size);
        return size;
    }
    NTFS_ATTRIBUTE a;
    if ((type != kNtfsStandardInformation && type != kNtfsData) || !FindById(r, type, -1, a)) return 0;
    if (type == kNtfsStandardInformation && !a.nonResident && !ResidentValue(r, a).data) {
        // A damaged standard information still gives its 40 bytes of times
        // and flags, from where the value usually starts.
        constexpr uint32_t kTimesBytes = 40;
        // When 40 bytes from valueOffset would overrun the attribute, the bytes are taken from
        // offset 24 of the attribute instead.
        const uint32_t at = a.length < uint64_t(a.valueOffset) + kTimesBytes ? 24 : a.valueOffset;
        const ByteSpan times = r.Sub(a.recordOffset + at, kTimesBytes);
        if (!times.data) return 0;
        int size = 0;
        value = CopyValue(times, size);
        return size;
    }
    // Standard information is always copied out, whatever wantValue says.
    return ExtractDataPartition(a, r, type == kNtfsStandardInformation || wantValue, value, clusterBytes, firstCluster);
}

long long ExtractRealAllocSizeEx(unsigned int offset, ByteSpan record, unsigned long long clusterBytes)
{
    NTFS_ATTRIBUTE a;
    // Returns -1 when no 64-byte attribute header fits at the caller's offset.
    if (!NTFS_ATTRIBUTE::Read(record, offset, a)) return -1;
    return ExtractRealAllocSize(a, record, clusterBytes);
}

}  // namespace NORV
