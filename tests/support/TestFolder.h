// A fresh folder under the system's temporary folder (or a given one) for one
// test, removed with everything in it afterwards. Its path is canonical, so
// it compares equal to expanded paths.
#pragma once

#include <dirent.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

class CTestFolder {
public:
    CTestFolder() : CTestFolder(std::filesystem::temp_directory_path().string()) {}
    // Below parent: trust checks refuse anything below the temporary folder,
    // which everyone may write to.
    explicit CTestFolder(const std::string& parent)
    {
        std::string pattern = (std::filesystem::path(parent) / "tolvarec-test-XXXXXX").string();
        std::error_code ignored;
        if (mkdtemp(&pattern[0]) != nullptr) m_path = std::filesystem::canonical(pattern, ignored).string();
    }
    ~CTestFolder()
    {
        // remove_all does not follow links, so nothing outside is touched.
        std::error_code ignored;
        if (!m_path.empty()) std::filesystem::remove_all(m_path, ignored);
    }
    CTestFolder(const CTestFolder&) = delete;
    CTestFolder& operator=(const CTestFolder&) = delete;

    const std::string& Path() const { return m_path; }
    std::string File(const std::string& name) const { return m_path + "/" + name; }

    // Writes a file below the folder (its parent must exist) and returns its path.
    std::string Write(const std::string& name, const std::string& bytes) const
    {
        std::string path = File(name);
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    std::string MakeFolder(const std::string& name) const
    {
        std::string path = File(name);
        mkdir(path.c_str(), 0700);
        return path;
    }
    // Names in the folder, "." and ".." left out.
    std::vector<std::string> Entries() const
    {
        std::vector<std::string> names;
        if (DIR* folder = opendir(m_path.c_str())) {
            while (dirent* entry = readdir(folder)) {
                std::string name = entry->d_name;
                if (name != "." && name != "..") names.push_back(name);
            }
            closedir(folder);
        }
        return names;
    }

private:
    std::string m_path;
};

// The folder of the running test program, where the build put it.
inline std::string TestProgramFolder()
{
    std::error_code ignored;
    return std::filesystem::read_symlink("/proc/self/exe", ignored).parent_path().string();
}

// A program of the build, by its path relative to the running test
// program's folder (tolvarec_tell_program_path).
inline std::string BuiltProgram(const char* relative)
{
    return (std::filesystem::path(TestProgramFolder()) / relative).lexically_normal().string();
}
