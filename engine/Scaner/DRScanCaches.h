// The caches the deep scan and its filter thread pass between them: drivers
// by file-system type, test category and device offset, and chains of node
// groups by file-system type.
#pragma once

#include <deque>
#include <map>
#include <memory>
#include <vector>

#include "Common/CDRRefPtr.h"
#include "FileParser/IDRFileNodeList.h"
#include "Scaner/IDRFileSystemDrv.h"

namespace NORV {

// The drivers of one file-system type.
struct GROUP_FILE_SYSTEM_DRV {
    // Per test category: the drivers by device byte offset, and the offsets in entry order.
    std::map<unsigned long long, std::vector<CDRRefPtr<IDRFileSystemDrv>>> byOffset[kTestFileSystemDrvIndexCount];
    std::vector<unsigned long long> offsets[kTestFileSystemDrvIndexCount];
};
using DriverCache = std::map<unsigned long long, GROUP_FILE_SYSTEM_DRV>;

// An ordered run of node groups of one type, each held once.
struct tagLIDRFILENODELIST {
    static constexpr int kUncounted = -1;

    std::deque<CDRRefPtr<IDRFileNodeList>> groups;
    unsigned long long minPosition = ~0ull;
    unsigned long long maxPosition = 0;
    int unreadyCount = kUncounted;  // groups not yet ready when last counted
};
using NodeChains = std::deque<std::unique_ptr<tagLIDRFILENODELIST>>;
using NodeCache = std::map<unsigned long long, NodeChains>;

// Adds a driver under type, category and offset; -1 for a bad category or no driver.
int AddCacheDriver(DriverCache& cache, unsigned long long type, unsigned long long offset, int category,
                   IDRFileSystemDrv* driver);
// Moves every driver of `from` into `to`, keeping the entry order; `from` is left empty.
void MergeDriverCache(DriverCache& from, DriverCache& to);
// The driver under type and offset (any category) whose file system `driver`
// takes for its own, or any driver of the type whose volume starts where
// `driver`'s does: one reference added; null.
IDRFileSystemDrv* CheckDuplicate(DriverCache& cache, unsigned long long type, unsigned long long offset,
                                 IDRFileSystemDrv* driver);
// A group leaves a cache: it lets go of its nodes and drivers, which hold it in turn.
void DropGroup(CDRRefPtr<IDRFileNodeList>& group);
void ClearNodeCache(NodeCache& cache);

}  // namespace NORV
