/*
 * Makes a fresh folder under the system temporary directory and writes the input there under the
 * given name. The destructor removes the folder with all it holds.
 */
#include "FuzzFile.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

CFuzzFile::CFuzzFile(const uint8_t* data, size_t size, const std::string& name)
{
    std::string pattern = (std::filesystem::temp_directory_path() / "tolvarec-fuzz-XXXXXX").string();
    // mkdtemp replaces the trailing XXXXXX in place, so afterwards the buffer holds the folder's
    // name.
    if (mkdtemp(&pattern[0]) == nullptr) {
        // Without a folder the target would test nothing; say so rather than pass.
        std::perror("fuzz: no temporary folder");
        std::abort();
    }
    m_folder = pattern;
    m_path = Beside(name);
    std::ofstream(m_path, std::ios::binary)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

CFuzzFile::~CFuzzFile()
{
    // The non-throwing overload keeps a failed removal from escaping the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(m_folder, ignored);
}
