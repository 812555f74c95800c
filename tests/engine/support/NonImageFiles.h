// Paths that open as no disk image, made in a test's folder, each with the
// error its open records.
#pragma once

#include <string>
#include <vector>

#include "DiskImageTools.h"

struct tagNonImage {
    const char* why;
    std::string path;
    int error;
};

std::vector<tagNonImage> MakeNonImages(const CTestFolder& dir);
