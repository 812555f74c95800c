// A new temporary file, created empty with mode 0600 in the temporary folder
// under a name "tmpf<random><extension>". The file outlives the object: the
// sender process still reads it.
#pragma once

#include <string>

namespace xlo {

class CTmpFile {
public:
    explicit CTmpFile(const std::string& extension);
    virtual ~CTmpFile() = default;

    // "" when the file could not be created.
    const std::string& GetPath() const { return m_path; }

private:
    std::string m_path;
};

}  // namespace xlo
