#include "CExportDestination.h"

#include "CExportFileThread.h"
#include "ExportFolder.h"
#include "ProductAdapter/CDRRecoveryDestination.h"

CExportDestination::CExportDestination(const std::string& folder)
    : m_destination(std::make_unique<NORV::CDRRecoveryDestination>(folder))
{
}

CExportDestination::~CExportDestination() = default;

DestinationProblem CExportDestination::Problem() const
{
    switch (m_destination->Problem()) {
    case NORV::eDestinationProblem::kNone: return DestinationProblem::kNone;
    case NORV::eDestinationProblem::kMissing: return DestinationProblem::kMissing;
    case NORV::eDestinationProblem::kNotFolder: return DestinationProblem::kNotFolder;
    case NORV::eDestinationProblem::kNotWritable: return DestinationProblem::kNotWritable;
    case NORV::eDestinationProblem::kNotFullPath: return DestinationProblem::kNotFullPath;
    case NORV::eDestinationProblem::kCannotMake: return DestinationProblem::kCannotMake;
    }
    return DestinationProblem::kMissing;
}

CExportFileThread* CExportDestination::MakeCopy(QObject* parent, const tagSTD_FILEINFO* record, bool& onScannedDrive)
{
    auto* copy = new CExportFileThread(parent, MakeExportFolder(*m_destination, onScannedDrive),
                                       m_destination->Rights(), record);
    copy->TakeDestination(std::move(m_destination));
    return copy;
}
