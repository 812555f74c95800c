// Reads a saved scan record (DRScanRecord.h) from bytes that may have been
// cut short, altered or written by someone else: every length and count is
// checked against the bytes that are there before anything is kept.
#pragma once

#include "ByteSpan/ByteSpan.h"
#include "ProductAdapter/DRScanRecord.h"

namespace NORV {

enum class eScanRecordCheck {
    Ok,
    TooShort,  // shorter than a header and a checksum
    BadMagic,
    OtherVersion,
    BadHeaderLength,
    BadBodyLength,  // the body length does not match the file's length
    BadChecksum,    // altered or damaged
    BadDevice,
    BadPartitions,
    BadScanned,  // the scanned partition is cut short or ends past 2^64 bytes
    BadFileCount,
    BadFile,        // a file entry runs past the body or exceeds a cap
    BadFileOrder,   // ids not rising, or a parent that does not come earlier
    TrailingBytes,  // the body holds more than its entries
};

class CDRScanRecordReader {
public:
    // Fills record only when the whole input checks out.
    static eScanRecordCheck Read(ByteSpan bytes, tagScanRecord& record);
    // Only the version, device, partitions and scanned partition, from the front of a record
    // (kScanRecordMaxDiskBytes are enough); the checksum over the whole
    // record is not checked, so an import still reads it with Read.
    static eScanRecordCheck ReadDiskOnly(ByteSpan front, tagScanRecord& record);
    // Whether the body length the front of a record claims is what a file of
    // fileBytes holds: a record cut short (or appended to) is known before
    // anything is offered from its front.
    static eScanRecordCheck CheckLength(ByteSpan front, uint64_t fileBytes);
    // A sentence saying what is wrong, for the log.
    static const char* Describe(eScanRecordCheck check);
};

}  // namespace NORV
