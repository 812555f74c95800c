// Recovery writer entry points, destination checks and recovery progress.
#include <algorithm>
#include <climits>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

#include "Common/CDRDeviceCall.h"
#include "Common/CDRPartition.h"
#include "DataManager/IDRDataManager.h"
#include "DataRecoveryCommon/DRErrorRecord.h"
#include "Device/IDRDevice.h"
#include "FileInfo/IDRFileInfo.h"
#include "FileSystem/IDRFileSystem.h"
#include "ProductAdapter/CDRProductAdapter.h"
#include "ProductAdapter/CDRRecoveryWriter.h"
#include "ProductAdapter/CDRSourceCheck.h"
#include "ProductAdapter/DRAdapterScannerServices.h"
#include "ProductAdapter/DRCandidateStreams.h"
#include "ProductAdapter/DRCopyJudgement.h"
#include "ProductAdapter/DRDestinationVolume.h"
#include "ProductAdapter/DRNodeLabels.h"
#include "ProductAdapter/DRRecoveryNames.h"
#include "ProductAdapter/DRScannedVolumeCheck.h"
#include "Scaner/IDRFileHandle.h"
#include "TarskBased/TarskErrors.h"
#include "TarskBased/TarskGuard.h"
#include "TarskBased/TarskUtf8.h"
#include "vessgrid/vessgrid.h"

namespace NORV {

namespace {

constexpr long long kWholeDiskFileSystem = 255;

bool AllZero(const unsigned char* id)
{
    return std::all_of(id, id + 16, [](unsigned char b) { return b == 0; });
}

bool SameId(const unsigned char* a, const unsigned char* b) { return !AllZero(a) && std::memcmp(a, b, 16) == 0; }

long long DestinationKind(long long code)
{
    switch (code) {
    case 7:
    case 263: return 0;
    case 12:
    case 268: return 1;
    case 14: return 2;
    case 253:
    case 509: return 3;
    case 254: return 4;
    case 255: return 5;
    case 256: return 6;
    case 431: return 7;
    case 687: return 8;
    case 175: return 9;
    case 387: return 10;
    case 643: return 11;
    case 131: return 12;
    case 2048: return 13;
    default: return -1;
    }
}

bool SameVolume(const tagPartition_Information& scanned, const tagDestinationVolume& dest)
{
    if (!dest.described) return false;
    if (scanned.fileSystemType == kWholeDiskFileSystem) return SameId(dest.deviceId, scanned.deviceGuid);
    if (SameId(dest.volumeId, scanned.volumeGuid)) return true;
    if (AllZero(dest.volumeId) && AllZero(scanned.volumeGuid)) return SameId(dest.mediaId, scanned.mediaGuid);
    return false;
}

// What the scan reads: the scanned range of the node its device reads through.
diskarb::StorageTrace ScannedStorage(IDRFileHandle* handle, const tagPartition_Information& scanned)
{
    const bool whole = scanned.fileSystemType == kWholeDiskFileSystem || scanned.size == 0;
    return TraceHandleRange(handle, scanned.startOffset, whole ? diskarb::StorageExtent::kToTheEnd : scanned.size);
}

// What a recovery reads: the scanned volume's range or, for results read
// back from a saved record (no volume was scanned), all of the device;
// `scanned` receives the volume's record when there is one.
diskarb::StorageTrace ScannedDrive(IDRFileSystem* fileSystem, IDRDevice* device, tagPartition_Information& scanned,
                                   bool& hasVolume)
{
    IDRInformation* partition = fileSystem ? fileSystem->GetPartitionInfo() : nullptr;
    hasVolume = partition && CDRPartition(partition).GetPartitionInformation(&scanned);
    if (hasVolume) return ScannedStorage(FileHandleOf(fileSystem).Get(), scanned);
    const CDRRefPtr<IDRFileHandle> handle =
        device ? CDRRefPtr<IDRFileHandle>::Adopt(device->GetFileHandle()) : CDRRefPtr<IDRFileHandle>();
    tagPartition_Information whole{};
    whole.fileSystemType = kWholeDiskFileSystem;
    return ScannedStorage(handle.Get(), whole);
}

// The handle the scanned drive reads through: the file system's, else the device's.
CDRRefPtr<IDRFileHandle> ScannedHandle(IDRFileSystem* fileSystem, IDRDevice* device)
{
    return fileSystem ? FileHandleOf(fileSystem)
           : device   ? CDRRefPtr<IDRFileHandle>::Adopt(device->GetFileHandle())
                      : CDRRefPtr<IDRFileHandle>();
}

void ReadFirstSector(IDRFileHandle& handle)
{
    unsigned char sector[512];
    handle.Read(handle.GetBaseOffset(), sector, sizeof(sector));
}

// Why the scanned drive reads nothing (None while it answers): one sector is
// read, so a drive that went since its last read is told from one that was
// only idle, and one that stopped answering is probed again first, since it
// may be back. On an engine task's thread, which a drive that hangs holds in
// the read until the run is left (the thread then goes no further).
eSourceLoss ScannedSourceLoss(IDRFileSystem* fileSystem, IDRDevice* device)
{
    const CDRRefPtr<IDRFileHandle> handle = ScannedHandle(fileSystem, device);
    if (!handle) return eSourceLoss::None;
    if (handle->AnswersAgain()) ReadFirstSector(*handle);
    return handle->GoneCause();
}

bool ScannedSourceGone(IDRFileSystem* fileSystem, IDRDevice* device)
{
    return ScannedSourceLoss(fileSystem, device) != eSourceLoss::None;
}

// The same asked on the window's thread (the destination check), which must
// not wait on a drive: one that does not answer is lost for now, its read
// left behind. The probe of one that stopped answering is bounded.
eSourceLoss ScannedSourceLossAnswering(IDRFileSystem* fileSystem, IDRDevice* device)
{
    const CDRRefPtr<IDRFileHandle> handle = ScannedHandle(fileSystem, device);
    if (!handle) return eSourceLoss::None;
    const bool answers = handle->AnswersAgain() && CDRDeviceCall::RunAnswering([handle] { ReadFirstSector(*handle); });
    const eSourceLoss loss = SourceLossOf(handle.Get());
    // A disk that did not answer is never taken for one that does.
    return answers || loss != eSourceLoss::None ? loss : eSourceLoss::StoppedAnswering;
}

// Why the scanned drive does not answer past every cache (None while it
// does): a drive whose first sector is still cached may not answer at all.
// Bounded, as ScannedSourceLossAnswering.
eSourceLoss ScannedSourceLossPastCaches(IDRFileSystem* fileSystem, IDRDevice* device)
{
    const CDRRefPtr<IDRFileHandle> handle = ScannedHandle(fileSystem, device);
    if (!handle) return eSourceLoss::None;
    const bool answers = CDRDeviceCall::RunAnswering([handle] { handle->AnswersAtEnd(); });
    const eSourceLoss loss = SourceLossOf(handle.Get());
    return answers || loss != eSourceLoss::None ? loss : eSourceLoss::StoppedAnswering;
}

// The check's answer for a scanned drive that went or stopped answering:
// no destination is blamed for it.
int RefusedForLostSource(eSourceLoss loss, int& same)
{
    same = kSavePathSourceGone;
    RecordError(TarskBased::kErrNotFound,
                RefusalWhy(LostSourceCopy(loss), "since the scan: nothing can be recovered from it"), __LINE__);
    return same;
}

// Whether the nearest existing folder of the destination lies on the scanned
// drive (1), or the scanned drive no longer answers (kSavePathSourceGone):
// the folder opened, not its path, which may be relinked meanwhile.
int NearestOnScannedDrive(CDRProductAdapter& adapter, const CDRRecoveryDestination& destination,
                          tagCALLFUNCTIONPARA& sel, tagTreeListInfo* views)
{
    std::string nearest = destination.NearestPath();
    int same = 1;
    long long kind = -1;
    const int answer = adapter.IsSavePathSameAsScanDrive(&nearest[0], &sel, views, same, kind);
    if (same == kSavePathSourceGone) return same;
    return answer != 0 || same != 0 ? 1 : 0;
}

}  // namespace

long long CDRProductAdapter::RecoverFile(tagCALLFUNCTIONPARA sel, tagTreeListInfo* views, void* item, const char* dest,
                                         tagRecoverProgessInfo* progress, const char*,
                                         std::optional<unsigned long long> singleFile)
{
    if (!views) return 0;
    return TarskBased::Guarded(TARSK_HERE, -1LL, [&]() -> long long {
        const CDRRefPtr<IDRFileInfo> one =
            singleFile ? CDRRefPtr<IDRFileInfo>::Adopt(GetFileInfo(*singleFile)) : CDRRefPtr<IDRFileInfo>();
        const unsigned long long units = one ? one->GetFileSize() + 1 : m_recoverState.counters[3];
        m_recoverState.countsBytes = static_cast<bool>(one);
        m_recoverState.unitsTotal = units;
        m_recoverState.unitsLeft = units;
        CDRRecoveryDestination destination(dest ? dest : "",
                                           progress && progress->ownFolder ? eLastFolder::kOwn : eLastFolder::kChosen);
        const CDRRefPtr<IDRFileSystem> scanned = CDRRefPtr<IDRFileSystem>::Adopt(GetScanFileSystem());
        // A drive that went is read no more, and no destination is blamed
        // for it, nor for a drive the check found silent.
        bool sourceGone = ScannedSourceGone(scanned.Get(), nullptr);
        // Whoever started it, a recovery never writes onto the drive it
        // recovers: the folder is checked before anything is made in it.
        const int same =
            !sourceGone && destination.Reached() ? NearestOnScannedDrive(*this, destination, sel, views) : 0;
        sourceGone = sourceGone || same == kSavePathSourceGone;
        const bool onScannedDrive = same == 1;
        // Nor does it copy a volume that is no longer the one scanned: what
        // it would write is not what the scan found.
        const std::string sourceChange = sourceGone ? std::string() : ScannedVolumeChange(scanned.Get());
        if (!sourceGone && !onScannedDrive && sourceChange.empty() && destination.MakeMissing() && progress)
            progress->SetFolderMade(destination.Root());
        CDRRecoveryWriter writer(*this, std::move(destination), sel, *views, progress, &m_recoverState.stopRequested,
                                 &m_recoverState.pauseRequested);
        if (sourceGone)
            writer.RefuseDestination(LostSourceCopy(ScannedSourceKnownLoss()), "since the scan");
        else if (onScannedDrive)
            writer.RefuseDestination(eCopy::kOnScannedDrive);
        else if (!sourceChange.empty())
            writer.RefuseDestination(eCopy::kSourceChanged,
                                     "the scanned volume changed since the scan: " + sourceChange);
        m_recoverState.longPathFolder =
            TarskBased::utf8_to_wide((writer.DestinationRoot() + GetNodeLabel(kLabelLongPathFile) + "/").c_str());
        if (singleFile) return writer.RecoverSingle(*singleFile);
        return sel.FromList() ? writer.RecoverList() : writer.RecoverTree(item);
    });
}

std::string CDRProductAdapter::SourceChangeOf(IDRFileInfo* record)
{
    CDRSourceCheck check;
    // The scanned drive or volume, then the file as a copy of it would find
    // it: the volume it lies in, which a whole-disk scan found inside it, and
    // its own record.
    const std::string& scanned = check.VolumeChange(CDRRefPtr<IDRFileSystem>::Adopt(GetScanFileSystem()).Get());
    if (!scanned.empty()) return scanned;
    return check.FileChange(record, CDRRefPtr<IDRFileSystem>::Adopt(GetFileSystem(record)).Get());
}

eSourceLoss CDRProductAdapter::ScannedSourceKnownLoss()
{
    return TarskBased::Guarded(TARSK_HERE, eSourceLoss::None, [&] {
        const CDRRefPtr<IDRFileHandle> handle =
            FileHandleOf(CDRRefPtr<IDRFileSystem>::Adopt(GetScanFileSystem()).Get());
        return handle ? handle->GoneCause() : eSourceLoss::None;
    });
}

eSourceLoss CDRProductAdapter::RecordSourceLoss(IDRFileInfo* record)
{
    return ScannedSourceLoss(ReadingFileSystem(record).Get(), nullptr);
}

CDRRefPtr<IDRFileSystem> CDRProductAdapter::ReadingFileSystem(IDRFileInfo* record)
{
    // The file's own volume reads through the disk it lies on; a file
    // without one is read through the scanned drive.
    CDRRefPtr<IDRFileSystem> fileSystem = CDRRefPtr<IDRFileSystem>::Adopt(GetFileSystem(record));
    if (!fileSystem) fileSystem = CDRRefPtr<IDRFileSystem>::Adopt(GetScanFileSystem());
    return fileSystem;
}

bool CDRProductAdapter::IsSavePathValid(char*, tagCALLFUNCTIONPARA*, tagTreeListInfo*, tagPathValidInfo&)
{
    return true;
}

int CDRProductAdapter::IsSavePathSameAsScanDrive(char* folder, tagCALLFUNCTIONPARA*, tagTreeListInfo*, int& same,
                                                 long long& kind)
{
    // Fail closed: recovered files must never land on the drive being
    // recovered, so whatever cannot be traced is refused too, as what
    // cannot be told.
    same = 1;
    const CDRRefPtr<IDRFileSystem> fileSystem = CDRRefPtr<IDRFileSystem>::Adopt(GetScanFileSystem());
    const tagAdapterScannerServices services = GetAdapterScannerServices();
    const CDRRefPtr<IDRDevice> device = m_pScanner && services.getDeviceInterface
                                            ? CDRRefPtr<IDRDevice>::Adopt(services.getDeviceInterface(m_pScanner))
                                            : CDRRefPtr<IDRDevice>();
    const eSourceLoss loss = ScannedSourceLossAnswering(fileSystem.Get(), device.Get());
    if (loss != eSourceLoss::None) return RefusedForLostSource(loss, same);
    tagPartition_Information scanned{};
    bool scannedVolume = false;
    const diskarb::StorageTrace read = ScannedDrive(fileSystem.Get(), device.Get(), scanned, scannedVolume);
    tagDestinationVolume dest;
    const bool describedAtAll = DescribeDestination(folder, dest);
    if (describedAtAll && dest.described) kind = DestinationKind(dest.fileSystem);
    const bool onScannedDrive =
        describedAtAll && (diskarb::SharesStorage(read, dest.storage) || (scannedVolume && SameVolume(scanned, dest)));
    const bool told = describedAtAll && read.kind != diskarb::eStorageKind::kUnknown &&
                      dest.storage.kind != diskarb::eStorageKind::kUnknown;
    same = onScannedDrive ? 1 : told ? 0 : kSavePathCannotTell;
    // A scanned drive that cannot be traced may not answer (a loop device
    // names its file only once the file's file system answers): its
    // silence is told, not the destination blamed for it.
    if (same == kSavePathCannotTell && read.kind == diskarb::eStorageKind::kUnknown) {
        const eSourceLoss silent = ScannedSourceLossPastCaches(fileSystem.Get(), device.Get());
        if (silent != eSourceLoss::None) return RefusedForLostSource(silent, same);
    }
    if (same == 1) {
        RecordError(TarskBased::kErrGeneral,
                    "the destination folder lies on the drive being recovered; choose a folder on another drive",
                    __LINE__);
    } else if (same == kSavePathCannotTell) {
        RecordError(TarskBased::kErrGeneral,
                    "whether the destination folder lies on the drive being recovered cannot be told (a loop device "
                    "that does not tell its file, or a folder nothing is known of); choose a folder on another drive",
                    __LINE__);
    }
    return same;
}

int CDRProductAdapter::GetRecoverProgress(unsigned long long& total, unsigned long long& left)
{
    total = m_recoverState.unitsTotal.load();
    left = m_recoverState.unitsLeft.load();
    return 0;
}

}  // namespace NORV
