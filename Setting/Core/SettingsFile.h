// Opening settings files for reading, and writing them whole. A file is never
// written in place: the new contents go to a temporary file in the same
// folder, which then takes the file's name, so a failed or interrupted save
// leaves the old file whole.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

namespace SettingCore {

struct FileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

// Null when the path does not name a regular file that can be opened.
FilePtr OpenForReading(const std::string& path);

// True when the contents are on disk under path. An existing file's mode and,
// where allowed, owner carry over; a new file gets mode 0644.
bool ReplaceFile(const std::string& path, std::string_view contents);

}  // namespace SettingCore
