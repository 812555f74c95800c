// A file that nobody but root or the running user could have placed or
// changed: the file and every folder from "/" down to it are owned by root or
// the running user and writable by nobody else. The check walks the path one
// folder at a time through open descriptors, without following links, and
// keeps the file open, so what is loaded, executed or read afterwards is
// exactly what was checked: through Descriptor() or DescriptorPath(), never
// through the path again. The program may run as root; a file another local
// user or a process of the same user could place is never trusted.
#pragma once

#include <iosfwd>
#include <string>

#include "Core/UniqueFd.h"

namespace xlo {

enum class eTrust {
    Trusted,
    NotAbsolute,             // not "/"-based, or holds "." or ".." components
    Missing,                 // a component could not be opened, or one above is no folder
    NotRegular,              // a link, a folder, a device...
    NotExecutable,           // a program without the owner's execute bit
    BadOwner,                // the file belongs to another user
    WritableByOthers,        // group or others may write the file
    FolderBadOwner,          // a folder above belongs to another user
    FolderWritableByOthers,  // group or others may change a folder above, sticky or not
};

enum class eTrustedUse {
    Read,     // a library to load or a settings file: no execute bit needed
    Execute,  // a program: the owner's execute bit too
};

class CTrustedFile {
public:
    // The walk from "/", as the program always makes it.
    static CTrustedFile Open(const std::string& path, eTrustedUse use);
    // The same walk from an open folder in place of "/": path is "/"-based
    // as seen from folder, and folder itself is checked as "/" would be.
    // Whatever lies above folder goes unchecked: tests start in a private
    // folder of their own, wherever it lies; the program never does.
    // folder stays open and the caller's.
    static CTrustedFile OpenBelow(int folder, const std::string& path, eTrustedUse use);

    eTrust Verdict() const { return m_verdict; }
    bool IsTrusted() const { return m_verdict == eTrust::Trusted; }
    // The checked file, open without read or write rights (O_PATH); -1 unless
    // trusted.
    int Descriptor() const { return m_fd.Get(); }
    // "/proc/self/fd/N": opening it opens the checked file itself, even once
    // its path names another; "" unless trusted.
    std::string DescriptorPath() const;

private:
    CTrustedFile(eTrust verdict, int fd) : m_verdict(verdict), m_fd(fd) {}

    eTrust m_verdict;
    BaseCore::CUniqueFd m_fd;
};

// The verdict's name ("FolderWritableByOthers"), for test failure messages.
void PrintTo(eTrust verdict, std::ostream* out);

}  // namespace xlo
