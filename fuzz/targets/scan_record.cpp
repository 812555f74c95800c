// A saved scan record read from untrusted bytes: as given, and once more
// with its body length and checksum put right so that the checks behind
// them are reached; and its disk alone and its length read from its front,
// as the reuse offer reads them. What the offer reads from the front must be
// what the import reads from the whole, a record of the current version
// that reads must be written back byte for byte, and no record digest it
// hands on to the copies is longer than any record.
#include <cstdint>
#include <vector>

#include "FuzzRequire.h"
#include "ProductAdapter/CDRScanRecordReader.h"
#include "ProductAdapter/CDRScanRecordWriter.h"
#include "ScanRecordSeal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace NORV;
    tagScanRecord record;
    CDRScanRecordReader::Read(ByteSpan(data, size), record);
    tagScanRecord disk;
    CDRScanRecordReader::ReadDiskOnly(ByteSpan(data, size), disk);
    CDRScanRecordReader::CheckLength(ByteSpan(data, size), size);
    std::vector<uint8_t> sealed(data, data + size);
    SealScanRecord(sealed);
    tagScanRecord whole;
    if (CDRScanRecordReader::Read(ByteSpan(sealed), whole) != eScanRecordCheck::Ok) return 0;
    FuzzRequire(CDRScanRecordReader::CheckLength(ByteSpan(sealed), sealed.size()) == eScanRecordCheck::Ok,
                "the length of a sound record does not check");
    tagScanRecord front;
    FuzzRequire(CDRScanRecordReader::ReadDiskOnly(ByteSpan(sealed), front) == eScanRecordCheck::Ok,
                "the front of a sound record does not read");
    FuzzRequire(front.version == whole.version && front.device == whole.device &&
                    front.partitions == whole.partitions && front.scanned == whole.scanned,
                "the front of a record names another drive than the whole");
    for (const tagScanRecordFile& file : whole.files)
        FuzzRequire(file.digest.lengthBytes <= kMaxRecordDigestBytes, "a record digest longer than any record is read");
    if (whole.version == kScanRecordVersion)
        FuzzRequire(CDRScanRecordWriter::Encode(whole) == sealed, "a sound record is not written back as read");
    return 0;
}
