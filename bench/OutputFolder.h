// The folder scan_image recovers into, as the recovery takes it.
#pragma once

#include <string>

// OUTDIR as a full path without "." or ".." components, which the recovery
// requires of its destination. A relative OUTDIR is taken from the working
// folder, and its parent, which must exist, is resolved as the kernel resolves
// it (links followed), so the folder made is the one a mkdir of OUTDIR would
// make. Empty when the parent cannot be found or OUTDIR ends in no plain name.
std::string FullOutputFolder(const std::string& given);
