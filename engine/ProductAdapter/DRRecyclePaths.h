// Former paths of recycled items and the records that carry them while the
// recycle-bin folders are rebuilt into a tree of former folders.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace NORV {

inline constexpr int64_t kRecycleNoId = -1;

// One recycled item with its former path.
struct PATH_FDT_FILEINFO {
    std::string path;            // UTF-8, "C:\Users\me\a.jpg"
    int64_t id = kRecycleNoId;   // the recycled item
    std::string name;            // the part after the last "\"
    void* folderItem = nullptr;  // tree item of a recycled folder; null for files
};

// One component of a former path on its way into the tree.
struct RECYCLE_FDT_FILEINFO {
    void* item = nullptr;        // its tree item, once inserted
    void* folderItem = nullptr;  // the recycled folder, for the last component of a folder
    int32_t counter = 0;
    int64_t id = kRecycleNoId;  // the recycled item; none for the folders along the path
    std::string name;
};

// name = the part of path after its last "\" (empty without one),
// extension = the part of that name after its last "." (empty without one).
void GetNameFromFilePath(const std::string& path, std::string& name, std::string& extension);

// Appends one component per "\"-separated name of a path that begins with a
// drive letter, ":" and "\"; 0, or -1 (nothing appended) for any other path
// or one without a name after the drive. Empty names (doubled "\") are skipped.
int AddRecyclebinFolderNodes(std::vector<RECYCLE_FDT_FILEINFO>& nodes, const std::string& path);
void ClearRecyclebinFolderNodes(std::vector<RECYCLE_FDT_FILEINFO>& nodes);

// Order of the former paths: ascending bytes, a path before every longer
// path that begins with it.
bool CompareFuncRecycleBin(const PATH_FDT_FILEINFO& a, const PATH_FDT_FILEINFO& b);

}  // namespace NORV
