/*
 * Searches a device's sectors for lost partitions, cylinder by cylinder, on the task's own thread,
 * which starts when the task is constructed. Execute reads the geometry from the device's store,
 * then reads overlapping windows of sectors through a sector reader. Each examined sector is
 * tested as a FAT32, NTFS or exFAT boot sector, or as an NTFS file record from which an NTFS boot
 * sector is rebuilt out of $MFT and $Bitmap. Each new volume that a file system opens over is kept
 * in m_found, copied into the device's scan partition list and reported to the callback. m_reader
 * is set only while Execute runs.
 */
#include "devicemac/CScanPartitionThread.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "Common/CDRInformation.h"
#include "DataRecoveryCommon/DRInformationIds.h"
#include "DataRecoveryCommon/DRUtility.h"
#include "Device/CDRDeviceInUse.h"
#include "FileSystem/IDRFileSystemMgr.h"
#include "FileSystemCommon/CDRMftRecord.h"
#include "FileSystemCommon/CDRSectorReader.h"
#include "Scaner/IDRFileHandle.h"
#include "TarskBased/TarskTime.h"

namespace NORV {

namespace {

// A matched boot sector describing fewer sectors than this is treated as handled but is never
// recorded.
constexpr uint64_t kMinVolumeSectors = 0x4000;
constexpr uint64_t kAlignmentSectors = 2048;  // 1 MiB on 512-byte sectors
// Cap on a window's length in sectors, reached once a cylinder has 771 sectors or more.
constexpr uint64_t kMaxReadUnit = 256;
constexpr long long kMaxGeometryValue = 0x10000;
// One file record's length. It is also the zero padding kept past the window's read bytes.
constexpr size_t kRecordBytes = 1024;
// A rebuild is dropped when $MFT's data is smaller than this or its $Bitmap data is smaller than
// kMinBitmapBytes.
constexpr uint64_t kMinMftBytes = 0x8000;
constexpr uint64_t kMinBitmapBytes = 32;
// exFAT keeps its backup boot sector 12 sectors after the main one. A match may therefore be a
// backup this far past the volume's start.
constexpr uint64_t kExfatBackupDistance = 12;
constexpr size_t kMaxNameUnits = 512;
// $Bitmap's record number in the MFT. It is read at this many records past the MFT's first.
constexpr int kBitmapRecord = 6;

long long ReadInteger(IDRInformation& store, int id)
{
    // Starts at -1: ReadGeometry treats values below 1 as absent.
    long long value = -1;
    store.ReadInfoByType(id, kBasicInfoInt64, &value, sizeof(value));
    return value;
}

// The name of a record's $FILE_NAME, as UTF-16 units.
std::u16string RecordName(ByteSpan record, int bytesPerSector)
{
    DRByteBuffer value;
    unsigned long long clusterBytes = 0;
    unsigned long long firstCluster = 0;
    const long long size =
        GetNtfsFileAttrPartition(kNtfsFileName, record, bytesPerSector, true, value, false, clusterBytes, firstCluster);
    // A value shorter than 0x42 bytes has no room for the name at offset 66. For example, size
    // 0x42 gives zero units.
    if (size < 0x42 || size > 0x400 || !value.get()) return {};
    const ByteSpan v(reinterpret_cast<const uint8_t*>(value.get()), static_cast<size_t>(size));
    // The unit count at byte 64 is capped by what the value holds and by kMaxNameUnits. For
    // example, size 0x400 allows at most (1024 - 66) / 2 = 479 units.
    const size_t units = std::min<size_t>({v.data[64], (v.size - 66) / 2, kMaxNameUnits});
    std::u16string name;
    for (size_t i = 0; i < units; ++i) name.push_back(static_cast<char16_t>(ReadLe16(v, 66 + 2 * i)));
    return name;
}

// "$" then the letters of `word`, either case; with `prefix`, more may follow.
bool NameIs(const std::u16string& name, const char* word, bool prefix)
{
    const size_t length = std::strlen(word);
    // For example, word "mft" with prefix false accepts only four units: "$MFT", "$mft" or any mix
    // of case.
    if (name.size() < length + 1 || (!prefix && name.size() != length + 1) || name[0] != u'$') return false;
    for (size_t i = 0; i < length; ++i) {
        const char16_t c = name[i + 1];
        // Only A to Z are folded, so `word` must be given in lower case.
        const char16_t lower = c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
        if (lower != static_cast<char16_t>(word[i])) return false;
    }
    return true;
}

struct tagDataRun {
    long long size = -1;
    unsigned long long clusterBytes = 0;
    unsigned long long firstCluster = 0;
};

tagDataRun DataOf(ByteSpan record, int bytesPerSector)
{
    // Callers reject a size below their minimums, so a negative size never passes.
    tagDataRun run;
    DRByteBuffer value;
    run.size = GetNtfsFileAttrPartition(kNtfsData, record, bytesPerSector, false, value, false, run.clusterBytes,
                                        run.firstCluster);
    return run;
}

// The boot sector of an NTFS volume rebuilt from its MFT.
std::vector<uint8_t> BuildNtfsBoot(uint64_t bytesPerSector, uint64_t sectorsPerCluster, uint64_t start,
                                   uint64_t sectors, uint64_t mftCluster)
{
    // Never shorter than 512 bytes, so the 0x55 0xAA mark at 510 and 511 always fits.
    std::vector<uint8_t> boot(std::max<uint64_t>(bytesPerSector, 512), 0);
    const uint8_t head[] = {0xEB, 0x52, 0x90, 'N', 'T', 'F', 'S', ' ', ' ', ' ', ' '};
    std::memcpy(boot.data(), head, sizeof(head));
    // Writes `width` bytes of `value`, little-endian.
    auto put = [&boot](size_t at, uint64_t value, size_t width) {
        for (size_t i = 0; i < width; ++i) boot[at + i] = static_cast<uint8_t>(value >> (8 * i));
    };
    // Bytes per sector, sectors per cluster, the start as hidden sectors, the total sectors and
    // the MFT's cluster go in at their NTFS boot sector offsets.
    put(11, bytesPerSector, 2);
    put(13, sectorsPerCluster, 1);
    put(28, start, 4);
    put(36, 0x80, 1);
    put(38, 0x80, 1);
    put(40, sectors, 8);
    put(48, mftCluster, 8);
    put(64, 0xF6, 1);
    boot[510] = 0x55;
    boot[511] = 0xAA;
    return boot;
}

// Extra room given when comparing a rebuilt volume with known ones. For example, 0x80000000
// sectors gives 0x100000; 0x4000000 gives 65536; 0x100000 on 16065-sector cylinders gives
// min(8192, 16065) = 8192.
uint64_t RebuildTolerance(uint64_t count, uint64_t sectorsPerCylinder)
{
    if (count > 0x40000000) return 0x100000;
    if (count >= 0x2000001) return count / 1024;
    return std::min(count / 128, sectorsPerCylinder);
}

// -1 when the boot sector names no known type.
int CodeOf(uint64_t sector, uint64_t bytesPerSector, const uint8_t* boot)
{
    const int type = GetFileSystemTypeFromBoot(-1, sector, static_cast<unsigned>(bytesPerSector), boot);
    return type < 0 ? -1 : GetFileSystemFromPartitionType(type);
}

}  // namespace

// Holds a reference to the device for the task's whole life. The thread is resumed at once.
CScanPartitionThread::CScanPartitionThread(CDRDevice* device, ScanPartitionCallback callback, void* userData)
    : m_device(CDRRefPtr<CDRDevice>::Share(device)), m_callback(callback), m_userData(userData)
{
    ResumeTask();
    TarskBased_Sleep(1);
}

// The caller gets the only handle to the task.
IDRTaskCtrl* CScanPartitionThread::Start(CDRDevice* device, ScanPartitionCallback callback, void* userData)
{
    return new CScanPartitionThread(device, callback, userData);
}

// The device first stops referring to this task, then the thread is stopped before the base class
// tears down.
void CScanPartitionThread::BeforeDestroy()
{
    if (m_device) m_device->ForgetSearchTask(this);
    StopTask();
    CDRTaskCtrl::BeforeDestroy();
}

int CScanPartitionThread::Fail()
{
    SetState(kTaskFailed);
    return -1;
}

// A stop request is not turned into failure. A stopped search leaves Execute's loop and still ends
// finished, returning 0.
bool CScanPartitionThread::StopAsked()
{
    const int state = GetState();
    return state == kTaskStopRequested || state == kTaskForcedExit || state == kTaskFailed || state == kTaskFinished;
}

// The device is held in use and its size state is reset before any read. Every exit after m_reader
// is set clears it again, because the reader lives on this stack frame.
int CScanPartitionThread::Execute()
{
    SetState(kTaskRunning);
    if (!m_device || !ReadGeometry()) return Fail();
    // The device's file handle stands for the opened device, held open while the search reads it.
    const CDRDeviceInUse inUse(m_device.Get());
    CDRRefPtr<IDRFileHandle> handle = CDRRefPtr<IDRFileHandle>::Adopt(m_device->GetFileHandle());
    if (!handle || !inUse.IsHeld()) return Fail();
    // Ends met by an earlier scan of this device are no part of this search.
    handle->TakeCurrentSize();
    CDRSectorReader reader(handle.Get(), static_cast<int>(m_geometry.bytesPerSector));
    m_reader = &reader;
    // Zeros past the window: a record starting in its examined part may
    // reach beyond what was read.
    m_window.assign(m_geometry.readUnit * m_geometry.bytesPerSector + kRecordBytes, 0);
    m_record.assign(kRecordBytes, 0);
    // Progress counts cylinders: the number left drops by one per cylinder and is set to 0 at the
    // end.
    SetTaskCount(m_geometry.cylinders);
    // Carried across windows, so a sector covered by two overlapping windows is examined once.
    uint64_t examinedEnd = 0;
    for (uint64_t i = 0; i < m_geometry.cylinders; ++i) {
        SetTaskLeft(m_geometry.cylinders - i);
        for (uint64_t start : WindowStarts(i)) {
            if (StopAsked()) break;
            // A disk that went reads as zeros from here on: the rest of it
            // was not searched.
            if (!ScanWindow(start, examinedEnd) || handle->IsSourceGone()) {
                m_reader = nullptr;
                return Fail();
            }
        }
        if (StopAsked()) break;
    }
    m_reader = nullptr;
    // A search that ran to its end found all there is only if the disk
    // still answers: its last reads may have failed unseen.
    if (!StopAsked() && !handle->AnswersAtEnd()) return Fail();
    SetTaskLeft(0);
    SetState(kTaskFinished);
    return 0;
}

// Fills a missing head or cylinder count from the others. For example, c = 1000, h missing, t =
// 63, b = 512 and s = 8,225,280,000 give h = 8,225,280,000 / 1000 / 32256 = 255. If both h and c
// are missing, the geometry is refused.
bool CScanPartitionThread::ReadGeometry()
{
    IDRInformation& store = *m_device->GetDeviceInfo();
    long long c = ReadInteger(store, kDeviceInfoCylinders);
    const long long s = ReadInteger(store, kDeviceInfoSizeBytes);
    long long h = ReadInteger(store, kDeviceInfoHeads);
    const long long t = ReadInteger(store, kDeviceInfoSectorsPerTrack);
    const long long b = ReadInteger(store, kDeviceInfoBytesPerSector);
    if (s < 1 || s < h || s < t || b < 1 || s < b || t < 1 || s < c || (h < 1 && c < 1)) return false;
    // Beyond any drive's geometry; keeps the products below from wrapping.
    if (h > kMaxGeometryValue || t > kMaxGeometryValue || b > kMaxGeometryValue) return false;
    if (h < 1) h = s / c / (b * t);
    if (c < 1) c = s / (b * t * h);
    if (h < 1 || c < 1) return false;
    tagGeometry& g = m_geometry;
    g.bytesPerSector = static_cast<uint64_t>(b);
    g.sectorsPerCylinder = static_cast<uint64_t>(h) * static_cast<uint64_t>(t);
    g.diskSectors = static_cast<uint64_t>(s) / g.bytesPerSector;
    // For example, 16065 sectors per cylinder gives a readUnit of 256 and a windowStep of 5355;
    // 600 sectors gives a readUnit of 100.
    g.readUnit = g.sectorsPerCylinder < 771 ? g.sectorsPerCylinder / 6 : kMaxReadUnit;
    g.windowStep = g.sectorsPerCylinder / 3;
    // The number of sectors per record, used to step from a record number back to the MFT's first
    // record.
    g.recordSectors = g.bytesPerSector <= kRecordBytes ? 2 : 1;
    // A file record starting in a window's examined part must lie inside it.
    if (g.readUnit < 3 || (g.readUnit - 2) * g.bytesPerSector < kRecordBytes) return false;
    // Every sector of the disk belongs to a searched cylinder, whatever the
    // stored cylinder count says (an image file stores one).
    g.cylinders = (g.diskSectors + g.sectorsPerCylinder - 1) / g.sectorsPerCylinder;
    return true;
}

// Three evenly spaced starts plus one sector before each 2048-sector boundary, sorted. For
// example, cylinder 1 of 16065 sectors gives 16064, 21420 and 26775, plus 16383, 18431 and so on
// below 32130.
std::vector<uint64_t> CScanPartitionThread::WindowStarts(uint64_t cylinder) const
{
    const tagGeometry& g = m_geometry;
    const uint64_t first = cylinder * g.sectorsPerCylinder;
    const uint64_t end = first + g.sectorsPerCylinder;
    std::vector<uint64_t> starts;
    for (uint64_t j = 0; j < g.sectorsPerCylinder; j += g.windowStep) {
        // One sector early: an NTFS backup boot sector ends the cylinder before.
        starts.push_back(j == 0 && cylinder > 0 ? first - 1 : first + j);
    }
    for (uint64_t a = (first + kAlignmentSectors - 1) / kAlignmentSectors * kAlignmentSectors; a < end;
         a += kAlignmentSectors) {
        starts.push_back(a == 0 ? 0 : a - 1);
    }
    std::sort(starts.begin(), starts.end());
    return starts;
}

// Tells, without reading, whether some window examines `sector`. It mirrors WindowStarts and
// ScanWindow: a window examines its start through start + readUnit - 3.
bool CScanPartitionThread::IsExamined(uint64_t sector) const
{
    const tagGeometry& g = m_geometry;
    if (sector >= g.diskSectors) return false;
    const uint64_t examined = g.readUnit - 3;  // examined sectors after a window's first
    // The first window, and those one sector before each 1 MiB boundary.
    if (sector <= examined || (sector + 1) % kAlignmentSectors <= examined) return true;
    const uint64_t r = sector % g.sectorsPerCylinder;
    // A cylinder's first window starts on the last sector of the one before.
    if (r == g.sectorsPerCylinder - 1 || r < examined) return true;
    for (uint64_t j = g.windowStep; j < g.sectorsPerCylinder; j += g.windowStep) {
        if (r >= j && r - j <= examined) return true;
    }
    return false;
}

// Reads up to readUnit sectors but examines all but the last two, so a record starting in the
// examined part is read whole. For example, start 16383 with readUnit 256 examines 16383 to 16636.
// Returns false only on a failed read.
bool CScanPartitionThread::ScanWindow(uint64_t start, uint64_t& examinedEnd)
{
    const tagGeometry& g = m_geometry;
    if (start >= g.diskSectors) return true;
    const uint64_t first = std::max(start, examinedEnd);
    const uint64_t last = std::min(start + g.readUnit - 3, g.diskSectors - 1);
    if (first > last) return true;
    const uint64_t sectors = std::min(g.readUnit, g.diskSectors - start);
    // When the disk ends inside the window, the tail is zeroed so earlier bytes never pass for
    // sectors here.
    std::fill(m_window.begin() + static_cast<std::ptrdiff_t>(sectors * g.bytesPerSector), m_window.end(), 0);
    if (!m_reader->Read(start, 0, m_window.data(), sectors * g.bytesPerSector)) return false;
    // Lets RebuildFromRecord skip an MFT whose record this window examines itself.
    m_windowExaminedFirst = first;
    m_windowExaminedLast = last;
    examinedEnd = last + 1;
    for (uint64_t s = first; s <= last; ++s) {
        if (!ScanSector(s, m_window.data() + (s - start) * g.bytesPerSector)) return false;
    }
    return true;
}

// A sector with the boot mark that matches no boot sector still gets the record test.
bool CScanPartitionThread::ScanSector(uint64_t sector, const uint8_t* bytes)
{
    const bool bootMark = bytes[510] == 0x55 && bytes[511] == 0xAA;
    const bool recordMark = std::memcmp(bytes, "FILE", 4) == 0;
    if (bootMark && TestBootSector(sector, bytes)) return true;
    // Only a file record can pass the record test.
    return !recordMark || RebuildFromRecord(sector, bytes);
}

// Tries FAT32, NTFS, then exFAT, and the first that accepts sets the type and boot copy.
// backupDistance is the FAT32 backup boot sector field at offset 50, or the NTFS volume's sector
// count, since NTFS keeps its backup at the volume's end.
bool CScanPartitionThread::MatchBootSector(uint64_t sector, const uint8_t* bytes, LOST_PARTITION_PARA& para,
                                           uint64_t& backupDistance) const
{
    const unsigned bps = static_cast<unsigned>(m_geometry.bytesPerSector);
    para = LOST_PARTITION_PARA{};
    para.entry.startSector = sector;
    para.entry.type = kPartitionTypeFat32;
    tagFAT32_BPB fat{};
    if (GetFat32BootSector(nullptr, para.entry, fat, bps, bytes, true)) {
        std::memcpy(para.boot, fat.bytes, sizeof(para.boot));
        backupDistance = ReadLe16(ByteSpan(bytes, bps), 50);
        return true;
    }
    para.entry.type = kPartitionTypeNtfs;
    tagNTFS_BPB ntfs{};
    if (GetNtfsBootSector(nullptr, para.entry, ntfs, bps, bytes, true)) {
        std::memcpy(para.boot, ntfs.bytes, sizeof(para.boot));
        backupDistance = para.entry.sectorCount;
        return true;
    }
    para.entry.type = kPartitionTypeExfat;
    tagExFat_BPB exfat{};
    if (GetExFatBootSector(nullptr, para.entry, exfat, bps, bytes, true)) {
        std::memcpy(para.boot, exfat.bytes, sizeof(para.boot));
        backupDistance = kExfatBackupDistance;
        return true;
    }
    return false;
}

bool CScanPartitionThread::TestBootSector(uint64_t sector, const uint8_t* bytes)
{
    LOST_PARTITION_PARA para;
    uint64_t backupDistance = 0;
    if (!MatchBootSector(sector, bytes, para, backupDistance)) return false;
    if (para.entry.sectorCount < kMinVolumeSectors) return true;
    // After the loop this holds only the last known volume's result, and stays -1 when none is
    // known. A result of 2 means this volume is already found.
    int relation = -1;
    for (const LOST_PARTITION_PARA& known : m_found) {
        relation = CheckFindPartitionPub(known, para, 0);
        if (relation == 2) return true;
    }
    // `sector > backupDistance` keeps the subtraction from wrapping.
    if (backupDistance > 0 && sector > backupDistance) {
        const uint64_t earlier = sector - backupDistance;
        // A backup whose main boot sector was met with other values
        // (relation 1), or is gone: the volume's structures tell.
        if (relation == 1 ||
            (!VolumeFitsAt(para.entry.type, sector, bytes) && VolumeFitsAt(para.entry.type, earlier, bytes))) {
            para.entry.startSector = earlier;
        }
    }
    Record(para, bytes);
    return true;
}

// Checks that the volume's first structure lies where this boot sector puts it. For FAT32, the FAT
// starts with the media byte at 21 then 0xFF 0xFF; for exFAT, the FAT starts with F8 FF FF FF; for
// NTFS, the MFT cluster at 48 times the sectors per cluster at 13 holds a "FILE" record.
bool CScanPartitionThread::VolumeFitsAt(uint8_t type, uint64_t start, const uint8_t* boot)
{
    const ByteSpan b(boot, m_geometry.bytesPerSector);
    uint64_t at = 0;
    if (type == kPartitionTypeFat32) {
        at = start + ReadLe16(b, 14);
    } else if (type == kPartitionTypeExfat) {
        at = start + ReadLe32(b, 80);
    } else {
        at = start + ReadLe64(b, 48) * b.data[13];
    }
    if (at >= m_geometry.diskSectors) return false;
    uint8_t head[512];
    if (!m_reader->Read(at, 0, head, sizeof(head))) return false;
    if (type == kPartitionTypeFat32) return head[0] == b.data[21] && head[1] == 0xFF && head[2] == 0xFF;
    if (type == kPartitionTypeExfat) return head[0] == 0xF8 && head[1] == 0xFF && head[2] == 0xFF && head[3] == 0xFF;
    return std::memcmp(head, "FILE", 4) == 0;
}

// readFailed tells a read error, which aborts the search, from a sector that is not a file record
// or lies past the disk, which only ends this attempt.
bool CScanPartitionThread::ReadRecord(uint64_t sector, std::vector<uint8_t>& record, bool& readFailed)
{
    readFailed = false;
    record.assign(kRecordBytes, 0);
    if (sector >= m_geometry.diskSectors) return false;
    if (!m_reader->Read(sector, 0, record.data(), record.size())) {
        readFailed = true;
        return false;
    }
    return bIsMftRecord(record.data(), static_cast<int>(record.size()), static_cast<int>(m_geometry.bytesPerSector),
                        true);
}

// Returns false only when a read fails. Every other way out returns true, with or without a
// recorded volume.
bool CScanPartitionThread::RebuildFromRecord(uint64_t sector, const uint8_t* bytes)
{
    const tagGeometry& g = m_geometry;
    const int bps = static_cast<int>(g.bytesPerSector);
    std::memcpy(m_record.data(), bytes, kRecordBytes);
    if (!bIsMftRecord(m_record.data(), static_cast<int>(kRecordBytes), bps, true)) return true;
    const uint64_t number = ReadLe32(ByteSpan(m_record), 44);
    uint64_t mft = sector;
    std::vector<uint8_t> mftRecord = m_record;
    bool readFailed = false;
    if (!NameIs(RecordName(ByteSpan(m_record), bps), "mft", true)) {
        const uint64_t distance = number * g.recordSectors;
        if (sector <= distance) return true;
        mft = sector - distance;
        // Skips an MFT that was just handled, or whose $MFT record some window examines and so
        // meets directly.
        if (mft == m_lastMft || (mft >= m_windowExaminedFirst && mft <= m_windowExaminedLast) || IsExamined(mft)) {
            return true;
        }
        if (!ReadRecord(mft, mftRecord, readFailed)) return !readFailed;
        if (!NameIs(RecordName(ByteSpan(mftRecord), bps), "mft", false)) return true;
    }
    const tagDataRun mftData = DataOf(ByteSpan(mftRecord), bps);
    if (mftData.clusterBytes == 0 || mftData.clusterBytes % g.bytesPerSector != 0 ||
        mftData.size < static_cast<long long>(kMinMftBytes) || mftData.firstCluster == 0) {
        return true;
    }
    uint64_t clusterSectors = mftData.clusterBytes / g.bytesPerSector;
    std::vector<uint8_t> bitmapRecord;
    // $Bitmap is record 6 past the MFT's first. Its data sets the cluster size used from here on.
    if (!ReadRecord(mft + kBitmapRecord * g.recordSectors, bitmapRecord, readFailed)) return !readFailed;
    if (!NameIs(RecordName(ByteSpan(bitmapRecord), bps), "bitmap", false)) return true;
    const tagDataRun bitmap = DataOf(ByteSpan(bitmapRecord), bps);
    if (bitmap.size < static_cast<long long>(kMinBitmapBytes) || bitmap.clusterBytes == 0 ||
        bitmap.clusterBytes % g.bytesPerSector != 0) {
        return true;
    }
    clusterSectors = bitmap.clusterBytes / g.bytesPerSector;
    // With clusters over 8 sectors, the record one cluster past the MFT must also be a file
    // record, or the rebuild is dropped.
    if (clusterSectors > 8) {
        std::vector<uint8_t> next;
        if (!ReadRecord(mft + clusterSectors, next, readFailed)) return !readFailed;
    }
    // Set before the plausibility checks below, so a rejected MFT is not retried from its other
    // records.
    m_lastMft = mft;
    // For example, an MFT at sector 6,293,504 with first cluster 786432 on 8-sector clusters puts
    // the volume at 6,293,504 - 6,291,456 = 2048.
    if (mftData.firstCluster > mft / clusterSectors) return true;
    const uint64_t start = mft - mftData.firstCluster * clusterSectors;
    const uint64_t bitmapBytes = static_cast<uint64_t>(bitmap.size);
    // Keeps the count within the disk and its product from wrapping. For example, a 1,000,000-byte
    // bitmap on 8-sector clusters covers 64,000,000 sectors.
    if (bitmapBytes > g.diskSectors / 8 / clusterSectors) return true;
    const uint64_t count = bitmapBytes * 8 * clusterSectors;
    // The volume must fit between its start and the disk's end, and $MFT's data may take at most
    // half its bytes.
    if (count > g.diskSectors - start || 2 * static_cast<uint64_t>(mftData.size) > count * g.bytesPerSector) {
        return true;
    }
    const std::vector<uint8_t> boot =
        BuildNtfsBoot(g.bytesPerSector, clusterSectors, start, count, mftData.firstCluster);
    LOST_PARTITION_PARA para{};
    para.entry.type = kPartitionTypeNtfs;
    para.entry.startSector = start;
    para.entry.sectorCount = count;
    std::memcpy(para.boot, boot.data() + kFatNtfsCopyOffset, sizeof(para.boot));
    const uint64_t tolerance = RebuildTolerance(count, g.sectorsPerCylinder);
    for (const LOST_PARTITION_PARA& known : m_found) {
        if (CheckFindPartitionPub(known, para, tolerance) == 2) return true;
    }
    Record(para, boot.data());
    return true;
}

// Keeps and reports only volumes that a file system opens over. The callback receives the running
// count of finds.
void CScanPartitionThread::Record(const LOST_PARTITION_PARA& para, const uint8_t* boot)
{
    const uint64_t start = para.entry.startSector;
    const int code = CodeOf(start, m_geometry.bytesPerSector, boot);
    if (code <= 0) return;
    // The registry takes an end sector, not a count.
    CDRRefPtr<IDRFileSystem> fs = CDRRefPtr<IDRFileSystem>::Adopt(CreateFileSystem(
        static_cast<unsigned long long>(code), m_device.Get(), nullptr, start, start + para.entry.sectorCount, start,
        const_cast<uint8_t*>(boot), static_cast<int>(m_geometry.bytesPerSector)));
    IDRInformation* opened = fs ? fs->GetPartitionInfo() : nullptr;
    if (!opened) return;
    m_found.push_back(para);
    auto store = std::make_unique<CDRInformation>();
    CopyPartitionInfo(store.get(), opened);
    m_device->AddScanPartitionInfo(store.release());
    ++m_foundCount;
    if (m_callback) m_callback(m_device.Get(), m_userData, m_foundCount);
}

}  // namespace NORV
