// File bytes that differ from file to file yet stay the same from run to
// run: a generator seeded by the file's name.
#pragma once

#include <cstddef>
#include <functional>
#include <random>
#include <string>

inline std::string NamedContent(const std::string& name, size_t size)
{
    std::mt19937 random(static_cast<unsigned>(std::hash<std::string>()(name)));
    std::string bytes(size, '\0');
    for (char& b : bytes) b = static_cast<char>(random());
    return bytes;
}
