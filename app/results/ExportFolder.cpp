#include "ExportFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "VelmoraBasedFile.h"
#include "VelmoraBasedString.h"
#include "VelmoraDateTime.h"

namespace {

constexpr mode_t kFolderMode = 0755;

// The existing folder `name` in parent, or the one made there. Above the
// first missing folder the path is the user's own choice and links are
// followed; below it nothing but the folders made here is entered.
NORV::CDRUniqueFd EnterOrMake(int parent, const std::string& name, bool& making)
{
    if (!making) {
        NORV::CDRUniqueFd existing(openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (existing.Valid() || errno != ENOENT) return existing;
        making = true;
    }
    const bool made = mkdirat(parent, name.c_str(), kFolderMode) == 0;
    if (!made && errno != EEXIST) return NORV::CDRUniqueFd();
    NORV::CDRUniqueFd folder(openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (made && folder.Valid()) NORV::HandToInvokingUser(folder.Get());
    return folder;
}

}  // namespace

std::string DatedFolderText(const std::string& destination, const VelmoraBased::VelmoraDateTime& now)
{
    const std::string stamp = VelmoraBased::str_replace(now.ToYYYY_MM_DD_HHMMSS().c_str(), ":", ".");
    return VelmoraBased::velmora_include_path_backslash(destination.c_str()) + stamp + "/";
}

NORV::CDRUniqueFd MakeExportFolder(const std::string& folder)
{
    if (folder.empty() || folder[0] != '/') return NORV::CDRUniqueFd();
    std::vector<std::string> names;
    size_t start = 0;
    while (start < folder.size()) {
        size_t slash = folder.find('/', start);
        if (slash == std::string::npos) slash = folder.size();
        std::string name = folder.substr(start, slash - start);
        start = slash + 1;
        // Checked before anything is made: a refused path leaves no folder behind.
        if (name == "." || name == "..") return NORV::CDRUniqueFd();
        if (!name.empty()) names.push_back(std::move(name));
    }
    NORV::CDRUniqueFd current(open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    bool making = false;
    for (size_t i = 0; i < names.size() && current.Valid(); ++i) current = EnterOrMake(current.Get(), names[i], making);
    return current;
}
