// How the deep scan reaches the filter thread and the structure-node groups,
// which are built on their own; InstallEngine installs them. Until then the
// scan has no filter thread: carved boot sectors stay in the driver cache and
// carved structure nodes are kept as they were found. The size of the read
// windows is set here too, so that tests can lay files across many window
// boundaries of a small disk.
#pragma once

#include "DataRecoveryCommon/IDRTaskCtrl.h"

namespace NORV {

class CDRDeepScan;
class IDRFileNode;
class IDRFileNodeList;
class IDRFileSystemDrv;

// The filter thread as the orchestrator drives it.
class IDRDeepScanFilter {
public:
    virtual ~IDRDeepScanFilter() = default;
    // The filter's task, borrowed: stopped and waited for at the end of carving.
    virtual IDRTaskCtrl* GetTask() = 0;
    // Takes over the orchestrator's first caches (node groups up to the
    // boundary, drivers) under the filter's own locks.
    virtual void MergeFirstCaches(CDRDeepScan& scan, unsigned long long groupBoundary) = 0;
    // Whether it has waited for new data at least once since its last pass.
    virtual bool HasWaitedSinceLastPass() = 0;
    // Whether its caches hold a driver of the same volume.
    virtual bool CheckDuplicate(unsigned long long type, unsigned long long offset, IDRFileSystemDrv* driver) = 0;
};

// The read window of a deep scan.
constexpr unsigned long long kDeepScanWindowBytes = 16ull << 20;

struct tagDeepScanHooks {
    // A running filter thread for the scan, with one reference; null.
    IDRDeepScanFilter* (*createFilter)(CDRDeepScan* scan) = nullptr;
    // Puts an accepted structure node into a node group of the scan and
    // returns that group with one reference; null.
    IDRFileNodeList* (*groupFileNode)(CDRDeepScan* scan, IDRFileNode* node) = nullptr;
    // Bytes of one read window: a multiple of 64 KiB up to kDeepScanWindowBytes;
    // any other value reads as kDeepScanWindowBytes.
    unsigned long long windowBytes = kDeepScanWindowBytes;
};

void SetDeepScanHooks(const tagDeepScanHooks& hooks);
tagDeepScanHooks GetDeepScanHooks();

}  // namespace NORV
