// A recovery's destination as the engine judges it: whether the folder
// chosen, or the dated one to be made in it, can take files.
#pragma once

#include <memory>
#include <string>

namespace NORV {
class CDRRecoveryDestination;
}

// Why a chosen destination takes no file.
enum class eDestinationProblem { None, Missing, NotFolder, NotWritable, NotFullPath, CannotMake, NoAnswer };

// The last folder of a destination's path: the user's choice, or the
// recovery's own (its dated folder), always made new by it: whatever stands
// at its name (another user's folder, a link) is passed over for "name(1)"...
enum class eExportFolder { Chosen, Own };

class CExportDestination {
public:
    // Nothing is made yet.
    explicit CExportDestination(const std::string& folder, eExportFolder last = eExportFolder::Chosen);
    ~CExportDestination();
    CExportDestination(const CExportDestination&) = delete;
    CExportDestination& operator=(const CExportDestination&) = delete;

    eDestinationProblem Problem() const;
    // Whether the folder's path answers within seconds: a mount whose
    // file-system daemon stopped holds every look at a path in it, opening
    // this destination's first, for as long as the daemon is stopped. The
    // path is walked with its links (one into such a mount included), each
    // step and each mount it enters looked at on a thread of its own,
    // before any other look.
    static bool Answers(const std::string& folder);

private:
    std::unique_ptr<NORV::CDRRecoveryDestination> m_destination;
};
