// A temporary file. The file is created when the object is made (mode 0600,
// exclusively), so its name cannot be taken by someone else before use.
#pragma once

#include <string>

namespace TarskBased {

class CTmpFile {
public:
    // folder/tmpfXXXXXX<ending> with a unique XXXXXX; the system's temporary
    // folder when folder is empty. Raises 10021008 "Unexpected error" when no
    // file can be made.
    CTmpFile(const std::string& folder, const std::string& ending);
    // Without a name as above in the temporary folder; with one, the file is
    // <temporary folder>/<name><extension of ending>, and it must not exist yet.
    // Two string literals choose this form: pass std::string for the other.
    CTmpFile(const std::string& ending, const char* name);
    virtual ~CTmpFile();
    CTmpFile(const CTmpFile&) = delete;
    CTmpFile& operator=(const CTmpFile&) = delete;

    const std::string& GetFilePathName() const { return m_filePath; }
    // An owned file is deleted with the object.
    void SetOwned(bool owned) { m_owned = owned; }

private:
    std::string m_filePath;
    bool m_owned = false;
};

}  // namespace TarskBased
