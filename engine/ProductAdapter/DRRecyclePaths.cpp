/*
 * Splits former recycle-bin paths into names: the last name and extension of a path, the
 * per-folder components of a path, and the sort order of paths.
 */
#include "ProductAdapter/DRRecyclePaths.h"

#include <cctype>

namespace NORV {

void GetNameFromFilePath(const std::string& path, std::string& name, std::string& extension)
{
    const size_t slash = path.rfind('\\');
    name = slash == std::string::npos ? std::string() : path.substr(slash + 1);
    const size_t dot = name.rfind('.');
    // For "C:\a\b.tar.gz" the name is "b.tar.gz" and the extension "gz"; a leading dot, as in
    // ".cfg", makes the rest of the name the extension.
    extension = dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

int AddRecyclebinFolderNodes(std::vector<RECYCLE_FDT_FILEINFO>& nodes, const std::string& path)
{
    constexpr size_t kDriveChars = 3;
    // At least one byte must follow "C:\", so "C:\" alone is refused.
    if (path.size() < kDriveChars + 1 || !std::isalpha(static_cast<unsigned char>(path[0])) || path[1] != ':' ||
        path[2] != '\\')
        return -1;
    // Collected apart so that a refused path leaves nodes unchanged.
    std::vector<RECYCLE_FDT_FILEINFO> found;
    size_t start = kDriveChars;
    // Runs to one past the last byte; "C:\Users\me\a.jpg" yields "Users", "me" and "a.jpg", with
    // only name set in each.
    while (start <= path.size()) {
        size_t end = path.find('\\', start);
        if (end == std::string::npos) end = path.size();
        if (end > start) {
            RECYCLE_FDT_FILEINFO node;
            node.name = path.substr(start, end - start);
            found.push_back(std::move(node));
        }
        start = end + 1;
    }
    if (found.empty()) return -1;
    nodes.insert(nodes.end(), found.begin(), found.end());
    return 0;
}

void ClearRecyclebinFolderNodes(std::vector<RECYCLE_FDT_FILEINFO>& nodes) { nodes.clear(); }

bool CompareFuncRecycleBin(const PATH_FDT_FILEINFO& a, const PATH_FDT_FILEINFO& b)
{
    // Byte order with a shorter prefix first is the string order of std::string.
    return a.path < b.path;
}

}  // namespace NORV
