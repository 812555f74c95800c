// The input as one MFT record: the record test, the record reader's values,
// sizes and run lists, the free functions that read attributes without a
// volume, a run list decoded from an offset taken from the input, and the
// input read as an attribute-list value.
#include "Common/DRByteBuffer.h"
#include "FileSystemCommon/CDRMftRecord.h"
#include "FileSystemCommon/CDRNtfsRunList.h"
#include "FuzzInput.h"

using namespace NORV;

namespace {

constexpr int kValueTypes[] = {kNtfsStandardInformation, kNtfsFileName, kNtfsData, kNtfsIndexRoot};
constexpr int kPartitionTypes[] = {kNtfsStandardInformation, kNtfsFileName, kNtfsData};

void ReadRecord(const std::vector<uint8_t>& bytes)
{
    CDRMftRecord record(nullptr, bytes.data(), static_cast<unsigned int>(bytes.size()), true, true);
    record.bIsMftRecord();
    for (int type : kValueTypes) {
        DRByteBuffer value;
        record.GetData(type, value);
    }
    record.GetRealFileSize(true);
    record.GetRealFileSize(false);
    record.GetAllocFileSize(true);
    record.GetAllocFileSize(false);
    std::vector<CLUSER_SECTOR_INDEX> runs;
    record.GetDataClusersIndex(runs);
    record.GetFirstCluser();
    for (const NTFS_ATTRIBUTE& attribute : record.AllAttributes()) record.Value(attribute);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CFuzzInput input(data, size);
    const int bytesPerSector = 512 << input.TakeBelow(4);
    const uint64_t runListOffset = input.TakeBelow(1 << 16);
    const int listIndex = static_cast<int>(input.TakeBelow(8));
    const std::vector<uint8_t> bytes = input.TakeRest();
    const ByteSpan span(bytes);

    CheckMftRecord(span, bytesPerSector);
    ReadRecord(bytes);
    CDRNtfsRunList::Decode(span, runListOffset, static_cast<int64_t>(bytes.size()), ~0ull, 1ull << 48, 4096);
    for (int type : kPartitionTypes) {
        DRByteBuffer value;
        unsigned long long clusterBytes = 0, firstCluster = 0;
        GetNtfsFileAttrPartition(type, span, bytesPerSector, true, value, true, clusterBytes, firstCluster);
    }
    GetAttrList(kNtfsData, bytes.data(), static_cast<int>(bytes.size()), listIndex);
    return 0;
}
