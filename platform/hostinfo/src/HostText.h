// Small reads of sysfs, procfs and udev files, bounded in size.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace hostinfo {

// At most maxBytes of the file, surrounding blanks and line ends removed;
// "" when it cannot be read.
std::string ReadHostText(const std::string& path, size_t maxBytes = 4096);
// Whole lines of a text file of at most maxBytes (cpuinfo of a large machine
// runs to a few hundred KiB).
std::vector<std::string> ReadHostLines(const std::string& path, size_t maxBytes = 4 << 20);
// Entry names of a folder in sorted order, "." and ".." left out.
std::vector<std::string> ListFolder(const std::string& path);
bool Exists(const std::string& path);
// The target of a symbolic link, "" when path is not one.
std::string LinkTarget(const std::string& path);
std::string Trim(const std::string& text);
// The value of "E:<key>=" in a udev data file, "" when absent.
std::string UdevProperty(const std::string& udevFile, const std::string& key);

}  // namespace hostinfo
