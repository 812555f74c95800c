// Path text ("/" separated; "\" also ends a folder in the name functions).
#pragma once

#include <string>

namespace BaseCore {

// Absolute canonical path. A path that does not exist yet is accepted: its
// longest existing part is resolved and every missing component follows
// (".." and "." among them applied as text). A final "/" is kept. False for
// an empty path or any other failure (a component under a file, no access).
bool ExpandPath(const std::string& path, std::string& expanded);
// Ends the path with exactly one "/" (a final "\" becomes "/"); "" gives "/".
std::string IncludePathBackslash(std::string path);
// Position of the last "." when it follows the last "/" and "\"; npos otherwise.
size_t ExtensionDot(const std::string& path);
// What follows the last "/" of an expanded path (all of it when it has none).
std::string NameOf(const std::string& expanded);
// An expanded path up to and including its last "/" (with "/" added when it has none).
std::string FolderOf(const std::string& expanded);
// Full path of the running program; "" when it cannot be read.
std::string ExecutablePath();

}  // namespace BaseCore
