// The lost-partition search over disk images made here: volumes made by the
// mkfs tools, placed by sfdisk at cylinder and 1 MiB boundaries, then the
// partition table wiped, sometimes boot sectors too.
#include "devicemac/CScanPartitionThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <vector>

#include "ByteSpan.h"
#include "Common/CDRRefPtr.h"
#include "DataRecoveryCommon/DRInformationIds.h"
#include "DiskImageTools.h"
#include "FailingReadHolder.h"
#include "FileSystem/IDRFileSystemMgr.h"
#include "Scaner/IDRFileHandle.h"
#include "TarskBased/TarskTime.h"

namespace NORV {
namespace {

constexpr uint64_t kSector = 512;
// One cylinder of the 255-head, 63-sector geometry is 16065 sectors, so five cylinders end at
// sector 80325 and ten make a disk of 160650 sectors.
constexpr uint64_t kCylinder = 255 * 63;

// How much of a placed volume is zeroed on the disk after it is copied in: nothing, its first
// sector, or its first and last sectors.
enum class eWipe { None, MainBoot, BothBoots };

// One volume to place; start and sectors are counted in 512-byte sectors and go into the sfdisk
// script as they are, and code is the file-system code the search must report for it.
struct tagVolume {
    const char* kind;  // "fat32", "exfat", "ntfs"
    uint64_t start;    // sectors
    uint64_t sectors;
    eWipe wipe;
    int code;
    // The size recorded for a volume rebuilt from its MFT: whole clusters of
    // its bitmap. Others are recorded with the size their boot sector gives.
    uint64_t rebuiltSectors;
};

// The result of ReadInfoByType is not checked, so this returns whatever value holds after the
// call, -1 if the call wrote nothing.
long long IntegerOf(IDRInformation* store, int id)
{
    long long value = -1;
    store->ReadInfoByType(id, kBasicInfoInt64, &value, sizeof(value));
    return value;
}

// The sector count a volume's own boot sector gives.
uint64_t BootSectorCount(const std::string& volume, const std::string& kind)
{
    // Reads the standalone volume file before it is copied into the disk or wiped, so a later wipe
    // cannot change the count; a read shorter than one sector gives 0.
    const std::vector<uint8_t> boot = ReadFileBytes(volume, 0, kSector);
    if (boot.size() < kSector) return 0;
    const ByteSpan b(boot);
    // Little-endian total-sector fields: the 32-bit one at byte 32 for FAT32, the 64-bit one at
    // byte 72 for exFAT, and the one at byte 40 for every other kind, which here is only NTFS.
    if (kind == "fat32") return ReadLe32(b, 32);
    if (kind == "exfat") return ReadLe64(b, 72);
    return ReadLe64(b, 40);
}

// Builds the volume as its own image file of sectors × 512 bytes; FAT32 and exFAT take one tool
// call, and NTFS also has files copied in; any failing tool call returns false.
bool MakeVolume(const std::string& path, const tagVolume& v)
{
    const uint64_t bytes = v.sectors * kSector;
    if (std::string(v.kind) == "fat32") return MakeFat32Image(path, bytes, kSector, 1);
    if (std::string(v.kind) == "exfat") return MakeFileSystemImage(path, "exfat", bytes, "");
    if (!MakeNtfsImage(path, bytes, kSector, 4096, "")) return false;
    // A fresh MFT is smaller than the search wants of one worth rebuilding.
    CTestFolder files;
    const std::string small = files.Write("small", "lost and found");
    // Sixteen copies of one small file, named f0 to f15, each adding an MFT record; one failing
    // ntfscp gives up on the volume.
    for (int i = 0; i < 16; ++i) {
        if (!RunTool({"ntfscp", path, small, "f" + std::to_string(i)})) return false;
    }
    return true;
}

// A disk of `sectors` whose partitions sfdisk placed, filled with their
// volumes, with the partition table then zeroed.
// What each volume's own boot sector said before any wiping.
struct tagMadeVolume {
    // Expected size in sectors: the count the boot sector gives, or rebuiltSectors for a volume
    // that loses both boot sectors.
    uint64_t sectors;
    // The volume's first sector, read before any wipe, so a volume whose main boot sector is
    // zeroed on the disk can still be opened from it.
    std::vector<uint8_t> boot;
};

// Returns the disk path, or an empty string at the first failing step; made gets one entry per
// volume in the order given, and the checks later pair found index i with entry i.
std::string MakeDisk(const CTestFolder& folder, uint64_t sectors, const std::vector<tagVolume>& volumes,
                     std::vector<tagMadeVolume>& made)
{
    const std::string disk = folder.File("disk.img");
    if (!MakeSparseFile(disk, sectors * kSector)) return {};
    // A DOS-labelled sfdisk script with one line per volume: type c for FAT32 and type 7 for the
    // others.
    std::string script = "label: dos\n";
    for (const tagVolume& v : volumes) {
        const char* type = std::string(v.kind) == "fat32" ? "c" : "7";
        script += "start=" + std::to_string(v.start) + ", size=" + std::to_string(v.sectors) + ", type=" + type + "\n";
    }
    if (!PartitionImage(disk, script)) return {};
    for (size_t i = 0; i < volumes.size(); ++i) {
        const tagVolume& v = volumes[i];
        const std::string volume = folder.File("volume" + std::to_string(i));
        // Each volume is built in its own file and then copied in at start × 512 bytes; for
        // example the exFAT that starts at sector 2048 lands at byte 1048576.
        if (!MakeVolume(volume, v) || !SpliceFile(volume, disk, v.start * kSector)) return {};
        made.push_back({v.wipe == eWipe::BothBoots ? v.rebuiltSectors : BootSectorCount(volume, v.kind),
                        ReadFileBytes(volume, 0, kSector)});
        const std::vector<uint8_t> zeros(kSector, 0);
        // Only the disk's copy is wiped; the second wipe zeroes the slot's last sector, start +
        // sectors - 1, e.g. 100352 + 32768 - 1 = 133119.
        if (v.wipe != eWipe::None && !WriteFileBytes(disk, v.start * kSector, zeros)) return {};
        if (v.wipe == eWipe::BothBoots && !WriteFileBytes(disk, (v.start + v.sectors - 1) * kSector, zeros)) return {};
    }
    // The table goes, the boot code and signature stay.
    if (!WriteFileBytes(disk, 446, std::vector<uint8_t>(64, 0))) return {};
    return disk;
}

CDRRefPtr<IDRDevice> OpenImage(const std::string& path)
{
    // The device is adopted before it is opened; the open runs as a task that is waited on without
    // limit, and any end state other than finished returns null, so callers can assert on the
    // result.
    CDRRefPtr<IDRDevice> device = CDRRefPtr<IDRDevice>::Adopt(CreateDevice(path.c_str(), kOpenImageFile));
    CDRRefPtr<IDRTaskCtrl> open = CDRRefPtr<IDRTaskCtrl>::Adopt(OpenDevice(device.Get(), nullptr, nullptr));
    if (!open || !open->Wait(kTarskInfinite) || open->GetState() != kTaskFinished) return nullptr;
    return device;
}

// Written from the search's side through CountFound, hence the atomics; calls counts the reports
// and last keeps the most recent count.
struct tagFoundCounts {
    std::atomic<int> calls{0};
    std::atomic<int> last{0};
};

// Found callback: it counts one call, keeps the reported count and returns true every time.
bool CountFound(IDRUnknown*, void* userData, int foundCount)
{
    auto* counts = static_cast<tagFoundCounts*>(userData);
    counts->calls++;
    counts->last = foundCount;
    return true;
}

// Builds the disk, runs one search to its end, and checks that exactly one partition is found per
// volume, in list order, at its start and with its expected size and type.
void ExpectEveryVolumeFoundOnce(const std::vector<tagVolume>& volumes, uint64_t diskSectors)
{
    CTestFolder folder;
    std::vector<tagMadeVolume> made;
    const std::string disk = MakeDisk(folder, diskSectors, volumes, made);
    ASSERT_FALSE(disk.empty());
    CDRRefPtr<IDRDevice> device = OpenImage(disk);
    ASSERT_TRUE(device);
    tagFoundCounts counts;
    CDRRefPtr<IDRTaskCtrl> search = CDRRefPtr<IDRTaskCtrl>::Adopt(device->ScanPartition(&CountFound, &counts));
    ASSERT_TRUE(search);
    ASSERT_TRUE(search->Wait(kTarskInfinite));
    EXPECT_EQ(search->GetState(), kTaskFinished);

    // The found list is read under the device's scan lock, which is released as soon as the count
    // is taken.
    device->LockScanPartition();
    const int found = device->GetScanPartitionCount();
    device->UnlockScanPartition();
    ASSERT_EQ(found, static_cast<int>(volumes.size())) << "each volume once, backups and rebuilt copies dropped";
    // One callback per find, each carrying the running total, so both the call count and the last
    // value must equal the number found.
    EXPECT_EQ(counts.calls.load(), found);
    EXPECT_EQ(counts.last.load(), found);
    for (int i = 0; i < found; ++i) {
        // Found index i is checked against volume i, so each volume list must be sorted by start.
        const tagVolume& v = volumes[static_cast<size_t>(i)];
        SCOPED_TRACE(std::string(v.kind) + " at " + std::to_string(v.start));
        IDRInformation* store = device->GetScanPartitionByIndex(i);
        ASSERT_NE(store, nullptr);
        const long long start = IntegerOf(store, kPartitionInfoStartSector);
        const long long bytes = IntegerOf(store, kPartitionInfoSizeBytes);
        EXPECT_EQ(start, static_cast<long long>(v.start));
        // A found volume is scanned from its byte offset, as a listed partition is.
        EXPECT_EQ(IntegerOf(store, kPartitionInfoStartOffset), start * static_cast<long long>(kSector));
        // Expected bytes are the made sectors × 512; for example, the rebuilt NTFS of 32768
        // sectors gives 16777216.
        EXPECT_EQ(bytes, static_cast<long long>(made[static_cast<size_t>(i)].sectors * kSector));
        EXPECT_EQ(IntegerOf(store, kPartitionInfoFileSystemType), v.code);
        if (v.wipe == eWipe::BothBoots) {
            // Opened from the rebuilt boot sector, its bitmap read.
            EXPECT_GT(IntegerOf(store, kPartitionInfoFreeSpaceBytes), 0);
            continue;
        }
        // The remaining volumes are opened at the found start, ending at start + bytes / 512, with
        // the boot sector saved before wiping, so those wiped at their main boot sector still
        // open.
        CDRRefPtr<IDRFileSystem> fs = CDRRefPtr<IDRFileSystem>::Adopt(CreateFileSystem(
            static_cast<unsigned long long>(v.code), device.Get(), nullptr, static_cast<unsigned long long>(start),
            static_cast<unsigned long long>(start) + static_cast<unsigned long long>(bytes) / kSector,
            static_cast<unsigned long long>(start), made[static_cast<size_t>(i)].boot.data(),
            static_cast<int>(kSector)));
        ASSERT_TRUE(fs);
        EXPECT_EQ(fs->GetFileSystemType(), v.code);
        EXPECT_GT(fs->GetCountCluser(), 0u);
    }
}

TEST(LostPartitionSearch, FindsVolumesAtCylinderStarts)
{
    // FAT32 runs from sector 63 to cylinder 5 (80325), NTFS fills cylinders 5 and 6, and exFAT
    // fills cylinders 7 and 8, which leaves the last of the 10 cylinders empty.
    const std::vector<tagVolume> volumes = {
        {"fat32", 63, 5 * kCylinder - 63, eWipe::None, kFileSystemFat32, 0},
        {"ntfs", 5 * kCylinder, 2 * kCylinder, eWipe::None, kFileSystemNtfs, 0},
        {"exfat", 7 * kCylinder, 2 * kCylinder, eWipe::None, kFileSystemExfat, 0},
    };
    ExpectEveryVolumeFoundOnce(volumes, 10 * kCylinder);
}

TEST(LostPartitionSearch, FindsVolumesAtMebibyteStartsFromBackupsAndFromTheMft)
{
    // The volumes start at 2048, 18432, 100352 and 133120, each right after the one before, and
    // the last ends at 165888, 2048 sectors short of the disk's end; only the third loses both
    // boot sectors, so its expected size is its full 32768 sectors.
    const std::vector<tagVolume> volumes = {
        {"exfat", 2048, 16384, eWipe::MainBoot, kFileSystemExfat, 0},
        {"fat32", 18432, 81920, eWipe::MainBoot, kFileSystemFat32, 0},
        {"ntfs", 100352, 32768, eWipe::BothBoots, kFileSystemNtfs, 32768},
        {"ntfs", 133120, 32768, eWipe::None, kFileSystemNtfs, 0},
    };
    ExpectEveryVolumeFoundOnce(volumes, 167936);
}

TEST(LostPartitionSearch, StopRequestEndsTheSearchPromptly)
{
    CTestFolder folder;
    const std::string disk = folder.File("large.img");
    // 64 GiB of holes is 134217728 sectors, about 8354 cylinders of 16065, which is why the
    // progress total must pass 8000.
    ASSERT_TRUE(MakeSparseFile(disk, 64ULL << 30));
    CDRRefPtr<IDRDevice> device = OpenImage(disk);
    ASSERT_TRUE(device);
    CDRRefPtr<IDRTaskCtrl> search = CDRRefPtr<IDRTaskCtrl>::Adopt(device->ScanPartition(nullptr, nullptr));
    ASSERT_TRUE(search);
    TASK_PROGRESS_INFO progress{};
    // Polls every 2 ms, up to 500 times, until the search reports its total number of steps.
    for (int i = 0; i < 500 && progress.count == 0; ++i) {
        TarskBased_Sleep(2);
        search->GetProgress(&progress);
    }
    EXPECT_GT(progress.count, 8000u) << "one step per cylinder of the whole disk";
    EXPECT_FALSE(search->Wait(0)) << "a 64 GiB disk is not searched at once";
    // The time is measured from the stop request to the end of the task; Wait allows 5 s, but the
    // check asks for less than one.
    const auto asked = std::chrono::steady_clock::now();
    search->StopTask();
    ASSERT_TRUE(search->Wait(5000));
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(1));
    EXPECT_EQ(search->GetState(), kTaskFinished) << "a stopped search ends as searched, not failed";
}

// Leak detection tells whether either outlives its last holder.
TEST(LostPartitionSearch, DeviceAndSearchGoWhicheverIsReleasedFirst)
{
    CTestFolder folder;
    const std::string disk = folder.File("large.img");
    ASSERT_TRUE(MakeSparseFile(disk, 64ULL << 30));
    {
        // In this block the device's holder is released first while the search runs, and leaving
        // the block then releases the running search.
        CDRRefPtr<IDRDevice> device = OpenImage(disk);
        ASSERT_TRUE(device);
        CDRRefPtr<IDRTaskCtrl> search = CDRRefPtr<IDRTaskCtrl>::Adopt(device->ScanPartition(nullptr, nullptr));
        ASSERT_TRUE(search);
        device.Reset();  // the running search keeps the device
        EXPECT_FALSE(search->Wait(0));
        // Releasing a running search stops it before it goes.
    }
    {
        // In this block a second search is started on the same device while the first is still
        // running.
        CDRRefPtr<IDRDevice> device = OpenImage(disk);
        ASSERT_TRUE(device);
        CDRRefPtr<IDRTaskCtrl> first = CDRRefPtr<IDRTaskCtrl>::Adopt(device->ScanPartition(nullptr, nullptr));
        CDRRefPtr<IDRTaskCtrl> second = CDRRefPtr<IDRTaskCtrl>::Adopt(device->ScanPartition(nullptr, nullptr));
        ASSERT_TRUE(first && second);
        EXPECT_TRUE(first->Wait(0)) << "a new search ends the one running";
        first.Reset();
        // The second search is stopped before its holder leaves scope, so Wait can see it end.
        second->StopTask();
        EXPECT_TRUE(second->Wait(5000));
    }
}

// A disk that went while it was searched is not searched to its end as if
// it held zeros: the search ends failed and the device's read record says
// the source went. A disk with a damaged place that still answers is
// searched on, and its volumes are found; so is one whose earlier scan read
// a volume past its end (that end is no part of the search).
TEST(LostPartitionSearch, ADiskThatWentEndsTheSearchButADamagedOneIsSearchedOn)
{
    // FAT32 ends at cylinder 5 and exFAT starts at cylinder 7, so the damaged range of cylinders 5
    // to 6 lies between them.
    const std::vector<tagVolume> volumes = {
        {"fat32", 63, 5 * kCylinder - 63, eWipe::None, kFileSystemFat32, 0},
        {"exfat", 7 * kCylinder, 2 * kCylinder, eWipe::None, kFileSystemExfat, 0},
    };
    CTestFolder folder;
    std::vector<tagMadeVolume> made;
    // The disk is built once and reopened for each case, so every fault is set on a fresh device.
    const std::string disk = MakeDisk(folder, 10 * kCylinder, volumes, made);
    ASSERT_FALSE(disk.empty());
    enum class eFault { kPulledOut, kStopsAnswering, kDamagedPlace, kCutByAnEarlierScan };
    // why names the trace; state is the end state the search must reach, and found is how many
    // partitions it must report.
    struct tagCase {
        const char* why;
        eFault fault;
        int state;
        int found;
    };
    // clang-format off
    const tagCase kCases[] = {
        {"pulled out",                            eFault::kPulledOut,          kTaskFailed,   0},
        {"stopped answering",                     eFault::kStopsAnswering,     kTaskFailed,   0},
        {"a damaged place between its volumes",   eFault::kDamagedPlace,       kTaskFinished, 2},
        {"a volume past its end, scanned before", eFault::kCutByAnEarlierScan, kTaskFinished, 2},
    };
    // clang-format on
    for (const tagCase& c : kCases) {
        SCOPED_TRACE(c.why);
        CDRRefPtr<IDRDevice> device = OpenImage(disk);
        ASSERT_TRUE(device);
        // Each fault is set on the device's file handle before the search starts.
        const auto handle = CDRRefPtr<IDRFileHandle>::Adopt(device->GetFileHandle());
        ASSERT_TRUE(handle);
        if (c.fault == eFault::kCutByAnEarlierScan) {
            // The noted end is 20 cylinders in bytes, twice the disk's 10 cylinders.
            handle->NoteScannedEnd(20 * kCylinder * kSector);
        } else if (c.fault == eFault::kDamagedPlace) {
            // The current holder's descriptor is duplicated with dup for the damaged holder, which
            // is given the byte range 41126400 to 49351680, that is cylinders 5 to 6 × 16065 ×
            // 512.
            const auto held = CDRRefPtr<IDRRealFileHandle>::Adopt(handle->GetHandle());
            ASSERT_TRUE(held);
            const auto damaged = CDRRefPtr<IDRRealFileHandle>::Adopt(new CDamagedRangeHolder(
                ::dup(static_cast<int>(held->GetHandle())), 5 * kCylinder * kSector, 6 * kCylinder * kSector));
            ASSERT_EQ(handle->SetHandle(damaged.Get(), nullptr, 0), 0);
        } else {
            const eDiskGoes how = c.fault == eFault::kPulledOut ? eDiskGoes::kPulledOut : eDiskGoes::kStopsAnswering;
            // The two faults that take the disk away act from offset 0, in the way the case names.
            ASSERT_TRUE(PullOut(*handle, 0, how));
        }
        CDRRefPtr<IDRTaskCtrl> search = CDRRefPtr<IDRTaskCtrl>::Adopt(device->ScanPartition(nullptr, nullptr));
        ASSERT_TRUE(search);
        ASSERT_TRUE(search->Wait(60000));
        EXPECT_EQ(search->GetState(), c.state);
        device->LockScanPartition();
        EXPECT_EQ(device->GetScanPartitionCount(), c.found);
        device->UnlockScanPartition();
        // The read record must show the source gone and shrunk for the two faults that take the
        // disk away, and neither for the other two.
        tagFILE_HANDLE_READ_INFO read{};
        handle->GetReadInfo(&read);
        const bool went = c.fault == eFault::kPulledOut || c.fault == eFault::kStopsAnswering;
        EXPECT_EQ(read.sourceGone != 0, went);
        EXPECT_EQ(read.sourceShrank != 0, went);
    }
}

TEST(LostPartitionSearch, DeviceWithoutSizeFailsAtOnce)
{
    // A device made for a path that does not exist is never opened and so has no size; the search
    // must still be created and end failed, with nothing found.
    CDRRefPtr<IDRDevice> device = CDRRefPtr<IDRDevice>::Adopt(CreateDevice("/nonexistent", kOpenImageFile));
    CDRRefPtr<IDRTaskCtrl> search = CDRRefPtr<IDRTaskCtrl>::Adopt(device->ScanPartition(nullptr, nullptr));
    ASSERT_TRUE(search);
    ASSERT_TRUE(search->Wait(5000));
    EXPECT_EQ(search->GetState(), kTaskFailed);
    EXPECT_EQ(device->GetScanPartitionCount(), 0);
}

}  // namespace
}  // namespace NORV
