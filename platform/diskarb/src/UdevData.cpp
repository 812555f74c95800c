/*
 * Reads the property file udev keeps for a block device into a key-to-value map, and decodes the
 * escaped text of udev's encoded values. A missing or unreadable file gives an empty map.
 */
#include "UdevData.h"

#include <cctype>
#include <cstdlib>
#include <fstream>

namespace diskarb {
namespace {
constexpr size_t kMaxLines = 1024;
}

std::map<std::string, std::string> ReadUdevProperties(const std::string& udevRoot, uint32_t major, uint32_t minor)
{
    std::map<std::string, std::string> props;
    std::ifstream in(udevRoot + "/b" + std::to_string(major) + ":" + std::to_string(minor));
    std::string line;
    for (size_t n = 0; n < kMaxLines && std::getline(in, line); ++n) {
        if (line.compare(0, 2, "E:") != 0) continue;
        // The key runs from just after "E:" to the first '='. A later line with the same key
        // overwrites the earlier value.
        size_t eq = line.find('=', 2);
        if (eq != std::string::npos) props[line.substr(2, eq - 2)] = line.substr(eq + 1);
    }
    return props;
}

std::string DecodeUdevText(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // An escape is decoded only when all four characters are present and both digits are hex;
        // a cut-off escape such as a trailing "\x4" is copied as it stands.
        if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x' &&
            std::isxdigit(static_cast<unsigned char>(text[i + 2])) &&
            std::isxdigit(static_cast<unsigned char>(text[i + 3]))) {
            out += static_cast<char>(std::strtol(text.substr(i + 2, 2).c_str(), nullptr, 16));
            i += 3;
        } else {
            out += text[i];
        }
    }
    // Trimming comes after decoding, so encoded blanks are stripped too: "Disk\x20\x20" becomes
    // "Disk".
    size_t first = out.find_first_not_of(' ');
    if (first == std::string::npos) return std::string();
    return out.substr(first, out.find_last_not_of(' ') - first + 1);
}

}  // namespace diskarb
