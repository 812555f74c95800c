/*
 * Builds the pieces that adapter tests share. tagRecordingViews holds a list and three recording
 * trees, and Info hands them to a scan start. StartTestScan copies the scan parameters into a
 * zeroed 64-byte record for StartTask, and WaitForRebuild waits on the adapter's rebuild task.
 * FreeViewRecords walks each tree's top items through the adapter before emptying the tree, then
 * clears the list rows. CHandFilledStore inserts file records into a data manager so that a scan
 * reads known data.
 */
#include "AdapterTestBed.h"

#include <cstring>

#include "DeviceManager/CDRDeviceManager.h"
#include "FakeDiskCatalog.h"
#include "ProductAdapter/DRFolderListing.h"
#include "ProductAdapter/DRNodeLabels.h"
#include "ProductAdapter/DRTreeItemData.h"
#include "ProductAdapter/DRTreeListRecords.h"
#include "TarskBased/TarskTime.h"

using namespace NORV;

tagRecordingViews::tagRecordingViews()
{
    // The user interface gives the file-type tree its first item before a scan.
    std::string text = GetNodeLabel(kLabelFileType);
    auto* data = new tagGROUP_ITEM_DATA();
    data->source = kNoSourceItem;
    tagTREEINSERTSTRUCT insert;
    insert.hParent = kTreeRootHandle;
    insert.hInsertAfter = kTreeInsertLast;
    insert.pszText = &text[0];
    insert.lParam = data;
    fileTypeTree.InsertItem(&insert);
}

tagTreeListInfo tagRecordingViews::Info()
{
    tagTreeListInfo info;
    info.pList = &list;
    info.pPathTree = &pathTree;
    info.pFileTypeTree = &fileTypeTree;
    info.pDeletedTree = &deletedTree;
    return info;
}

CDRRefPtr<CDRProductAdapter> MakeTestAdapter()
{
    // One catalog serves the whole process: it is built on the first call and shared by every
    // adapter made afterwards.
    static const std::shared_ptr<CFakeDiskCatalog> noDisks = CFakeDiskCatalog::Make();
    return CDRRefPtr<CDRProductAdapter>::Adopt(new CDRProductAdapter(new CDRDeviceManager(noDisks->Source())));
}

CDRRefPtr<IDRDevice> OpenImageDevice(const std::string& path)
{
    CDRRefPtr<IDRDevice> device = CDRRefPtr<IDRDevice>::Adopt(CreateDevice(path.c_str(), kOpenImageFile));
    CDRRefPtr<IDRTaskCtrl> open = CDRRefPtr<IDRTaskCtrl>::Adopt(OpenDevice(device.Get(), nullptr, nullptr));
    // The result is null unless the open task exists, its wait succeeds and it ends in the
    // finished state; any other end state also gives null.
    if (!open || !open->Wait(kTarskInfinite) || open->GetState() != kTaskFinished) return nullptr;
    return device;
}

CDRRefPtr<IDRTaskCtrl> StartTestScan(CDRProductAdapter& adapter, IDRDevice* device, tagRecordingViews& views,
                                     uint32_t partition, uint8_t sceneMode)
{
    // The record is zero-filled, so any bytes past sizeof(tagSTARTSCANPARA) reach StartTask as
    // zeros; the memcpy needs the parameter struct to fit in 64 bytes.
    unsigned char record[64] = {};
    tagSTARTSCANPARA para;
    para.pDevice = device;
    para.views = views.Info();
    para.sceneMode = sceneMode;
    para.partitionIndex = partition;
    std::memcpy(record, &para, sizeof(para));
    return CDRRefPtr<IDRTaskCtrl>::Adopt(adapter.StartTask(record, sizeof(record), kTaskScan));
}

bool WaitForRebuild(CDRProductAdapter& adapter)
{
    CDRRefPtr<IDRTaskCtrl> rebuild = CDRRefPtr<IDRTaskCtrl>::Adopt(adapter.GetTask(kTaskRebuild));
    return rebuild && rebuild->Wait(kTarskInfinite);
}

void FreeViewRecords(CDRProductAdapter& adapter, tagRecordingViews& views)
{
    for (CRecordingTreeCtrl* tree : {&views.pathTree, &views.fileTypeTree, &views.deletedTree}) {
        for (CRecordingTreeCtrl::Item* top : tree->TopItems()) {
            adapter.DeleteAllChildItem(top, tree);
            adapter.DeleteTreeItem(top, tree, true, nullptr);
        }
        // Top-level items stay in the model after DeleteItem; emptying it drops them.
        tree->DeleteAllItems();
    }
    // The list rows are freed here because the tree loop above never touches the list.
    DeleteAllListItems(&views.list, 0, kListTypeFiles);
}

CRecordingTreeCtrl::Item* FindCountedFolder(CRecordingTreeCtrl& tree, const std::string& text)
{
    for (CRecordingTreeCtrl::Item* item : tree.Subtree())
        if (item->text.compare(0, text.size() + 1, text + "(") == 0) return item;
    return nullptr;
}

// The order matters: members initialize in declaration order, and m_device is declared before
// store, so the device record exists when CreateDataManager receives it.
CHandFilledStore::CHandFilledStore()
    : m_device(CDRRefPtr<IDRFileInfo>::Adopt(CreateFileInfo(kDRFileTypeDevice))),
      store(CDRRefPtr<IDRDataManager>::Adopt(CreateDataManager(m_device.Get())))
{
}

long long CHandFilledStore::Add(long long parent, int type, const std::string& name, unsigned long long size,
                                bool originDeleted)
{
    CDRRefPtr<IDRFileInfo> record = CDRRefPtr<IDRFileInfo>::Adopt(CreateFileInfo(type));
    record->SetFileName(name.c_str(), 0);
    record->SetFileSize(size);
    record->SetIsOriginDeleted(originDeleted ? 1 : 0);
    return store->Insert(parent, record.Get());
}

CDRRefPtr<IDRFileInfo> CHandFilledStore::Get(long long id)
{
    // Adopt takes over the reference that GetFileInfo returns, so the returned pointer releases it
    // when dropped.
    return CDRRefPtr<IDRFileInfo>::Adopt(store->GetFileInfo(id));
}
