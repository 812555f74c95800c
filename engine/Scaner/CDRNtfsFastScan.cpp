/*
 * The NTFS fast-scan driver. The constructor reads the boot parameter block and the geometry,
 * sizes the record table from the volume's length and hands the intake its volume. StartScan opens
 * the MFT as a sector stream built from the data runs of the MFT's own first record, then reads
 * each slot and stores the valid records in the table with their parent and number links,
 * gathering pages from the $LogFile record on the way. Rebuild runs the log pass, makes the root
 * and files the table into the folder tree, then frees the table. Carved nodes reach the intake
 * through InsertParserNode and InsertListFileInfo, and EndRebuild files the groups still waiting.
 * m_phase tells InitRebuild whether to build the table.
 */
#include "Scaner/CDRNtfsFastScan.h"

#include <algorithm>

#include "ByteSpan.h"
#include "Common/CDRTaskCtrl.h"
#include "DataRecoveryCommon/DRInterfaceNames.h"
#include "FileInfo/DRRecordDigest.h"
#include "FileSystem/CDRFileSystemNtfs.h"
#include "FileSystemCommon/CDRMftRecord.h"
#include "Scaner/CDRNtfsRecordReader.h"
#include "Scaner/IDRFileHandle.h"

namespace NORV {

namespace {

// Boot parameter block fields (offsets from boot-sector byte 11).
constexpr size_t kBpbBytesPerSector = 0;
constexpr size_t kBpbSectorsPerCluster = 2;
// The MFT and mirror fields are 8-byte cluster numbers read with ReadLe64; the byte at 53 is the
// signed clusters-per-record count.
constexpr size_t kBpbMftCluster = 37;
constexpr size_t kBpbMirrorCluster = 45;
constexpr size_t kBpbClustersPerRecord = 53;
// The boot-sector byte where the parameter block starts, given to MakeOwnVolumeRecord together
// with the block.
constexpr uint16_t kBpbImagePosition = 11;
constexpr unsigned kMinRecordBytes = 1024;
// Records are 1 or 4 KiB in practice; anything past 64 KiB is a damaged field.
constexpr unsigned kMaxRecordBytes = 0x10000;
// 1 << 16 is 64 KiB, so any shift past this gives a size above kMaxRecordBytes.
constexpr int kMaxRecordShift = 16;
constexpr uint64_t kLogFileIndex = 2;
constexpr char kLogFileName[] = "$LogFile";
constexpr char kVolumeFallbackName[] = "NTFS";
// The position type ScanSlot sets on records whose position is a device sector taken from the MFT
// stream.
constexpr uint64_t kPositionMftSector = 4;
// The table is read through a cache of 4 MiB while it is opened, and of up
// to 4096 records during the pass.
constexpr int kOpenCacheBytes = 0x400000;
// With 1 KiB records this is 4 MiB, the same as the open cache; RunMftPass lowers it to the
// stream's size when the stream is smaller.
constexpr uint64_t kPassCacheRecords = 4096;

}  // namespace

// With a negative count 0xF6 (-10) the result is 1 << 10 = 1024. With a positive count the result
// is clusters times cluster bytes, for example 512 * 1 * 8 = 4096.
unsigned CDRNtfsFastScan::RecordBytesOf(const uint8_t* bpb)
{
    if (!bpb) return kMinRecordBytes;
    const ByteSpan b(bpb, kBpbBytes);
    const int8_t perRecord = static_cast<int8_t>(b.data[kBpbClustersPerRecord]);
    uint64_t bytes = 0;
    if (perRecord < 0) {
        // A negative count is a power of two in bytes (0xF6: 1024, 0xF4: 4096).
        const int shift = -perRecord;
        // A shift past 16 (for example 0x80, -128) gives 0, which the range check below turns into
        // 1024.
        bytes = shift <= kMaxRecordShift ? 1ull << shift : 0;
    } else {
        bytes =
            uint64_t(ReadLe16(b, kBpbBytesPerSector)) * static_cast<uint8_t>(perRecord) * b.data[kBpbSectorsPerCluster];
    }
    // Sizes below 1 KiB, not whole KiB, or above 64 KiB fall back to 1024. For example, a shift of
    // 9 gives 512 and so becomes 1024, and a positive count of 0 gives 0 and also becomes 1024.
    if (bytes < kMinRecordBytes || bytes % kMinRecordBytes != 0 || bytes > kMaxRecordBytes) return kMinRecordBytes;
    return static_cast<unsigned>(bytes);
}

CDRNtfsFastScan::CDRNtfsFastScan(IDRFileSystem* fileSystem, IDRDataManager* dataManager, IDRTaskCtrl* task)
    : CDRVolumeFastScan(fileSystem, dataManager, task),
      m_tree(dataManager, m_table, [this] { return MakeRootRecord(); }),
      m_intake(m_table, m_tree, m_extents)
{
    // Until the volume's block is read: 512-byte sectors, 8 per cluster.
    m_bpb[kBpbBytesPerSector + 1] = 2;
    m_bpb[kBpbSectorsPerCluster] = 8;
    // GetBpb overwrites the default bytes set above; without a file system the defaults stay.
    if (m_fileSystem) {
        m_fileSystem->GetBpb(m_bpb, kBpbBytes);
        const int bytesPerSector = m_fileSystem->GetBytesPerSector();
        // Only positive multiples of 512 replace the default 512.
        if (bytesPerSector > 0 && bytesPerSector % 512 == 0) m_bytesPerSector = static_cast<unsigned>(bytesPerSector);
        // A negative count is clamped to 0. OpenMft then sees a cluster of 0 bytes and fails.
        m_sectorsPerCluster = static_cast<unsigned>(std::max(m_fileSystem->GetSectorsPerCluser(), 0));
    }
    const uint16_t volumeSector = ReadLe16(ByteSpan(m_bpb, kBpbBytes), kBpbBytesPerSector);
    // Kept apart from m_bytesPerSector: this is the sector size the update sequences guard, passed
    // to bIsMftRecord and to the reader.
    if (volumeSector >= 512 && volumeSector % 512 == 0) m_volumeSectorBytes = volumeSector;
    m_recordBytes = RecordBytesOf(m_bpb);
    // The block's field holds powers of two only; an NTFS file system knows
    // the size it read whatever it is.
    const CDRFileSystemNtfs* ntfs = dynamic_cast<const CDRFileSystemNtfs*>(m_fileSystem.Get());
    // The same range rule RecordBytesOf applies, so m_recordBytes is always at least 1024 and the
    // divisions below cannot be by zero.
    if (ntfs && ntfs->GetMftRecordSize() >= kMinRecordBytes && ntfs->GetMftRecordSize() <= kMaxRecordBytes &&
        ntfs->GetMftRecordSize() % kMinRecordBytes == 0) {
        m_recordBytes = ntfs->GetMftRecordSize();
    }
    // One slot per record the volume could hold, plus one. For example, 1 GiB with 1 KiB records
    // gives 1048577 slots.
    m_table.SetLimit(VolumeLimitBytes() / m_recordBytes + 1);
    const uint64_t cluster0 = m_fileSystem ? m_fileSystem->GetSectorOfFirstCluser(0) : 0;
    m_extents.SetGeometry(cluster0, m_sectorsPerCluster, m_bytesPerSector, m_recordBytes);
    tagNtfsIntakeVolume volume;
    volume.driver = this;
    volume.fileSystem = m_fileSystem.Get();
    volume.dataManager = m_dataManager.Get();
    volume.bytesPerSector = m_bytesPerSector;
    volume.sectorsPerCluster = m_sectorsPerCluster;
    volume.recordBytes = m_recordBytes;
    // The raw cluster numbers from the block; the intake turns them into sectors itself.
    volume.mftCluster = ReadLe64(ByteSpan(m_bpb, kBpbBytes), kBpbMftCluster);
    volume.mirrorCluster = ReadLe64(ByteSpan(m_bpb, kBpbBytes), kBpbMirrorCluster);
    // Captures this. The intake is a member, so it is destroyed before the driver it calls back.
    volume.reportFile = [this](IDRFileInfo& record) { ReportFoundFile(record); };
    m_intake.SetVolume(std::move(volume));
}

CDRNtfsFastScan::~CDRNtfsFastScan()
{
    ClearRebuild();
    ClearOther();
}

// Returns 0 with no file system. The volume's byte count is cut to the device size minus the byte
// offset of the volume's start.
uint64_t CDRNtfsFastScan::VolumeLimitBytes()
{
    if (!m_fileSystem) return 0;
    uint64_t limit = VolumeBytes();
    CDRRefPtr<IDRFileHandle> handle = CDRRefPtr<IDRFileHandle>::Adopt(GetFileHandle());
    if (handle) {
        const uint64_t deviceBytes = static_cast<uint64_t>(std::max(handle->GetSize(), 0ll));
        const uint64_t start = ProductOrMax(m_fileSystem->GetStartSector(), m_bytesPerSector);
        // A device that ends before the volume's start gives 0.
        limit = std::min(limit, deviceBytes > start ? deviceBytes - start : 0);
    }
    return limit;
}

bool CDRNtfsFastScan::OpenMft()
{
    // Opens only once; later calls reuse the stream.
    if (m_mftStream) return true;
    CDRRefPtr<IDRFileHandle> handle = CDRRefPtr<IDRFileHandle>::Adopt(GetFileHandle());
    const uint64_t clusterBytes = m_bytesPerSector * m_sectorsPerCluster;
    if (!handle || clusterBytes < 512 || clusterBytes % 512 != 0) return false;
    const uint64_t sector = m_fileSystem->GetSectorOfFirstCluser(ReadLe64(ByteSpan(m_bpb, kBpbBytes), kBpbMftCluster));
    const uint64_t offset = ProductOrMax(sector, m_bytesPerSector);
    // Read takes a signed offset, so a larger offset cannot be passed.
    if (offset > static_cast<uint64_t>(INT64_MAX)) return false;
    std::vector<unsigned char> first(m_recordBytes, 0);
    // A short read of the first record fails the open.
    if (handle->Read(static_cast<long long>(offset), first.data(), m_recordBytes) < static_cast<int>(m_recordBytes)) {
        return false;
    }
    CDRMftRecord record(m_fileSystem.Get(), first.data(), m_recordBytes, true, true);
    std::vector<tagSECTOR_OR_CLUSER_NODE> runs;
    std::vector<CLUSER_SECTOR_INDEX> extents;
    record.GetDataSectors(runs, true);
    record.GetDataClusersIndex(extents);
    // The extents are replaced before the runs are checked. IsReady reports whether any extents
    // are held.
    m_extents.Clear();
    for (const CLUSER_SECTOR_INDEX& extent : extents) m_extents.Add(extent);
    if (runs.empty()) return false;
    m_mftStream = CDRRefPtr<IDRFileStream>::Adopt(
        CreateSectorStreamEx(handle.Get(), runs.data(), static_cast<long long>(runs.size())));
    if (!m_mftStream) return false;
    // The scan limit is whole records in the stream. For example, a 256 MiB stream of 1 KiB
    // records allows 262144.
    SetMaxScanIndex(static_cast<uint64_t>(std::max(m_mftStream->GetSize(), 0ll)) / m_recordBytes);
    m_table.Freeze(true);
    m_mftStream->SetTmpBufferSize(kOpenCacheBytes);
    return true;
}

// The table is built only in the three phases that feed it. Otherwise this only reports whether it
// is already ready.
bool CDRNtfsFastScan::InitRebuild()
{
    m_table.Freeze(true);
    if (m_phase != kPhaseMftStarting && m_phase != kPhaseCarvedRecords && m_phase != kPhaseRebuilding) {
        return m_table.Ready();
    }
    return m_table.Build();
}

// A failure caught by TarskBased::Guarded is returned as -1.
int CDRNtfsFastScan::StartScan()
{
    return TarskBased::Guarded(TARSK_HERE, -1, [this] { return RunMftPass(); });
}

int CDRNtfsFastScan::RunMftPass()
{
    if (!m_fileSystem || !OpenMft()) return -1;
    // Set before InitRebuild so that Build runs and creates the slots.
    m_phase = kPhaseMftStarting;
    // The slots must exist for the pass to fill them.
    if (!InitRebuild()) return -1;
    CDRTaskCtrl* task = GetScanTask();
    if (!task) return -1;
    std::vector<unsigned char> buffer(m_recordBytes, 0);
    // The fix-up rewrites each sector's last bytes: the digest is of what
    // lies on the disk, so a copy read again compares as it is.
    std::vector<unsigned char> raw(m_recordBytes, 0);
    const long long streamBytes = m_mftStream->GetSize();
    m_mftStream->SetTmpBufferSize(static_cast<int>(
        std::min<uint64_t>(static_cast<uint64_t>(std::max(streamBytes, 0ll)), m_recordBytes * kPassCacheRecords)));
    m_phase = kPhaseMftRecords;
    // The count comes from the table just built, not from the stream, so the loop covers every
    // slot it made.
    const uint64_t count = m_table.Count();
    task->SetTaskSubStep(task->GetTaskSubStep() + 1);
    task->SetTaskCount(count);
    task->SetTaskLeft(count);
    // One reader and one record buffer serve the whole pass.
    CDRNtfsRecordReader reader(m_fileSystem.Get(), m_volumeSectorBytes, count,
                               [this](uint64_t slot, std::vector<unsigned char>& out) { return ReadSlot(slot, out); });
    for (uint64_t index = 0; index < count; ++index) {
        task->SetTaskLeft(count - index);
        // A slot that fails to read, or a record that fails the check, is skipped; only ScanSlot
        // can end the pass early.
        if (!ReadSlot(index, buffer)) continue;
        // Copied before bIsMftRecord so that `raw` keeps the bytes from before the fix-up.
        raw.assign(buffer.begin(), buffer.end());
        if (!bIsMftRecord(buffer.data(), static_cast<int>(m_recordBytes), m_volumeSectorBytes, true)) continue;
        if (!ScanSlot(reader, index, buffer, raw)) return -1;
    }
    // From here on the intake is told the MFT pass has run.
    m_scanDone = true;
    task->SetTaskLeft(0);
    return 0;
}

bool CDRNtfsFastScan::ReadSlot(uint64_t index, std::vector<unsigned char>& buffer)
{
    // The buffer is zeroed first, so a failed read leaves no bytes from the previous slot.
    buffer.assign(m_recordBytes, 0);
    // For example, slot 5 with 1 KiB records starts at byte 5120 of the stream.
    const uint64_t offset = index * m_recordBytes;
    return m_mftStream && offset <= static_cast<uint64_t>(INT64_MAX) &&
           m_mftStream->Read(static_cast<long long>(offset), buffer.data(), m_recordBytes) == 0;
}

bool CDRNtfsFastScan::ScanSlot(CDRNtfsRecordReader& reader, uint64_t index, std::vector<unsigned char>& buffer,
                               const std::vector<unsigned char>& raw)
{
    const uint64_t count = m_table.Count();
    tagNtfsScannedRecord scanned;
    // A record the reader rejects is skipped without failing the pass.
    if (!reader.Read(buffer, index, scanned)) return true;
    IDRFileInfo& file = *scanned.file;
    // The stream maps the record's byte offset back to the device sector it lies on.
    file.SetFilePosition(static_cast<uint64_t>(m_mftStream->GetSector(static_cast<long long>(index * m_recordBytes))));
    file.SetFilePositionType(kPositionMftSector);
    KeepRecordDigest(file, *m_mftStream, index * m_recordBytes, raw.data(), m_recordBytes, m_bytesPerSector);
    // Only slot 2, and only when named $LogFile, is searched for log pages. Its failure is the one
    // way a slot ends the pass.
    if (index == kLogFileIndex && scanned.name == kLogFileName && !CollectLogPages(buffer, file.GetFileSize())) {
        return false;
    }
    // A parent number past the table is replaced by the slot's own index.
    m_table.SetParentOf(index, static_cast<uint32_t>(scanned.parentNumber < count ? scanned.parentNumber : index));
    // Number 0 is believed only at slot 0. For example, a record claiming number 0 at slot 7 is
    // given number 7.
    const bool numberUsable = scanned.number < count && (scanned.number != 0 || index == 0);
    const uint64_t number = numberUsable ? scanned.number : index;
    m_table.SetNumberOf(index, static_cast<uint32_t>(number));
    // A folder always takes its number's slot; a file takes it only while no slot holds that
    // number, so the first file keeps it.
    if (scanned.folder || m_table.IndexOfNumber(number) == CDRNtfsRecordTable::kNoIndex) {
        m_table.SetIndexOfNumber(number, static_cast<uint32_t>(index));
    }
    m_table.SetRecord(index, scanned.file);
    // Folders are not reported as found files.
    if (!scanned.folder) ReportFoundFile(file);
    return true;
}

bool CDRNtfsFastScan::CollectLogPages(const std::vector<unsigned char>& bytes, uint64_t sizeBytes)
{
    // The phase is switched for the collection and restored afterwards, whatever its result.
    const int saved = m_phase;
    m_phase = kPhaseLogPages;
    CDRMftRecord record(m_fileSystem.Get(), bytes.data(), static_cast<unsigned>(bytes.size()), false, false);
    std::vector<tagSECTOR_OR_CLUSER_NODE> runs;
    CDRRefPtr<IDRFileHandle> handle = CDRRefPtr<IDRFileHandle>::Adopt(GetFileHandle());
    bool collected = true;
    // A missing handle or an empty run list is not a failure: collected stays true.
    if (handle && record.GetDataSectors(runs, true) == 0 && !runs.empty()) {
        CDRRefPtr<IDRFileStream> data = CDRRefPtr<IDRFileStream>::Adopt(
            CreateSectorStreamEx(handle.Get(), runs.data(), static_cast<long long>(runs.size())));
        if (data)
            collected = m_logPass.Collect(*data, sizeBytes, VolumeLimitBytes(), static_cast<int>(m_bytesPerSector));
    }
    m_phase = saved;
    return collected;
}

int CDRNtfsFastScan::Rebuild()
{
    return TarskBased::Guarded(TARSK_HERE, -1, [this] { return RunRebuild(); });
}

int CDRNtfsFastScan::RunRebuild()
{
    // A second Rebuild does nothing, since the table is freed at the end of the first.
    if (m_rebuilt) return 0;
    // A carved-record volume enters the rebuilding phase first so that InitRebuild still builds
    // its table.
    if (m_phase == kPhaseCarvedRecords) m_phase = kPhaseRebuilding;
    InitRebuild();
    CDRTaskCtrl* task = GetScanTask();
    // The log pass judges the table before the tree is filed and revives records after it.
    m_logPass.Judge(m_table, task);
    m_phase = kPhaseRebuilding;
    if (m_table.Ready()) m_tree.EnsureRoot();
    m_tree.RebuildFolders(task);
    m_logPass.Revive(m_table, m_tree);
    // The table and the log pages are freed once filed; the root record is released too.
    ClearRebuild();
    m_rebuilt = true;
    return 0;
}

// Waiting groups are filed first; ClearOther then drops any that are left.
int CDRNtfsFastScan::EndRebuild()
{
    TarskBased::Guarded(TARSK_HERE, 0, [this] {
        m_intake.FileWaitingGroups();
        return 0;
    });
    ClearOther();
    // From here on InsertParserNode refuses every node.
    m_complete = true;
    return 0;
}

void CDRNtfsFastScan::ClearRebuild()
{
    m_table.Free();
    m_logPass.Clear();
    m_table.Freeze(false);
    m_tree.ReleaseRoot();
}

// Releases the stream and the extents, which ClearRebuild leaves. The destructor calls both
// clears.
void CDRNtfsFastScan::ClearOther()
{
    m_mftStream = nullptr;
    m_extents.Clear();
    m_table.ClearOverflow();
    m_tree.ReleaseRoot();
    m_intake.DropWaitingGroups();
}

bool CDRNtfsFastScan::IsReady() { return !m_extents.Empty(); }

bool CDRNtfsFastScan::IsComplete() { return m_complete; }

// Besides the base check, both volumes must have the same MFT cluster and the same four bytes from
// the clusters-per-record field.
bool CDRNtfsFastScan::IsSameFileSystem(IDRFileSystem* other)
{
    if (!CDRVolumeFastScan::IsSameFileSystem(other)) return false;
    uint8_t otherBpb[kBpbBytes] = {};
    other->GetBpb(otherBpb, kBpbBytes);
    const ByteSpan mine(m_bpb, kBpbBytes), theirs(otherBpb, kBpbBytes);
    return ReadLe64(mine, kBpbMftCluster) == ReadLe64(theirs, kBpbMftCluster) &&
           ReadLe32(mine, kBpbClustersPerRecord) == ReadLe32(theirs, kBpbClustersPerRecord);
}

unsigned long long CDRNtfsFastScan::GetMaxScanIndex() { return m_table.Count() - 1; }

int CDRNtfsFastScan::SetMaxScanIndex(unsigned long long index) { return static_cast<int>(m_table.SetMaxIndex(index)); }

int CDRNtfsFastScan::InsertParserNode(IDRFileNode* node)
{
    // Nodes are refused once EndRebuild has run.
    if (m_complete) return CDRNtfsCarvedIntake::kRefused;
    // Each carved node switches the phase, so a later InitRebuild builds the table.
    m_phase = kPhaseCarvedRecords;
    unsigned long long start = 0, end = 0;
    GetStartEnd(start, end);
    return TarskBased::Guarded(TARSK_HERE, static_cast<int>(CDRNtfsCarvedIntake::kRefused),
                               [&] { return m_intake.Take(node, m_mode, m_scanDone, start, end); });
}

void CDRNtfsFastScan::InsertListFileInfo(FILE_NODE_INFO** entries, int count)
{
    TarskBased::Guarded(TARSK_HERE, 0, [&] {
        m_intake.TakeList(entries, count, m_scanDone);
        return 0;
    });
}

long long CDRNtfsFastScan::GetFileSystemIndex()
{
    // A root not yet filed is reported as -1.
    const uint64_t id = m_tree.RootId();
    return id == CDRNtfsRecordTable::kNoId ? -1 : static_cast<long long>(id);
}

void CDRNtfsFastScan::SetFileSystemIndex(long long index) { m_tree.SetRootId(static_cast<uint64_t>(index)); }

unsigned long long CDRNtfsFastScan::SectorBytes() const { return m_bytesPerSector; }

IDRFileInfo* CDRNtfsFastScan::GetFileSystemFileInfo()
{
    // The caller receives the reference that Detach gives up from the returned copy.
    return TarskBased::Guarded(TARSK_HERE, static_cast<IDRFileInfo*>(nullptr),
                               [this] { return m_tree.RootRecord().Detach(); });
}

void CDRNtfsFastScan::SetFileSystemFileInfo(IDRFileInfo* record) { m_tree.SetRootRecord(record); }

// Called by the folder tree only when it needs a root and has no stored id.
CDRRefPtr<IDRFileInfo> CDRNtfsFastScan::MakeRootRecord()
{
    return MakeOwnVolumeRecord(kVolumeFallbackName, kBpbImagePosition, ByteSpan(m_bpb, kBpbBytes));
}

}  // namespace NORV
