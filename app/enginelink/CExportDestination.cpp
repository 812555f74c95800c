#include "CExportDestination.h"

#include "CExportFileThread.h"
#include "ExportFolder.h"
#include "ProductAdapter/CDRRecoveryDestination.h"

CExportDestination::CExportDestination(const std::string& folder)
    : m_destination(std::make_unique<NORV::CDRRecoveryDestination>(folder))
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

CExportFileThread* CExportDestination::MakeCopy(QObject* parent, const tagSTD_FILEINFO* record, bool& onScannedDrive)
{
    auto* copy = new CExportFileThread(parent, MakeExportFolder(*m_destination, onScannedDrive),
                                       m_destination->Rights(), record);
    copy->TakeDestination(std::move(m_destination));
    return copy;
}
