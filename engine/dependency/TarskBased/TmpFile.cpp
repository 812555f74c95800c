/*
 * Creates the file at construction, with mkostemps for a unique name or an exclusive open for a
 * chosen one, closes the descriptor at once and keeps only the path. The destructor removes the
 * file only after SetOwned(true).
 */
#include "TarskBased/TmpFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

#include "TarskBased/BaseException.h"
#include "TarskBased/TarskErrors.h"
#include "TarskBased/TarskFile.h"
#include "TarskBased/TarskPath.h"

namespace TarskBased {

namespace {

constexpr char kPrefix[] = "tmpf";
constexpr char kUniquePart[] = "XXXXXX";

std::string TemporaryFolder()
{
    // TMPDIR is used only when dir_exists accepts it; otherwise /tmp.
    const char* folder = std::getenv("TMPDIR");
    return folder && dir_exists(folder) ? folder : "/tmp";
}

[[noreturn]] void ThrowNoTemporaryFile() { TARSK_THROW(kErrGeneral, "Unexpected error"); }

std::string CreateUnique(const std::string& folder, const std::string& ending)
{
    std::string base = folder.empty() ? TemporaryFolder() : folder;
    std::string path = include_path_backslash(base.c_str()) + kPrefix + kUniquePart + ending;
    // The last ending.size() characters are kept as they are, so only the six X before them are
    // replaced.
    int fd = ::mkostemps(&path[0], static_cast<int>(ending.size()), O_CLOEXEC);
    if (fd < 0) ThrowNoTemporaryFile();
    ::close(fd);
    return path;
}

std::string CreateNamed(const std::string& ending, const std::string& name)
{
    // A name with a slash, or "." or "..", could leave the temporary folder, so it is refused.
    if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") {
        ThrowNoTemporaryFile();
    }
    std::string ext = extract_file_ext(kPrefix + std::string(kUniquePart) + ending);
    std::string path = include_path_backslash(TemporaryFolder().c_str()) + name + ext;
    // O_EXCL with O_NOFOLLOW makes the open fail when anything already has this path, a symbolic
    // link included.
    int fd = ::open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) ThrowNoTemporaryFile();
    ::close(fd);
    return path;
}

}  // namespace

CTmpFile::CTmpFile(const std::string& folder, const std::string& ending) : m_filePath(CreateUnique(folder, ending)) {}

CTmpFile::CTmpFile(const std::string& ending, const char* name)
    : m_filePath(name ? CreateNamed(ending, name) : CreateUnique("", ending))
{
}

CTmpFile::~CTmpFile()
{
    if (m_owned) ::unlink(m_filePath.c_str());
}

}  // namespace TarskBased
