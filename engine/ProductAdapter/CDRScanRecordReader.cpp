/*
 * Validates and parses a saved scan record in two stages. CheckFrame checks the fixed header: the
 * magic, a version from kScanRecordUnnamedVersion to kScanRecordVersion, and the header length. It
 * then checks that the 64-bit body length at offset 16 equals the bytes between header and
 * trailing checksum, and that the CRC32 over everything before the checksum matches. A
 * CRecordCursor then walks the body in the order the writer emits it: device, partitions, the
 * scanned partition from kScanRecordUndigestedVersion on, then file entries, with digests only at
 * kScanRecordVersion. Every length and count is capped and compared with the bytes left before
 * anything is allocated.
 */
#include "ProductAdapter/CDRScanRecordReader.h"

#include <algorithm>

namespace NORV {

namespace {

// Takes fields from the front of a span; each take is bounded by what is left.
class CRecordCursor {
public:
    // Left is size minus offset, which relies on every advance having first passed Fits.
    explicit CRecordCursor(ByteSpan bytes) : m_bytes(bytes) {}

    bool Fits(size_t length) const { return m_bytes.Fits(m_offset, length); }
    size_t Left() const { return m_bytes.size - m_offset; }

    // On a short span each Take returns false and leaves both the offset and the output untouched,
    // so callers can simply stop at the first failure.
    bool Take32(uint32_t& value)
    {
        if (!Fits(4)) return false;
        value = ReadLe32(m_bytes, m_offset);
        m_offset += 4;
        return true;
    }
    bool Take64(uint64_t& value)
    {
        if (!Fits(8)) return false;
        value = ReadLe64(m_bytes, m_offset);
        m_offset += 8;
        return true;
    }
    // Out is any container with an iterator-range assign, such as std::string or a byte vector,
    // and its earlier content is replaced.
    template <class Out>
    bool TakeBytes(size_t length, Out& out)
    {
        if (!Fits(length)) return false;
        const uint8_t* first = m_bytes.data + m_offset;
        out.assign(first, first + length);
        m_offset += length;
        return true;
    }
    template <size_t N>
    bool TakeArray(std::array<uint8_t, N>& out)
    {
        if (!Fits(N)) return false;
        std::copy(m_bytes.data + m_offset, m_bytes.data + m_offset + N, out.begin());
        m_offset += N;
        return true;
    }

private:
    ByteSpan m_bytes;
    size_t m_offset = 0;
};

// Magic, version and header length; version is set when they check out.
eScanRecordCheck CheckHeader(ByteSpan bytes, uint32_t& version)
{
    // Anything shorter than header plus checksum is refused first, so the fixed-offset reads below
    // and in the callers stay inside the span.
    if (bytes.size < kScanRecordHeaderBytes + kScanRecordChecksumBytes) return eScanRecordCheck::TooShort;
    if (!std::equal(kScanRecordMagic.begin(), kScanRecordMagic.end(), bytes.data)) return eScanRecordCheck::BadMagic;
    const uint32_t read = ReadLe32(bytes, 8);
    // Versions both below and above the accepted range are refused; version is written only once
    // every check passes, so a failure leaves it as it was.
    if (read < kScanRecordUnnamedVersion || read > kScanRecordVersion) return eScanRecordCheck::OtherVersion;
    if (ReadLe32(bytes, 12) != kScanRecordHeaderBytes) return eScanRecordCheck::BadHeaderLength;
    version = read;
    return eScanRecordCheck::Ok;
}

eScanRecordCheck CheckFrame(ByteSpan bytes, uint32_t& version, ByteSpan& body)
{
    const eScanRecordCheck header = CheckHeader(bytes, version);
    if (header != eScanRecordCheck::Ok) return header;
    const uint64_t bodyBytes = ReadLe64(bytes, 16);
    // This cannot underflow because CheckHeader already required header plus checksum bytes; a
    // file of exactly that size has an empty body and must claim zero.
    const size_t available = bytes.size - kScanRecordHeaderBytes - kScanRecordChecksumBytes;
    if (bodyBytes != available) return eScanRecordCheck::BadBodyLength;
    const size_t checksumAt = bytes.size - kScanRecordChecksumBytes;
    // The CRC32 covers header and body, everything before the last kScanRecordChecksumBytes,
    // matching how Encode computes it before appending the checksum.
    if (ScanRecordCrc32(bytes.data, checksumAt) != ReadLe32(bytes, checksumAt)) return eScanRecordCheck::BadChecksum;
    body = bytes.Sub(kScanRecordHeaderBytes, available);
    return eScanRecordCheck::Ok;
}

// A 32-bit length prefix is followed by raw bytes; the cap is tested before TakeBytes, so a forged
// length never reaches an allocation.
bool TakeText(CRecordCursor& cursor, std::string& text)
{
    uint32_t length = 0;
    return cursor.Take32(length) && length <= kScanRecordMaxIdentifierBytes && cursor.TakeBytes(length, text);
}

// The field order mirrors PutBody in the writer; records of kScanRecordUnnamedVersion end the
// device after the identifier and carry no node.
bool ReadDevice(CRecordCursor& cursor, uint32_t version, tagScanRecordDevice& device)
{
    if (!cursor.Take64(device.sizeBytes) || !cursor.Take32(device.bytesPerSector) ||
        !cursor.TakeArray(device.mediaUuid) || !TakeText(cursor, device.identifier))
        return false;
    return version == kScanRecordUnnamedVersion || TakeText(cursor, device.node);
}

// A partition is its start, size, file system type and sector size, plus a volume UUID only when
// named is set; the && chain stops at the first field that does not fit.
bool ReadPartition(CRecordCursor& cursor, bool named, tagScanRecordPartition& p)
{
    return cursor.Take64(p.startOffsetBytes) && cursor.Take64(p.sizeBytes) && cursor.Take32(p.fileSystemType) &&
           cursor.Take32(p.bytesPerSector) && (!named || cursor.TakeArray(p.volumeUuid));
}

bool ReadPartitions(CRecordCursor& cursor, uint32_t version, std::vector<tagScanRecordPartition>& partitions)
{
    const bool named = version != kScanRecordUnnamedVersion;
    const size_t entryBytes = named ? kScanRecordPartitionBytes : kScanRecordUnnamedPartitionBytes;
    uint32_t count = 0;
    // The count is bounded by the cap and by what the body could still hold before resize runs, so
    // a forged count cannot force a large allocation; with 100 bytes left and 28-byte entries, at
    // most 3 entries pass.
    if (!cursor.Take32(count) || count > kScanRecordMaxPartitions || count > cursor.Left() / entryBytes) return false;
    partitions.resize(count);
    for (tagScanRecordPartition& p : partitions) {
        if (!ReadPartition(cursor, named, p)) return false;
    }
    return true;
}

// Only compared with the chosen drive's partition, but an end that wraps
// is no partition at all.
bool ReadScanned(CRecordCursor& cursor, tagScanRecordPartition& scanned)
{
    // This is always read with a volume UUID. The size is compared with the room above start, so
    // start 2^64−512 with size 1024 fails because 1024 exceeds 511.
    return ReadPartition(cursor, true, scanned) && scanned.sizeBytes <= ~uint64_t(0) - scanned.startOffsetBytes;
}

// The device, partitions and scanned partition at the front of a body.
eScanRecordCheck ReadDisk(CRecordCursor& cursor, tagScanRecord& record)
{
    if (!ReadDevice(cursor, record.version, record.device)) return eScanRecordCheck::BadDevice;
    if (!ReadPartitions(cursor, record.version, record.partitions)) return eScanRecordCheck::BadPartitions;
    // Versions below kScanRecordUndigestedVersion carry no scanned partition, so record.scanned
    // keeps its default.
    if (record.version >= kScanRecordUndigestedVersion && !ReadScanned(cursor, record.scanned))
        return eScanRecordCheck::BadScanned;
    return eScanRecordCheck::Ok;
}

// digest is assigned only after all three fields are read and the length is within
// kMaxRecordDigestBytes, so a failed read leaves it unchanged.
bool ReadDigest(CRecordCursor& cursor, tagRecordDigest& digest)
{
    uint64_t hash = 0;
    uint64_t offset = 0;
    uint32_t length = 0;
    if (!cursor.Take64(hash) || !cursor.Take64(offset) || !cursor.Take32(length) || length > kMaxRecordDigestBytes)
        return false;
    digest = {hash, offset, length};
    return true;
}

bool ReadFile(CRecordCursor& cursor, uint32_t version, tagScanRecordFile& file)
{
    uint32_t nameBytes = 0;
    uint32_t customBytes = 0;
    // The fixed part comes first: id, parent id, exchange bytes, then the name and custom lengths;
    // the variable bytes follow the optional digest.
    if (!cursor.Take64(file.id) || !cursor.Take64(file.parentId) || !cursor.TakeArray(file.exchange) ||
        !cursor.Take32(nameBytes) || !cursor.Take32(customBytes))
        return false;
    // Both caps are checked before anything of that size is taken.
    if (nameBytes > kScanRecordMaxNameBytes || customBytes > kScanRecordMaxCustomBytes) return false;
    // Only records at kScanRecordVersion carry a digest between the lengths and the name.
    if (version >= kScanRecordVersion && !ReadDigest(cursor, file.digest)) return false;
    if (!cursor.TakeBytes(nameBytes, file.name) || !cursor.TakeBytes(customBytes, file.custom)) return false;
    // Names are handed on as zero-terminated texts.
    return file.name.find('\0') == std::string::npos;
}

// Ids rise, so a parent that comes earlier has a smaller id: one binary
// search over the ids read so far finds it.
bool ParentComesEarlier(const std::vector<tagScanRecordFile>& files, size_t index)
{
    const tagScanRecordFile& file = files[index];
    if (index > 0 && file.id <= files[index - 1].id) return false;
    // Files with kScanRecordNoParent are roots and need no lookup.
    if (file.parentId == kScanRecordNoParent) return true;
    const auto end = files.begin() + static_cast<std::ptrdiff_t>(index);
    // The search covers only files[0, index), which earlier calls already proved strictly rising.
    // With ids 5, 9 and 12, parent 9 of file 12 is found, while parent 7 lands on 9 and fails. A
    // file naming itself as parent is never found, because its own index is excluded.
    const auto found = std::lower_bound(files.begin(), end, file.parentId,
                                        [](const tagScanRecordFile& f, uint64_t id) { return f.id < id; });
    return found != end && found->id == file.parentId;
}

eScanRecordCheck ReadFiles(CRecordCursor& cursor, uint32_t version, std::vector<tagScanRecordFile>& files)
{
    // This is the smallest size a file entry can take in this version, so the count check below
    // bounds the entries by the bytes left.
    const size_t fixedBytes =
        version >= kScanRecordVersion ? kScanRecordFileFixedBytes : kScanRecordUndigestedFileFixedBytes;
    uint64_t count = 0;
    if (!cursor.Take64(count) || count > cursor.Left() / fixedBytes) return eScanRecordCheck::BadFileCount;
    files.resize(static_cast<size_t>(count));
    for (size_t i = 0; i < files.size(); ++i) {
        if (!ReadFile(cursor, version, files[i])) return eScanRecordCheck::BadFile;
        // Checking the order right after each file means ParentComesEarlier only looks at entries
        // already read and checked.
        if (!ParentComesEarlier(files, i)) return eScanRecordCheck::BadFileOrder;
    }
    return eScanRecordCheck::Ok;
}

}  // namespace

// Parses into a local record and moves it out only on success, so any failure leaves the caller's
// record as it was.
eScanRecordCheck CDRScanRecordReader::Read(ByteSpan bytes, tagScanRecord& record)
{
    ByteSpan body;
    tagScanRecord read;
    const eScanRecordCheck frame = CheckFrame(bytes, read.version, body);
    if (frame != eScanRecordCheck::Ok) return frame;
    CRecordCursor cursor(body);
    const eScanRecordCheck disk = ReadDisk(cursor, read);
    if (disk != eScanRecordCheck::Ok) return disk;
    const eScanRecordCheck files = ReadFiles(cursor, read.version, read.files);
    if (files != eScanRecordCheck::Ok) return files;
    // Bytes left over after the last file make the record invalid even though its checksum
    // matched.
    if (cursor.Left() != 0) return eScanRecordCheck::TrailingBytes;
    record = std::move(read);
    return eScanRecordCheck::Ok;
}

// Reads only the header and disk part from the front of a file, without the checksum or the
// body-length match.
eScanRecordCheck CDRScanRecordReader::ReadDiskOnly(ByteSpan front, tagScanRecord& record)
{
    tagScanRecord read;
    const eScanRecordCheck header = CheckHeader(front, read.version);
    if (header != eScanRecordCheck::Ok) return header;
    // Bounded by the bytes at hand and by the body the header claims.
    const uint64_t bodyBytes = ReadLe64(front, 16);
    // This does not underflow: CheckHeader required at least header plus checksum bytes.
    const size_t available = front.size - kScanRecordHeaderBytes;
    CRecordCursor cursor(
        front.Sub(kScanRecordHeaderBytes, bodyBytes < available ? static_cast<size_t>(bodyBytes) : available));
    const eScanRecordCheck disk = ReadDisk(cursor, read);
    if (disk != eScanRecordCheck::Ok) return disk;
    record = std::move(read);
    return eScanRecordCheck::Ok;
}

// Compares the body length claimed in the front bytes with what a file of fileBytes holds after
// header and checksum.
eScanRecordCheck CDRScanRecordReader::CheckLength(ByteSpan front, uint64_t fileBytes)
{
    uint32_t version = 0;
    const eScanRecordCheck header = CheckHeader(front, version);
    if (header != eScanRecordCheck::Ok) return header;
    // The header check saw at least a header and a checksum in front.
    const uint64_t frame = kScanRecordHeaderBytes + kScanRecordChecksumBytes;
    // A fileBytes below the frame size is refused before the subtraction could wrap; a file of
    // header plus checksum plus 50 bytes must claim a body of 50.
    if (fileBytes < frame || ReadLe64(front, 16) != fileBytes - frame) return eScanRecordCheck::BadBodyLength;
    return eScanRecordCheck::Ok;
}

const char* CDRScanRecordReader::Describe(eScanRecordCheck check)
{
    // Any value not listed, such as one cast from an out-of-range integer, falls through to the
    // generic sentence below.
    switch (check) {
    case eScanRecordCheck::Ok: return "the scan record is sound";
    case eScanRecordCheck::TooShort: return "the scan record is shorter than its header";
    case eScanRecordCheck::BadMagic: return "the file is not a scan record";
    case eScanRecordCheck::OtherVersion: return "the scan record has a version this program does not read";
    case eScanRecordCheck::BadHeaderLength: return "the scan record's header length is wrong";
    case eScanRecordCheck::BadBodyLength: return "the scan record is cut short or has bytes appended";
    case eScanRecordCheck::BadChecksum: return "the scan record's checksum does not match: it was altered or damaged";
    case eScanRecordCheck::BadDevice: return "the scan record's device description is damaged";
    case eScanRecordCheck::BadPartitions: return "the scan record's partition list is damaged";
    case eScanRecordCheck::BadScanned: return "the scan record's scanned partition is damaged";
    case eScanRecordCheck::BadFileCount: return "the scan record's file count exceeds its length";
    case eScanRecordCheck::BadFile: return "a file entry of the scan record is damaged";
    case eScanRecordCheck::BadFileOrder: return "a file of the scan record names a parent that does not come before it";
    case eScanRecordCheck::TrailingBytes: return "the scan record holds bytes after its last file";
    }
    return "the scan record is damaged";
}

}  // namespace NORV
