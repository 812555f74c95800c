#include "MountTable.h"

#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <sys/stat.h>

namespace diskarb {
namespace {

constexpr size_t kMaxMounts = 65536;

bool IsOctal(char c) { return c >= '0' && c <= '7'; }

// mountinfo writes blank, tab, line feed and backslash as three octal digits.
std::string Unescape(const std::string& s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 3 < s.size() && IsOctal(s[i + 1]) && IsOctal(s[i + 2]) && IsOctal(s[i + 3])) {
            out += static_cast<char>(((s[i + 1] - '0') << 6) | ((s[i + 2] - '0') << 3) | (s[i + 3] - '0'));
            i += 3;
        } else {
            out += s[i];
        }
    }
    return out;
}

bool ParseLine(const std::string& line, MountEntry& entry)
{
    std::istringstream in(line);
    std::string id, parent, devNumber, root, mountPoint, field;
    if (!(in >> id >> parent >> devNumber >> root >> mountPoint)) return false;
    while (in >> field && field != "-") {}  // options and optional fields
    std::string fsType, source;
    if (field != "-" || !(in >> fsType >> source)) return false;
    size_t colon = devNumber.find(':');
    if (colon == std::string::npos) return false;
    entry.major = static_cast<uint32_t>(std::strtoul(devNumber.substr(0, colon).c_str(), nullptr, 10));
    entry.minor = static_cast<uint32_t>(std::strtoul(devNumber.substr(colon + 1).c_str(), nullptr, 10));
    entry.root = Unescape(root);
    entry.mountPoint = Unescape(mountPoint);
    entry.fsType = Unescape(fsType);
    entry.source = Unescape(source);
    return true;
}

bool IsUnder(const std::string& path, const std::string& dir)
{
    if (dir == "/") return !path.empty() && path[0] == '/';
    return path.compare(0, dir.size(), dir) == 0 && (path.size() == dir.size() || path[dir.size()] == '/');
}

}  // namespace

std::vector<MountEntry> ReadMountTable(const std::string& path)
{
    std::vector<MountEntry> mounts;
    std::ifstream in(path);
    std::string line;
    while (mounts.size() < kMaxMounts && std::getline(in, line)) {
        MountEntry entry;
        if (ParseLine(line, entry)) mounts.push_back(entry);
    }
    return mounts;
}

const MountEntry* MountHolding(const std::vector<MountEntry>& mounts, const std::string& path)
{
    const MountEntry* best = nullptr;
    // Later lines are mounted over earlier ones at the same point.
    for (const MountEntry& m : mounts)
        if (IsUnder(path, m.mountPoint) && (best == nullptr || m.mountPoint.size() >= best->mountPoint.size()))
            best = &m;
    return best;
}

const MountEntry* MountOfDevice(const std::vector<MountEntry>& mounts, uint32_t major, uint32_t minor)
{
    for (const MountEntry& m : mounts)
        if (m.major == major && m.minor == minor && m.root == "/") return &m;
    return nullptr;
}

const MountEntry* MountOfPath(const std::vector<MountEntry>& mounts, uint32_t major, uint32_t minor,
                              const std::string& path)
{
    const MountEntry* holding = nullptr;
    const MountEntry* any = nullptr;
    for (const MountEntry& m : mounts) {
        if (m.major != major || m.minor != minor) continue;
        if (any == nullptr) any = &m;
        if (IsUnder(path, m.mountPoint) && (holding == nullptr || m.mountPoint.size() >= holding->mountPoint.size()))
            holding = &m;
    }
    return holding != nullptr ? holding : any;
}

std::string NearestExistingRealPath(std::string path)
{
    struct stat st {};
    while (!path.empty() && ::stat(path.c_str(), &st) != 0) {
        size_t slash = path.find_last_of('/');
        if (slash == std::string::npos) return std::string();
        path = slash == 0 ? "/" : path.substr(0, slash);
    }
    char buffer[PATH_MAX];
    if (path.empty() || ::realpath(path.c_str(), buffer) == nullptr) return std::string();
    return buffer;
}

}  // namespace diskarb
