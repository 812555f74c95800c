#include "ExportFolder.h"

#include <memory>
#include <utility>

#include "Common/CDRDeviceCall.h"
#include "EngineResultCalls.h"
#include "ProductAdapter/CDRRecoveryDestination.h"
#include "VelmoraBasedFile.h"
#include "VelmoraBasedString.h"
#include "VelmoraDateTime.h"

namespace {

// Makes the missing folders on a thread of its own: the window's thread
// never waits on a destination that takes no writes (a frozen file system).
// One that does not answer is left making them and made nothing here.
bool MakeMissingAnswering(NORV::CDRRecoveryDestination& destination)
{
    auto held = std::make_shared<NORV::CDRRecoveryDestination>(std::move(destination));
    auto made = std::make_shared<bool>(false);
    if (!NORV::CDRDeviceCall::RunAnswering([held, made] { *made = held->MakeMissing(); })) return false;
    destination = std::move(*held);
    return *made;
}

}  // namespace

std::string DatedFolderText(const std::string& destination, const VelmoraBased::VelmoraDateTime& now)
{
    const std::string stamp = VelmoraBased::str_replace(now.ToYYYY_MM_DD_HHMMSS().c_str(), ":", ".");
    return VelmoraBased::velmora_include_path_backslash(destination.c_str()) + stamp + "/";
}

NORV::CDRUniqueFd MakeExportFolder(NORV::CDRRecoveryDestination& destination, bool& onScannedDrive)
{
    onScannedDrive = false;
    if (!destination.Reached()) return NORV::CDRUniqueFd();
    std::string nearest = destination.NearestPath();
    int same = 1;
    long long kind = -1;
    EngineLink::CompareSavePath(&nearest[0], nullptr, same, kind);
    // A scanned drive that went leaves nothing to copy, and no folder to blame.
    if (EngineLink::IsSourceGoneAnswer(same)) return NORV::CDRUniqueFd();
    onScannedDrive = same != 0;
    if (onScannedDrive || !MakeMissingAnswering(destination)) return NORV::CDRUniqueFd();
    return destination.OpenFolder(std::string());
}
