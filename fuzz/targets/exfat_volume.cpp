// The input as a whole exFAT volume: folders walked from the root as the
// scan reads them (the folder's stream, then its entry sets), every record's
// data read, then the free-space queries and windows at offsets taken from
// the input.
#include <algorithm>
#include <deque>

#include "FileInfo/IDRFileInfo.h"
#include "FileSystem/CDRFileSystemExfat.h"
#include "FileSystemCommon/CDRExFatFdt.h"
#include "FuzzDevice.h"
#include "FuzzInput.h"
#include "VolumeReads.h"

using namespace NORV;

namespace {

using Record = CDRRefPtr<IDRFileInfo>;

// The limit counts decode steps across the whole walk, not per folder, and failed steps count too.
constexpr size_t kMaxRecords = 200;
constexpr long long kMaxFolderBytes = 1 << 20;

// Returns the folder's whole stream, capped at 1 MiB, or nothing when there is no stream, the size
// is zero or less, or Read returns nonzero.
std::vector<uint8_t> FolderBytes(IDRFileSystem& fs, IDRFileInfo& folder)
{
    int selector = -1;
    CDRRefPtr<IDRFileStream> stream = CDRRefPtr<IDRFileStream>::Adopt(fs.GetStream(&folder, selector));
    if (!stream) return {};
    // A negative size clamps to 0 and 3 MiB clamps to 1 MiB.
    std::vector<uint8_t> bytes(static_cast<size_t>(std::clamp(stream->GetSize(), 0LL, kMaxFolderBytes)));
    if (bytes.empty() || stream->Read(0, bytes.data(), static_cast<unsigned>(bytes.size())) != 0) return {};
    return bytes;
}

void WalkVolume(IDRFileSystem& fs)
{
    // The root record is built by hand: its position is the root cluster with position type 1, and
    // its size lets its stream reach kMaxFolderBytes.
    Record root = Record::Adopt(CreateFileInfo(kDRFileTypeFolder));
    root->SetFilePosition(fs.GetRootCluser());
    root->SetFilePositionType(1);
    root->SetFileSize(1 << 20);
    // Folders are read breadth first from this queue.
    std::deque<Record> folders = {root};
    size_t records = 0;
    while (!folders.empty() && records < kMaxRecords) {
        // The front is read before it is popped, because the reference would dangle afterwards.
        std::vector<uint8_t> bytes = FolderBytes(fs, *folders.front());
        folders.pop_front();
        CDRExFatFdt fdt(bytes.data(), static_cast<int>(bytes.size()), false, false);
        // A zero first byte in an entry slot ends the folder, as in exFAT.
        for (size_t i = 0; i < bytes.size() / 32 && bytes[32 * i] != 0 && records < kMaxRecords; ++records) {
            Record record = Record::Adopt(CreateFileInfo(0));
            const int walked = fdt.GetExFatFDT(static_cast<int>(i), record.Get());
            // The index moves past the entries the decoder used, or by one on failure, so the loop
            // always advances.
            i += walked > 0 ? static_cast<size_t>(walked) : 1;
            if (walked <= 0) continue;
            // Subfolders are queued for later rather than read as files.
            if (record->IsFolder() == 1) {
                folders.push_back(record);
                continue;
            }
            int selector = -1;
            ReadStreamBounded(fs.GetStream(record.Get(), selector));
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CFuzzInput input(data, size);
    // The layout is: two offsets, a window size, a mode byte, then the volume.
    const unsigned long long from = input.TakeU64();
    const unsigned long long to = input.TakeU64();
    const int windowBytes = static_cast<int>(input.TakeBelow(1 << 20));
    const int mode = input.TakeByte();
    std::vector<uint8_t> volume = input.TakeRest();
    const unsigned long long sectors = volume.size() / 512;
    CDRRefPtr<IDRFileSystem> fs = CDRRefPtr<IDRFileSystem>::Adopt(CreateFileSystemExfat(
        kFileSystemExfat, MakeFuzzVolume(std::move(volume)).Get(), nullptr, 0, sectors, 0, nullptr, 0));
    if (!fs) return 0;
    WalkVolume(*fs);
    fs->GetFreeSpaceSize();
    unsigned long long clusters[16] = {};
    // Sixteen slots are passed with a count of 16.
    fs->GetFreeClusers(from, to, clusters, 16);
    fs->GetOffsetEnd(from, static_cast<long long>(to), mode & 1);
    fs->GetDistance(from, to, mode & 1);
    // Mode bit 0 picks the flag for the offset queries; bit 1 picks 3 rather than 1 as the
    // window's last argument.
    ReadShareMemory(fs->GetShareMemory(from, windowBytes, (mode & 2) != 0 ? 3 : 1));
    return 0;
}
