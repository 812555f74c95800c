/*
 * Reads an NTFS volume on a device or image. The constructor takes the boot parameter block from a
 * supplied boot image or from the device's boot sector, then sets the geometry and converts sector
 * counts to the device's sector size. The $MFT is reached through a sector-run stream that InitMft
 * builds on first need and that InitBuffer may copy whole into memory. Every record read by number
 * goes through GetMftRecord. GetAttributeRuns joins a record's data runs across attribute-list
 * extension records, and GetNtfsFileStreamEx hands those runs to CDRNtfsStreamBuilder. The volume
 * name comes from $MFT record 3, and CreateFileSystemNtfs is the registered factory.
 */
#include "FileSystem/CDRFileSystemNtfs.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <optional>
#include <set>

#include "ByteSpan.h"
#include "Common/CDRInformation.h"
#include "DataRecoveryCommon/DRInformationIds.h"
#include "DataRecoveryCommon/DRUtility.h"
#include "FileInfo/IDRFileInfo.h"
#include "FileSystem/CDRNtfsStreamBuilder.h"
#include "FileSystemCommon/CDRMftRecord.h"
#include "FileSystemCommon/CDRSectorRuns.h"
#include "NtfsBootView.h"
#include "Scaner/IDRFileHandle.h"
#include "TarskBased/TarskErrors.h"
#include "TarskBased/TarskGuard.h"

namespace NORV {

// A count of live NTFS file-system objects: the constructor adds one and the destructor removes
// one. Relaxed ordering is enough because the value is only a tally.
std::atomic<int> g_memoryNtfs{0};

namespace {

// A boot image must hold the whole parameter block to be used instead of the device.
constexpr int kMinBootImageBytes = static_cast<int>(CNtfsBootView::kBlockOffset + CNtfsBootView::kBlockBytes);

constexpr unsigned long long kMftRecordMft = 0;
// The $Volume record number that GetVolumName reads through the $MFT.
constexpr unsigned long long kMftRecordVolume = 3;
// Returned by GetCluserFromSector for a sector outside the volume's clusters.
constexpr unsigned long long kNone = ~0ull;
// The $MFT stream keeps up to 1 MiB of the table at hand.
constexpr int kMftStreamBuffer = 0x100000;
// An attribute list longer than this is damaged: a record holds at most a few
// hundred extents.
constexpr unsigned long long kMaxAttributeListBytes = 0x40000;
// The fixed part of an attribute-list entry: the walk reads the type at 0, the entry length at 4,
// the name length at 6 and the record reference at 16.
constexpr size_t kListEntryBytes = 26;
// Keeps the low 48 bits. It is applied to record references and also to the VCNs and sizes read
// from attributes.
constexpr uint64_t kRecordNumberMask = 0xFFFFFFFFFFFFull;
// $Volume: the file name that confirms the record, the volume-name value.
constexpr size_t kFileNameNameLength = 0x40;
// The name starts at 0x42 in a $FILE_NAME value; its length in UTF-16 units is the byte at
// kFileNameNameLength.
constexpr size_t kFileNameName = 0x42;
// Equal to kFileNameName, so a value of at least this size reaches the start of the name.
constexpr uint32_t kMinFileNameBytes = 66;
constexpr uint32_t kMaxFileNameBytes = 1024;
// Also bounds the decoded name: Utf16Name is given at most 128 units.
constexpr uint32_t kMaxVolumeNameBytes = 256;
// Where a file's record was found: its number in the $MFT, or its device sector.
constexpr unsigned long long kNtfsPositionMftNumber = 3;
// GetNtfsFileStreamEx and IsDataReused accept only these two position types and
// kNtfsPositionMftNumber.
constexpr unsigned long long kNtfsPositionMftSector = 4;
// The flag GetNtfsFileStreamEx reads from the first extent and passes to the stream builder as
// "compressed".
constexpr uint16_t kNtfsAttributeCompressed = 0x0001;

// Writes the low `width` bytes of value, least significant first. For example, 0x0200 with width 2
// gives 00 02.
void PutLe(unsigned char* at, uint64_t value, size_t width)
{
    for (size_t i = 0; i < width; ++i) at[i] = static_cast<unsigned char>(value >> (8 * i));
}

// The text into the caller's buffer: -1 for none, the length + 1 when it
// does not fit, else 0 (no terminator either way).
int CopyOut(const std::string& text, void* buffer, int size)
{
    // The caller gets -1 for an empty text. With "DATA" and size 3 the result is 5; with size 4
    // the four bytes are copied and the result is 0. A negative size counts as 0.
    if (text.empty() || !buffer) return -1;
    if (text.size() > static_cast<size_t>(std::max(size, 0))) return static_cast<int>(text.size()) + 1;
    std::memcpy(buffer, text.data(), text.size());
    return 0;
}

std::string Utf16Name(ByteSpan bytes, size_t maxUnits)
{
    // An odd trailing byte is dropped because the unit count is the byte count halved.
    std::vector<unsigned short> units(std::min(bytes.size / 2, maxUnits));
    for (size_t i = 0; i < units.size(); ++i) units[i] = ReadLe16(bytes, 2 * i);
    return WordUtf16toUtf8(units.data(), static_cast<int>(units.size()));
}

bool IsVolumeFileName(const std::string& name)
{
    // Only ASCII letters are folded, and only the first seven characters are compared, so
    // "$VOLUMEx" also matches.
    static const char kLower[] = "$volume";
    if (name.size() < 7) return false;
    for (size_t i = 0; i < 7; ++i) {
        const char c = name[i] >= 'A' && name[i] <= 'Z' ? static_cast<char>(name[i] - 'A' + 'a') : name[i];
        if (c != kLower[i]) return false;
    }
    return true;
}

// Types passed over while looking for the volume name.
bool IsPassedOver(uint32_t type)
{
    static const uint32_t kTypes[] = {0x10, 0x20, 0x40, 0x50, 0x70, 0x80,  0x90,  0xA0,
                                      0xB0, 0xC0, 0xD0, 0xE0, 0xF0, 0x100, 0x1000};
    // A type missing from this table ends GetVolumName's walk.
    return std::find(std::begin(kTypes), std::end(kTypes), type) != std::end(kTypes);
}

}  // namespace

CDRFileSystemNtfs::CDRFileSystemNtfs(IDRUnknown* device, IDRInformation* partition, unsigned long long startSector,
                                     unsigned long long endSector, unsigned long long bootSector, const void* bootImage,
                                     int bootLength)
    : CDRFileSystem(device, partition, startSector, endSector, bootSector)
{
    // Set before InitBoot, because SetBpb chooses the sector units by comparing the cluster size
    // with the device sector size.
    m_fileSystemType = kFileSystemNtfs;
    m_deviceBytesPerSector = m_bytesPerSector;
    // The range length stands as the volume length unless SetBpb replaces it from a readable boot
    // block.
    m_totalSectors = endSector - startSector;
    InitBoot(bootImage, bootLength);
    // Computed after InitBoot, so it uses the length from the boot block when one was read.
    m_backupBootSector = bootSector + m_totalSectors;
    // A caller-supplied store is left as given; a partition record is built only when none was
    // passed.
    if (!partition) InitPartitionInfo();
    g_memoryNtfs.fetch_add(1, std::memory_order_relaxed);
}

CDRFileSystemNtfs::~CDRFileSystemNtfs() { g_memoryNtfs.fetch_sub(1, std::memory_order_relaxed); }

void CDRFileSystemNtfs::InitBoot(const void* image, int length)
{
    // The image is used only when it holds the whole parameter block, which is then read starting
    // at kBlockOffset.
    if (image && length >= kMinBootImageBytes) {
        SetBpb(const_cast<unsigned char*>(static_cast<const unsigned char*>(image)) + CNtfsBootView::kBlockOffset,
               length - static_cast<int>(CNtfsBootView::kBlockOffset));
        return;
    }
    // Without a device the geometry stays as the base class set it.
    if (!m_device) return;
    if (IDRInformation* info = GetDeviceInfo()) {
        const long long reported = ReadInteger(*info, kDeviceInfoBytesPerSector);
        // A reported size is accepted only when it is a multiple of 512 up to 0x8000. For example,
        // 4096 is taken and 520 is ignored.
        if (reported > 0 && reported % 512 == 0 && reported <= 0x8000) {
            m_bytesPerSector = static_cast<int>(reported);
            m_deviceBytesPerSector = m_bytesPerSector;
        }
    }
    std::vector<unsigned char> boot =
        ReadDevice(m_bootSector * static_cast<unsigned>(m_bytesPerSector), static_cast<size_t>(m_bytesPerSector));
    if (boot.empty()) {
        // A boot sector that cannot be read marks the volume bad and leaves every boot field
        // unset.
        SetFileSystemBad(true);
        return;
    }
    SetBpb(boot.data() + CNtfsBootView::kBlockOffset, m_bytesPerSector - static_cast<int>(CNtfsBootView::kBlockOffset));
}

void CDRFileSystemNtfs::SetBpb(void* bpb, int length)
{
    if (!bpb || length < 0) return;
    const ByteSpan block(static_cast<const uint8_t*>(bpb), static_cast<size_t>(length));
    const std::optional<CNtfsBootView> view = CNtfsBootView::FromBlock(block);
    // A block that CNtfsBootView rejects leaves all fields as they were.
    if (!view) return;
    m_mediaDescriptor = view->Media();
    m_sectorsPerTrack = view->SectorsPerTrack();
    m_heads = view->Heads();
    m_hiddenSectors = view->HiddenSectors();
    m_mftCluster = view->MftCluster();
    m_mftMirrorCluster = view->MirrorCluster();
    m_clustersPerIndexRecord = view->IndexRecordSizeField();
    m_serialNumber = view->SerialNumber();
    // Sizes out of range are taken as the usual ones and a record size as
    // none; the volume is told bad for them as for an $MFT past its end.
    m_volumeBytesPerSector = CNtfsBootView::IsSectorBytes(view->BytesPerSector()) ? view->BytesPerSector() : 512;
    const uint32_t sectorsPerCluster = view->SectorsPerCluster();
    m_volumeSectorsPerCluster =
        CNtfsBootView::IsClusterBytes(static_cast<uint64_t>(sectorsPerCluster) * m_volumeBytesPerSector)
            ? sectorsPerCluster
            : 8;
    // A record size of 0 makes InitMft, InitBuffer and GetMftRecord refuse, so nothing is read
    // from the $MFT.
    m_mftRecordBytes =
        CNtfsBootView::IsRecordBytes(view->RecordBytes()) ? static_cast<unsigned>(view->RecordBytes()) : 0;
    // A failed check marks the volume bad, but the fields read above are kept.
    if (CNtfsBootView::CheckVolume(block) != eNtfsBootCheck::Ok) SetFileSystemBad(true);
    // Sectors are counted in the device's units: an image of a volume of
    // 4096-byte sectors is read as a device of 512-byte sectors. Only a
    // cluster the device sector does not divide keeps the volume's units.
    const unsigned long long clusterBytes = ClusterBytes();
    const unsigned deviceBytes = static_cast<unsigned>(m_deviceBytesPerSector);
    // For example, a 4096-byte cluster on a 512-byte device gives 8 device sectors per cluster. A
    // 2048-byte cluster on a 4096-byte device does not divide evenly, so the volume's own units
    // are kept.
    if (deviceBytes != 0 && clusterBytes % deviceBytes == 0) {
        m_bytesPerSector = m_deviceBytesPerSector;
        m_sectorsPerCluster = static_cast<unsigned>(clusterBytes / deviceBytes);
    } else {
        m_bytesPerSector = m_volumeBytesPerSector;
        m_sectorsPerCluster = m_volumeSectorsPerCluster;
    }
    // The product is taken in 128 bits so it cannot overflow. For example, 1000 sectors of 4096
    // bytes read with 512-byte units give 8000, and the result is clamped to ~0ull.
    const unsigned __int128 sectors = static_cast<unsigned __int128>(view->TotalSectors()) * m_volumeBytesPerSector /
                                      static_cast<unsigned>(m_bytesPerSector);
    m_totalSectors = sectors > ~0ull ? ~0ull : static_cast<unsigned long long>(sectors);
}

void CDRFileSystemNtfs::GetBpb(void* bpb, int length)
{
    // The offsets are relative to the parameter block, so the buffer needs only kBlockBytes. Boot
    // fields that are not listed below are left untouched.
    if (!bpb || length < static_cast<int>(CNtfsBootView::kBlockBytes)) return;
    unsigned char* b = static_cast<unsigned char*>(bpb);
    using View = CNtfsBootView;
    PutLe(b + View::kOffBytesPerSector, m_volumeBytesPerSector, 2);
    b[View::kOffSectorsPerCluster] = View::SectorsPerClusterField(m_volumeSectorsPerCluster);
    b[View::kOffMedia] = m_mediaDescriptor;
    PutLe(b + View::kOffSectorsPerTrack, m_sectorsPerTrack, 2);
    PutLe(b + View::kOffHeads, m_heads, 2);
    PutLe(b + View::kOffHiddenSectors, m_hiddenSectors, 4);
    // Reverses the conversion in SetBpb: 8000 sectors of 512 bytes with 4096-byte volume sectors
    // give 1000.
    const unsigned __int128 volumeSectors = static_cast<unsigned __int128>(m_totalSectors) *
                                            static_cast<unsigned>(m_bytesPerSector) / m_volumeBytesPerSector;
    PutLe(b + View::kOffTotalSectors, static_cast<unsigned long long>(volumeSectors), 8);
    PutLe(b + View::kOffMftCluster, m_mftCluster, 8);
    PutLe(b + View::kOffMirrorCluster, m_mftMirrorCluster, 8);
    PutLe(b + View::kOffRecordSize, View::RecordSizeField(m_mftRecordBytes), 4);
    PutLe(b + View::kOffIndexRecordSize, m_clustersPerIndexRecord, 4);
    PutLe(b + View::kOffSerialNumber, m_serialNumber, 8);
}

unsigned long long CDRFileSystemNtfs::ClusterBytes() const
{
    // Counted in the volume's own units, so it does not change when the sector counts are kept in
    // device units.
    return static_cast<unsigned long long>(m_volumeSectorsPerCluster) * m_volumeBytesPerSector;
}

unsigned long long CDRFileSystemNtfs::VolumeStartBytes() const
{
    return m_startSector * static_cast<unsigned>(m_bytesPerSector);
}

bool CDRFileSystemNtfs::ValidGeometry() const
{
    // Readers check this first so that they never divide by a zero cluster size or use a broken
    // sector size.
    return m_bytesPerSector > 0 && m_bytesPerSector % 512 == 0 && m_sectorsPerCluster != 0;
}

std::vector<unsigned char> CDRFileSystemNtfs::ReadDevice(unsigned long long byteOffset, size_t length)
{
    CDRRefPtr<IDRFileHandle> handle = GetFileHandle();
    // Offsets and lengths that the handle's signed and int parameters cannot carry give an empty
    // result.
    if (!handle || length == 0 || length > INT_MAX || byteOffset > LLONG_MAX) return {};
    std::vector<unsigned char> bytes(length, 0);
    const int read = handle->Read(static_cast<long long>(byteOffset), bytes.data(), static_cast<unsigned>(length));
    // A short read returns the full-length vector, with the unread tail left as zeros.
    if (read <= 0) return {};
    return bytes;
}

unsigned long long CDRFileSystemNtfs::GetCluserFromSector(unsigned long long sector)
{
    const unsigned long long origin = GetSectorOfFirstCluser(0);
    // Cluster 0 starts at the boot sector. With boot sector 2048 and 8 sectors per cluster, sector
    // 2064 is cluster 2.
    if (m_sectorsPerCluster == 0 || sector >= m_endSector || sector < origin || origin < m_startSector ||
        origin >= m_endSector) {
        return kNone;
    }
    return (sector - origin) / m_sectorsPerCluster;
}

unsigned long long CDRFileSystemNtfs::GetSectorOfFirstCluser(unsigned long long cluster)
{
    // Clusters are numbered from the boot sector, not from m_startSector.
    return m_bootSector + cluster * m_sectorsPerCluster;
}

unsigned long long CDRFileSystemNtfs::GetRootCluser() { return m_mftCluster; }

unsigned long long CDRFileSystemNtfs::GetCountCluser()
{
    return m_sectorsPerCluster == 0 ? 0 : m_totalSectors / m_sectorsPerCluster;
}

unsigned long long CDRFileSystemNtfs::GetCountSector() { return m_totalSectors; }

int CDRFileSystemNtfs::GetSectorsPerCluser() { return m_sectorsPerCluster; }

unsigned long long CDRFileSystemNtfs::GetOriginBootSector()
{
    // A boot sector found past its own volume's length is the backup at its end.
    return m_totalSectors < m_bootSector ? m_bootSector - m_totalSectors : m_bootSector;
}

std::vector<unsigned char> CDRFileSystemNtfs::GetMftRecord(bool fromMft, unsigned long long number)
{
    const unsigned long long size = m_mftRecordBytes;
    // Rejects a number whose byte offset, number times record size, would overflow 64 bits.
    if (size == 0 || number > (~0ull - size) / size) return {};
    // With fromMft false, the number is a device sector and one record is read starting at that
    // sector.
    if (!fromMft) return ReadDevice(number * static_cast<unsigned>(m_bytesPerSector), static_cast<size_t>(size));
    if (!m_mftImage.empty()) {
        // A number past the cached image gives an empty record rather than a read from the stream.
        if (m_mftImage.size() / size <= number) return {};
        const auto first = m_mftImage.begin() + static_cast<long>(number * size);
        return std::vector<unsigned char>(first, first + static_cast<long>(size));
    }
    // Built on first need: the volume name and the bitmap read records by number.
    if (!m_mftStream && !InitMft()) return {};
    std::vector<unsigned char> record(static_cast<size_t>(size), 0);
    if (number * size > LLONG_MAX ||
        m_mftStream->Read(static_cast<long long>(number * size), record.data(), static_cast<unsigned>(size)) < 0) {
        return {};
    }
    return record;
}

bool CDRFileSystemNtfs::RunsToSectors(const std::vector<tagNTFS_RUN>& runs,
                                      std::vector<tagSECTOR_OR_CLUSER_NODE>& sectors)
{
    for (const tagNTFS_RUN& run : runs) {
        // One sparse run, or one too long to express in sectors, fails the whole conversion. The
        // output vector is appended to and not cleared.
        if (run.sparse || run.lengthClusters > (~0ull / 2) / std::max<unsigned>(m_sectorsPerCluster, 1)) return false;
        sectors.push_back({GetSectorOfFirstCluser(run.firstCluster), run.lengthClusters * m_sectorsPerCluster});
    }
    return true;
}

bool CDRFileSystemNtfs::InitMft()
{
    if (m_mftStream) return true;
    if (!m_device || m_mftRecordBytes == 0 || !ValidGeometry()) return false;
    // A damaged cluster number must not wrap round to a readable offset.
    unsigned long long sector = 0, offset = 0;
    // The first record is at (mftCluster × sectorsPerCluster + bootSector) × bytesPerSector. For
    // example, cluster 786432 with 8 sectors and boot sector 2048 is sector 6293504.
    if (__builtin_mul_overflow(m_mftCluster, static_cast<unsigned long long>(m_sectorsPerCluster), &sector) ||
        __builtin_add_overflow(sector, m_bootSector, &sector) ||
        __builtin_mul_overflow(sector, static_cast<unsigned long long>(m_bytesPerSector), &offset)) {
        return false;
    }
    // Record 0 is read straight from the device because it describes the $MFT itself and no stream
    // exists yet.
    std::vector<unsigned char> first = ReadDevice(offset, m_mftRecordBytes);
    if (first.empty()) return false;
    CDRMftRecord record(this, first.data(), static_cast<unsigned>(first.size()), true, true);
    std::vector<tagSECTOR_OR_CLUSER_NODE> runs;
    if (record.GetDataSectors(runs, true) != 0 || runs.empty()) return false;
    const long long size = static_cast<long long>(record.GetRealFileSize(true));
    // Assigned before the attribute-list walk below, because GetAttributeRuns reads extension
    // records through GetMftRecord, which needs this stream.
    m_mftStream = CDRRefPtr<IDRFileStream>::Adopt(GetStream(runs, size));
    if (!m_mftStream) return false;
    m_mftStream->SetTmpBufferSize(static_cast<int>(std::min<long long>(size, kMftStreamBuffer)));
    // A fragmented table keeps its later runs in extension records, which
    // the first runs already reach.
    std::vector<tagNTFS_RUN> all;
    unsigned long long dataSize = 0;
    std::vector<tagSECTOR_OR_CLUSER_NODE> allSectors;
    // GetAttributeRuns takes a vector, so the record's bytes as CDRMftRecord holds them are
    // copied.
    const std::vector<unsigned char> fixed(record.Bytes().data, record.Bytes().data + record.Bytes().size);
    if (!record.FindAttributes(kNtfsAttributeList).empty() && GetAttributeRuns(fixed, kNtfsData, all, dataSize) &&
        RunsToSectors(all, allSectors) && !allSectors.empty()) {
        CDRRefPtr<IDRFileStream> whole =
            CDRRefPtr<IDRFileStream>::Adopt(GetStream(allSectors, static_cast<long long>(dataSize)));
        if (whole) {
            whole->SetTmpBufferSize(static_cast<int>(std::min<long long>(whole->GetSize(), kMftStreamBuffer)));
            // If the joined stream cannot be made, the stream from record 0's own runs stays in
            // use.
            m_mftStream = whole;
        }
    }
    return true;
}

std::vector<unsigned char> CDRFileSystemNtfs::ReadAttributeList(const CDRMftRecord& record)
{
    const std::vector<NTFS_ATTRIBUTE> lists = record.FindAttributes(kNtfsAttributeList);
    if (lists.empty()) return {};
    // Only the first attribute list is used.
    const NTFS_ATTRIBUTE& list = lists.front();
    if (!list.nonResident) {
        const ByteSpan value = record.Value(list);
        return std::vector<unsigned char>(value.data, value.data + value.size);
    }
    // A long list lives in clusters of its own, read through a run stream.
    CDRMftRecord reader(this, record.Bytes().data, static_cast<unsigned>(record.Bytes().size), false, false);
    std::vector<tagSECTOR_OR_CLUSER_NODE> sectors;
    const unsigned long long size =
        std::min<unsigned long long>(list.dataSize & kRecordNumberMask, kMaxAttributeListBytes);
    if (!RunsToSectors(reader.GetExtentRuns(list), sectors) || sectors.empty() || size == 0) return {};
    CDRRefPtr<IDRFileStream> stream = CDRRefPtr<IDRFileStream>::Adopt(GetStream(sectors, static_cast<long long>(size)));
    std::vector<unsigned char> bytes(static_cast<size_t>(size), 0);
    if (!stream || stream->Read(0, bytes.data(), static_cast<unsigned>(size)) < 0) return {};
    return bytes;
}

bool CDRFileSystemNtfs::GetAttributeRuns(const std::vector<unsigned char>& baseRecord, uint32_t type,
                                         std::vector<tagNTFS_RUN>& runs, unsigned long long& dataSize,
                                         NTFS_ATTRIBUTE* first)
{
    struct tagExtent {
        uint64_t lowestVcn;
        std::vector<tagNTFS_RUN> runs;
    };
    std::vector<tagExtent> extents;
    dataSize = 0;
    // Takes each unnamed non-resident extent of the type once per lowest VCN. The extent at VCN 0
    // supplies the data size and, when asked, the first attribute.
    auto collect = [&](CDRMftRecord& record) {
        for (const NTFS_ATTRIBUTE& a : record.FindAttributes(type)) {
            if (!a.nonResident || a.nameLength != 0) continue;
            const uint64_t lowest = a.lowestVcn & kRecordNumberMask;
            const bool known =
                std::any_of(extents.begin(), extents.end(), [&](const tagExtent& e) { return e.lowestVcn == lowest; });
            if (known) continue;
            if (lowest == 0) {
                dataSize = a.dataSize & kRecordNumberMask;
                if (first) *first = a;
            }
            extents.push_back({lowest, record.GetExtentRuns(a)});
        }
    };
    CDRMftRecord base(this, baseRecord.data(), static_cast<unsigned>(baseRecord.size()), true, true);
    if (!base.bIsMftRecord()) return false;
    collect(base);
    const std::vector<unsigned char> list = ReadAttributeList(base);
    const ByteSpan l(list);
    std::set<uint64_t> visited;
    // Each entry is read once; the walk is bounded by the list's bytes.
    for (size_t at = 0; l.size - at >= kListEntryBytes;) {
        const uint16_t length = ReadLe16(l, at + 4);
        if (length < kListEntryBytes || length > l.size - at) break;
        const uint64_t number = ReadLe64(l, at + 16) & kRecordNumberMask;
        // Only unnamed entries of the wanted type are followed, each record number at most once.
        // This keeps a list that names the same record repeatedly from reading it again.
        if (ReadLe32(l, at) == type && l.data[at + 6] == 0 && visited.insert(number).second) {
            const std::vector<unsigned char> bytes = GetMftRecord(true, number);
            CDRMftRecord extension(this, bytes.data(), static_cast<unsigned>(bytes.size()), true, true);
            if (extension.bIsMftRecord()) collect(extension);
        }
        at += length;
    }
    std::sort(extents.begin(), extents.end(),
              [](const tagExtent& a, const tagExtent& b) { return a.lowestVcn < b.lowestVcn; });
    // Extents join only where the previous one ends: after a missing or
    // damaged extension record the data would be shifted, so it stops there.
    uint64_t nextVcn = 0;
    // For example, extents at VCN 0 holding runs of 10 and 5 clusters, then one at VCN 15, all
    // join. An extent starting at 20 would end the walk.
    for (const tagExtent& e : extents) {
        if (e.lowestVcn != nextVcn) break;
        for (const tagNTFS_RUN& run : e.runs) {
            runs.push_back(run);
            nextVcn += run.lengthClusters;
        }
    }
    // False also when no extent starts at VCN 0.
    return !runs.empty();
}

IDRFileStream* CDRFileSystemNtfs::GetStream(std::vector<tagSECTOR_OR_CLUSER_NODE>& runs, long long size)
{
    // Takes the caller's runs, leaving its vector empty. The caller owns the returned stream's
    // reference, as the Adopt calls in this file show.
    std::vector<tagSECTOR_OR_CLUSER_NODE> taken = std::move(runs);
    runs.clear();
    CDRRefPtr<IDRFileHandle> handle = GetFileHandle();
    if (!handle || taken.empty()) return nullptr;
    IDRFileStream* stream = CreateSectorStreamEx(handle.Get(), taken.data(), static_cast<long long>(taken.size()));
    if (stream) stream->SetSize(size);
    return stream;
}

IDRFileStream* CDRFileSystemNtfs::GetStreamEx(std::vector<unsigned long long>& clusterSectors, long long size)
{
    // Same ownership as GetStream: the cluster-start list is taken and the caller receives the new
    // stream.
    std::vector<unsigned long long> taken = std::move(clusterSectors);
    clusterSectors.clear();
    CDRRefPtr<IDRFileHandle> handle = GetFileHandle();
    if (!handle || taken.empty()) return nullptr;
    IDRFileStream* stream = CreateCluserIndexStream(handle.Get(), taken.data(), static_cast<long long>(taken.size()),
                                                    static_cast<int>(m_sectorsPerCluster));
    if (stream) stream->SetSize(size);
    return stream;
}

std::vector<tagSECTOR_OR_CLUSER_NODE> CDRFileSystemNtfs::Clusers2ContinueSectors(
    std::vector<unsigned long long>& clusterSectors)
{
    // Consecutive cluster starts are merged into sector runs; the input is emptied.
    std::vector<tagSECTOR_OR_CLUSER_NODE> runs = CDRSectorRuns::FromClusterStarts(clusterSectors, m_sectorsPerCluster);
    clusterSectors.clear();
    return runs;
}

// Copies the whole $MFT into memory if it fits the budget, then also charges the bitmap. For
// example, a 100 MiB budget with a 40 MiB $MFT and a 2 MiB bitmap returns 58 MiB.
int CDRFileSystemNtfs::InitBuffer(int budget)
{
    if (!m_device || m_mftRecordBytes == 0 || !GetFileHandle()) return -1;
    if (m_mftImage.empty() && InitMft()) {
        const long long size = m_mftStream->GetSize();
        if (size > 0 && size <= budget) {
            std::vector<unsigned char> image(static_cast<size_t>(size), 0);
            // A failed read returns -1 and leaves the cache empty.
            if (m_mftStream->Read(0, image.data(), static_cast<unsigned>(size)) < 0) return -1;
            m_mftImage = std::move(image);
            budget -= static_cast<int>(size);
        }
    }
    const long long bitmapBytes = static_cast<long long>(Bitmap().Bytes().size());
    // A bitmap larger than what is left is not charged, and the budget is returned unchanged.
    return bitmapBytes <= budget ? budget - static_cast<int>(bitmapBytes) : budget;
}

void CDRFileSystemNtfs::ClearBuffer()
{
    // Afterwards GetMftRecord goes back to reading through the stream.
    m_mftImage.clear();
    m_mftImage.shrink_to_fit();
}

IDRFileStream* CDRFileSystemNtfs::GetStream(IDRFileInfo* file, int& selector)
{
    // Only a negative selector is served.
    if (selector >= 0 || !file || !m_device) return nullptr;
    const unsigned long long type = file->GetFileType();
    if (type < kDRFileTypeCarvedFirst || type > kDRFileTypeCarvedLast) return GetNtfsFileStreamEx(file);
    const unsigned long long position = file->GetFilePosition();
    const unsigned long long positionType = file->GetFilePositionType();
    // The position's unit depends on its type. For example, position 10 of type 1 with 4096-byte
    // clusters gives byte offset 40960.
    const unsigned long long unit = positionType == 0   ? static_cast<unsigned>(m_bytesPerSector)
                                    : positionType == 1 ? ClusterBytes()
                                                        : 1;
    // Rejects a position whose byte offset would overflow.
    if (unit != 0 && position > ~0ull / unit) return nullptr;
    const unsigned long long size = file->GetFileSize();
    if (size > LLONG_MAX) return nullptr;
    return GetFreeStream(position * unit, static_cast<long long>(size));
}

bool CDRFileSystemNtfs::IsDataReused(IDRFileInfo* file, IDRFileStream*)
{
    return TarskBased::Guarded(TARSK_HERE, false, [&] {
        // Only deleted records are checked; for any other file the data is reported as not reused.
        if (!IsDeletedFileRecord(file) || !ValidGeometry() || ClusterBytes() == 0) return false;
        const unsigned long long positionType = file->GetFilePositionType();
        if (positionType != kNtfsPositionMftNumber && positionType != kNtfsPositionMftSector) return false;
        const std::vector<unsigned char> bytes =
            GetMftRecord(positionType == kNtfsPositionMftNumber, file->GetFilePosition());
        std::vector<tagNTFS_RUN> runs;
        unsigned long long dataSize = 0;
        // Resident data has no runs: it lies in the record alone.
        if (bytes.empty() || !GetAttributeRuns(bytes, kNtfsData, runs, dataSize)) return false;
        const unsigned long long size = std::min(dataSize, file->GetFileSize());
        // The size is rounded up to whole clusters: 10000 bytes with 4096-byte clusters is 3
        // clusters.
        return AnyRunInUse(runs, size / ClusterBytes() + (size % ClusterBytes() != 0));
    });
}

IDRFileStream* CDRFileSystemNtfs::GetNtfsFileStreamEx(IDRFileInfo* file)
{
    return TarskBased::Guarded(TARSK_HERE, static_cast<IDRFileStream*>(nullptr), [&]() -> IDRFileStream* {
        if (!file || !ValidGeometry()) return nullptr;
        const unsigned long long positionType = file->GetFilePositionType();
        if (positionType != kNtfsPositionMftNumber && positionType != kNtfsPositionMftSector) return nullptr;
        const std::vector<unsigned char> bytes =
            GetMftRecord(positionType == kNtfsPositionMftNumber, file->GetFilePosition());
        CDRMftRecord record(this, bytes.data(), static_cast<unsigned>(bytes.size()), true, true);
        const unsigned long long size = file->GetFileSize();
        if (!record.bIsMftRecord() || size > LLONG_MAX) return nullptr;
        CDRNtfsStreamBuilder builder(*this, size);
        for (const NTFS_ATTRIBUTE& a : record.FindAttributes(kNtfsData)) {
            // Resident data always lies in the base record.
            if (a.nameLength == 0 && !a.nonResident) return builder.FromValue(record.Value(a));
        }
        std::vector<tagNTFS_RUN> runs;
        unsigned long long dataSize = 0;
        NTFS_ATTRIBUTE first{};
        if (!GetAttributeRuns(bytes, kNtfsData, runs, dataSize, &first)) return nullptr;
        // An initialized size past the data size is damage, not a written part.
        const unsigned long long initialized = first.initializedSize & kRecordNumberMask;
        // ~0ull tells the builder that there is no usable initialized size.
        return builder.FromRuns(runs, (first.flags & kNtfsAttributeCompressed) != 0,
                                initialized <= dataSize ? initialized : ~0ull);
    });
}

std::string CDRFileSystemNtfs::GetVolumName()
{
    // Read by record number, so the $MFT stream or cache is built first if needed.
    const std::vector<unsigned char> bytes = GetMftRecord(true, kMftRecordVolume);
    CDRMftRecord record(this, bytes.data(), static_cast<unsigned>(bytes.size()), true, true);
    if (!record.bIsMftRecord()) return std::string();
    bool confirmed = false;
    for (const NTFS_ATTRIBUTE& a : record.AllAttributes()) {
        // A $FILE_NAME naming $Volume must come before the volume name. A bad or different file
        // name ends the search.
        if (a.type == kNtfsFileName && !confirmed) {
            const ByteSpan value = record.Value(a);
            if (value.size < kMinFileNameBytes || value.size > kMaxFileNameBytes) break;
            // The lesser of the stored length and what the value holds. For example, an 80-byte
            // value allows (80-66)/2 = 7 units.
            const size_t units = std::min<size_t>(value.data[kFileNameNameLength], (value.size - kFileNameName) / 2);
            if (!IsVolumeFileName(Utf16Name(value.Sub(kFileNameName, units * 2), units))) break;
            confirmed = true;
        } else if (a.type == kNtfsVolumeName && confirmed) {
            const ByteSpan value = record.Value(a);
            // A value shorter than one unit, or longer than 256 bytes, ends the search with no
            // name.
            if (value.size < 2 || value.size > kMaxVolumeNameBytes) break;
            return Utf16Name(value, kMaxVolumeNameBytes / 2);
        } else if (!IsPassedOver(a.type)) {
            break;
        }
    }
    return std::string();
}

std::string CDRFileSystemNtfs::GetSerialID() { return DeviceIdentifier(); }

int CDRFileSystemNtfs::GetSerialID(void* buffer, int size)
{
    // A cached m_serialId, when set, is preferred to a fresh DeviceIdentifier.
    return CopyOut(!m_serialId.empty() ? m_serialId : GetSerialID(), buffer, size);
}

int CDRFileSystemNtfs::GetVolumName(void* buffer, int size)
{
    // A stored volume name is used first; otherwise the name is read from the $MFT.
    return CopyOut(!m_volumeName.empty() ? m_volumeName : GetVolumName(), buffer, size);
}

bool CDRFileSystemNtfs::CompareFileSystem(IDRFileSystem* other) { return IsSameVolume(other, kFileSystemNtfs, 0); }

void CDRFileSystemNtfs::InitPartitionInfo()
{
    // The volume name is read from the $MFT only when there is a store to fill.
    if (!GetDeviceInfo()) return;
    // Zero heads or sectors per track are replaced by the defaults. The sector size given is in
    // the volume's units, not the device's.
    AddPartitionInfo({GetVolumName(), m_volumeBytesPerSector, m_heads != 0 ? m_heads : kDefaultHeads,
                      m_sectorsPerTrack != 0 ? m_sectorsPerTrack : kDefaultSectorsPerTrack, m_totalSectors});
}

extern "C" IDRFileSystem* CreateFileSystemNtfs(unsigned long long, IDRUnknown* device, IDRInformation* partition,
                                               unsigned long long startSector, unsigned long long endSector,
                                               unsigned long long bootSector, void* bootImage, int bootLength)
{
    // The type code is ignored because every type this factory is registered for builds the same
    // class.
    return TarskBased::Guarded(TARSK_HERE, static_cast<IDRFileSystem*>(nullptr), [&]() -> IDRFileSystem* {
        // A null device raises a bad-pointer error inside the guard instead of constructing an
        // object.
        if (!device) TARSK_THROW(TarskBased::kErrBadPointer, "Bad pointer");
        return new CDRFileSystemNtfs(device, partition, startSector, endSector, bootSector, bootImage, bootLength);
    });
}

}  // namespace NORV
