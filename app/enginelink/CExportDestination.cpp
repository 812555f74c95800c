#include "CExportDestination.h"

#include "CExportFileThread.h"
#include "ExportFolder.h"
#include "ProductAdapter/CDRRecoveryDestination.h"
#include "diskarb/BoundedStat.h"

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

bool CExportDestination::Answers(const std::string& folder) { return diskarb::PathMountAnswersWithin(folder); }

CExportFileThread* CExportDestination::MakeCopy(QObject* parent, const tagSTD_FILEINFO* record, bool& onScannedDrive)
{
    NORV::CDRUniqueFd folder = MakeExportFolder(*m_destination, onScannedDrive);
    if (folder.Valid()) m_folderMade = m_destination->Root();
    auto* copy = new CExportFileThread(parent, std::move(folder), m_destination->Rights(), record);
    copy->TakeDestination(std::move(m_destination));
    return copy;
}
