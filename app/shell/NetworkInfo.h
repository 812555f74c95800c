// One queued request of the feedback sender.
#pragma once

#include <string>

struct NetworkInfo {
    std::string path;
    std::string body;        // JSON text
    std::string attachment;  // file path; empty for none
};
