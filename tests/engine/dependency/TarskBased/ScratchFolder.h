// A fresh folder for one test, removed with everything in it afterwards.
#pragma once

#include <ftw.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

class ScratchFolder {
public:
    ScratchFolder()
    {
        const char* tmp = getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/tarsk-test-XXXXXX";
        char* made = mkdtemp(&pattern[0]);
        m_path = made ? made : "";
        // Tests compare canonical paths: resolve a temporary folder behind a link.
        if (char* real = realpath(m_path.c_str(), nullptr)) {
            m_path = real;
            free(real);
        }
    }
    ~ScratchFolder()
    {
        nftw(m_path.c_str(), Remove, 16, FTW_DEPTH | FTW_PHYS);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::string& Path() const { return m_path; }
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }

    // Writes a file below the folder and returns its path.
    std::string Write(const std::string& name, const std::string& bytes) const
    {
        std::string path = *this / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    std::string MakeFolder(const std::string& name) const
    {
        std::string path = *this / name;
        mkdir(path.c_str(), 0700);
        return path;
    }

private:
    static int Remove(const char* path, const struct stat*, int, struct FTW*)
    {
        return ::remove(path);
    }

    std::string m_path;
};
