/*
 * Reads the kernel's sysfs block tree under a given root. ListSysDisks picks whole disks by their
 * device-name patterns and reads each one's size, numbers, flags and partitions. ReadBlockDevice
 * and LocateDevNumber start instead from a device number: they resolve the /dev/block/MAJ:MIN link
 * to the device's directory, then climb from a partition to the disk holding it or from a mapped
 * device to the devices under it. Attributes are read as one trimmed line, and listings are sorted
 * in natural order, so "sda2" comes before "sda10".
 */
#include "SysfsTree.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <fstream>

namespace diskarb {
namespace {

constexpr uint64_t kSysfsSectorBytes = 512;  // "size" counts 512-byte units whatever the disk's sector
constexpr size_t kMaxAttributeBytes = 4096;
constexpr int kMaxStackedDevices = 8;
constexpr size_t kMaxLowerDevices = 256;

// An empty range is never all digits, so "loop" alone fails DigitsAfter.
bool AllDigits(const std::string& s, size_t from, size_t to)
{
    if (from >= to || to > s.size()) return false;
    for (size_t i = from; i < to; ++i)
        if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
    return true;
}

// At least one lower-case letter must follow the prefix: "sda" passes, while "sd" and the
// partition "sda1" fail.
bool LettersAfter(const std::string& s, const std::string& prefix)
{
    if (s.size() <= prefix.size() || s.compare(0, prefix.size(), prefix) != 0) return false;
    for (size_t i = prefix.size(); i < s.size(); ++i)
        if (s[i] < 'a' || s[i] > 'z') return false;
    return true;
}

bool DigitsAfter(const std::string& s, const std::string& prefix)
{
    return s.compare(0, prefix.size(), prefix) == 0 && AllDigits(s, prefix.size(), s.size());
}

// nvme<controller>n<namespace>; the per-path nodes nvme0c1n1 are left out.
bool IsNvmeName(const std::string& s)
{
    if (s.compare(0, 4, "nvme") != 0) return false;
    // The first "n" from index 4 must split two digit runs: "nvme0n1" passes, "nvme0c1n1" fails on
    // "0c1", and the partition "nvme0n1p1" fails on "1p1".
    size_t n = s.find('n', 4);
    return n != std::string::npos && AllDigits(s, 4, n) && AllDigits(s, n + 1, s.size());
}

// Partitions such as "mmcblk0p1" fail these patterns, as do entries like "loop-control".
bool IsDiskName(const std::string& s)
{
    return LettersAfter(s, "sd") || LettersAfter(s, "vd") || LettersAfter(s, "xvd") || IsNvmeName(s) ||
           DigitsAfter(s, "mmcblk") || DigitsAfter(s, "loop");
}

std::vector<std::string> ListDirectory(const std::string& dir)
{
    std::vector<std::string> names;
    DIR* d = ::opendir(dir.c_str());
    // A directory that cannot be opened lists as empty.
    if (d == nullptr) return names;
    while (struct dirent* e = ::readdir(d)) {
        std::string name = e->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(d);
    std::sort(names.begin(), names.end(), NaturalLess);
    return names;
}

bool Exists(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

std::string RealPath(const std::string& path)
{
    char buffer[PATH_MAX];
    if (::realpath(path.c_str(), buffer) == nullptr) return std::string();
    return buffer;
}

uint64_t ReadNumber(const std::string& path)
{
    std::string text = ReadSysAttribute(path);
    // At most 19 digits always fit in 64 bits, so strtoull cannot overflow; empty, non-digit and
    // longer text all read as 0, which callers cannot tell apart from a real zero.
    if (!AllDigits(text, 0, text.size()) || text.size() > 19) return 0;
    return std::strtoull(text.c_str(), nullptr, 10);
}

// "MAJ:MIN"
bool ReadDevNumber(const std::string& path, uint32_t& major, uint32_t& minor)
{
    std::string text = ReadSysAttribute(path);
    size_t colon = text.find(':');
    // Nine digits on each side keep both parts below 2^32; on any failure, major and minor are
    // left as they were.
    if (colon == std::string::npos || !AllDigits(text, 0, colon) || !AllDigits(text, colon + 1, text.size()) ||
        colon > 9 || text.size() - colon - 1 > 9)
        return false;
    major = static_cast<uint32_t>(std::strtoul(text.substr(0, colon).c_str(), nullptr, 10));
    minor = static_cast<uint32_t>(std::strtoul(text.substr(colon + 1).c_str(), nullptr, 10));
    return true;
}

std::string DevNumberText(SysDevNumber number)
{
    return std::to_string(number.major) + ":" + std::to_string(number.minor);
}

uint32_t ReadLogicalBlockBytes(const std::string& dir)
{
    uint64_t bytes = ReadNumber(dir + "/queue/logical_block_size");
    // Only a power of two in 512..65536 is taken: 4096 stays, while 520, or a missing file read as
    // 0, gives 512.
    bool valid = bytes >= 512 && bytes <= 65536 && (bytes & (bytes - 1)) == 0;
    return valid ? static_cast<uint32_t>(bytes) : 512;
}

std::vector<SysPartition> ReadPartitions(const std::string& dir)
{
    std::vector<SysPartition> parts;
    for (const std::string& name : ListDirectory(dir)) {
        std::string sub = dir + "/" + name;
        if (!Exists(sub + "/partition")) continue;
        SysPartition p;
        p.name = name;
        p.number = static_cast<uint32_t>(std::min<uint64_t>(ReadNumber(sub + "/partition"), UINT32_MAX));
        // The result is not checked, so unreadable numbers leave p.major and p.minor as
        // constructed.
        ReadDevNumber(sub + "/dev", p.major, p.minor);
        parts.push_back(p);
    }
    return parts;
}

std::optional<SysDisk> ReadDisk(const std::string& sysRoot, const std::string& name)
{
    SysDisk disk;
    disk.name = name;
    disk.dir = sysRoot + "/block/" + name;
    // Hidden disks are skipped, and so are loop devices with no backing file.
    if (ReadSysAttribute(disk.dir + "/hidden") == "1") return std::nullopt;
    if (DigitsAfter(name, "loop")) {
        disk.backingFile = ReadSysAttribute(disk.dir + "/loop/backing_file");
        if (disk.backingFile.empty()) return std::nullopt;
    }
    disk.sizeBytes = ReadNumber(disk.dir + "/size") * kSysfsSectorBytes;
    if (disk.sizeBytes == 0) return std::nullopt;  // a reader without a medium
    disk.devicePath = RealPath(disk.dir);
    ReadDevNumber(disk.dir + "/dev", disk.major, disk.minor);
    disk.logicalBlockBytes = ReadLogicalBlockBytes(disk.dir);
    disk.removable = ReadSysAttribute(disk.dir + "/removable") == "1";
    disk.readOnly = ReadSysAttribute(disk.dir + "/ro") == "1";
    disk.partitions = ReadPartitions(disk.dir);
    return disk;
}

}  // namespace

std::string BaseName(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool NaturalLess(const std::string& a, const std::string& b)
{
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        bool da = std::isdigit(static_cast<unsigned char>(a[i])) != 0;
        bool db = std::isdigit(static_cast<unsigned char>(b[j])) != 0;
        if (da && db) {
            size_t ei = i, ej = j;
            while (ei < a.size() && std::isdigit(static_cast<unsigned char>(a[ei]))) ++ei;
            while (ej < b.size() && std::isdigit(static_cast<unsigned char>(b[ej]))) ++ej;
            // Leading zeros are skipped, clamped to the run, so "000" has length 0; a longer run
            // is the larger number, and runs of equal length compare as text, so "01" equals "1".
            size_t si = a.find_first_not_of('0', i), sj = b.find_first_not_of('0', j);
            si = std::min(si, ei);
            sj = std::min(sj, ej);
            if (ei - si != ej - sj) return ei - si < ej - sj;
            int c = a.compare(si, ei - si, b, sj, ej - sj);
            if (c != 0) return c < 0;
            i = ei;
            j = ej;
        } else {
            if (a[i] != b[j]) return a[i] < b[j];
            ++i;
            ++j;
        }
    }
    // When one name runs out, the shorter rest is less, so "sda" sorts before "sda1".
    return a.size() - i < b.size() - j;
}

std::string ReadSysAttribute(const std::string& path)
{
    std::ifstream in(path);
    if (!in) return std::string();
    std::string line;
    std::getline(in, line);
    // Only the first line counts, cut to 4096 bytes and trimmed; a missing file and a blank one
    // both give "".
    if (line.size() > kMaxAttributeBytes) line.resize(kMaxAttributeBytes);
    size_t first = line.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return std::string();
    size_t last = line.find_last_not_of(" \t\r\n");
    return line.substr(first, last - first + 1);
}

std::vector<SysDisk> ListSysDisks(const std::string& sysRoot)
{
    std::vector<SysDisk> disks;
    for (const std::string& name : ListDirectory(sysRoot + "/block")) {
        if (!IsDiskName(name)) continue;
        if (std::optional<SysDisk> disk = ReadDisk(sysRoot, name)) disks.push_back(*disk);
    }
    return disks;
}

std::optional<SysBlockDevice> ReadBlockDevice(const std::string& sysRoot, SysDevNumber number)
{
    // The link resolves to the device's own directory; an unknown number gives no directory and so
    // no device.
    const std::string dir = RealPath(sysRoot + "/dev/block/" + DevNumberText(number));
    if (dir.empty()) return std::nullopt;
    SysBlockDevice device;
    device.name = BaseName(dir);
    device.sizeBytes = ReadNumber(dir + "/size") * kSysfsSectorBytes;
    device.diskSequence = ReadNumber(dir + "/diskseq");
    if (Exists(dir + "/partition")) {
        // A partition's directory lies inside its disk's, so the parent directory is the disk, and
        // diskSequence is then taken from the disk.
        const std::string disk = dir.substr(0, dir.find_last_of('/'));
        if (!ReadDevNumber(disk + "/dev", device.disk.major, device.disk.minor)) return std::nullopt;
        device.isPartition = true;
        device.diskSequence = ReadNumber(disk + "/diskseq");
        device.partitionStartBytes = ReadNumber(dir + "/start") * kSysfsSectorBytes;
        return device;
    }
    for (const std::string& lower : ListDirectory(dir + "/slaves")) {
        SysDevNumber below;
        // More than 256 devices below, or one whose number cannot be read, gives no device at all
        // rather than a partial list.
        if (device.lowerDevices.size() >= kMaxLowerDevices ||
            !ReadDevNumber(dir + "/slaves/" + lower + "/dev", below.major, below.minor))
            return std::nullopt;
        device.lowerDevices.push_back(below);
    }
    if (Exists(dir + "/loop")) {
        device.isLoop = true;
        device.backingFile = ReadSysAttribute(dir + "/loop/backing_file");
        device.loopOffsetBytes = ReadNumber(dir + "/loop/offset");
    }
    return device;
}

std::optional<SysDevNumber> DevNumberOfName(const std::string& sysRoot, const std::string& name)
{
    SysDevNumber number;
    // Names holding "/", and the names "." and "..", are refused, so the lookup stays one entry
    // under class/block.
    if (name.empty() || name.find('/') != std::string::npos || name == "." || name == ".." ||
        !ReadDevNumber(sysRoot + "/class/block/" + name + "/dev", number.major, number.minor))
        return std::nullopt;
    return number;
}

std::optional<SysLocation> LocateDevNumber(const std::string& sysRoot, uint32_t major, uint32_t minor)
{
    std::string dir = RealPath(sysRoot + "/dev/block/" + std::to_string(major) + ":" + std::to_string(minor));
    // At most 8 levels are followed; a stack deeper than that yields nothing.
    for (int depth = 0; depth < kMaxStackedDevices && !dir.empty(); ++depth) {
        if (Exists(dir + "/partition")) {
            SysLocation at;
            // The partition's parent directory names its disk.
            at.diskName = BaseName(dir.substr(0, dir.find_last_of('/')));
            at.partitionNumber = static_cast<uint32_t>(std::min<uint64_t>(ReadNumber(dir + "/partition"), UINT32_MAX));
            return at;
        }
        // A whole disk, reached directly or through single devices below, comes back with no
        // partition number.
        if (IsDiskName(BaseName(dir))) return SysLocation{BaseName(dir), std::nullopt};
        // A mapped or RAID device: only one lying on a single device can be traced.
        std::vector<std::string> slaves = ListDirectory(dir + "/slaves");
        if (slaves.size() != 1) return std::nullopt;
        dir = RealPath(dir + "/slaves/" + slaves[0]);
    }
    return std::nullopt;
}

}  // namespace diskarb
