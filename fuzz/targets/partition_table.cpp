// The input as a whole disk: MBR with its chain of extended boot records, or
// GPT behind a protective MBR, with 512- and 4096-byte sectors.
#include "ByteSource.h"
#include "PartitionTable.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    diskarb::CMemoryByteSource disk{diskarb::ByteSpan(data, size)};
    diskarb::ReadPartitionTable(disk, 512);
    diskarb::ReadPartitionTable(disk, 4096);
    return 0;
}
