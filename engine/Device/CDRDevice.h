// The device object. Its partition list, store and file handle are filled by
// the open task before the device is handed out; the lost-partition list is
// written by the search thread and read by others under its own lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Common/CDRInformation.h"
#include "Common/CDRRefPtr.h"
#include "Common/CDRReference.h"
#include "Device/IDRDevice.h"
#include "diskarb/IDiskCatalog.h"

namespace NORV {

class CDRDevice;

// Starts the lost-partition search of a device: a running task with one
// reference for the caller of ScanPartition, or null with the reason
// recorded. The task holds the device and calls ForgetSearchTask before it goes.
using ScanPartitionTaskFactory = IDRTaskCtrl* (*)(CDRDevice* device, ScanPartitionCallback callback, void* userData);
// InstallEngine installs the lost-partition search here; until then
// ScanPartition answers null.
void SetScanPartitionTaskFactory(ScanPartitionTaskFactory factory);
ScanPartitionTaskFactory GetScanPartitionTaskFactory();

class CDRDevice : public IDRDevice, public CDRReference, public CDRInformation {
public:
    // A whole disk is looked up in the catalogs the source gives (by its open
    // and by its file handle when it opens again); without a source, in the
    // machine's own. A disk a listing found in the snapshot listedIn is
    // opened under its name there, as the disk it was listed as.
    CDRDevice(const char* path, eOpenMode mode, diskarb::DiskCatalogSource catalogs = {},
              std::shared_ptr<const diskarb::IDiskCatalog> listedIn = nullptr);
    ~CDRDevice() override;

    // "IDRReferenceInterface", "IDRUnknownInterface", "IDRDeviceInterface"
    // and "IDRInformationInterface" (the device's store).
    void* GetInterface(const char* name) override;

    IDRInformation* GetDeviceInfo() override { return this; }
    bool GetDeviceInfoStruct(tagDevice_Information* out) override;
    int GetPartitionCount() override;
    IDRInformation* GetPartitionByIndex(int index) override;
    IDRTaskCtrl* ScanPartition(ScanPartitionCallback callback, void* userData) override;
    void LockScanPartition() override;
    int GetScanPartitionCount() override;
    IDRInformation* GetScanPartitionByIndex(int index) override;
    void UnlockScanPartition() override;
    IDRFileHandle* GetFileHandle() override;
    void SetFileHandle(IDRUnknown* handle) override;
    bool IsSameDevice(IDRDevice* other) override;
    bool IsDeviceOffLine() override { return m_bOffLine.load(); }
    void DeviceOffLine(bool offline) override { m_bOffLine.store(offline); }
    bool SetDeviceId(long long id) override;
    IDRUnknown* GetCustomParserNode(long long position, int type, int group) override;
    void SetCustomParserNode(long long position, int type, int group, IDRUnknown* node) override;
    bool GetCustomParserNodeIndex(int index, long long& position, int& type, int& group) override;

    const char* GetDevicePathName() const { return m_strPath.c_str(); }
    eOpenMode GetOpenMode() const { return m_eOpenMode; }
    const diskarb::DiskCatalogSource& GetDiskCatalogs() const { return m_catalogs; }
    // The snapshot the device was listed from, handed over once to its open:
    // kept, it would hold the listing's images open.
    std::shared_ptr<const diskarb::IDiskCatalog> TakeListingCatalog();
    // The device takes the store over (no reference is added) after storing
    // its 432-byte partition record in it as the custom blob. False for null.
    bool AddPartitionInfo(IDRInformation* partition);
    bool AddScanPartitionInfo(IDRInformation* partition);
    // A search started by ScanPartition calls this before it goes.
    void ForgetSearchTask(IDRTaskCtrl* task);

private:
    // A listed store: released when it is reference-counted, deleted otherwise.
    struct StoreDisposer {
        void operator()(IDRInformation* store) const;
    };
    using StorePtr = std::unique_ptr<IDRInformation, StoreDisposer>;

    static void StorePartitionRecord(IDRInformation* partition);

    const eOpenMode m_eOpenMode;
    const diskarb::DiskCatalogSource m_catalogs;
    std::mutex m_listedInLock;
    std::shared_ptr<const diskarb::IDiskCatalog> m_listedIn;
    // The running search, not owned: the search holds the device, so the
    // device holding the search would keep both alive.
    std::mutex m_searchTaskLock;
    IDRTaskCtrl* m_searchTask = nullptr;
    std::string m_strPath;
    std::vector<StorePtr> m_partitions;
    void* m_pScanPartitionLock = nullptr;
    std::vector<StorePtr> m_scanPartitions;
    // Entries of earlier searches: pointers handed out stay valid until the
    // device goes.
    std::vector<StorePtr> m_retiredScanPartitions;
    CDRRefPtr<IDRFileHandle> m_fileHandle;
    std::atomic<bool> m_bOffLine{false};
    // Parsers on several scan threads may attach and look up containers.
    std::mutex m_parserNodeLock;
    std::map<uint64_t, CDRRefPtr<IDRUnknown>> m_parserNodes;
    std::vector<uint64_t> m_parserNodeKeys;  // in the order first set
};

}  // namespace NORV
