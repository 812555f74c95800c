// A saved scan record read from untrusted bytes: as given, and once more
// with its body length and checksum put right so that the checks behind
// them are reached; and its disk alone read from its front, as the reuse
// offer reads it.
#include <cstdint>
#include <vector>

#include "ProductAdapter/CDRScanRecordReader.h"
#include "ScanRecordSeal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace NORV;
    tagScanRecord record;
    CDRScanRecordReader::Read(ByteSpan(data, size), record);
    tagScanRecord disk;
    CDRScanRecordReader::ReadDiskOnly(ByteSpan(data, size), disk);
    std::vector<uint8_t> sealed(data, data + size);
    SealScanRecord(sealed);
    CDRScanRecordReader::Read(ByteSpan(sealed), record);
    return 0;
}
