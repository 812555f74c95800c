/*
 * Keeps the drivers the deep scan finds by type, category and offset, merges one such cache into
 * another, finds a driver that repeats a cached one, and empties group caches. Drivers are held by
 * reference, and AddCacheDriver is the one way in, recording each offset once per category in the
 * order it first arrived.
 */
#include "Scaner/DRScanCaches.h"

#include "FileSystem/IDRFileSystem.h"

namespace NORV {

int AddCacheDriver(DriverCache& cache, unsigned long long type, unsigned long long offset, int category,
                   IDRFileSystemDrv* driver)
{
    // Categories outside the range would index past the per-category arrays.
    if (category < 0 || category >= kTestFileSystemDrvIndexCount || !driver) return -1;
    GROUP_FILE_SYSTEM_DRV& group = cache[type];
    auto& list = group.byOffset[category][offset];
    // Only the first driver at an offset records it, so offsets lists each offset once.
    if (list.empty()) group.offsets[category].push_back(offset);
    list.push_back(CDRRefPtr<IDRFileSystemDrv>::Share(driver));
    return 0;
}

void MergeDriverCache(DriverCache& from, DriverCache& to)
{
    for (auto& typed : from) {
        auto target = to.find(typed.first);
        if (target == to.end()) {
            // A type `to` lacks is moved whole; otherwise each driver is re-added in offset order,
            // and clearing `from` then lets go of its own references.
            to.emplace(typed.first, std::move(typed.second));
            continue;
        }
        for (int category = 0; category < kTestFileSystemDrvIndexCount; ++category) {
            for (unsigned long long offset : typed.second.offsets[category]) {
                for (CDRRefPtr<IDRFileSystemDrv>& driver : typed.second.byOffset[category][offset]) {
                    AddCacheDriver(to, typed.first, offset, category, driver.Get());
                }
            }
        }
    }
    from.clear();
}

namespace {

unsigned long long StartOf(IDRFileSystemDrv& driver)
{
    unsigned long long start = ~0ull, end = 0;
    // An unknown start is ~0, which the match below never counts as equal.
    return driver.GetStartEnd(start, end) == 0 ? start : ~0ull;
}

}  // namespace

IDRFileSystemDrv* CheckDuplicate(DriverCache& cache, unsigned long long type, unsigned long long offset,
                                 IDRFileSystemDrv* driver)
{
    if (!driver) return nullptr;
    auto group = cache.find(type);
    if (group == cache.end()) return nullptr;
    // Two volumes of one type never start at the same byte: a lost-volume
    // test's guess at a known volume's geometry (its size, its tables) is
    // that volume again.
    const unsigned long long start = StartOf(*driver);
    for (auto& byOffset : group->second.byOffset) {
        for (auto& list : byOffset) {
            for (const CDRRefPtr<IDRFileSystemDrv>& other : list.second) {
                CDRRefPtr<IDRFileSystem> fileSystem = CDRRefPtr<IDRFileSystem>::Adopt(other->GetFileSystem());
                const bool same = (list.first == offset && fileSystem && driver->IsSameFileSystem(fileSystem.Get())) ||
                                  (start != ~0ull && StartOf(*other) == start);
                // The copy adds the reference that Detach hands to the caller.
                if (same) return CDRRefPtr<IDRFileSystemDrv>(other).Detach();
            }
        }
    }
    return nullptr;
}

void DropGroup(CDRRefPtr<IDRFileNodeList>& group)
{
    // Clearing first breaks the hold the group's nodes and drivers keep on it, which Reset alone
    // would leave in place.
    if (group) group->Clear();
    group.Reset();
}

void ClearNodeCache(NodeCache& cache)
{
    for (auto& typed : cache) {
        for (std::unique_ptr<tagLIDRFILENODELIST>& chain : typed.second) {
            // Empty chain slots are skipped.
            if (!chain) continue;
            for (CDRRefPtr<IDRFileNodeList>& group : chain->groups) DropGroup(group);
        }
    }
    cache.clear();
}

}  // namespace NORV
