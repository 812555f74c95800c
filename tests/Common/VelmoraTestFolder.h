// A fresh temporary folder for one test, removed with everything in it.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

class CVelmoraTestFolder {
public:
    CVelmoraTestFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "velmora-XXXXXX").string();
        // Canonical, so it compares equal to expanded paths.
        if (mkdtemp(&pattern[0])) m_path = std::filesystem::canonical(pattern).string();
    }
    ~CVelmoraTestFolder()
    {
        std::error_code ignored;
        if (!m_path.empty()) std::filesystem::remove_all(m_path, ignored);
    }
    CVelmoraTestFolder(const CVelmoraTestFolder&) = delete;
    CVelmoraTestFolder& operator=(const CVelmoraTestFolder&) = delete;

    const std::string& Path() const { return m_path; }
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }
    // Writes a file below the folder (its parent must exist) and returns its path.
    std::string Write(const std::string& name, const std::string& content) const
    {
        std::string path = *this / name;
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }

private:
    std::string m_path;
};
