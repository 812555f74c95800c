#include "EngineOutcomes.h"

#include "ProductAdapter/DRRecoverRecords.h"

eOutcome EngineOutcome(int32_t result)
{
    switch (result) {
    case NORV::kOutcomeSuccess: return eOutcome::Success;
    case NORV::kOutcomeDamaged: return eOutcome::Damaged;
    case NORV::kOutcomeHeadZeroed: return eOutcome::HeadZeroed;
    case NORV::kOutcomeDestinationFull: return eOutcome::DestinationFull;
    case NORV::kOutcomeDestinationLost: return eOutcome::DestinationLost;
    case NORV::kOutcomeSourceChanged: return eOutcome::SourceChanged;
    case NORV::kOutcomeUnreadable: return eOutcome::Unreadable;
    case NORV::kOutcomeOnScannedDrive: return eOutcome::OnScannedDrive;
    case NORV::kOutcomeSourceLost: return eOutcome::SourceLost;
    case NORV::kOutcomeDataZeroed: return eOutcome::DataZeroed;
    default: return eOutcome::Failed;
    }
}
