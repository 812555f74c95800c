// The input as a file name read from a disk, turned into the one path
// component a recovered file is created with.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "ProductAdapter/DRRecoveryNames.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string name(reinterpret_cast<const char*>(data), size);
    const std::string safe = NORV::SafeComponent(name);
    // Whatever the disk says, the result names one entry inside its folder.
    if (safe.empty() || safe == "." || safe == ".." || safe.size() > NORV::kMaxComponentBytes ||
        safe.find('/') != std::string::npos || safe.find('\0') != std::string::npos)
        std::abort();
    std::string stem;
    std::string extension;
    NORV::SplitName(safe, stem, extension);
    if (NORV::FitComponent(stem, "_Copy_(524287)", extension).size() > NORV::kMaxComponentBytes) std::abort();
    return 0;
}
