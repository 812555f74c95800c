#include "SingleFileCopy.h"

#include <vector>

#include "ProductAdapter/DRTreeListRecords.h"
#include "RecoveryRun.h"

tagSingleCopy CopySingle(NORV::CDRProductAdapter& adapter, unsigned long long id, const std::string& folder)
{
    tagSingleCopy single;
    CRecoveryRun run(1);
    if (!run.Run(adapter, folder + "/", kTreePath << 2, tagTreeListInfo(), 1, id)) return single;
    const std::vector<tagRecoveryOutcome> outcomes = run.Outcomes();
    if (outcomes.empty()) return single;
    single.outcome = outcomes.front().outcome;
    const std::map<std::string, std::string> files = FilesBelow(folder);
    single.kept = !files.empty();
    if (single.kept) single.bytes = files.begin()->second;
    return single;
}
