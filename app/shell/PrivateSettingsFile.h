// The settings files the program keeps beside itself (its own state, the
// search history), which it reads again at each start, as root too: only
// their owner may read or write them (0600, whatever the umask), and they
// are never read or written through a link at their name.
#pragma once

#include <string>

#include "Core/UniqueFd.h"

// Before QSettings writes the file: QSettings writes a new file and renames
// it over the old one, and the new file takes the old one's mode; so the
// file is made, empty and 0600, when missing, and an existing one loses
// every right of its group and others. False when it must not be written: a
// link or anything but a regular file stands at its name, or its rights
// could not be narrowed.
bool MakeSettingsFilePrivate(const std::string& path);

// The file opened for reading, never through a link; invalid when it is
// missing or anything but a regular file stands at its name. QSettings reads
// it as OpenFileName(fd).
BaseCore::CUniqueFd OpenSettingsFile(const std::string& path);

// "/proc/self/fd/<fd>": a name of the open file itself.
std::string OpenFileName(int fd);
