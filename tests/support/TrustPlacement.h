// Where a file under the trust check stands: its mode, its folder's mode, and
// whether root has handed the file or the folder to "nobody". One per row of
// the trust tables of the telemetry library, its program and the log
// server's settings file.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "ScopedUserRights.h"

struct tagPlacement {
    mode_t fileMode;
    mode_t folderMode;
    bool fileToNobody;
    bool folderToNobody;

    // Only root hands files over; such rows are left out otherwise.
    bool Possible() const { return (!fileToNobody && !folderToNobody) || geteuid() == 0; }
    // Gives file and the folder it is in their modes and owners.
    bool ApplyTo(const std::string& file) const
    {
        const std::string folder = std::filesystem::path(file).parent_path().string();
        return chmod(file.c_str(), fileMode) == 0 && chmod(folder.c_str(), folderMode) == 0 &&
               (!fileToNobody || chown(file.c_str(), CScopedUserRights::NobodyId(), 0) == 0) &&
               (!folderToNobody || chown(folder.c_str(), CScopedUserRights::NobodyId(), 0) == 0);
    }
};
