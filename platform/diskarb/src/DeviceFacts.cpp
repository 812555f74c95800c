/*
 * Builds a DeviceFacts record for one disk. It picks a bus text from the device path, then udev's
 * ID_BUS, then the kernel name, and reads maker, model and revision from whatever sysfs attributes
 * that name's driver family offers. Fields still empty are then filled from udev's properties.
 * Ejectable and internal are derived last, from the protocol already chosen. A disk image gets
 * only the virtual bus and its file's base name.
 */
#include "DeviceFacts.h"

#include "UdevData.h"

namespace diskarb {
namespace {

// Texts chosen so that the engine's bus and media tables read them as the
// bus they name.
constexpr const char* kUsb = "USB";
constexpr const char* kSata = "SATA";
constexpr const char* kScsi = "SCSI";
constexpr const char* kPciExpress = "PCI-Express";
constexpr const char* kSecureDigital = "Secure Digital";
constexpr const char* kMmc = "MMC";
constexpr const char* kVirtual = "Virtual Interface";

// rfind from position 0 can only match at the start, so this is a prefix test: "nvme0n1" with
// "nvme" gives 0.
bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// The tests run in a fixed order: path, then ID_BUS, then name, then the "/ata" fallback. So sda
// under a path holding "/usb" is USB even when ID_BUS says "ata".
std::string ProtocolOf(const SysDisk& disk, const std::map<std::string, std::string>& udev)
{
    // The device path shows a USB bridge whatever the disk behind it speaks.
    if (disk.devicePath.find("/usb") != std::string::npos) return kUsb;
    auto bus = udev.find("ID_BUS");
    if (bus != udev.end()) {
        if (bus->second == "usb") return kUsb;
        if (bus->second == "ata") return kSata;
        if (bus->second == "nvme") return kPciExpress;
        if (bus->second == "scsi") return kScsi;
    }
    const std::string& n = disk.name;
    if (StartsWith(n, "nvme")) return kPciExpress;
    // Only a type attribute reading exactly "MMC" gives MMC; any other text, empty included, is
    // read as Secure Digital.
    if (StartsWith(n, "mmcblk")) return ReadSysAttribute(disk.dir + "/device/type") == "MMC" ? kMmc : kSecureDigital;
    if (StartsWith(n, "vd") || StartsWith(n, "xvd") || StartsWith(n, "loop")) return kVirtual;
    return disk.devicePath.find("/ata") != std::string::npos ? kSata : kScsi;
}

void FillFromSysfs(const SysDisk& disk, DeviceFacts& facts)
{
    const std::string device = disk.dir + "/device/";
    const std::string& n = disk.name;
    if (StartsWith(n, "sd")) {
        facts.vendor = ReadSysAttribute(device + "vendor");
        facts.model = ReadSysAttribute(device + "model");
        facts.revision = ReadSysAttribute(device + "rev");
    } else if (StartsWith(n, "nvme")) {
        facts.model = ReadSysAttribute(device + "model");
        facts.revision = ReadSysAttribute(device + "firmware_rev");
    } else if (StartsWith(n, "mmcblk")) {
        facts.model = ReadSysAttribute(device + "name");
    } else if (StartsWith(n, "loop")) {
        facts.model = BaseName(disk.backingFile);
    }
}

void FillFromUdev(const std::map<std::string, std::string>& udev, const char* key, std::string& field)
{
    // A value sysfs already gave wins; an attribute that read as empty is still filled from udev.
    if (!field.empty()) return;
    auto it = udev.find(key);
    if (it != udev.end()) field = DecodeUdevText(it->second);
}

}  // namespace

DeviceFacts ReadDeviceFacts(const SysDisk& disk, const std::map<std::string, std::string>& udev)
{
    DeviceFacts facts;
    facts.protocol = ProtocolOf(disk, udev);
    FillFromSysfs(disk, facts);
    FillFromUdev(udev, "ID_VENDOR_ENC", facts.vendor);
    FillFromUdev(udev, "ID_MODEL_ENC", facts.model);
    FillFromUdev(udev, "ID_REVISION", facts.revision);
    // The protocol strings are compared by text, so a disk not marked removable still counts as
    // ejectable on USB or Secure Digital.
    facts.ejectable = disk.removable || facts.protocol == kUsb || facts.protocol == kSecureDigital;
    // Loop devices are never internal, even when not ejectable.
    facts.internal = !facts.ejectable && !StartsWith(disk.name, "loop");
    return facts;
}

DeviceFacts ImageFacts(const std::string& imagePath)
{
    DeviceFacts facts;
    facts.protocol = kVirtual;
    facts.model = BaseName(imagePath);
    return facts;
}

}  // namespace diskarb
