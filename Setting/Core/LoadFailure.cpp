/*
 * Records a settings load that failed on a non-empty regular file and clears it before the next
 * save. Note sets the pending flag. ClearWay later moves the file aside through KeepAside and logs
 * each step on standard error.
 */
#include "LoadFailure.h"

#include <cstdio>

#include "SettingsFile.h"

namespace SettingCore {
namespace {

void Log(const std::string& line) { std::fprintf(stderr, "settings: %s\n", line.c_str()); }

}  // namespace

void CLoadFailure::Note(const std::string& path, bool loaded)
{
    // A missing, empty or non-regular file holds nothing that a save could destroy, so nothing is
    // noted.
    if (loaded || !HoldsSettings(path)) return;
    m_pending = true;
    Log("\"" + path + "\" could not be read; it is moved aside before the next save");
}

bool CLoadFailure::ClearWay(const std::string& path)
{
    // Nothing to keep any more when the file went meanwhile.
    if (!m_pending || !HoldsSettings(path)) {
        m_pending = false;
        return true;
    }
    // KeepAside renames the file and returns the new name, or an empty string when no free name
    // was found or the rename failed.
    std::string aside = KeepAside(path);
    if (aside.empty()) {
        Log("\"" + path + "\" could not be moved aside; it is not saved over");
        // The flag stays set, so the next save tries again to move the file aside.
        return false;
    }
    m_pending = false;
    Log("\"" + path + "\" is kept as \"" + aside + "\"");
    return true;
}

}  // namespace SettingCore
