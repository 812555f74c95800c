// Cutting a command line into an argument vector, so a program is started
// without a shell.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace BaseCore {

// Blanks separate (tabs do not); a double quote at the start of an argument
// groups up to a double quote followed by a blank or the end (an empty quoted
// argument is kept); a backslash escapes a backslash or a double quote and is
// kept before any other character. Returns the count; args is replaced.
int ParseCommandLine(std::string_view line, std::vector<std::string>& args);

}  // namespace BaseCore
