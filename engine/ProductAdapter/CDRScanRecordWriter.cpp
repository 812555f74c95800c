/*
 * Serialises a scan record in the current version's layout and stores it on disk. Encode rejects
 * records over the format's caps and writes the header with a zero placeholder for the body
 * length. It appends the body through PutBody, patches the length at offset 16 and appends a CRC32
 * of everything before it, with all integers little-endian as the reader expects. WriteFile writes
 * the bytes to a fresh temporary file beside the target, syncs and closes it, then renames it over
 * the target, removing the temporary file on any failure.
 */
#include "ProductAdapter/CDRScanRecordWriter.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace NORV {

namespace {

void Put32(std::vector<uint8_t>& out, uint32_t value)
{
    // Little-endian, low byte first, so 0x01020304 becomes 04 03 02 01.
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void Put64(std::vector<uint8_t>& out, uint64_t value)
{
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

template <class Bytes>
void PutBytes(std::vector<uint8_t>& out, const Bytes& bytes)
{
    out.insert(out.end(), bytes.begin(), bytes.end());
}

void PutPartition(std::vector<uint8_t>& out, const tagScanRecordPartition& p)
{
    Put64(out, p.startOffsetBytes);
    Put64(out, p.sizeBytes);
    Put32(out, p.fileSystemType);
    Put32(out, p.bytesPerSector);
    PutBytes(out, p.volumeUuid);
}

// Applies the caps the reader enforces on identifier, node, partition count, scanned partition,
// names, custom data and digest lengths, so Encode emits no record that Read would refuse for
// exceeding them.
bool FitsCaps(const tagScanRecord& record)
{
    if (record.device.identifier.size() > kScanRecordMaxIdentifierBytes ||
        record.device.node.size() > kScanRecordMaxIdentifierBytes)
        return false;
    if (record.partitions.size() > kScanRecordMaxPartitions) return false;
    // The reader refuses a scanned partition whose end wraps.
    if (record.scanned.sizeBytes > ~uint64_t(0) - record.scanned.startOffsetBytes) return false;
    for (const tagScanRecordFile& file : record.files) {
        if (file.name.size() > kScanRecordMaxNameBytes || file.custom.size() > kScanRecordMaxCustomBytes ||
            file.digest.lengthBytes > kMaxRecordDigestBytes)
            return false;
    }
    return true;
}

// The field order must match ReadDevice, ReadPartitions, ReadScanned and ReadFile at
// kScanRecordVersion; the 32-bit length fields are written after FitsCaps has bounded each size.
void PutBody(std::vector<uint8_t>& out, const tagScanRecord& record)
{
    const tagScanRecordDevice& device = record.device;
    Put64(out, device.sizeBytes);
    Put32(out, device.bytesPerSector);
    PutBytes(out, device.mediaUuid);
    Put32(out, static_cast<uint32_t>(device.identifier.size()));
    PutBytes(out, device.identifier);
    Put32(out, static_cast<uint32_t>(device.node.size()));
    PutBytes(out, device.node);

    Put32(out, static_cast<uint32_t>(record.partitions.size()));
    for (const tagScanRecordPartition& p : record.partitions) PutPartition(out, p);
    // The scanned partition is always written with its volume UUID, as ReadScanned expects.
    PutPartition(out, record.scanned);

    Put64(out, record.files.size());
    for (const tagScanRecordFile& file : record.files) {
        Put64(out, file.id);
        Put64(out, file.parentId);
        PutBytes(out, file.exchange);
        Put32(out, static_cast<uint32_t>(file.name.size()));
        Put32(out, static_cast<uint32_t>(file.custom.size()));
        Put64(out, file.digest.hash);
        Put64(out, file.digest.offsetBytes);
        Put32(out, file.digest.lengthBytes);
        PutBytes(out, file.name);
        PutBytes(out, file.custom);
    }
}

// Loops over short writes and retries on EINTR; any other error, or a write of zero bytes, gives
// false.
bool WriteAll(int fd, const std::vector<uint8_t>& bytes)
{
    size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        written += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

std::vector<uint8_t> CDRScanRecordWriter::Encode(const tagScanRecord& record)
{
    if (!FitsCaps(record)) return {};
    std::vector<uint8_t> out;
    PutBytes(out, kScanRecordMagic);
    Put32(out, kScanRecordVersion);
    Put32(out, static_cast<uint32_t>(kScanRecordHeaderBytes));
    Put64(out, 0);  // body length, known below
    PutBody(out, record);
    // This is computed before the checksum is appended, so the length counts body bytes only.
    const uint64_t bodyBytes = out.size() - kScanRecordHeaderBytes;
    // Patches the placeholder little-endian at offset 16, where the reader takes the body length.
    for (int i = 0; i < 8; ++i) out[16 + static_cast<size_t>(i)] = static_cast<uint8_t>(bodyBytes >> (8 * i));
    Put32(out, ScanRecordCrc32(out.data(), out.size()));
    return out;
}

bool CDRScanRecordWriter::WriteFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error)
{
    if (path.empty() || bytes.empty()) {
        error = "nothing to write or no path";
        return false;
    }
    std::string temporary = path + ".XXXXXX";
    // mkostemp replaces the XXXXXX suffix in place, hence the writable buffer; the file lands in
    // the destination's directory, so the rename stays within that directory.
    const int fd = mkostemp(&temporary[0], O_CLOEXEC);
    if (fd < 0) {
        error = "cannot create a temporary file next to \"" + path + "\": " + std::strerror(errno);
        return false;
    }
    const bool written = WriteAll(fd, bytes) && fsync(fd) == 0;
    // Saved before close, which may overwrite errno.
    const int writeErrno = errno;
    const bool closed = close(fd) == 0;
    if (!written || !closed) {
        // If writing succeeded, the failure came from close and errno is current; otherwise the
        // saved errno of the write is reported.
        error = "cannot write \"" + temporary + "\": " + std::strerror(written ? errno : writeErrno);
        unlink(temporary.c_str());
        return false;
    }
    // rename replaces the destination in one step, so readers see either the old file or the
    // complete new one.
    if (rename(temporary.c_str(), path.c_str()) != 0) {
        error = "cannot rename the record to \"" + path + "\": " + std::strerror(errno);
        unlink(temporary.c_str());
        return false;
    }
    return true;
}

}  // namespace NORV
