/*
 * Judges a chosen export folder once, while the object is built, and keeps the verdict in
 * m_problem. The path must first resolve through mounts that answer. The recovery destination is
 * then built and asked for its problem inside a bounded call, and the engine's problem is
 * translated into the page's own enum.
 */
#include "CExportDestination.h"

#include <optional>

#include "ProductAdapter/CDRRecoveryDestination.h"
#include "blockio/BoundedCall.h"
#include "blockio/CallUnderWay.h"
#include "diskarb/AnswerBound.h"
#include "diskarb/PathWalk.h"

namespace {

eDestinationProblem Told(NORV::eDestinationProblem problem)
{
    switch (problem) {
    case NORV::eDestinationProblem::kNone: return eDestinationProblem::None;
    case NORV::eDestinationProblem::kMissing: return eDestinationProblem::Missing;
    case NORV::eDestinationProblem::kNotFolder: return eDestinationProblem::NotFolder;
    case NORV::eDestinationProblem::kNotWritable: return eDestinationProblem::NotWritable;
    case NORV::eDestinationProblem::kNotFullPath: return eDestinationProblem::NotFullPath;
    case NORV::eDestinationProblem::kCannotMake: return eDestinationProblem::CannotMake;
    }
    // A value outside the listed ones reads as Missing.
    return eDestinationProblem::Missing;
}

// The destination opens every folder of the path as the recovery would:
// made, judged and closed on a thread the caller does not wait on past the
// bound, which owns all it uses.
eDestinationProblem Judged(const std::string& folder, eExportFolder last)
{
    if (!diskarb::ResolveAnswering(folder)) return eDestinationProblem::NoAnswer;
    const NORV::eLastFolder own = last == eExportFolder::Own ? NORV::eLastFolder::kOwn : NORV::eLastFolder::kChosen;
    const blockio::BoundedCall look(std::string(), "dest-look");
    const std::optional<NORV::eDestinationProblem> found = look.Find<NORV::eDestinationProblem>(
        [folder, own] {
            const blockio::CallUnderWay underWay;
            return std::optional<NORV::eDestinationProblem>(NORV::CDRRecoveryDestination(folder, own).Problem());
        },
        diskarb::AnswerBound());
    // An empty result reads as NoAnswer, the same as a path that did not resolve.
    return found ? Told(*found) : eDestinationProblem::NoAnswer;
}

}  // namespace

CExportDestination::CExportDestination(const std::string& folder, eExportFolder last) : m_problem(Judged(folder, last))
{
}
