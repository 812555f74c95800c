/*
 * Reads small text files, folder listings and link targets with plain system calls. Each failure
 * gives an empty result rather than an error. The line, trim and udev helpers all rest on one file
 * read that is bounded in size.
 */
#include "HostText.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace hostinfo {

namespace {

std::string ReadBounded(const std::string& path, size_t maxBytes)
{
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::string();
    std::string bytes;
    char block[4096];
    // Reads 4 KiB at a time until maxBytes, end of file or an error; after an error the bytes read
    // so far are kept.
    while (bytes.size() < maxBytes) {
        size_t want = std::min(sizeof(block), maxBytes - bytes.size());
        ssize_t got = read(fd, block, want);
        if (got <= 0) break;
        bytes.append(block, static_cast<size_t>(got));
    }
    close(fd);
    return bytes;
}

}  // namespace

std::string Trim(const std::string& text)
{
    const char* blanks = " \t\r\n";
    size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos) return std::string();
    size_t last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

std::string ReadHostText(const std::string& path, size_t maxBytes) { return Trim(ReadBounded(path, maxBytes)); }

std::vector<std::string> ReadHostLines(const std::string& path, size_t maxBytes)
{
    std::string bytes = ReadBounded(path, maxBytes);
    std::vector<std::string> lines;
    size_t start = 0;
    // A final newline ends the last line without adding an empty one. Blank lines inside the text
    // give empty strings, and text cut off at maxBytes leaves a partial last line.
    while (start < bytes.size()) {
        size_t end = bytes.find('\n', start);
        if (end == std::string::npos) end = bytes.size();
        lines.push_back(bytes.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

std::vector<std::string> ListFolder(const std::string& path)
{
    std::vector<std::string> names;
    DIR* folder = opendir(path.c_str());
    if (folder == nullptr) return names;
    while (dirent* entry = readdir(folder)) {
        if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0) names.push_back(entry->d_name);
    }
    closedir(folder);
    // Sorted by bytes, so "card10" comes before "card2"; callers that take the first match follow
    // this order.
    std::sort(names.begin(), names.end());
    return names;
}

bool Exists(const std::string& path)
{
    struct stat info;
    // stat follows links, so a dangling link counts as absent.
    return stat(path.c_str(), &info) == 0;
}

std::string LinkTarget(const std::string& path)
{
    char target[4096];
    ssize_t n = readlink(path.c_str(), target, sizeof(target) - 1);
    return n > 0 ? std::string(target, static_cast<size_t>(n)) : std::string();
}

std::string UdevProperty(const std::string& udevFile, const std::string& key)
{
    const std::string prefix = "E:" + key + "=";
    // The first matching line wins, and the file is read only up to 64 KiB.
    for (const std::string& line : ReadHostLines(udevFile, 64 << 10)) {
        if (line.compare(0, prefix.size(), prefix) == 0) return Trim(line.substr(prefix.size()));
    }
    return std::string();
}

}  // namespace hostinfo
