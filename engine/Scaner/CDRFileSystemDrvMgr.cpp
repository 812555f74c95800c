/*
 * Keeps a process-wide table that maps each file-system type code to a pair of driver functions,
 * one that creates a driver and one that tests for it. The table is filled with the built-in
 * drivers when the singleton is first made, and it can take more registrations later under a
 * mutex. Lookups that take an int type sign-widen it first. The exported C entry points run their
 * work through TarskBased::Guarded, with null as the fallback value. CreateFileSystemDrv looks up
 * and calls the create function for a type, and GetFileSystemDrvMode reads the mode word of a test
 * category.
 */
#include "Scaner/CDRFileSystemDrvMgr.h"

#include <memory>

#include "FileSystem/IDRFileSystem.h"
#include "Scaner/DRFileSystemDrvEntries.h"
#include "TarskBased/TarskGuard.h"

namespace NORV {

namespace {

// The built-in create functions take no range: they read it from the file system.
template <IDRFileSystemDrv* (*Create)(IDRFileSystem*, IDRDataManager*, IDRTaskCtrl*)>
IDRFileSystemDrv* CreateIgnoringRange(IDRFileSystem* fileSystem, IDRDataManager* dataManager, IDRTaskCtrl* task,
                                      unsigned long long, unsigned long long)
{
    // The start and end arguments are dropped here, so the range given to CreateFileSystemDrv has
    // no effect on the built-in drivers.
    return Create(fileSystem, dataManager, task);
}

// One built-in registration. A null test function leaves that type with no test, so
// GetFileSystemDrvTestFunc returns null for it.
struct tagBuiltInDrv {
    unsigned long long type;
    FILE_SYSTEM_DRV_FUNC func;
};

// One row per type code. No row for 256: the ranges between known volumes
// are file systems made under 256 that report 254, so they get the raw driver.
const tagBuiltInDrv kBuiltInDrvs[] = {
    {kFileSystemNtfs, {&CreateIgnoringRange<CreateFileSystemDrvNtfs>, &TestFileSystemDrvNtfs}},
    {kFileSystemNtfsRange, {&CreateIgnoringRange<CreateFileSystemDrvNtfs>, &TestFileSystemDrvNtfs}},
    {kFileSystemExfat, {&CreateIgnoringRange<CreateFileSystemDrvExfat>, &TestFileSystemDrvExfat}},
    {kFileSystemExfatRange, {&CreateIgnoringRange<CreateFileSystemDrvExfat>, &TestFileSystemDrvExfat}},
    {kFileSystemFat32, {&CreateIgnoringRange<CreateFileSystemDrvFat32>, &TestFileSystemDrvFat32}},
    {kFileSystemFat32Range, {&CreateIgnoringRange<CreateFileSystemDrvFat32>, &TestFileSystemDrvFat32}},
    {kFileSystemUnknown, {&CreateIgnoringRange<CreateFileSystemDrvRaw>, nullptr}},
    {kFileSystemWholeDisk, {&CreateIgnoringRange<CreateFileSystemDrvRaw>, nullptr}},
    {kFileSystemApfs, {&CreateIgnoringRange<CreateFileSystemDrvApfs>, nullptr}},
};

// Type codes come in as int and are widened with their sign.
unsigned long long TypeCode(int type) { return static_cast<unsigned long long>(static_cast<long long>(type)); }

}  // namespace

// Indexed by TEST_FILE_SYSTEM_DRV_INDEX. GetFileSystemDrvMode is the bounds-checked reader of this
// table.
const int g_testFileSystemDrvMode[kTestFileSystemDrvIndexCount] = {
    0x27, 0x26, 0x24, 0x87, 0x47, 0x86, 0x46, 0x84, 0x44, 0x10F, 0x10E, 0x10C, 0x490, 0x690,
};

CDRFileSystemDrvMgr* CDRFileSystemDrvMgr::CreateInstance()
{
    static std::once_flag once;
    static CDRFileSystemDrvMgr* instance = nullptr;
    // Kept for the life of the process: its creation reference is never given back.
    std::call_once(once, [] {
        // call_once makes and fills the instance once, even if first use happens on several
        // threads at the same time. If construction or InitInstance throws, the unique_ptr frees
        // the half-made object and the flag stays unset, so a later call tries again.
        std::unique_ptr<CDRFileSystemDrvMgr> made(new CDRFileSystemDrvMgr());
        made->InitInstance();
        instance = made.release();
    });
    return instance;
}

CDRFileSystemDrvMgr::~CDRFileSystemDrvMgr() { ExitInstance(); }

void CDRFileSystemDrvMgr::InitInstance()
{
    // This uses the insert that keeps the first entry, so a row never overwrites an entry already
    // present.
    for (const tagBuiltInDrv& row : kBuiltInDrvs) RegisterFileSystemFunc(row.type, row.func);
}

void CDRFileSystemDrvMgr::ExitInstance()
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_funcs.clear();
}

void* CDRFileSystemDrvMgr::GetInterface(const char* name)
{
    IDRFileSystemDrvMgr* self = this;
    return FindInterface(name, this, self, {{kIDRFileSystemDrvMgrInterface, self}});
}

int CDRFileSystemDrvMgr::RegisterFileSystem(unsigned long long type, FileSystemDrvCreateFunc create,
                                            FileSystemDrvTestFunc test)
{
    // A missing create function is refused with -1 and nothing changes. A null test function is
    // accepted.
    if (!create) return -1;
    std::lock_guard<std::mutex> lock(m_lock);
    // Unlike RegisterFileSystemFunc, this overwrites, so a registration made here replaces a
    // built-in driver of the same type.
    m_funcs[type] = FILE_SYSTEM_DRV_FUNC{create, test};
    return 0;
}

bool CDRFileSystemDrvMgr::RegisterFileSystemFunc(unsigned long long type, const FILE_SYSTEM_DRV_FUNC& func)
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_funcs.emplace(type, func).second;
}

bool CDRFileSystemDrvMgr::GetFileSystemDrvFunc(unsigned long long type, FILE_SYSTEM_DRV_FUNC& out)
{
    std::lock_guard<std::mutex> lock(m_lock);
    const auto found = m_funcs.find(type);
    if (found == m_funcs.end()) return false;
    // The entry is copied out under the lock, so the caller holds nothing that points into the map
    // once it is unlocked.
    out = found->second;
    return true;
}

FileSystemDrvCreateFunc CDRFileSystemDrvMgr::GetFileSystemDrvCreateFunc(int type)
{
    FILE_SYSTEM_DRV_FUNC func;
    // The sign is kept when widening: an int of -2 becomes 0xFFFFFFFFFFFFFFFE, not
    // 0x00000000FFFFFFFE.
    return GetFileSystemDrvFunc(TypeCode(type), func) ? func.create : nullptr;
}

FileSystemDrvTestFunc CDRFileSystemDrvMgr::GetFileSystemDrvTestFunc(int type)
{
    FILE_SYSTEM_DRV_FUNC func;
    return GetFileSystemDrvFunc(TypeCode(type), func) ? func.test : nullptr;
}

int CDRFileSystemDrvMgr::GetAllRegisterFileSystems(unsigned long long* types, int capacity)
{
    std::lock_guard<std::mutex> lock(m_lock);
    const int count = static_cast<int>(m_funcs.size());
    // Returns the number of slots needed when the buffer is missing or too small, and 0 after
    // filling it. For example, with 9 registrations and a capacity of 4 it returns 9 and writes
    // nothing.
    if (!types || capacity < count) return count;
    for (const auto& entry : m_funcs) *types++ = entry.first;
    return 0;
}

extern "C" IDRFileSystemDrvMgr* GetFileSystemDrvMgr()
{
    return TarskBased::Guarded(TARSK_HERE, static_cast<IDRFileSystemDrvMgr*>(nullptr), []() -> IDRFileSystemDrvMgr* {
        CDRFileSystemDrvMgr* registry = CDRFileSystemDrvMgr::CreateInstance();
        // CreateInstance adds no reference, so this gives the caller a reference of its own to
        // release.
        registry->AddRef();
        return registry;
    });
}

extern "C" IDRFileSystemDrv* CreateFileSystemDrv(int type, IDRFileSystem* fileSystem, IDRDataManager* dataManager,
                                                 IDRTaskCtrl* task, unsigned long long start, unsigned long long end)
{
    return TarskBased::Guarded(TARSK_HERE, static_cast<IDRFileSystemDrv*>(nullptr), [&]() -> IDRFileSystemDrv* {
        // An unregistered type gives null, and nothing is called.
        FileSystemDrvCreateFunc create = CDRFileSystemDrvMgr::CreateInstance()->GetFileSystemDrvCreateFunc(type);
        return create ? create(fileSystem, dataManager, task, start, end) : nullptr;
    });
}

extern "C" int GetFileSystemDrvMode(int index)
{
    // An index out of range reads as mode 0, and the table is not touched.
    if (index < 0 || index >= kTestFileSystemDrvIndexCount) return 0;
    return g_testFileSystemDrvMode[index];
}

}  // namespace NORV
