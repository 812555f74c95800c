/*
 * Creates the temporary file at construction and keeps its path.
 */
#include "CTmpFile.h"

#include "XloPath.h"

namespace xlo {

CTmpFile::CTmpFile(const std::string& extension) : m_path(MakeTempFile(extension)) {}

}  // namespace xlo
