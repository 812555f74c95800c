/*
 * Builds disk images that hold one FAT32, exFAT or NTFS volume with test files, then scans them
 * through a product adapter. Files are written in two rounds: the first round is written and its
 * deleted files removed, then each later file is written so it lands on the clusters those
 * deletions freed. FAT32 is filled offline with mtools commands; exFAT and NTFS are filled through
 * FUSE mounts, and an empty mount path sets the skipped flag that every later step checks. After
 * Scan, the helpers read the path tree's file records by name or tick every item and every file
 * bit.
 */
#include "RecoveryDisks.h"

#include <fstream>
#include <functional>
#include <iterator>
#include <set>

#include "FileInfo/IDRFileInfo.h"
#include "ImageDiskScan.h"
#include "ProductAdapter/DRRecordName.h"
#include "ProductAdapter/DRTreeItemData.h"
#include "ProductAdapter/DRTreeListRecords.h"

using namespace NORV;

namespace {

constexpr uint64_t kMiB = 1024 * 1024;
// 40 MiB, that is 41943040 bytes, for each volume image.
constexpr uint64_t kVolumeBytes = 40 * kMiB;

// "a/b/c.bin" gives "a/b"; a path with no slash gives an empty string, meaning the volume's top
// folder.
std::string ParentOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// The files of one round: the first, or the later files.
std::vector<tagVolumeFile> Round(const std::vector<tagVolumeFile>& files, bool later)
{
    // Keeps the files' original order within the round.
    std::vector<tagVolumeFile> round;
    for (const tagVolumeFile& file : files)
        if (file.later == later) round.push_back(file);
    return round;
}

// Clears FSInfo's hint of the next free cluster: the next file is laid from
// the first free cluster on, as on a volume whose hint is unknown.
bool ForgetFreeClusterHint(const std::string& volume)
{
    // Offsets follow the FAT32 boot sector layout: bytes per sector at 11, the FSInfo sector
    // number at 0x30.
    const std::vector<uint8_t> boot = ReadFileBytes(volume, 0, 512);
    if (boot.size() < 512) return false;
    const uint64_t sectorBytes = boot[11] | boot[12] << 8;
    const uint64_t fsInfo = boot[0x30] | boot[0x31] << 8;
    // 0x1EC is FSInfo's next-free-cluster field; all 0xFF bytes mark it unknown. A zero FSInfo
    // sector number counts as failure.
    return fsInfo != 0 && WriteFileBytes(volume, fsInfo * sectorBytes + 0x1EC, {0xFF, 0xFF, 0xFF, 0xFF});
}

bool WriteFat32Round(CTestFolder& folder, const std::string& volume, const std::vector<tagVolumeFile>& files,
                     std::set<std::string>& folders, int& n)
{
    for (const tagVolumeFile& file : files) {
        const std::string parent = ParentOf(file.path);
        // folders is shared across both rounds, so mmd runs at most once per parent folder.
        if (!parent.empty() && folders.insert(parent).second && !RunMtool("mmd", volume, {"::" + parent})) return false;
        // n runs on across rounds so each source file gets a distinct name: source0, source1 and
        // so on.
        const std::string source = folder.Write("source" + std::to_string(n++), file.content);
        if (!RunMtool("mcopy", volume, {source, "::" + file.path})) return false;
    }
    // Deletions wait until every file of the round is copied, so deleted files occupied clusters
    // before they were freed.
    for (const tagVolumeFile& file : files)
        if (file.deleted && !RunMtool("mdel", volume, {"::" + file.path})) return false;
    return true;
}

bool WriteFat32Files(CTestFolder& folder, const std::string& volume, const std::vector<tagVolumeFile>& files)
{
    int n = 0;
    std::set<std::string> folders;
    const std::vector<tagVolumeFile> later = Round(files, true);
    return WriteFat32Round(folder, volume, Round(files, false), folders, n) &&
           (later.empty() || (ForgetFreeClusterHint(volume) && WriteFat32Round(folder, volume, later, folders, n)));
}

void WriteFiles(const std::string& root, const std::vector<tagVolumeFile>& files)
{
    for (const tagVolumeFile& file : files) {
        const std::string parent = ParentOf(file.path);
        // mkdir -p also makes any missing intermediate folders.
        if (!parent.empty()) RunTool({"mkdir", "-p", root + "/" + parent});
        std::ofstream(root + "/" + file.path, std::ios::binary) << file.content;
    }
}

void RemoveDeleted(const std::string& root, const std::vector<tagVolumeFile>& files)
{
    for (const tagVolumeFile& file : files)
        if (file.deleted) std::remove((root + "/" + file.path).c_str());
}

}  // namespace

std::string ReadImage(const std::string& path)
{
    // A file that cannot be opened gives an empty string.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool WriteImage(const std::string& path, const std::string& bytes)
{
    // Opening with in|out needs an existing file and keeps bytes past the written length.
    std::ofstream out(path, std::ios::binary | std::ios::in | std::ios::out);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

std::string RecoveryFiller(size_t bytes, unsigned seed)
{
    std::string text(bytes, '\0');
    // An xorshift32 generator with shifts 13, 17 and 5, whose state depends on seed; each output
    // byte lies in 'a'..'z'.
    uint32_t state = 2463534242u ^ seed;
    for (size_t i = 0; i < bytes; ++i) {
        // Printable bytes from a small generator: no signature of any format appears.
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        text[i] = static_cast<char>('a' + state % 26);
    }
    return text;
}

CScannedRecoveryDisk::CScannedRecoveryDisk(CTestFolder& folder, eRecoveryVolume kind,
                                           const std::vector<tagVolumeFile>& files)
    : m_folder(folder), m_disk(folder.File("disk.img"))
{
    const std::string volume = folder.File("volume.img");
    bool made = false;
    switch (kind) {
    case eRecoveryVolume::kFat32:
        // The FAT32 route uses no mount, so it never sets m_skipped.
        made = MakeFat32Image(volume, kVolumeBytes, 512, 1) && WriteFat32Files(folder, volume, files) &&
               MakeDiskAroundVolume(m_disk, volume, "c");
        break;
    case eRecoveryVolume::kExfat:
        made = MakeFileSystemImage(volume, "exfat", kVolumeBytes, "EXVOL") && WriteThroughMount(volume, kind, files) &&
               (m_skipped || MakeDiskAroundVolume(m_disk, volume, "7"));
        break;
    case eRecoveryVolume::kNtfs:
        made = MakeNtfsImage(volume, kVolumeBytes, 512, 4096, "NTVOL") && WriteThroughMount(volume, kind, files) &&
               (m_skipped || MakeDiskAroundVolume(m_disk, volume, "7"));
        break;
    }
    m_built = made && !m_skipped;
}

CScannedRecoveryDisk::~CScannedRecoveryDisk()
{
    // The views hold records also when no scan was made.
    const CDRRefPtr<CDRProductAdapter> adapter = m_adapter ? m_adapter : MakeTestAdapter();
    FreeViewRecords(*adapter, m_views);
}

bool CScannedRecoveryDisk::WriteThroughMount(const std::string& volume, eRecoveryVolume kind,
                                             const std::vector<tagVolumeFile>& files)
{
    const std::vector<tagVolumeFile> first = Round(files, false);
    // The first round writes and deletes within a single mount.
    if (!ChangeThroughMount(volume, kind, [&first](const std::string& root) {
            WriteFiles(root, first);
            RemoveDeleted(root, first);
        }))
        return false;
    // A mount lays its first new file from the first free cluster on and the
    // next ones after the last it laid: each later file has a mount of its own.
    const std::vector<tagVolumeFile> later = Round(files, true);
    for (const tagVolumeFile& file : later) {
        // Stops as soon as a mount could not be made; the caller reads m_skipped.
        if (m_skipped) return true;
        if (!ChangeThroughMount(volume, kind, [&file](const std::string& root) { WriteFiles(root, {file}); }))
            return false;
    }
    // Deleted files among the later ones are removed only after every later file has been written.
    return m_skipped || later.empty() ||
           ChangeThroughMount(volume, kind, [&later](const std::string& root) { RemoveDeleted(root, later); });
}

bool CScannedRecoveryDisk::ChangeThroughMount(const std::string& volume, eRecoveryVolume kind,
                                              const std::function<void(const std::string& root)>& change)
{
    if (kind == eRecoveryVolume::kExfat) {
        CFuseExfatMount mount(volume);
        // exFAT mounts choose their own path; an empty path marks the tools as unavailable and
        // ends the change as a success.
        m_skipped = mount.Path().empty();
        if (m_skipped) return true;
        change(mount.Path());
        return mount.Unmount();
    }
    // NTFS is mounted on the test folder's "mnt", which must exist first.
    const std::string mountPoint = m_folder.File("mnt");
    if (!RunTool({"mkdir", "-p", mountPoint})) return false;
    CFuseNtfsMount mount(volume, mountPoint);
    m_skipped = mount.Path().empty();
    if (m_skipped) return true;
    // The change's own success is not checked; the result is only whether the unmount succeeds.
    change(mount.Path());
    return mount.Unmount();
}

bool CScannedRecoveryDisk::Scan()
{
    if (!m_built) return false;
    // The adapter's catalog holds only this disk, and m_views receives the trees the scan builds.
    m_adapter = MakeImageAdapter(m_folder, {m_disk});
    if (!m_adapter) return false;
    // m_scan is kept in a member so the task stays referenced for the disk's lifetime.
    m_scan = StartVolumeScan(*m_adapter, m_views);
    if (!m_scan) return false;
    return WaitForRebuild(*m_adapter);
}

std::map<std::string, unsigned long long> PathTreeFileIds(CScannedRecoveryDisk& disk)
{
    return PathTreeFileIds(disk.Adapter(), disk.Views().pathTree);
}

std::map<std::string, unsigned long long> PathTreeFileIds(NORV::CDRProductAdapter& adapter, CRecordingTreeCtrl& tree)
{
    std::map<std::string, unsigned long long> ids;
    for (CRecordingTreeCtrl::Item* item : tree.Subtree()) {
        if (!item->data) continue;
        // Each folder record carries a linked list of file links; records the adapter no longer
        // returns are skipped.
        for (tagFILE_LINK* link = static_cast<tagPATH_ITEM_DATA*>(item->data)->files; link; link = link->next) {
            const NORV::CDRRefPtr<NORV::IDRFileInfo> record = NORV::CDRRefPtr<NORV::IDRFileInfo>::Adopt(
                adapter.GetFileInfo(static_cast<unsigned long long>(link->fileId)));
            // When names repeat, the file met last in depth-first order wins.
            if (record) ids[NORV::RecordNameUtf8(record.Get())] = static_cast<unsigned long long>(link->fileId);
        }
    }
    return ids;
}

void TickWholeTree(CRecordingTreeCtrl& tree)
{
    const int treeType = tree.GetTreeType();
    for (CRecordingTreeCtrl::Item* item : tree.Subtree()) {
        tree.SetCheck(item, kItemChecked);
        uint64_t word = 0;
        // Only items whose data yields a tree parameter word have file check bits.
        if (!GetTreePara(item->data, treeType, word)) continue;
        auto* bits = static_cast<uint8_t*>(GetCheckState(item->data, treeType));
        const uint32_t count = CheckWordCount(word);
        // Bit i lies in byte i/8 at position i%8: i = 10 sets bit 2 of byte 1.
        for (uint32_t i = 0; bits && i < count; ++i) bits[i / 8] |= static_cast<uint8_t>(1u << (i % 8));
    }
}
