// A settings file that exists but did not load must outlive the store: a save
// would otherwise replace the user's settings with what little the store
// holds. The file is moved aside (see KeepAside) before the first save, and
// both steps are logged on the standard error stream.
#pragma once

#include <string>

namespace SettingCore {

class CLoadFailure {
public:
    // After a load: a file that holds settings and did not load is noted.
    void Note(const std::string& path, bool loaded);
    // Before a save: true when nothing noted stands in the way; false when
    // the noted file could not be moved aside, and the save must not go on.
    bool ClearWay(const std::string& path);

private:
    bool m_pending = false;
};

}  // namespace SettingCore
