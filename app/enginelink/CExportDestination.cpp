#include "CExportDestination.h"

#include "ProductAdapter/CDRRecoveryDestination.h"
#include "diskarb/PathWalk.h"

CExportDestination::CExportDestination(const std::string& folder, eExportFolder last)
    : m_destination(std::make_unique<NORV::CDRRecoveryDestination>(
          folder, last == eExportFolder::Own ? NORV::eLastFolder::kOwn : NORV::eLastFolder::kChosen))
{
}

CExportDestination::~CExportDestination() = default;

eDestinationProblem CExportDestination::Problem() const
{
    switch (m_destination->Problem()) {
    case NORV::eDestinationProblem::kNone: return eDestinationProblem::None;
    case NORV::eDestinationProblem::kMissing: return eDestinationProblem::Missing;
    case NORV::eDestinationProblem::kNotFolder: return eDestinationProblem::NotFolder;
    case NORV::eDestinationProblem::kNotWritable: return eDestinationProblem::NotWritable;
    case NORV::eDestinationProblem::kNotFullPath: return eDestinationProblem::NotFullPath;
    case NORV::eDestinationProblem::kCannotMake: return eDestinationProblem::CannotMake;
    }
    return eDestinationProblem::Missing;
}

bool CExportDestination::Answers(const std::string& folder) { return diskarb::ResolveAnswering(folder).has_value(); }
