// Lifetime of the scan driver and the operations it forwards unchanged.
#include "productadaptermac/CDataRecoveryScanDriver.h"

#include <utility>

#include "ProductAdapter/DRTreeItemData.h"
#include "productadaptermac/DREngineWiring.h"

using namespace NORV;

// The process-wide driver, read and written only under m_instanceLock: CreateInstance sets it,
// DeleteInstance clears it.
CDataRecoveryScanDriver* CDataRecoveryScanDriver::m_instance = nullptr;
std::mutex CDataRecoveryScanDriver::m_instanceLock;

// Adopt takes over the one reference the caller passes without adding another. With a null
// adapter, every forwarder below answers its failure value instead of calling through.
CDataRecoveryScanDriver::CDataRecoveryScanDriver(IDRProductAdapter* adapter)
    : m_adapter(CDRRefPtr<IDRProductAdapter>::Adopt(adapter))
{
}

CDataRecoveryScanDriver::~CDataRecoveryScanDriver() = default;

// InstallEngine runs on every call, before the lock. CreateProductAdapter is evaluated only inside
// the null test, so later calls return the same driver and make no second adapter.
CDataRecoveryScanDriver* CDataRecoveryScanDriver::CreateInstance()
{
    InstallEngine();
    std::lock_guard<std::mutex> hold(m_instanceLock);
    if (!m_instance) m_instance = new CDataRecoveryScanDriver(CreateProductAdapter());
    return m_instance;
}

// The lock covers only the read of m_instance. The pointer returned is borrowed and stays usable
// only while the driver is not deleted.
IDRProductAdapter* CDataRecoveryScanDriver::InstanceAdapter()
{
    std::lock_guard<std::mutex> hold(m_instanceLock);
    return m_instance ? m_instance->GetAdapter() : nullptr;
}

CDataRecoveryScanDriver* CDataRecoveryScanDriver::Instance()
{
    std::lock_guard<std::mutex> hold(m_instanceLock);
    return m_instance;
}

// The swap under the lock makes Instance and InstanceAdapter answer null before the destructor
// starts. The destructor then runs without the lock held.
void CDataRecoveryScanDriver::DeleteInstance()
{
    CDataRecoveryScanDriver* leaving = nullptr;
    {
        std::lock_guard<std::mutex> hold(m_instanceLock);
        std::swap(leaving, m_instance);
    }
    // Outside the lock: a task the adapter waits for while it goes may still
    // ask the facade for the adapter, and is told there is none.
    delete leaving;
}

extern "C" IDataRecoveryScanDriver* GetScanDrive() { return CDataRecoveryScanDriver::CreateInstance(); }

// The argument is only tested for null and never compared with the instance. Any non-null value
// deletes the process-wide driver, and null does nothing.
extern "C" void DelScanDrive(void* driver)
{
    if (driver) CDataRecoveryScanDriver::DeleteInstance();
}

// Clears the device, the partition index and the listing task. The scan mode and the chosen record
// row keep their values.
void CDataRecoveryScanDriver::ResetWorkflow()
{
    m_device = nullptr;
    m_partitionIndex = -1;
    m_listingTask = kTaskShowTree;
}

// Replaces the adapter with a newly created one and clears the workflow choices. Always answers 0,
// even when the new adapter is null.
int CDataRecoveryScanDriver::InitInstance()
{
    m_adapter = CDRRefPtr<IDRProductAdapter>::Adopt(CreateProductAdapter());
    ResetWorkflow();
    return 0;
}

// Drops only the chosen device. The adapter and the partition index stay as they were.
int CDataRecoveryScanDriver::ExitInstance()
{
    m_device = nullptr;
    return 0;
}

// Forwarders here answer -1, false, 0 or null when there is no adapter. CheckDriveOnOffLine is the
// exception and answers 1.
int CDataRecoveryScanDriver::GetProgressInfo(tagProgessInfo& info)
{
    return m_adapter ? m_adapter->GetProgressInfo(info) : -1;
}

int CDataRecoveryScanDriver::GetRecoverProgress(unsigned long long& total, unsigned long long& left)
{
    return m_adapter ? m_adapter->GetRecoverProgress(total, left) : -1;
}

int CDataRecoveryScanDriver::CheckDriveOnOffLine(ITreeCtrl* tree)
{
    return m_adapter ? m_adapter->CheckDriveOnOffLine(tree) : 1;
}

bool CDataRecoveryScanDriver::IsSavePathValid(char* folder, tagCALLFUNCTIONPARA* flags, tagTreeListInfo* views,
                                              tagPathValidInfo& info)
{
    return m_adapter ? m_adapter->IsSavePathValid(folder, flags, views, info) : false;
}

int CDataRecoveryScanDriver::IsSavePathSameAsScanDrive(char* folder, tagCALLFUNCTIONPARA* flags, tagTreeListInfo* views,
                                                       int& same, long long& kind)
{
    // When there is no adapter, kind is left as the caller passed it, and only same and the result
    // are set.
    if (m_adapter) return m_adapter->IsSavePathSameAsScanDrive(folder, flags, views, same, kind);
    // Nothing to tell the folder's drive from the scanned one: fail closed.
    same = 1;
    return 1;
}

void CDataRecoveryScanDriver::SetFragmentConfig(CONFIG_FRAGMENT_REBUILD config)
{
    if (m_adapter) m_adapter->SetFragmentConfig(config);
}

void CDataRecoveryScanDriver::SetSupportRename(E_RENAME_DEEP_SCAN_FILE setting)
{
    if (m_adapter) m_adapter->SetSupportRename(setting);
}

unsigned long long CDataRecoveryScanDriver::GetNeedRenameFiles()
{
    return m_adapter ? m_adapter->GetNeedRenameFiles() : 0;
}

unsigned long long CDataRecoveryScanDriver::GetRenameCompletedFiles()
{
    return m_adapter ? m_adapter->GetRenameCompletedFiles() : 0;
}

int CDataRecoveryScanDriver::GetFilesOfFolder(ITreeCtrl* tree, void* item)
{
    // Calls GetFileSubFolder directly rather than through the adapter, so the result does not
    // depend on m_adapter. Its value is narrowed to int.
    return static_cast<int>(GetFileSubFolder(tree, item));
}

int CDataRecoveryScanDriver::ExportResult(ITreeCtrl* tree, const char* path)
{
    return m_adapter ? m_adapter->ExportResult(tree, path) : -1;
}

void CDataRecoveryScanDriver::GetBitLockerInfo(int index, tagDiskPartitionInfo* info)
{
    if (m_adapter) m_adapter->GetBitLockerInfo(index, info);
}

int CDataRecoveryScanDriver::GetFileInfoPara(void* rowData, unsigned long long& id, void*& item,
                                             tagCALLFUNCTIONPARA para, tagTreeListInfo views)
{
    return m_adapter ? m_adapter->GetFileInfoPara(rowData, id, item, para, views) : -1;
}

int CDataRecoveryScanDriver::PrePareForPreview(int row, tagCALLFUNCTIONPARA para, tagTreeListInfo views,
                                               unsigned char*& data, int& kind, int& length, void* stop, void* context)
{
    return m_adapter ? m_adapter->PrePareForPreview(row, para, views, data, kind, length, stop, context) : -1;
}

int CDataRecoveryScanDriver::InitPreView(int row, tagCALLFUNCTIONPARA para, tagTreeListInfo views)
{
    return m_adapter ? m_adapter->InitPreView(row, para, views) : -1;
}

int CDataRecoveryScanDriver::FileInfoFdt2Std(tagSTD_FILEINFO* info, unsigned long long id)
{
    return m_adapter ? m_adapter->FileInfoFdt2Std(info, id) : -1;
}

int CDataRecoveryScanDriver::GetStdFileInfo(void* item, tagSTD_FILEINFO& info, E_TREE_TYPE type, tagTreeListInfo views)
{
    return m_adapter ? m_adapter->GetStdFileInfo(item, info, type, views) : -1;
}

bool CDataRecoveryScanDriver::SetClearQtIconFunc(bool (*clear)(void*), bool force)
{
    return m_adapter ? m_adapter->SetClearQtIconFunc(clear, force) : false;
}

bool CDataRecoveryScanDriver::SetQIconFromIndex(int code, void* icon, char* name, bool replace)
{
    return m_adapter ? m_adapter->SetQIconFromIndex(code, icon, name, replace) : false;
}

void* CDataRecoveryScanDriver::GetIconFromIndex(int code, void*& qtIcon, char* name)
{
    return m_adapter ? m_adapter->GetIconFromIndex(code, qtIcon, name) : nullptr;
}

IDRFileInfo* CDataRecoveryScanDriver::GetFileInfo(unsigned long long id)
{
    return m_adapter ? m_adapter->GetFileInfo(id) : nullptr;
}

// A non-logical index is a device slot. It is looked up in the device task's current listing,
// which can wait up to the listing bound while a refresh runs. Detach hands that reference to the
// caller. Logical indexes, such as the 0xFFFF that ChooseDrive passes, go to the adapter.
IDRDevice* CDataRecoveryScanDriver::GetDeviceFromIndex(int index, bool logical)
{
    if (!m_adapter) return nullptr;
    if (!logical) return DeviceOfSlot(index).Detach();
    return m_adapter->GetDeviceFromIndex(index, logical);
}
