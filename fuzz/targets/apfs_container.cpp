// The input as an APFS container: each block through the superblock, space
// manager, chunk-info and checkpoint-map views; the container opened on the
// input as a device, its volume slots and every block's state in the space
// manager; then the file system on the first volume reading a file whose
// extent records come from the input.
#include "APFS/ApfsChecksum.h"
#include "APFS/CDRApfsCheckpointMapView.h"
#include "APFS/CDRApfsChunkInfoView.h"
#include "APFS/CDRApfsSpacemanView.h"
#include "APFS/CDRApfsVolumeSuperblockView.h"
#include "APFS/IDRApfsContainer.h"
#include "APFS/IDRApfsSpaceManager.h"
#include "ApfsSuperblockView.h"
#include "FileInfo/IDRFileInfo.h"
#include "FileSystem/CDRFileSystemApfs.h"
#include "FuzzDevice.h"
#include "FuzzInput.h"
#include "VolumeReads.h"

using namespace NORV;

namespace {

// One APFS block is 4096 bytes, which is 8 sectors of 512 bytes, so block 5 starts at sector 40.
constexpr size_t kBlockBytes = 4096;
// Caps the chunk-info address loop and the chunk entry loop at 256 indexes, even when a view keeps
// answering past that.
constexpr uint64_t kMaxIndex = 256;
constexpr int kVolumeSlots = 100;

// Every view is tried on every block, whatever the block holds; the checksum result and both
// superblock views are thrown away.
void ReadViews(ByteSpan block)
{
    ApfsFletcher64(block);
    CApfsSuperblockView::From(block);
    CDRApfsVolumeSuperblockView::From(block);
    if (auto spaceman = CDRApfsSpacemanView::From(block))
        for (uint64_t i = 0; i < kMaxIndex && spaceman->CibAddress(i); ++i) {}
    if (auto chunks = CDRApfsChunkInfoView::From(block))
        for (uint32_t i = 0; i < kMaxIndex && chunks->Entry(i); ++i) {}
    if (auto map = CDRApfsCheckpointMapView::From(block)) {
        // A map whose count exceeds its capacity is read only up to capacity: count 500 with
        // capacity 101 gives 101 mappings.
        const uint32_t count = std::min(map->Count(), map->Capacity());
        for (uint32_t i = 0; i < count; ++i) map->Mapping(i);
    }
}

// The first volume's superblock sector, 0 without one.
unsigned long long WalkContainer(IDRDevice& device, uint64_t blocks)
{
    InitApfsContainer(&device, 0);
    // Adopt takes over the returned reference; with no container the walk reports sector 0 and the
    // space manager is never reached.
    CDRRefPtr<IDRApfsContainer> container = CDRRefPtr<IDRApfsContainer>::Adopt(GetApfsContainer(&device, -1));
    if (!container) return 0;
    // first holds the first slot address that is not negative, while all 100 slots are still
    // queried.
    int64_t first = -1;
    for (int i = 0; i < kVolumeSlots; ++i) {
        const int64_t block = container->GetVolSuperBlockAddr(i);
        if (first < 0) first = block;
    }
    CDRRefPtr<IDRApfsSpaceManager> spaceManager =
        CDRRefPtr<IDRApfsSpaceManager>::Adopt(container->GetApfsSpaceManager());
    // Two block numbers past the input's end are queried too: 3 blocks give b = 0 to 4.
    if (spaceManager)
        for (uint64_t b = 0; b < blocks + 2; ++b) spaceManager->IsBlockFree(static_cast<int64_t>(b));
    // Only a positive block converts, so block 0 gives 0, as no volume does; block 5 gives 5 × 8 =
    // 40.
    return first > 0 ? static_cast<unsigned long long>(first) * (kBlockBytes / 512) : 0;
}

// The same file is read twice: once through GetStream with the raw extent bytes as its custom
// data, then through GetExtentStream with those bytes decoded into records.
void ReadFile(IDRDevice& device, unsigned long long bootSector, const std::vector<uint8_t>& extents,
              unsigned long long fileSize)
{
    CDRRefPtr<CDRFileSystemApfs> fs = CDRRefPtr<CDRFileSystemApfs>::Adopt(dynamic_cast<CDRFileSystemApfs*>(
        CreateFileSystemApfs(kFileSystemApfs, &device, nullptr, 0, 0, bootSector, nullptr, 0)));
    if (!fs) return;
    CDRRefPtr<IDRFileInfo> file = CDRRefPtr<IDRFileInfo>::Adopt(CreateFileInfo(kDRFileTypeFile));
    file->SetFileType(kDRFileTypeFile);
    file->SetFileSize(fileSize);
    file->SetCustomData(extents.data(), static_cast<int>(extents.size()));
    int selector = -1;
    ReadStreamBounded(fs->GetStream(file.Get(), selector));
    // Bytes after the last whole extent record are dropped.
    std::vector<tagBTreeNodeFileBlocksEx> records(extents.size() / kApfsExtentRecordBytes);
    for (size_t i = 0; i < records.size(); ++i) {
        const ByteSpan record(extents.data() + i * kApfsExtentRecordBytes, kApfsExtentRecordBytes);
        // Each record is three little-endian 64-bit fields at offsets 0, 8 and 16; the first is
        // cast to signed.
        records[i] = {static_cast<int64_t>(ReadLe64(record, 0)), ReadLe64(record, 8), ReadLe64(record, 16)};
    }
    ReadStreamBounded(fs->GetExtentStream(records, fileSize));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CFuzzInput input(data, size);
    // The layout is: file size, a count of extent records and their bytes, then the container
    // image.
    const unsigned long long fileSize = input.TakeU32();
    const std::vector<uint8_t> extents = input.TakeBytes(input.TakeBelow(5) * kApfsExtentRecordBytes);
    std::vector<uint8_t> bytes = input.TakeRest();
    // A tail shorter than 4096 bytes gets no view but still reaches the device.
    const uint64_t blocks = bytes.size() / kBlockBytes;
    for (uint64_t b = 0; b < blocks; ++b) ReadViews(ByteSpan(bytes.data() + b * kBlockBytes, kBlockBytes));
    // bytes is moved into the device here, so the views must run before this line.
    auto device = MakeFuzzVolume(std::move(bytes));
    // With no first volume the file system is still opened, at sector 0.
    const unsigned long long bootSector = WalkContainer(*device, blocks);
    ReadFile(*device, bootSector, extents, fileSize);
    return 0;
}
