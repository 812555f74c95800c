// Files that test programs running side by side share in their own folder,
// such as the keys the log server reads beside the program. Each is written
// to a temporary file first, so it is never seen half written.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

// Moved over path (replace), or linked to path unless it exists.
inline void PlaceFile(const std::string& path, const std::string& text, bool replace)
{
    std::string temp = path + ".XXXXXX";
    const int fd = mkstemp(&temp[0]);
    if (fd < 0) throw std::runtime_error("temporary file beside " + path);
    const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(fd);
    bool placed = written && (replace ? rename(temp.c_str(), path.c_str()) == 0
                                      : (link(temp.c_str(), path.c_str()) == 0 || errno == EEXIST));
    if (!replace || !placed) unlink(temp.c_str());
    if (!placed) throw std::runtime_error("cannot place " + path);
}

// path holding text afterwards, left alone when it already does: a program
// beside this one that checks the file and then reads it would otherwise
// find another file than the one it checked.
inline void PlaceSharedFile(const std::string& path, const std::string& text)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        // The first program to get here places it; every other finds the same text.
        PlaceFile(path, text, false);
        return;
    }
    std::ostringstream held;
    held << in.rdbuf();
    if (held.str() != text) PlaceFile(path, text, true);
}
