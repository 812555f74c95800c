// Renaming of carved files from their content after a deep scan.
#include <string>
#include <vector>

#include "Common/CDRRefPtr.h"
#include "DataManager/IDRDataManager.h"
#include "DataRecoveryCommon/DRUtility.h"
#include "FileInfo/IDRFileInfo.h"
#include "FileSystem/IDRFileSystem.h"
#include "FileSystemCommon/IDRFileStream.h"
#include "ProductAdapter/CDRProductAdapter.h"
#include "ProductAdapter/DRAdapterScannerServices.h"
#include "ProductAdapter/DRRecordName.h"
#include "ProductAdapter/DRRenameReaderHook.h"
#include "ProductAdapter/DRTreeItemData.h"
#include "TarskBased/TarskGuard.h"

namespace NORV {

namespace {

// Carved files whose end the parser confirmed: the only ones worth reading.
constexpr unsigned long long kCarvedWithEnd = 21;

// Characters a file name may not hold become "~".
void ReplaceForbiddenNameChars(std::string& name)
{
    for (char& c : name) {
        switch (c) {
        case '\t': case '\n': case '\r': case '"': case '*': case '/': case ':': case '<': case '>': case '?':
        case '|': case '\\':
            c = '~';
            break;
        default: break;
        }
    }
}

}  // namespace

void CDRProductAdapter::RenameFolderFiles(void* folder, bool recurse)
{
    ITreeCtrl* tree = m_pPathTree;
    if (!tree || !folder) return;
    // The subtree with an explicit stack: a deep tree cannot overflow the stack.
    std::vector<void*> pending{folder};
    while (!pending.empty()) {
        void* current = pending.back();
        pending.pop_back();
        auto* data = static_cast<tagPATH_ITEM_DATA*>(tree->GetItemData(current));
        if (!data) continue;
        for (tagFILE_LINK* link = data->files; link; link = link->next) {
            const CDRRefPtr<IDRFileInfo> record =
                CDRRefPtr<IDRFileInfo>::Adopt(GetFileInfo(static_cast<unsigned long long>(link->fileId)));
            if (!record || record->GetFileType() != kCarvedWithEnd) continue;
            RenameDeepFile(record.Get());
            AddRenameCompleted();
        }
        if (!recurse || !tree->ItemHasChildren(current)) continue;
        for (void* child = tree->GetChildItem(current); child; child = tree->GetNextSiblingItem(child))
            pending.push_back(child);
    }
}

void CDRProductAdapter::RenameDeepFile(IDRFileInfo* record)
{
    if (!record || record->GetFileType() != kCarvedWithEnd || record->IsReNamed() != 0) return;
    TarskBased::Guarded(TARSK_HERE, 0, [&] {
        const DRRenameByContent rename = GetRenameByContent();
        const std::string name = RecordNameUtf8(record);
        if (!rename || name.size() > 0xFFFF) return 0;
        const unsigned long long packed = GetFileExtName(name.c_str(), static_cast<unsigned short>(name.size()));
        if (packed == 0 || packed == ~0ull) return 0;
        const CDRRefPtr<IDRFileSystem> fileSystem = CDRRefPtr<IDRFileSystem>::Adopt(GetRecordFileSystem(record));
        int streamKind = -1;
        const CDRRefPtr<IDRFileStream> stream = CDRRefPtr<IDRFileStream>::Adopt(
            fileSystem ? fileSystem->GetStream(record, streamKind) : nullptr);
        if (!rename(packed, record, stream.Get())) return 0;
        std::string renamed = RecordNameUtf8(record);
        ReplaceForbiddenNameChars(renamed);
        record->SetIsReNamed(1);
        record->SetFileName(renamed.c_str(), 0);
        return 0;
    });
}

IDRFileSystem* CDRProductAdapter::GetRecordFileSystem(IDRFileInfo* record)
{
    const tagAdapterScannerServices services = GetAdapterScannerServices();
    if (!record || !m_pScanner || !services.getDataInterface) return nullptr;
    const CDRRefPtr<IDRDataManager> data = CDRRefPtr<IDRDataManager>::Adopt(services.getDataInterface(m_pScanner));
    return data ? data->GetFileSystem(static_cast<long long>(record->GetFileID())) : nullptr;
}

}  // namespace NORV
