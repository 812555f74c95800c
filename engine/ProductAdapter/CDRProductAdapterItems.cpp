// Item streams, file details and preview preparation of the product adapter.
#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <string>

#include "DataManager/IDRDataManager.h"
#include "FileInfo/IDRFileInfo.h"
#include "FileSystem/IDRFileSystem.h"
#include "ProductAdapter/CDRProductAdapter.h"
#include "ProductAdapter/DRAdapterScannerServices.h"
#include "ProductAdapter/DRCandidateStreams.h"
#include "ProductAdapter/DRFileDetails.h"
#include "ProductAdapter/DROfficePreviewHook.h"
#include "ProductAdapter/DRPreviewText.h"
#include "ProductAdapter/DRRecoveryNames.h"
#include "ProductAdapter/DRTreeItemData.h"
#include "ProductAdapter/DRTreeListRecords.h"
#include "ProductAdapter/DRZeroedCopy.h"
#include "Scaner/IDRFileHandle.h"
#include "TarskBased/TarskGuard.h"

namespace NORV {

namespace {

// All ones means no file. TreeItemFileId returns it and GetFdtFileInfo turns it into nullptr.
constexpr unsigned long long kNoId = ~0ull;
// PrePareForPreview gives -1 for larger files before it allocates size + 1 bytes.
constexpr unsigned long long kMaxPreviewBytes = 64ull * 1024 * 1024;
// ReadFileBuf refuses a range of this span or wider.
constexpr unsigned long long kMaxReadRange = 4ull * 1024 * 1024 * 1024;
constexpr long long kPreviewOther = 1;
constexpr long long kPreviewText = 2;
constexpr long long kPreviewPicture = 4;

// Text, XML and source code share the text preview. Any class not listed here gives kPreviewOther.
long long PreviewTypeOfClass(unsigned long long fileClass)
{
    switch (fileClass) {
    case kFileClassVideos: return 10;
    case kFileClassAudios: return 11;
    case kFileClassCompressFiles: return 7;
    case kFileClassMails: return 12;
    case kFileClassOffice2003Documents: return kPreviewOffice2003;
    case kFileClassOffice2007Documents: return kPreviewOffice2007;
    case kFileClassPictures: return kPreviewPicture;
    case kFileClassPdf: return 8;
    case kFileClassTextFile:
    case kFileClassXml:
    case kFileClassSourceCode: return kPreviewText;
    default: return kPreviewOther;
    }
}

// A disk that stopped answering may answer again; one that went does not.
int PreviewAnswerOf(eSourceLoss loss)
{
    // Only ever called with a loss other than None.
    return loss == eSourceLoss::StoppedAnswering ? kPreviewSourceSilent : kPreviewSourceGone;
}

// True for every type except text, picture and the two Office kinds. Those types get kind None and
// no bytes.
bool NeedsNoData(long long previewType)
{
    return previewType != kPreviewText && previewType != kPreviewPicture && previewType != kPreviewOffice2007 &&
           previewType != kPreviewOffice2003;
}

// The file id a tree item's record stands for, or all ones.
unsigned long long TreeItemFileId(void* itemData, E_TREE_TYPE tree, const tagTreeListInfo& views)
{
    // Each tree keeps the id differently. The path tree stores it in its item data. A deleted-tree
    // item points to a path-tree item whose data holds it. The file-type tree stores the id itself
    // in the source pointer field.
    switch (tree) {
    case kTreePath: return static_cast<unsigned long long>(static_cast<tagPATH_ITEM_DATA*>(itemData)->fileId);
    case kTreeDeleted: {
        void* source = static_cast<tagGROUP_ITEM_DATA*>(itemData)->source;
        // A missing source, or a source without data, gives kNoId.
        auto* mirrored = source ? static_cast<tagPATH_ITEM_DATA*>(views.pPathTree->GetItemData(source)) : nullptr;
        return mirrored ? static_cast<unsigned long long>(mirrored->fileId) : kNoId;
    }
    case kTreeFileType:
        return static_cast<unsigned long long>(
            reinterpret_cast<uintptr_t>(static_cast<tagGROUP_ITEM_DATA*>(itemData)->source));
    default: return kNoId;
    }
}

}  // namespace

IDRFileStream* CDRProductAdapter::GetStream(unsigned long long id)
{
    // nullptr is the guard's fallback result.
    return TarskBased::Guarded(TARSK_HERE, static_cast<IDRFileStream*>(nullptr), [&]() -> IDRFileStream* {
        const CDRRefPtr<IDRFileInfo> record = CDRRefPtr<IDRFileInfo>::Adopt(GetFileInfo(id));
        if (!record) return nullptr;
        const CDRRefPtr<IDRFileSystem> fileSystem = CDRRefPtr<IDRFileSystem>::Adopt(GetFileSystem(record.Get()));
        std::vector<CDRRefPtr<IDRFileStream>> streams =
            CollectCandidateStreams(fileSystem.Get(), record.Get(), eCandidateMode::kFirstExact);
        if (streams.empty()) return nullptr;
        // The caller reads the file, not the rest of its last sector.
        IDRFileStream* stream = streams.front().Get();
        const long long fileBytes = ReadableBytes(stream, record->GetFileSize());
        // The stream is only ever shrunk here, never grown.
        if (fileBytes < stream->GetSize()) stream->SetSize(fileBytes);
        // The reference passes to the caller, who adopts it.
        return streams.front().Detach();
    });
}

// Gives the count of bytes read, 0 at or past the end, and -1 for bad arguments or a failed read.
// Example: a 1000-byte stream read with from 900, to 2000 and a 4096-byte buffer gives min(1100,
// 4096) = 1100, then min(1100, 100) = 100, so 100 is returned.
int CDRProductAdapter::ReadFileBuf(unsigned long long id, unsigned char* buffer, unsigned long long bufferBytes,
                                   unsigned long long from, unsigned long long to)
{
    // to < from is tested first, so the subtraction that follows cannot wrap.
    if (!buffer || to < from || to - from >= kMaxReadRange) return -1;
    return TarskBased::Guarded(TARSK_HERE, -1, [&]() -> int {
        const CDRRefPtr<IDRFileStream> stream = CDRRefPtr<IDRFileStream>::Adopt(GetStream(id));
        if (!stream) return -1;
        const long long size = stream->GetSize();
        // A negative size, or a start at or past the end, reads nothing and gives 0.
        if (size < 0 || from >= static_cast<unsigned long long>(size)) return 0;
        unsigned long long length = std::min(to - from, bufferBytes);
        length = std::min(length, static_cast<unsigned long long>(size) - from);
        // The result counts the bytes read in an int.
        if (length > static_cast<unsigned long long>(INT_MAX)) return -1;
        if (length == 0) return 0;
        // A nonzero result from Read counts as failure.
        if (stream->Read(static_cast<long long>(from), buffer, static_cast<unsigned int>(length)) != 0) return -1;
        return static_cast<int>(length);
    });
}

int CDRProductAdapter::FileInfoFdt2Std(tagSTD_FILEINFO* info, unsigned long long id)
{
    const CDRRefPtr<IDRFileInfo> record = CDRRefPtr<IDRFileInfo>::Adopt(GetFileInfo(id));
    // The record is looked up before info is tested; either one missing gives -1.
    if (!record || !info) return -1;
    FileInfo2StdInfo(info, record.Get());
    return 0;
}

IDRFileInfo* CDRProductAdapter::GetFdtFileInfo(void* itemData, E_TREE_TYPE tree, tagTreeListInfo views)
{
    // A tree type of 0 is refused, and the path tree is required even for trees whose ids do not
    // go through it.
    if (tree == 0 || !itemData || !views.pPathTree) return nullptr;
    const unsigned long long id = TreeItemFileId(itemData, tree, views);
    // The reference is the caller's, as GetStdFileInfo shows by adopting it.
    return id == kNoId ? nullptr : GetFileInfo(id);
}

int CDRProductAdapter::GetStdFileInfo(void* item, tagSTD_FILEINFO& info, E_TREE_TYPE type, tagTreeListInfo views)
{
    const CDRRefPtr<IDRFileInfo> record = CDRRefPtr<IDRFileInfo>::Adopt(GetFdtFileInfo(item, type, views));
    if (!record) return -1;
    FileInfo2StdInfo(&info, record.Get());
    return 0;
}

CDRRefPtr<IDRFileTypeMgr> CDRProductAdapter::GetScanFileTypeMgr()
{
    const tagAdapterScannerServices services = GetAdapterScannerServices();
    // Null without a scanner or a data-interface service.
    if (!m_pScanner || !services.getDataInterface) return nullptr;
    const CDRRefPtr<IDRDataManager> data = CDRRefPtr<IDRDataManager>::Adopt(services.getDataInterface(m_pScanner));
    return data ? CDRRefPtr<IDRFileTypeMgr>::Adopt(data->GetFileTypeMgr()) : nullptr;
}

// Gives -1 when no type manager is reachable, kPreviewOther when the type id has no known format,
// and otherwise the type of its class.
long long CDRProductAdapter::GetPreViewType(unsigned long long typeId)
{
    const CDRRefPtr<IDRFileTypeMgr> types = GetScanFileTypeMgr();
    if (!types) return -1;
    tagFileFormatSetting format{kFileClassOther, -1};
    if (!types->GetFileFormat(&format, typeId)) return kPreviewOther;
    return PreviewTypeOfClass(format.nClass);
}

// Maps the row to its item data, then to a file id through GetFileInfoPara. Folders and failed
// lookups give nullptr. The reference is detached to the caller.
IDRFileInfo* CDRProductAdapter::GetRowFileRecord(int row, tagCALLFUNCTIONPARA para, const tagTreeListInfo& views)
{
    if (!views.pList) return nullptr;
    void* rowData = views.pList->GetItemData(row);
    unsigned long long id = 0;
    void* item = nullptr;
    if (!rowData || GetFileInfoPara(rowData, id, item, para, views) != 0) return nullptr;
    CDRRefPtr<IDRFileInfo> record = CDRRefPtr<IDRFileInfo>::Adopt(GetFileInfo(id));
    if (!record || record->IsFolder() == 1) return nullptr;
    return record.Detach();
}

int CDRProductAdapter::InitPreView(int row, tagCALLFUNCTIONPARA para, tagTreeListInfo views)
{
    const CDRRefPtr<IDRFileInfo> record = CDRRefPtr<IDRFileInfo>::Adopt(GetRowFileRecord(row, para, views));
    if (!record) return -1;
    // A missing row or a folder gives -1; otherwise the preview type, cut to int.
    return static_cast<int>(GetPreViewType(GetFileInfoType(record.Get())));
}

int CDRProductAdapter::PrePareForPreview(int row, tagCALLFUNCTIONPARA para, tagTreeListInfo views, unsigned char*& data,
                                         int& kind, int& length, void* stop, void* context)
{
    return TarskBased::Guarded(TARSK_HERE, -1, [&]() -> int {
        // The checks run in order: record, lost source, changed source, preview type, size,
        // stream, read. Any early answer leaves data and length untouched.
        const CDRRefPtr<IDRFileInfo> record = CDRRefPtr<IDRFileInfo>::Adopt(GetRowFileRecord(row, para, views));
        if (!record) return -1;
        // A disk that stopped answering is not a changed one: nothing can be
        // read from it, and no recovery of it can follow.
        if (const eSourceLoss loss = RecordSourceLoss(record.Get()); loss != eSourceLoss::None)
            return PreviewAnswerOf(loss);
        // What would be shown is no longer what the scan found.
        if (!SourceChangeOf(record.Get()).empty()) return kPreviewSourceChanged;
        const long long previewType = GetPreViewType(GetFileInfoType(record.Get()));
        // The stop pointer is taken as a callback and passed, with context, to text detection and
        // to the Office reader.
        const auto stopFunction = reinterpret_cast<DRPreviewStop>(stop);
        const DROfficePreviewText office = GetOfficePreviewText();
        const bool isOffice = previewType == kPreviewOffice2007 || previewType == kPreviewOffice2003;
        // Without the Office readers those documents have nothing to show.
        if (NeedsNoData(previewType) || (isOffice && !office)) {
            kind = kPreviewKindNone;
            return 0;
        }
        const unsigned long long size = record->GetFileSize();
        if (size > kMaxPreviewBytes) return -1;
        const CDRRefPtr<IDRFileStream> stream = CDRRefPtr<IDRFileStream>::Adopt(GetStream(record->GetFileID()));
        if (!stream) return -1;
        // One zeroed byte more than the file, so the data handed out always ends in a zero. The
        // caller owns it as a new[] array.
        std::unique_ptr<unsigned char[]> bytes(new unsigned char[size + 1]());
        // A failed read leaves zeros; the preview shows what was read.
        const int read = size > 0 ? stream->Read(0, bytes.get(), static_cast<unsigned int>(size)) : -1;
        if (const eSourceLoss loss = read != 0 && size > 0 ? RecordSourceLoss(record.Get()) : eSourceLoss::None;
            loss != eSourceLoss::None)
            return PreviewAnswerOf(loss);
        // A successful read of nothing but zeros gives kPreviewDataZeroed instead of data.
        if (read == 0 && HoldsNothing(bytes.get(), static_cast<size_t>(size))) return kPreviewDataZeroed;

        if (previewType == kPreviewText || previewType == kPreviewPicture) {
            kind = previewType == kPreviewPicture ? kPreviewKindPicture
                                                  : DetectTextKind(bytes.get(), size, stopFunction, context);
            // At most 64 MiB, so the size fits an int.
            length = static_cast<int>(size);
            data = bytes.release();
            return 0;
        }
        std::string text;
        const std::string name = GetFileName(record.Get());
        // The name length is capped at 0xFFFF to fit the unsigned short parameter.
        const unsigned long long extension =
            GetFileExtName(name.c_str(), static_cast<unsigned short>(std::min<size_t>(name.size(), 0xFFFF)));
        // The preview type tells the reader which Office format it has.
        office(bytes.get(), size, static_cast<int>(previewType), extension, stopFunction, context, text);
        kind = kPreviewKindUtf8;
        // With empty or oversized text the call still returns 0 with kind set to UTF-8, and data
        // and length keep whatever the caller passed in.
        if (!text.empty() && text.size() < static_cast<size_t>(INT_MAX)) {
            // Two zero bytes follow the text.
            auto* out = new unsigned char[text.size() + 2]();
            std::memcpy(out, text.data(), text.size());
            data = out;
            // The terminating zero is no character of the text.
            length = static_cast<int>(text.size());
        }
        return 0;
    });
}

}  // namespace NORV
