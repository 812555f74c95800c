// Path, folder and file helpers of the telemetry library. Paths are POSIX;
// "\" is accepted as a separator where a path is split.
#pragma once

#include <cstdint>
#include <string>

namespace xlo {

// The main executable's full path; "" when it cannot be found.
std::string ExecutablePath();
// Links and "." and ".." resolved; entries that do not exist yet are kept as
// given after the part that does. Keeps a trailing "/". "" on other failures.
std::string AbsolutePath(const std::string& path);
// A last "/" or "\" becomes "/"; otherwise "/" is appended ("" gives "/").
std::string IncludeTrailingSeparator(const std::string& path);
// The absolute path up to and including its last "/".
std::string ExtractFolder(const std::string& path);
// The absolute path after its last "/".
std::string ExtractFileName(const std::string& path);

uint64_t FileSize(const std::string& path);  // 0 when stat fails
bool IsFile(const std::string& path);
bool IsFolder(const std::string& path);
// Sizes of all files below folder; links are counted, never followed.
uint64_t FolderSize(const std::string& folder);
// Creates each missing folder along path (split at "/" and "\"); true when
// the whole path is a folder afterwards.
bool MakeFolders(const std::string& path);
// Deletes the folder with everything below it (links themselves, never their
// targets), or path itself when it is a file.
bool DeleteTree(const std::string& path);
bool DeleteFile(const std::string& path);

// Creates a new empty file "tmpf<random><extension>" in the temporary folder
// ($TMPDIR, else /tmp) with mode 0600 and returns its path; "" on failure.
std::string MakeTempFile(const std::string& extension);

}  // namespace xlo
