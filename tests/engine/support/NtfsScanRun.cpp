/*
 * Drives the NTFS fast scan from a test and reads back what it filed. MakeNtfsScan creates the
 * file system, the data manager, an idle task and then the driver. A missing file system or data
 * manager stops it before the driver, leaving that pointer null. RunNtfsFastScan then calls
 * StartScan and Rebuild and keeps their results. Items walks the data manager's tree from the
 * driver's file system index into a map keyed by path, and Data reads one item's bytes through the
 * file system's stream.
 */
#include "NtfsScanRun.h"

#include <functional>
#include <vector>

#include "FileSystem/CDRFileSystemNtfs.h"
#include "FileSystemCommon/IDRFileStream.h"
#include "Scaner/DRFileSystemDrvEntries.h"

using namespace NORV;

namespace {

std::string NameOf(IDRFileInfo& record)
{
    // One byte is held back for the terminator. Any nonzero result from GetFileName names the item
    // "<name>".
    std::vector<char> name(4096, 0);
    return record.GetFileName(name.data(), static_cast<int>(name.size()) - 1) == 0 ? std::string(name.data())
                                                                                   : std::string("<name>");
}

}  // namespace

std::map<std::string, tagScannedItem> ItemsBelow(IDRDataManager& dataManager, long long root)
{
    std::map<std::string, tagScannedItem> items;
    std::function<void(long long, const std::string&)> walk = [&](long long parent, const std::string& path) {
        // Folders are listed first (kind 0), then files. Each child is fetched by passing the
        // previous index, starting at -1, until a null child ends that kind.
        for (int kind = 0; kind < 2; ++kind) {
            for (long long previous = -1;; ++previous) {
                CDRRefPtr<IDRFileInfo> child =
                    CDRRefPtr<IDRFileInfo>::Adopt(kind == 0 ? dataManager.GetChildFolder(parent, previous)
                                                            : dataManager.GetChildFile(parent, previous));
                if (!child) break;
                std::string childPath = path + "/" + NameOf(*child);
                if (items.count(childPath)) childPath += " #2";
                tagScannedItem& item = items[childPath];
                item.id = static_cast<long long>(child->GetFileID());
                item.folder = child->IsFolder() == 1;
                item.deleted = child->GetIsFileDeleted() != 0;
                item.unknownName = child->IsUnknownName() != 0;
                item.size = child->GetFileSize();
                item.record = child;
                // A tree filed with a loop must still end here.
                if (item.folder && item.id != parent && childPath.size() < 4096) walk(item.id, childPath);
            }
        }
    };
    // A negative root yields an empty map.
    if (root >= 0) walk(root, "");
    return items;
}

std::map<std::string, tagScannedItem> tagNtfsScanRun::Items() const
{
    // Without a driver or a data manager there is no tree to read, so the map is empty.
    if (!driver || !dataManager) return {};
    return ItemsBelow(*dataManager, driver->GetFileSystemIndex());
}

std::string tagNtfsScanRun::Data(const tagScannedItem& item) const
{
    int selector = -1;
    CDRRefPtr<IDRFileStream> stream =
        CDRRefPtr<IDRFileStream>::Adopt(fileSystem->GetStream(item.record.Get(), selector));
    if (!stream) return "<no stream>";
    // The buffer is sized from the stream. An empty stream returns an empty string without calling
    // Read, and any nonzero Read result counts as a failure.
    std::string bytes(static_cast<size_t>(stream->GetSize()), '\0');
    if (!bytes.empty() && stream->Read(0, &bytes[0], static_cast<unsigned>(bytes.size())) != 0) return "<read failed>";
    return bytes;
}

tagNtfsScanRun MakeNtfsScan(CDRRefPtr<IDRDevice> device, uint64_t sectors)
{
    tagNtfsScanRun run;
    run.device = device;
    if (!device) return run;
    run.fileSystem = CDRRefPtr<IDRFileSystem>::Adopt(
        CreateFileSystemNtfs(kFileSystemNtfs, device.Get(), nullptr, 0, sectors, 0, nullptr, 0));
    run.dataManager = CDRRefPtr<IDRDataManager>::Adopt(CreateDataManager(device.Get()));
    // The task is created even when the file system failed; only the driver needs it.
    run.task = CDRRefPtr<CDRTaskCtrl>::Adopt(new CIdleScanTask);
    if (!run.fileSystem || !run.dataManager) return run;
    run.driver = CDRRefPtr<IDRFileSystemDrv>::Adopt(
        CreateFileSystemDrvNtfs(run.fileSystem.Get(), run.dataManager.Get(), run.task.Get()));
    return run;
}

tagNtfsScanRun RunNtfsFastScan(CDRRefPtr<IDRDevice> device, uint64_t sectors)
{
    tagNtfsScanRun run = MakeNtfsScan(std::move(device), sectors);
    if (!run.driver) return run;
    // Without a driver, startScan and rebuild keep their -2 defaults, so a test can tell that the
    // scan never ran from a scan that returned a result.
    run.startScan = run.driver->StartScan();
    run.rebuild = run.driver->Rebuild();
    return run;
}
