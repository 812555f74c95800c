#include "SingleFileCopy.h"

#include <vector>

#include "DataRecoveryCommon/IDRTaskCtrl.h"
#include "ProductAdapter/DRPageRecords.h"
#include "ProductAdapter/DRTreeListRecords.h"
#include "RecoveryRun.h"
#include "productadaptermac/CDataRecoveryScanDriver.h"

namespace {

// A single file of a small test volume is copied in well under this.
constexpr unsigned kCopyWithinMs = 120000;

}  // namespace

tagSingleCopy CopySingle(NORV::CDRProductAdapter& adapter, unsigned long long id, const std::string& folder)
{
    tagSingleCopy single;
    CRecoveryRun run(1);
    // As the preview's copy asks for it: through the scan driver's start of
    // one file, into a folder of the recovery's own.
    run.progress.ownFolder = true;
    adapter.AddRef();  // the driver's own reference, let go with it
    CDataRecoveryScanDriver driver(&adapter);
    std::string path = folder + "/";
    tagCALLFUNCTIONPARA selection;
    selection.word = kTreePath << 2;
    tagTreeListInfo views;
    tagSTD_FILEINFO file;
    file.fileId = id;
    if (!driver.StartRecoverFile(&path[0], &selection, &run.progress, &views, file)) return single;
    const auto task = NORV::CDRRefPtr<NORV::IDRTaskCtrl>::Adopt(adapter.GetTask(NORV::kTaskRecover));
    if (!task || !task->Wait(kCopyWithinMs)) return single;
    const std::vector<tagRecoveryOutcome> outcomes = run.Outcomes();
    if (outcomes.empty()) return single;
    single.outcome = outcomes.front().outcome;
    const std::map<std::string, std::string> files = FilesBelow(run.progress.GetFolderMade());
    single.kept = !files.empty();
    if (single.kept) single.bytes = files.begin()->second;
    return single;
}
