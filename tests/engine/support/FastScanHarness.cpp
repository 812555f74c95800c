#include "FastScanHarness.h"

#include <vector>

#include "FileSystemCommon/IDRFileStream.h"

using namespace NORV;

CDRRefPtr<CHandTask> MakeHandTask(int state)
{
    CDRRefPtr<CHandTask> task = CDRRefPtr<CHandTask>::Adopt(new CHandTask());
    task->SetState(state);
    return task;
}

std::string FiledName(IDRFileInfo& record)
{
    std::string name(1024, '\0');
    record.GetFileName(&name[0], static_cast<int>(name.size()));
    return name.substr(0, name.find('\0'));
}

namespace {

void Collect(IDRDataManager& manager, long long folder, const std::string& prefix,
             std::map<std::string, tagFiledEntry>& out, size_t maxEntries)
{
    for (long long k = -1; out.size() < maxEntries; ++k) {
        CDRRefPtr<IDRFileInfo> file = CDRRefPtr<IDRFileInfo>::Adopt(manager.GetChildFile(folder, k));
        if (!file) break;
        out[prefix + FiledName(*file)] = {file, file->GetIsFileDeleted() != 0};
    }
    for (long long k = -1; out.size() < maxEntries; ++k) {
        CDRRefPtr<IDRFileInfo> sub = CDRRefPtr<IDRFileInfo>::Adopt(manager.GetChildFolder(folder, k));
        if (!sub) break;
        const std::string path = prefix + FiledName(*sub) + "/";
        out[path] = {sub, sub->GetIsFileDeleted() != 0};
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
    if (!stream || size == 0 || size > (64u << 20)) return std::string();
    std::string bytes(static_cast<size_t>(size), '\0');
    if (stream->Read(0, &bytes[0], static_cast<unsigned int>(size)) != 0) return std::string();
    return bytes;
}
