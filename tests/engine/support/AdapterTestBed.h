// What product-adapter tests share: an adapter over a device manager that
// lists no disks, the recording result views (the file-type tree prepared
// as the user interface prepares it), a scan start over an opened image
// device, a data manager filled by hand, and the freeing of every record
// the adapter attached to the views.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Common/CDRRefPtr.h"
#include "DataManager/IDRDataManager.h"
#include "Device/IDRDevice.h"
#include "FileInfo/IDRFileInfo.h"
#include "ProductAdapter/CDRProductAdapter.h"
#include "ProductAdapter/DRTreeItemData.h"
#include "ProductAdapter/DRTreeListRecords.h"
#include "RecordingListCtrl.h"
#include "RecordingTreeCtrl.h"

// The result views of one scan.
struct tagRecordingViews {
    tagRecordingViews();
    CRecordingListCtrl list;
    CRecordingTreeCtrl pathTree{kTreePath};
    CRecordingTreeCtrl fileTypeTree{kTreeFileType};
    CRecordingTreeCtrl deletedTree{kTreeDeleted};
    tagTreeListInfo Info();
};

// An adapter whose device task lists no disks.
NORV::CDRRefPtr<NORV::CDRProductAdapter> MakeTestAdapter();

// An image file opened as the engine opens image devices; null when the open fails.
NORV::CDRRefPtr<NORV::IDRDevice> OpenImageDevice(const std::string& path);

// StartTask(1) for partition `partition` of the device into the views; the
// scan task with the caller's reference, or null.
NORV::CDRRefPtr<NORV::IDRTaskCtrl> StartTestScan(NORV::CDRProductAdapter& adapter, NORV::IDRDevice* device,
                                                 tagRecordingViews& views, uint32_t partition = 0,
                                                 uint8_t sceneMode = 2);
// Waits for the rebuild task of the last scan start; false without one.
bool WaitForRebuild(NORV::CDRProductAdapter& adapter);

// Frees the records of every tree item and list row of the views and
// empties them.
void FreeViewRecords(NORV::CDRProductAdapter& adapter, tagRecordingViews& views);

// FreeViewRecords on every way out of a scope, failed assertions included.
struct tagFreeViewsOnExit {
    NORV::CDRProductAdapter& adapter;
    tagRecordingViews& views;
    ~tagFreeViewsOnExit() { FreeViewRecords(adapter, views); }
};

// The item whose text starts with text followed by "(", anywhere in the tree.
CRecordingTreeCtrl::Item* FindCountedFolder(CRecordingTreeCtrl& tree, const std::string& text);

// A data manager filled by hand: the first record (the device root) gets id 0.
class CHandFilledStore {
    NORV::CDRRefPtr<NORV::IDRFileInfo> m_device;  // the store's device: any engine object does

public:
    CHandFilledStore();
    // Files the record under parent (-1 the top level); its id.
    long long Add(long long parent, int type, const std::string& name, unsigned long long size = 0,
                  bool originDeleted = false);
    NORV::CDRRefPtr<NORV::IDRFileInfo> Get(long long id);
    NORV::CDRRefPtr<NORV::IDRDataManager> store;
};
