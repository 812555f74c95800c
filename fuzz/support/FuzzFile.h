// The fuzz input as a file, for readers that take a path: written under a
// fresh temporary folder (TMPDIR), which goes with everything the reader
// left beside it (saved copies, files kept aside).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class CFuzzFile {
public:
    CFuzzFile(const uint8_t* data, size_t size, const std::string& name);
    ~CFuzzFile();
    CFuzzFile(const CFuzzFile&) = delete;
    CFuzzFile& operator=(const CFuzzFile&) = delete;

    const std::string& Path() const { return m_path; }
    // A path in the same folder.
    std::string Beside(const std::string& name) const { return m_folder + "/" + name; }

private:
    std::string m_folder;
    std::string m_path;
};
