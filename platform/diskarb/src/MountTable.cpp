/*
 * Parses a mountinfo-format file into entries and finds the mount that holds a device or a path.
 * ReadMountTable reads line by line, drops lines that fail to parse, and stops at kMaxMounts
 * entries. The lookups scan the vector in order and return pointers into it. Those pointers stay
 * valid only while the vector is left unchanged.
 */
#include "MountTable.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace diskarb {
namespace {

constexpr size_t kMaxMounts = 65536;

bool IsOctal(char c) { return c >= '0' && c <= '7'; }

// mountinfo writes blank, tab, line feed and backslash as three octal digits.
std::string Unescape(const std::string& s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        // Needs three octal digits after the backslash. For example, \040 gives (0<<6)|(4<<3)|0 =
        // 32, a blank. A backslash without three digits is copied as it is.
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
    // If the line ends before a lone "-", field is not "-" and the next test rejects the line.
    while (in >> field && field != "-") {}  // options and optional fields
    std::string fsType, source;
    if (field != "-" || !(in >> fsType >> source)) return false;
    size_t colon = devNumber.find(':');
    if (colon == std::string::npos) return false;
    // strtoul gives 0 for text that has no digits, so a malformed number becomes device 0.
    entry.major = static_cast<uint32_t>(std::strtoul(devNumber.substr(0, colon).c_str(), nullptr, 10));
    entry.minor = static_cast<uint32_t>(std::strtoul(devNumber.substr(colon + 1).c_str(), nullptr, 10));
    entry.root = Unescape(root);
    entry.mountPoint = Unescape(mountPoint);
    entry.fsType = Unescape(fsType);
    entry.source = Unescape(source);
    return true;
}

// Whether the mount point is the path or one of its folders, as written.
bool Begins(const std::string& mountPoint, const std::string& path)
{
    // The root mount holds every absolute path, and no relative one.
    if (mountPoint == "/") return !path.empty() && path[0] == '/';
    // The character after the prefix must end the path or be "/", so /mnt/a does not claim
    // /mnt/ab.
    return path.compare(0, mountPoint.size(), mountPoint) == 0 &&
           (path.size() == mountPoint.size() || path[mountPoint.size()] == '/');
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

const MountEntry* MountOfDevice(const std::vector<MountEntry>& mounts, uint32_t major, uint32_t minor)
{
    // A root of "/" means the entry mounts the whole file system, not a subvolume or a bound
    // folder.
    for (const MountEntry& m : mounts)
        if (m.major == major && m.minor == minor && m.root == "/") return &m;
    return nullptr;
}

const MountEntry* MountOfFileSystem(const std::vector<MountEntry>& mounts, uint32_t major, uint32_t minor)
{
    if (const MountEntry* whole = MountOfDevice(mounts, major, minor)) return whole;
    for (const MountEntry& m : mounts)
        if (m.major == major && m.minor == minor) return &m;
    return nullptr;
}

const MountEntry* MountOfPath(const std::vector<MountEntry>& mounts, const std::string& path)
{
    const MountEntry* deepest = nullptr;
    for (const MountEntry& m : mounts)
        if (Begins(m.mountPoint, path) && (deepest == nullptr || m.mountPoint.size() >= deepest->mountPoint.size()))
            deepest = &m;
    return deepest;
}

}  // namespace diskarb
