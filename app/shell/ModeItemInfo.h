// One scene text of the remote switches.
#pragma once

#include <cstdint>
#include <string>

struct ModeItemInfo {
    int32_t mode = -1;  // scene 0 to 5; -1 while being built
    std::string title;
    std::string iconPath;  // left empty here; the scene page fills its own copy
    std::string content;
};
