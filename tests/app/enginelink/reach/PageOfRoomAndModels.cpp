// A page as the room means it: the room's calls and task handles, the models
// and the records its fixed signatures carry.
#include "CDataScanWidget.h"
#include "CEngineRecovery.h"
#include "CEngineTask.h"
#include "EngineDriveCalls.h"
#include "EngineResultCalls.h"
#include "EngineScanCalls.h"
#include "PageRecords.h"
#include "QListModelCommon.h"
#include "QTreeItemModelEx.h"
#include "ResultTrees.h"

unsigned long long DiskBytes(const tagSCAN_DISK_INFORMATION& disk) { return disk.diskSize; }

bool ShowsPathTree(QTreeItemModelEx& tree) { return tree.GetTreeType() == kPathTree; }
