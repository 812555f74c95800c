/*
 * Strips trailing slashes, splits off the last name, resolves only the parent with realpath and
 * joins the two, so the named folder itself need not exist yet.
 */
#include "OutputFolder.h"

#include <stdlib.h>

std::string FullOutputFolder(const std::string& given)
{
    std::string path = given;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    const size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.empty() || name == "." || name == "..") return std::string();
    const std::string parent = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    char* resolved = realpath(parent.c_str(), nullptr);
    if (!resolved) return std::string();
    std::string full = resolved;
    free(resolved);
    if (full != "/") full += '/';
    return full + name;
}
