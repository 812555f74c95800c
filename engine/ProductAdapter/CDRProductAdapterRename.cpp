// Renaming of carved files after a deep scan: the walk of the path tree, the
// two counters and the name cleaning every new name goes through.
#include <algorithm>
#include <string>
#include <vector>

#include "DataManager/IDRDataManager.h"
#include "DataRecoveryCommon/DRUtility.h"
#include "FileInfo/IDRFileInfo.h"
#include "FileSystem/IDRFileSystem.h"
#include "FileSystemCommon/IDRFileStream.h"
#include "ProductAdapter/CDRProductAdapter.h"
#include "ProductAdapter/DRAdapterScannerServices.h"
#include "ProductAdapter/DRRecordName.h"
#include "ProductAdapter/DRRenameRegistry.h"
#include "ProductAdapter/DRTreeItemData.h"
#include "TarskBased/TarskGuard.h"
#include "TarskBased/TarskUtf8.h"

namespace NORV {

namespace {

// Carved files whose end the parser confirmed.
constexpr unsigned long long kCarvedWithEnd = 21;
// Passed unchanged to the handler's RenameFile for every carved file renamed here.
constexpr int kRenameLimitBytes = 32;

bool IsForbiddenInName(wchar_t c)
{
    switch (c) {
    case L'\t':
    case L'\n':
    case L'\r':
    case L'"':
    case L'*':
    case L'/':
    case L':':
    case L'<':
    case L'>':
    case L'?':
    case L'|':
    case L'\\': return true;
    default: return false;
    }
}

// Collects the children into a vector so that callers can walk them in reverse or keep them while
// the tree changes.
std::vector<void*> ChildrenOf(ITreeCtrl* tree, void* item)
{
    std::vector<void*> children;
    for (void* child = tree->GetChildItem(item); child; child = tree->GetNextSiblingItem(child))
        children.push_back(child);
    return children;
}

}  // namespace

// Works on wide characters, so a multi-byte UTF-8 character is never cut apart. For example,
// "a:b?c" becomes "a~b~c" and 2 is returned. With no forbidden character the name's bytes are left
// as they were, so nothing is re-encoded.
unsigned int CheckFileName(std::string& name)
{
    std::wstring wide = TarskBased::utf8_to_wide(name.c_str());
    unsigned int replaced = 0;
    for (wchar_t& c : wide) {
        if (!IsForbiddenInName(c)) continue;
        c = L'~';
        ++replaced;
    }
    if (replaced > 0) name = TarskBased::wide_to_utf8(wide.c_str());
    return replaced;
}

void CDRProductAdapter::RenameDeepFiles()
{
    ITreeCtrl* tree = m_pPathTree;
    if (!tree) return;
    void* root = tree->GetRootItem();
    // A root item without item data means there is no result to rename, so the walk does not
    // start.
    if (!root || !tree->GetItemData(root)) return;
    // Files listed directly under the root are not visited.
    for (void* child : ChildrenOf(tree, root)) RenameFolderFiles(child, true);
}

void CDRProductAdapter::RenameFolderFiles(void* folder, bool recurse)
{
    ITreeCtrl* tree = m_pPathTree;
    if (!tree || !folder) return;
    // Depth first with a stack of its own: folder depth comes from the disk.
    std::vector<void*> pending{folder};
    while (!pending.empty()) {
        void* item = pending.back();
        pending.pop_back();
        // An item without data is skipped together with its whole subtree, because the children
        // are pushed only further down.
        const auto* data = static_cast<const tagPATH_ITEM_DATA*>(tree->GetItemData(item));
        if (!data) continue;
        for (const tagFILE_LINK* link = data->files; link; link = link->next) {
            const CDRRefPtr<IDRFileInfo> record =
                CDRRefPtr<IDRFileInfo>::Adopt(GetFileInfo(static_cast<unsigned long long>(link->fileId)));
            // Only records of the carved-with-end type take part. The counter grows for each one
            // met, even when RenameDeepFile finds it already renamed and returns early.
            if (!record || record->GetFileType() != kCarvedWithEnd) continue;
            RenameDeepFile(record.Get());
            ++m_renamedCount;
        }
        if (!recurse || !tree->ItemHasChildren(item)) continue;
        const std::vector<void*> children = ChildrenOf(tree, item);
        // The children are pushed in reverse, so the first child is popped next and the walk keeps
        // the tree's sibling order.
        pending.insert(pending.end(), children.rbegin(), children.rend());
    }
}

void CDRProductAdapter::RenameDeepFile(IDRFileInfo* record)
{
    // The type is checked here too because this method can be called directly. IsReNamed makes
    // repeated calls do nothing.
    if (!record || record->GetFileType() != kCarvedWithEnd || record->IsReNamed()) return;
    TarskBased::Guarded(TARSK_HERE, 0, [&]() -> int {
        const std::string name = RecordNameUtf8(record);
        const unsigned long long extension =
            GetFileExtName(name.c_str(), static_cast<unsigned short>(std::min<size_t>(name.size(), 0xFFFF)));
        // Without a known extension the record is not marked as renamed, so a later walk tries it
        // again.
        if (extension == kNoFileTypeName || extension == kInvalidFileTypeId) return 0;
        const RenameFileCreate create = GetRenameFunc(extension);
        if (!create) return 0;
        const CDRRefPtr<IRenameFile> handler = CDRRefPtr<IRenameFile>::Adopt(create());
        if (!handler) return 0;
        const CDRRefPtr<IDRFileSystem> fileSystem = CDRRefPtr<IDRFileSystem>::Adopt(GetFileSystem(record));
        // With no file system found, the stream stays null and the handler is still initialised
        // with it.
        int streamIndex = -1;
        const CDRRefPtr<IDRFileStream> stream =
            CDRRefPtr<IDRFileStream>::Adopt(fileSystem ? fileSystem->GetStream(record, streamIndex) : nullptr);
        handler->Init(record, stream.Get());
        handler->RenameFile(kRenameLimitBytes);
        // The handler works on the record, so the new name is read back from it and cleaned before
        // it is stored again.
        std::string renamed = RecordNameUtf8(record);
        CheckFileName(renamed);
        // The mark is set even if the handler left the name unchanged, so the file is not handed
        // to a handler a second time.
        record->SetIsReNamed(1);
        record->SetFileName(renamed.c_str(), static_cast<int>(renamed.size()));
        return 0;
    });
}

IDRFileSystem* CDRProductAdapter::GetFileSystem(IDRFileInfo* record)
{
    const tagAdapterScannerServices services = GetAdapterScannerServices();
    if (!record || !m_pScanner) return nullptr;
    if (services.getDataInterface) {
        const CDRRefPtr<IDRDataManager> data = CDRRefPtr<IDRDataManager>::Adopt(services.getDataInterface(m_pScanner));
        // The data manager's file system for this file id comes first. The returned pointer is the
        // caller's to adopt, as RenameDeepFile does.
        IDRFileSystem* fileSystem = data ? data->GetFileSystem(static_cast<long long>(record->GetFileID())) : nullptr;
        if (fileSystem) return fileSystem;
    }
    // Files carved outside any found volume belong to the scanned one.
    return services.getScanFileSystem ? services.getScanFileSystem(m_pScanner) : nullptr;
}

}  // namespace NORV
