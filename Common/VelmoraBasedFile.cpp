/*
 * Gives the interface-side library its path and folder calls over POSIX. A listing is an opaque
 * velmora_find_data that owns an open DIR. velmora_find_first opens it and already holds the first
 * match, and velmora_find_next moves on. The path and folder calls read the current entry, and
 * velmora_find_close frees it and closes the folder. The recursive walkers keep that handle in a
 * unique_ptr, so the folder closes on every way out. Null or empty paths give false, 0 or empty,
 * except where VELMORA_CHECK stops the program.
 */
#include "VelmoraBasedFile.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "Core/PathText.h"
#include "VelmoraBasedCheck.h"
#include "VelmoraBasedString.h"

namespace VelmoraBased {

struct velmora_find_data {
    ~velmora_find_data()
    {
        if (dir) closedir(dir);
    }
    DIR* dir = nullptr;
    std::string folder;  // ends with "/"
    std::string pattern;
    std::string name;
    // The d_type of the current entry. DT_UNKNOWN makes velmora_find_is_folder ask lstat instead.
    unsigned char type = DT_UNKNOWN;
};

namespace {

using FindOwner = std::unique_ptr<velmora_find_data, void (*)(velmora_find_data*)>;

// Every entry of folder. The owner is empty when the folder cannot be opened or holds nothing but
// "." and "..".
FindOwner FindAll(const std::string& folder)
{
    return FindOwner(velmora_find_first(folder.c_str(), "*"), &velmora_find_close);
}

bool IsDirectory(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Entries of a real folder only: a symbolic link is not a folder here.
void DeleteTree(const std::string& folder)
{
    // The do/while relies on velmora_find_first returning a handle only when an entry is already
    // current.
    if (FindOwner find = FindAll(folder)) {
        do {
            std::string path = velmora_find_get_path(find.get());
            if (velmora_find_is_folder(find.get())) {
                DeleteTree(path);
            } else {
                velmora_delete_file(path.c_str());
            }
        } while (velmora_find_next(find.get()));
    }
    // A folder that cannot be removed is left in place; there is nobody to tell.
    rmdir(folder.c_str());
}

}  // namespace

bool velmora_make_dir(const char* path)
{
    if (!path || !*path) return false;
    // Builds the path one piece at a time from what str_split yields at either slash. A leading
    // slash keeps it absolute, so "/a/b" creates "/a/" and then "/a/b/".
    std::string cumulative = (path[0] == '/' || path[0] == '\\') ? "/" : "";
    for (const std::string& part : str_split(path, "\\/")) {
        cumulative += part + "/";
        // A piece that already exists is accepted, but IsDirectory then turns down a file of that
        // name standing in the way.
        if (mkdir(cumulative.c_str(), 0777) != 0 && errno != EEXIST) return false;
        if (!IsDirectory(cumulative)) return false;
    }
    return velmora_dir_exists(path);
}

bool velmora_dir_exists(const char* path) { return path && *path && IsDirectory(path); }

bool velmora_file_exists(const char* path)
{
    struct stat st {};
    // stat follows links, and anything but a folder counts, a device or named pipe included.
    return path && *path && stat(path, &st) == 0 && !S_ISDIR(st.st_mode);
}

bool velmora_delete_file(const char* path)
{
    // A null or empty path stops the program rather than returning false.
    VELMORA_CHECK(path && *path);
    return unlink(path) == 0;
}

bool velmora_move_file(const char* from, const char* to)
{
    VELMORA_CHECK(from && *from && to && *to);
    // rename cannot cross file systems, so such a move returns false and copies nothing.
    return rename(from, to) == 0;
}

void velmora_delete_dir(const char* path)
{
    if (!path || !*path) return;
    struct stat st {};
    // This uses lstat, so a link to a folder is removed as a file and its target's contents stay.
    if (lstat(path, &st) != 0) return;
    if (S_ISDIR(st.st_mode)) {
        DeleteTree(path);
    } else {
        velmora_delete_file(path);
    }
}

velmora_find_data* velmora_find_first(const char* folder, const char* pattern)
{
    if (!folder || !*folder || !pattern || !*pattern) return nullptr;
    std::string expanded = velmora_expand_path(folder);
    if (expanded.empty()) return nullptr;
    auto find = std::make_unique<velmora_find_data>();
    find->folder = velmora_include_path_backslash(expanded.c_str());
    find->pattern = pattern;
    find->dir = opendir(find->folder.c_str());
    // Returning null lets the unique_ptr free find and close the folder. A non-null result always
    // has a current entry.
    if (!find->dir || !velmora_find_next(find.get())) return nullptr;
    return find.release();
}

bool velmora_find_next(velmora_find_data* find)
{
    if (!find || !find->dir) return false;
    while (const dirent* entry = readdir(find->dir)) {
        // Wherever they come in the listing: a walker that followed ".." would
        // leave the folder it was given.
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
        if (!str_match(entry->d_name, find->pattern.c_str())) continue;
        find->name = entry->d_name;
        find->type = entry->d_type;
        return true;
    }
    return false;
}

std::string velmora_find_get_path(const velmora_find_data* find)
{
    return find ? find->folder + find->name : std::string();
}

bool velmora_find_is_folder(const velmora_find_data* find)
{
    if (!find) return false;
    // DT_LNK and every other type is not a folder, so the walkers never go into a link.
    if (find->type != DT_UNKNOWN) return find->type == DT_DIR;
    // Some file systems do not fill in the entry type.
    struct stat st {};
    return lstat(velmora_find_get_path(find).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void velmora_find_close(velmora_find_data* find) { delete find; }

std::string velmora_include_path_backslash(const char* path)
{
    return path ? BaseCore::IncludePathBackslash(path) : std::string();
}

std::string velmora_expand_path(const char* path)
{
    std::string expanded;
    if (!path || !BaseCore::ExpandPath(path, expanded)) return std::string();
    return expanded;
}

std::string velmora_extract_file_ext(const char* path)
{
    if (!path) return std::string();
    std::string text(path);
    size_t dot = BaseCore::ExtensionDot(text);
    return dot == std::string::npos ? std::string() : text.substr(dot);
}

std::string velmora_extract_file_name(const char* path) { return BaseCore::NameOf(velmora_expand_path(path)); }

std::string velmora_extract_file_path(const char* path)
{
    std::string expanded = velmora_expand_path(path);
    return expanded.empty() ? expanded : BaseCore::FolderOf(expanded);
}

std::string velmora_get_home_path()
{
    // In a root process after RebuildRootEnvironment, this is root's own home and not the
    // caller's.
    const char* home = std::getenv("HOME");
    return home ? home : "";
}

std::string velmora_get_executable_path() { return BaseCore::ExecutablePath(); }

long long velmora_get_file_size(const char* path)
{
    struct stat st {};
    // Returns 0 both for an empty file and for a path that stat cannot reach.
    if (!path || !*path || stat(path, &st) != 0) return 0;
    return static_cast<long long>(st.st_size);
}

long long velmora_get_folder_size(const char* path)
{
    if (!path || !*path) return 0;
    long long total = 0;
    if (FindOwner find = FindAll(path)) {
        do {
            std::string entry = velmora_find_get_path(find.get());
            // Folders add their own recursive totals and files their stat size. Entries that fail
            // count 0.
            total += velmora_find_is_folder(find.get()) ? velmora_get_folder_size(entry.c_str())
                                                        : velmora_get_file_size(entry.c_str());
        } while (velmora_find_next(find.get()));
    }
    return total;
}

}  // namespace VelmoraBased
