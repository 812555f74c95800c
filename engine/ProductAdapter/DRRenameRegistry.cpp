/*
 * Maps packed extension ids to rename-handler creators in one mutex-guarded map. InitRenameFile
 * fills it from a fixed table, GetRenameFunc looks ids up, and UnInitRenameFile empties it so that
 * a later InitRenameFile can fill it again.
 */
#include "ProductAdapter/DRRenameRegistry.h"

#include <mutex>
#include <string_view>
#include <unordered_map>

#include "DataRecoveryCommon/DRUtility.h"
#include "ProductAdapter/CComDocFileFormat.h"
#include "ProductAdapter/CJpgFileFormat.h"
#include "ProductAdapter/COfficeXRename.h"
#include "ProductAdapter/CPdfRename.h"
#include "ProductAdapter/CPngFileFormat.h"
#include "ProductAdapter/CTiffFileFormat.h"

namespace NORV {

namespace {

// Several extensions may share one creator, as jpg and jpeg do.
struct tagRenameRow {
    std::string_view extension;
    RenameFileCreate create;
};

// One row per extension that has a handler.
// clang-format off
const tagRenameRow kRenameRows[] = {
    {"jpg", CreateJpgRename},
    {"jpeg", CreateJpgRename},
    {"tiff", CreateTiffRename},
    {"tif", CreateTiffRename},
    {"doc", CreateComDocumentRename},
    {"dot", CreateComDocumentRename},
    {"ppt", CreateComDocumentRename},
    {"suo", CreateComDocumentRename},
    {"xls", CreateComDocumentRename},
    {"xla", CreateComDocumentRename},
    {"png", CreatePngRename},
    {"docx", CreateOfficeXRename},
    {"pptx", CreateOfficeXRename},
    {"xlsx", CreateOfficeXRename},
    {"pdf", CreatePdfRename},
};
// clang-format on

struct tagRenameRegistry {
    std::mutex lock;
    std::unordered_map<unsigned long long, RenameFileCreate> creators;
};

// A function-local static is built on first use, so registration works whatever order static
// objects are built in.
tagRenameRegistry& Registry()
{
    static tagRenameRegistry registry;
    return registry;
}

}  // namespace

void InitRenameFile()
{
    for (const tagRenameRow& row : kRenameRows) RegisterRenameFile(MakeFileTypeId(row.extension), row.create);
}

void RegisterRenameFile(unsigned long long id, RenameFileCreate create)
{
    tagRenameRegistry& registry = Registry();
    const std::lock_guard<std::mutex> hold(registry.lock);
    // emplace leaves an existing entry as it is, which is why a second InitRenameFile or a
    // repeated id changes nothing.
    registry.creators.emplace(id, create);
}

RenameFileCreate GetRenameFunc(unsigned long long id)
{
    tagRenameRegistry& registry = Registry();
    const std::lock_guard<std::mutex> hold(registry.lock);
    const auto found = registry.creators.find(id);
    // The creator is copied out while the lock is held; the caller runs it without the lock.
    return found == registry.creators.end() ? nullptr : found->second;
}

void UnInitRenameFile()
{
    tagRenameRegistry& registry = Registry();
    const std::lock_guard<std::mutex> hold(registry.lock);
    registry.creators.clear();
}

}  // namespace NORV
