/*
 * Gives fast-scan tests their shared setup and readers. OpenVolumeScan builds a device over an
 * image file, a file system of the given type, an empty data manager, a hand-driven task and the
 * registered driver, in that order, because each later object takes the earlier ones. FiledTree
 * walks what a scan left in the data manager into a path-keyed map. FiledBytes reads a record's
 * stream. InsertListedRecords feeds a driver a mixed list and measures how much the found-files
 * count changed.
 */
#include "FastScanHarness.h"

#include <vector>

#include "FileSystemCommon/IDRFileStream.h"
#include "ImageFileDevice.h"
#include "Scaner/IDRFileSystemDrvMgr.h"

using namespace NORV;

CDRRefPtr<CHandTask> MakeHandTask(int state)
{
    CDRRefPtr<CHandTask> task = CDRRefPtr<CHandTask>::Adopt(new CHandTask());
    task->SetState(state);
    return task;
}

// The walk starts at the driver's file system index as the top folder.
std::map<std::string, tagFiledEntry> tagVolumeScan::Tree() { return FiledTree(*manager, driver->GetFileSystemIndex()); }

tagVolumeScan OpenVolumeScan(const std::string& image, FileSystemCreateFunc create, int type, uint64_t sectors,
                             int taskState)
{
    tagVolumeScan scan;
    scan.device = MakeImageFileDevice(image, 512);
    // Only the type, the device and the sector count are passed to the create function; every
    // other argument is zero or null.
    scan.fileSystem = CDRRefPtr<IDRFileSystem>::Adopt(
        create(static_cast<unsigned long long>(type), scan.device.Get(), nullptr, 0, sectors, 0, nullptr, 0));
    scan.manager = CDRRefPtr<IDRDataManager>::Adopt(CreateDataManager(scan.device.Get()));
    scan.task = MakeHandTask(taskState);
    scan.driver = CDRRefPtr<IDRFileSystemDrv>::Adopt(
        CreateFileSystemDrv(type, scan.fileSystem.Get(), scan.manager.Get(), scan.task.Get(), 0, 0));
    return scan;
}

std::string FiledName(IDRFileInfo& record)
{
    // Names are read into a 1024-byte buffer and cut at the first NUL.
    std::string name(1024, '\0');
    record.GetFileName(&name[0], static_cast<int>(name.size()));
    return name.substr(0, name.find('\0'));
}

namespace {

void Collect(IDRDataManager& manager, long long folder, const std::string& prefix,
             std::map<std::string, tagFiledEntry>& out, size_t maxEntries)
{
    // Files come before folders, and each loop stops at the first null child. The cap is checked
    // against the shared map, so it bounds the whole recursion.
    for (long long k = -1; out.size() < maxEntries; ++k) {
        CDRRefPtr<IDRFileInfo> file = CDRRefPtr<IDRFileInfo>::Adopt(manager.GetChildFile(folder, k));
        if (!file) break;
        // Two records with the same path keep only the later one.
        out[prefix + FiledName(*file)] = {file, file->GetIsFileDeleted() != 0};
    }
    for (long long k = -1; out.size() < maxEntries; ++k) {
        CDRRefPtr<IDRFileInfo> sub = CDRRefPtr<IDRFileInfo>::Adopt(manager.GetChildFolder(folder, k));
        if (!sub) break;
        const std::string path = prefix + FiledName(*sub) + "/";
        out[path] = {sub, sub->GetIsFileDeleted() != 0};
        // Recurses with the folder's file ID as the parent, and its path, which ends in a slash,
        // as the prefix.
        Collect(manager, static_cast<long long>(sub->GetFileID()), path, out, maxEntries);
    }
}

}  // namespace

std::map<std::string, tagFiledEntry> FiledTree(IDRDataManager& manager, long long top, size_t maxEntries)
{
    std::map<std::string, tagFiledEntry> out;
    Collect(manager, top, "", out, maxEntries);
    return out;
}

std::string FiledBytes(IDRFileSystem& fileSystem, IDRFileInfo& record)
{
    int selector = -1;
    CDRRefPtr<IDRFileStream> stream = CDRRefPtr<IDRFileStream>::Adopt(fileSystem.GetStream(&record, selector));
    const unsigned long long size = record.GetFileSize();
    // No stream, size zero, or a size over 64 MiB all give an empty string.
    if (!stream || size == 0 || size > (64u << 20)) return std::string();
    std::string bytes(static_cast<size_t>(size), '\0');
    // Any nonzero Read result is taken as failure and yields an empty string.
    if (stream->Read(0, &bytes[0], static_cast<unsigned int>(size)) != 0) return std::string();
    return bytes;
}

uint64_t InsertListedRecords(IDRFileSystemDrv& driver, CDRTaskCtrl& task, uint64_t parent)
{
    CDRRefPtr<IDRFileInfo> known = CDRRefPtr<IDRFileInfo>::Adopt(CreateFileInfo(kDRFileTypeFile));
    known->SetFileName("listed.txt", 10);
    CDRRefPtr<IDRFileInfo> lost = CDRRefPtr<IDRFileInfo>::Adopt(CreateFileInfo(kDRFileTypeFile));
    lost->SetFileName("stray.txt", 9);
    FILE_NODE_INFO inFolder{known.Get(), 900, parent};
    FILE_NODE_INFO elsewhere{lost.Get(), 901, 999};
    FILE_NODE_INFO empty{};
    // The null entry and the all-empty entry sit between two real records, so handling of bad
    // entries is exercised in the same call.
    FILE_NODE_INFO* list[] = {&inFolder, nullptr, &empty, &elsewhere};
    TASK_PROGRESS_INFO before{};
    task.GetProgress(&before);
    driver.InsertListFileInfo(list, 4);
    // A null list with a nonzero count also goes through the driver.
    driver.InsertListFileInfo(nullptr, 4);
    TASK_PROGRESS_INFO after{};
    task.GetProgress(&after);
    // The unsigned difference of result0 read before and after both calls.
    return after.result0 - before.result0;
}
