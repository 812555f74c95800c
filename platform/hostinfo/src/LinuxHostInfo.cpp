/*
 * Answers the host questions for Linux by reading sysfs, procfs and udev data under the configured
 * roots; only the kernel version comes from uname. Each answer scans its folder in sorted name
 * order and takes the first entry that passes its filters. An interface needs a device, the
 * Ethernet type and a non-zero address; a disk must not be removable or on USB; a DRM entry must
 * be a bare card. Placeholder serials are refused, and the profiles are indented "Key: Value"
 * lines, with any unknown value left out.
 */
#include "LinuxHostInfo.h"

#include <sys/utsname.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <utility>

#include "HostText.h"

namespace hostinfo {

namespace {

// The platform serial is at most this long where it is used.
constexpr size_t kMaxSerialBytes = 2047;

// Texts firmware vendors leave in the serial field; counting them as serial
// numbers would give every such machine the same identifier.
bool IsPlaceholderSerial(const std::string& serial)
{
    // clang-format off
    static const char* const kPlaceholders[] = {
        "to be filled by o.e.m.", "default string", "system serial number", "not specified",
        "not applicable", "none", "n/a", "0123456789", "123456789", "chassis serial number",
    };
    // clang-format on
    std::string lower;
    // The comparison ignores case, so "To Be Filled By O.E.M." matches in any capitalisation. The
    // only caller passes non-empty text, which the all-one-character test after the loop relies
    // on.
    for (char c : serial) lower += static_cast<char>(tolower(static_cast<unsigned char>(c)));
    for (const char* placeholder : kPlaceholders) {
        if (lower == placeholder) return true;
    }
    // "0", "00000000", "xxxxxxxx" and the like.
    return serial.find_first_not_of(serial[0]) == std::string::npos;
}

bool ParseMacAddress(const std::string& text, MacAddress& address)
{
    unsigned b[6];
    char end;
    // Accepts exactly six hex pairs with nothing after them. A trailing character is read by %c,
    // which makes the count 7, so the text is refused.
    if (sscanf(text.c_str(), "%2x:%2x:%2x:%2x:%2x:%2x%c", &b[0], &b[1], &b[2], &b[3], &b[4], &b[5], &end) != 6) {
        return false;
    }
    for (size_t i = 0; i < address.size(); ++i) address[i] = static_cast<uint8_t>(b[i]);
    return true;
}

bool StartsWith(const std::string& text, const char* prefix)
{
    return text.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

// "key<tabs> : value" of /proc/cpuinfo and "Key:   value kB" of /proc/meminfo.
bool SplitProcLine(const std::string& line, std::string& key, std::string& value)
{
    // Splits at the first colon, so a value that itself holds colons stays whole.
    size_t colon = line.find(':');
    if (colon == std::string::npos) return false;
    key = Trim(line.substr(0, colon));
    value = Trim(line.substr(colon + 1));
    return true;
}

}  // namespace

std::string CLinuxHostInfo::PlatformSerialNumber() const
{
    std::string serial = ReadHostText(m_roots.sysfs + "/class/dmi/id/product_serial", kMaxSerialBytes);
    return serial.empty() || IsPlaceholderSerial(serial) ? std::string() : serial;
}

std::optional<MacAddress> CLinuxHostInfo::InterfaceAddress(const std::string& name) const
{
    const std::string base = m_roots.sysfs + "/class/net/" + name;
    // Virtual interfaces (bridges, tunnels, containers' pairs) have no device.
    if (!Exists(base + "/device")) return std::nullopt;
    // Type 1 is Ethernet hardware; every other link type is skipped.
    if (ReadHostText(base + "/type") != "1") return std::nullopt;  // ARPHRD_ETHER
    MacAddress address;
    if (!ParseMacAddress(ReadHostText(base + "/address"), address)) return std::nullopt;
    if (address == MacAddress{}) return std::nullopt;
    return address;
}

std::optional<MacAddress> CLinuxHostInfo::PrimaryEthernetAddress() const
{
    std::optional<MacAddress> wireless;
    for (const std::string& name : ListFolder(m_roots.sysfs + "/class/net")) {
        std::optional<MacAddress> address = InterfaceAddress(name);
        if (!address) continue;
        const std::string base = m_roots.sysfs + "/class/net/" + name;
        // The first wired interface in sorted order is returned at once. Wireless ones are only
        // remembered, and the first of them is kept as the fallback.
        if (!Exists(base + "/wireless") && !Exists(base + "/phy80211")) return address;
        if (!wireless) wireless = address;
    }
    return wireless;
}

bool CLinuxHostInfo::IsFixedDisk(const std::string& name) const
{
    const std::string base = m_roots.sysfs + "/block/" + name;
    // A disk whose sysfs link runs through a "/usb" path is also refused, so a USB disk whose
    // removable flag reads 0 is still left out.
    if (ReadHostText(base + "/removable") == "1") return false;
    // /sys/block/<name> links to the device's place on its buses.
    return LinkTarget(base).find("/usb") == std::string::npos;
}

std::string CLinuxHostInfo::DiskSerialNumber(const std::string& name) const
{
    const std::string base = m_roots.sysfs + "/block/" + name;
    // The "major:minor" text names the disk's udev data file: "8:0" gives <udevData>/b8:0.
    std::string numbers = ReadHostText(base + "/dev", 32);  // "major:minor"
    if (!numbers.empty()) {
        std::string serial = UdevProperty(m_roots.udevData + "/b" + numbers, "ID_SERIAL_SHORT");
        if (!serial.empty()) return serial.substr(0, kMaxSerialBytes);
    }
    // NVMe controllers and virtio disks keep the serial in sysfs as well.
    for (const char* file : {"/device/serial", "/serial"}) {
        std::string serial = ReadHostText(base + file, kMaxSerialBytes);
        if (!serial.empty()) return serial;
    }
    return std::string();
}

std::string CLinuxHostInfo::InternalDiskSerialNumber() const
{
    const std::vector<std::string> disks = ListFolder(m_roots.sysfs + "/block");
    // Every sd disk is tried before any nvme disk, and nvme before vd, so the prefix order
    // outranks the name order. A fixed disk with no serial is passed over.
    for (const char* prefix : {"sd", "nvme", "vd"}) {
        for (const std::string& name : disks) {
            if (!StartsWith(name, prefix) || !IsFixedDisk(name)) continue;
            std::string serial = DiskSerialNumber(name);
            if (!serial.empty()) return serial;
        }
    }
    return std::string();
}

std::optional<SystemVersion> CLinuxHostInfo::KernelVersion() const
{
    struct utsname names;
    if (uname(&names) != 0) return std::nullopt;
    // Read from the running kernel, so the configured roots do not affect this answer.
    return ParseKernelRelease(names.release);
}

std::string CLinuxHostInfo::ProcessorSpeed() const
{
    // The rated top speed; cpuinfo's "cpu MHz" is only the speed of the moment.
    std::string maxKhz = ReadHostText(m_roots.sysfs + "/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq", 32);
    // cpuinfo_max_freq is in kHz: "3600000" gives 3600 MHz, which is shown as "3.60 GHz".
    double mhz = maxKhz.empty() ? 0.0 : strtod(maxKhz.c_str(), nullptr) / 1000.0;
    if (mhz <= 0.0) {
        std::string key, value;
        for (const std::string& line : ReadHostLines(m_roots.procfs + "/cpuinfo")) {
            if (SplitProcLine(line, key, value) && key == "cpu MHz") {
                mhz = strtod(value.c_str(), nullptr);
                break;
            }
        }
    }
    // The negated test also refuses a NaN that strtod can return.
    if (!(mhz > 0.0 && mhz < 1e6)) return std::string();
    char text[32];
    snprintf(text, sizeof(text), "%.2f GHz", mhz / 1000.0);
    return text;
}

std::string CLinuxHostInfo::HardwareProfile() const
{
    std::string model, physicalId, key, value;
    // Cores are keyed by the pair of physical id and core id, with physicalId taken from the last
    // "physical id" line seen. Threads of one core count once, and equal core ids on different
    // sockets count apart. Two sockets of four cores, two threads each, give 16 processors but 8
    // cores.
    std::set<std::pair<std::string, std::string>> cores;
    size_t processors = 0;
    for (const std::string& line : ReadHostLines(m_roots.procfs + "/cpuinfo")) {
        if (!SplitProcLine(line, key, value)) continue;
        if (key == "processor") ++processors;
        if (key == "model name" && model.empty()) model = value;
        if (key == "physical id") physicalId = value;
        if (key == "core id") cores.insert({physicalId, value});
    }
    unsigned long long memoryKb = 0;
    for (const std::string& line : ReadHostLines(m_roots.procfs + "/meminfo", 64 << 10)) {
        if (SplitProcLine(line, key, value) && key == "MemTotal") {
            // strtoull stops at the " kB" suffix: "16318412 kB" gives 16318412, which is shown as
            // 15935 MB.
            memoryKb = strtoull(value.c_str(), nullptr, 10);
            break;
        }
    }
    const std::string indent = "      ";
    std::string profile;
    if (!model.empty()) profile += indent + "Processor Name: " + model + "\n";
    std::string speed = ProcessorSpeed();
    if (!speed.empty()) profile += indent + "Processor Speed: " + speed + "\n";
    // Physical cores where the kernel tells them apart, else logical processors.
    size_t coreCount = cores.empty() ? processors : cores.size();
    if (coreCount > 0) profile += indent + "Total Number of Cores: " + std::to_string(coreCount) + "\n";
    if (memoryKb >= 1024) profile += indent + "Memory: " + std::to_string(memoryKb / 1024) + " MB\n";
    return profile;
}

std::string CLinuxHostInfo::ChipsetModel(const std::string& card) const
{
    const std::string device = m_roots.sysfs + "/class/drm/" + card + "/device";
    std::string target = LinkTarget(device);
    // The last component of the device link is the PCI bus address. With no link, find_last_of
    // gives npos, npos + 1 wraps to 0, and the empty target is taken whole, so busId stays empty.
    std::string busId = target.substr(target.find_last_of('/') + 1);
    if (!busId.empty()) {
        std::string model = UdevProperty(m_roots.udevData + "/+pci:" + busId, "ID_MODEL_FROM_DATABASE");
        if (!model.empty()) return model;
    }
    std::string vendor = ReadHostText(device + "/vendor", 32);
    std::string product = ReadHostText(device + "/device", 32);
    if (vendor.empty() || product.empty()) return std::string();
    // Without a name from the database, the raw vendor and device ids from sysfs are joined, for
    // example "PCI 0x1234:0x5678".
    return "PCI " + vendor + ":" + product;
}

std::string CLinuxHostInfo::DisplayProfile() const
{
    std::string profile;
    for (const std::string& name : ListFolder(m_roots.sysfs + "/class/drm")) {
        // card0, card1; connectors such as card0-HDMI-A-1 are not cards.
        if (!StartsWith(name, "card") || name.size() == 4 ||
            name.find_first_not_of("0123456789", 4) != std::string::npos) {
            continue;
        }
        std::string model = ChipsetModel(name);
        if (!model.empty()) profile += "      Chipset Model: " + model + "\n";
    }
    return profile;
}

}  // namespace hostinfo
