// A recovery's destination as the engine judges it: whether the folder
// chosen, or the dated one to be made in it, can take files.
#pragma once

#include <string>

// Why a chosen destination takes no file.
enum class eDestinationProblem { None, Missing, NotFolder, NotWritable, NotFullPath, CannotMake, NoAnswer };

// The last folder of a destination's path: the user's choice, or the
// recovery's own (its dated folder), always made new by it: whatever stands
// at its name (another user's folder, a link) is passed over for "name(1)"...
enum class eExportFolder { Chosen, Own };

class CExportDestination {
public:
    // Judged at once; nothing is made. A mount whose file-system daemon
    // stopped holds every look at a path in it for as long as the daemon is
    // stopped: the path is first walked with its links (one into such a
    // mount included), each step and each mount it enters looked at on a
    // thread of its own, and then judged on a thread of its own, each
    // waited for seconds at most.
    explicit CExportDestination(const std::string& folder, eExportFolder last = eExportFolder::Chosen);

    // NoAnswer when a look did not come back in time.
    eDestinationProblem Problem() const { return m_problem; }

private:
    eDestinationProblem m_problem;
};
