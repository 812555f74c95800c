// One version record of the update check.
#pragma once

#include <cstdint>
#include <string>

struct UpdateInformation {
    int64_t size = 0;  // package size in bytes
    bool forceUpdate = false;
    bool hasUpdate = false;
    std::string md5;  // as the server gives it
    std::string version;
    std::string url;  // download address
    std::string description;
    std::string onlineTime;  // publication time as the server gives it

    void ClearData();
};
