// Opening settings files for reading, and writing them whole. A file is never
// written in place: the new contents go to a temporary file in the same
// folder, which then takes the file's name, so a failed or interrupted save
// leaves the old file whole.
#pragma once

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace SettingCore {

struct FileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

// Null when the path does not name a regular file that can be opened.
FilePtr OpenForReading(const std::string& path);

// The whole file, or nothing when it cannot be opened or read or holds more
// than maxBytes.
std::optional<std::string> ReadWholeFile(const std::string& path, size_t maxBytes);

// Whether the path names a regular file with at least one byte: something a
// save must not destroy when it could not be read.
bool HoldsSettings(const std::string& path);

// Renames the file to path + ".corrupt", or ".corrupt.2" up to ".corrupt.9"
// when those are taken; the new path, or empty when none could be used.
std::string KeepAside(const std::string& path);

// True when the contents are on disk under path. An existing file's mode and,
// where allowed, owner carry over; a new file gets mode 0644.
bool ReplaceFile(const std::string& path, std::string_view contents);

}  // namespace SettingCore
