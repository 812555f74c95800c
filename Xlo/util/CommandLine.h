// Cuts a command text into arguments without a shell: blanks separate, an
// argument that starts with a double quote runs to a double quote followed
// by a blank or the end, and a backslash keeps a following backslash or
// double quote as it is.
#pragma once

#include <string>
#include <vector>

namespace xlo {

// Empties args first; returns how many arguments were found.
size_t SplitCommandLine(const std::string& text, std::vector<std::string>& args);

}  // namespace xlo
