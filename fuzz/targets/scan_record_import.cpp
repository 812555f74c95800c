// A saved scan record imported as the results page imports one, then every
// file of the imported results read from the device as the recovery reads
// it. The input holds the record (its length first) and the bytes of the
// disk it belongs to, which is offered as the one attached disk (an image
// in TMPDIR, which scripts/fuzz keeps in memory). The record is made to name
// that disk and its partitions, which the import compares with the attached
// disks, and sealed again, so that what lies behind those checks is reached.
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "AdapterTestBed.h"
#include "DeviceManager/CDRDeviceManager.h"
#include "FakeDiskCatalog.h"
#include "FuzzDevice.h"
#include "FuzzFile.h"
#include "FuzzInput.h"
#include "ProductAdapter/CDRScanRecordReader.h"
#include "ProductAdapter/CDRScanRecordWriter.h"
#include "ProductAdapter/DRScanRecordContent.h"
#include "ResultReads.h"
#include "ScanRecordSeal.h"
#include "Scaner/IDRScanner.h"
#include "productadaptermac/DREngineWiring.h"

using namespace NORV;

namespace {

// An adapter whose one disk is the image, listed; null when it is not listed in time.
CDRRefPtr<CDRProductAdapter> AdapterOfDisk(const std::string& image)
{
    const std::shared_ptr<CFakeDiskCatalog> catalog = CFakeDiskCatalog::Make({image});
    CDRRefPtr<CDRProductAdapter> adapter =
        CDRRefPtr<CDRProductAdapter>::Adopt(new CDRProductAdapter(new CDRDeviceManager(catalog->Source())));
    CDRRefPtr<IDRTaskCtrl>::Adopt(adapter->StartTask(nullptr, 0, kTaskDevice));
    for (int i = 0; i < 5000 && !adapter->GetDeviceTask().IsReady(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return adapter->GetDeviceTask().GetDeviceNum() > 0 ? adapter : nullptr;
}

// The record's bytes naming the adapter's disk; empty when they do not read as a record.
std::vector<uint8_t> RecordOfDisk(std::vector<uint8_t> bytes, CDRProductAdapter& adapter)
{
    SealScanRecord(bytes);
    tagScanRecord record;
    if (CDRScanRecordReader::Read(ByteSpan(bytes), record) != eScanRecordCheck::Ok) return {};
    const CDRRefPtr<IDRDevice> disk = CDRRefPtr<IDRDevice>::Adopt(adapter.GetDeviceFromIndex(0, false));
    if (!disk) return {};
    record.device = ScanRecordDevice(disk.Get());
    record.partitions = ScanRecordPartitions(disk.Get());
    return CDRScanRecordWriter::Encode(record);
}

void ReadImportedFiles(CDRProductAdapter& adapter)
{
    const CDRRefPtr<IDRScanner> scanner = CDRRefPtr<IDRScanner>::Adopt(adapter.GetCurScanner());
    const CDRRefPtr<IDRUnknown> object = CDRRefPtr<IDRUnknown>::Adopt(scanner ? scanner->GetDataInterface() : nullptr);
    auto* data = object ? static_cast<IDRDataManager*>(object->GetInterface(kIDRDataManagerInterface)) : nullptr;
    if (!data) return;
    ReadResultFiles(*data, [&adapter](IDRFileInfo& record) {
        return CDRRefPtr<IDRFileSystem>::Adopt(adapter.GetFileSystem(&record));
    });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool wired = (InstallEngine(), true);
    (void)wired;
    CFuzzInput input(data, size);
    std::vector<uint8_t> recordBytes = input.TakeBytes(input.TakeU32());
    const std::vector<uint8_t> diskBytes = input.TakeRest();
    const std::vector<uint8_t> disk = WholeSectors(diskBytes.data(), diskBytes.size());
    if (disk.empty()) return 0;
    const CFuzzFile image(disk.data(), disk.size(), "disk.img");
    const CDRRefPtr<CDRProductAdapter> adapter = AdapterOfDisk(image.Path());
    if (!adapter) return 0;
    const std::vector<uint8_t> record = RecordOfDisk(std::move(recordBytes), *adapter);
    if (record.empty()) return 0;
    const CFuzzFile saved(record.data(), record.size(), "scan.tvr");
    tagRecordingViews views;
    if (adapter->ImportScanRst(&views.pathTree, &views.fileTypeTree, &views.deletedTree, saved.Path().c_str(), nullptr,
                               nullptr) == 0) {
        ReadImportedFiles(*adapter);
    }
    FreeViewRecords(*adapter, views);
    return 0;
}
