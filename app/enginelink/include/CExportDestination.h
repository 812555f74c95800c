// A recovery's destination as the engine judges it, opened once: the folder
// the single-file copy makes is made below the folder judged, with the
// rights the destination makes files with.
#pragma once

#include <memory>
#include <string>

class CExportFileThread;
class QObject;
struct tagSTD_FILEINFO;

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
    // Whether the mount the folder's path lies in answers within seconds:
    // one whose file-system daemon stopped holds every look at a path in it,
    // opening this destination's first, for as long as the daemon is stopped.
    // Asked of the mount alone, on a thread of its own, before any other look.
    static bool Answers(const std::string& folder);
    // The single-file copy of the record into the folder, which is made once
    // the destination is found off the scanned drive (onScannedDrive is set
    // when it lies there); not started. The copy takes the destination over:
    // nothing else is asked of this one afterwards.
    CExportFileThread* MakeCopy(QObject* parent, const tagSTD_FILEINFO* record, bool& onScannedDrive);
    // After MakeCopy, the path of the folder it made ("/" ended); empty when
    // it made none.
    const std::string& FolderMade() const { return m_folderMade; }

private:
    std::unique_ptr<NORV::CDRRecoveryDestination> m_destination;
    std::string m_folderMade;
};
