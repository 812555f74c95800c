/*
 * Tests the host-information reader against fake machines built in a temporary folder.
 * CFakeMachine lays out sysfs, procfs and udev-data trees there and passes their roots to
 * CreateHostInfo, so each Host() call builds a fresh reader over whatever files exist at that
 * moment. The cases cover the firmware serial and its placeholders, the choice of the primary
 * Ethernet address, the choice of the internal disk, the hardware and display profiles, kernel
 * release parsing and MAC address text. A last test runs against the real machine and checks only
 * that the values are printable and correctly shaped.
 */
#include "hostinfo/HostInfo.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>
#include <sstream>
#include <string>

#include "TestFolder.h"

using namespace hostinfo;

namespace {

// A fake machine: sysfs, procfs and udev trees below one folder.
class CFakeMachine {
public:
    // Each machine owns its own CTestFolder, so cases never see each other's files. The listed
    // folders exist even when empty, so a bare machine models present but empty trees.
    CFakeMachine()
    {
        m_roots.sysfs = m_folder.Path() + "/sys";
        m_roots.procfs = m_folder.Path() + "/proc";
        m_roots.udevData = m_folder.Path() + "/udev";
        for (const char* folder : {"sys/class/dmi/id", "sys/class/net", "sys/class/drm", "sys/block", "proc", "udev"}) {
            MakeFolders(folder);
        }
    }

    // A new reader is built on each call, so a test can add files and ask again, as the disk and
    // Ethernet tests do.
    std::unique_ptr<IHostInfo> Host() const { return CreateHostInfo(m_roots); }

    // Writes a file below the fake root, making its folders.
    void Write(const std::string& relative, const std::string& text)
    {
        // Only the folders leading to the file are made; for sys/class/net/eth9/type that is
        // sys/class/net/eth9.
        MakeFolders(relative.substr(0, relative.find_last_of('/')));
        m_folder.Write(relative, text);
    }
    void MakeFolders(const std::string& relative)
    {
        // Each prefix is made in turn (sys, then sys/class, then sys/class/net), which relies on
        // MakeFolder accepting a folder that already exists, as the constructor's shared sys
        // prefix shows.
        std::string path;
        std::istringstream parts(relative);
        for (std::string part; std::getline(parts, part, '/');) {
            path += (path.empty() ? "" : "/") + part;
            m_folder.MakeFolder(path);
        }
    }
    void Link(const std::string& relative, const std::string& target)
    {
        ASSERT_EQ(symlink(target.c_str(), m_folder.File(relative).c_str()), 0);
    }

    // Every fake interface gets type 1 (lo is given 772 by hand below). Whether a device folder
    // and a wireless folder exist are the two flags the tests below vary.
    void AddInterface(const std::string& name, const std::string& address, bool device, bool wireless)
    {
        const std::string base = "sys/class/net/" + name;
        Write(base + "/type", "1\n");
        Write(base + "/address", address + "\n");
        if (device) MakeFolders(base + "/device");
        if (wireless) MakeFolders(base + "/wireless");
    }
    // A disk whose sysfs entry links to its place on the buses, as the kernel's does.
    void AddDisk(const std::string& name, const std::string& busPath, const std::string& numbers, bool removable)
    {
        // The real entry sits under sys/devices at its bus path, and sys/block/name only links to
        // it, so the reader must follow the link to see the bus, e.g. usb2 for sda. The dev file
        // holds major:minor, which names the udev file (8:0 gives b8:0).
        const std::string device = "sys/devices/" + busPath + "/block/" + name;
        Write(device + "/dev", numbers + "\n");
        Write(device + "/removable", removable ? "1\n" : "0\n");
        Link("sys/block/" + name, "../devices/" + busPath + "/block/" + name);
    }

private:
    CTestFolder m_folder;
    HostRoots m_roots;
};

TEST(HostInfoTest, PlatformSerialNumber)
{
    struct Case {
        const char* why;
        const char* file;
        const char* serial;
    };
    // An empty result is expected for a placeholder (matched in any letter case), for zeros only
    // and for blanks only. A real serial loses only its line end.
    const Case cases[] = {
        {"firmware serial, line end removed", "C02ABC123XYZ\n", "C02ABC123XYZ"},
        {"vendor placeholder", "To Be Filled By O.E.M.\n", ""},
        {"placeholder in other case", "DEFAULT STRING\n", ""},
        {"zeros only", "00000000\n", ""},
        {"blanks only", "   \n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        CFakeMachine machine;
        machine.Write("sys/class/dmi/id/product_serial", c.file);
        EXPECT_EQ(machine.Host()->PlatformSerialNumber(), c.serial);
    }
    // A missing product_serial file also gives an empty string.
    CFakeMachine bare;
    EXPECT_EQ(bare.Host()->PlatformSerialNumber(), "");
}

TEST(HostInfoTest, PrimaryEthernetPrefersWiredPhysicalInterfaces)
{
    // docker0 has no device folder, eth9 has an all-zero address and lo is type 772, so none of
    // them counts; the wireless wlan0 is then the only choice left.
    CFakeMachine machine;
    machine.AddInterface("docker0", "02:42:ac:11:00:01", false, false);
    machine.AddInterface("eth9", "00:00:00:00:00:00", true, false);
    machine.AddInterface("wlan0", "aa:bb:cc:dd:ee:ff", true, true);
    machine.Write("sys/class/net/lo/type", "772\n");
    machine.Write("sys/class/net/lo/address", "00:00:00:00:00:00\n");
    EXPECT_EQ(machine.Host()->PrimaryEthernetAddress(), (MacAddress{0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff}));

    // A wired device with a real address wins over wlan0 despite its name wlp0, since only the
    // wireless folder marks an interface as wireless.
    machine.AddInterface("wlp0", "11:22:33:44:55:66", true, false);
    EXPECT_EQ(machine.Host()->PrimaryEthernetAddress(), (MacAddress{0x11, 0x22, 0x33, 0x44, 0x55, 0x66}));
}

TEST(HostInfoTest, NoPhysicalInterfaceGivesNone)
{
    CFakeMachine machine;
    // A virtual interface and one whose address does not parse leave no answer.
    machine.AddInterface("veth1", "02:42:ac:11:00:01", false, false);
    machine.AddInterface("bad0", "not-an-address", true, false);
    EXPECT_FALSE(machine.Host()->PrimaryEthernetAddress().has_value());
}

TEST(HostInfoTest, InternalDiskSerialNumber)
{
    CFakeMachine machine;
    // With only an NVMe disk, the serial comes from device/serial under its sysfs entry, with
    // trailing blanks trimmed.
    machine.AddDisk("nvme0n1", "pci0000:00/0000:00:1d.0/nvme/nvme0/nvme0n1", "259:0", false);
    machine.Write("sys/devices/pci0000:00/0000:00:1d.0/nvme/nvme0/nvme0n1/block/nvme0n1/device/serial",
                  "S3Z9NB0K123456A   \n");
    EXPECT_EQ(machine.Host()->InternalDiskSerialNumber(), "S3Z9NB0K123456A");

    // A USB stick and a removable disk are not internal; a fixed SATA disk
    // comes before NVMe.
    machine.AddDisk("sda", "pci0000:00/0000:00:14.0/usb2/2-1/host6/target6:0:0/6:0:0:0", "8:0", false);
    // sda sits below usb2 and sdb is removable, so neither replaces the NVMe serial even though
    // both have udev serials.
    machine.Write("udev/b8:0", "E:ID_SERIAL_SHORT=USBSTICK\n");
    machine.AddDisk("sdb", "pci0000:00/0000:00:17.0/ata2/host1/target1:0:0/1:0:0:0", "8:16", true);
    machine.Write("udev/b8:16", "E:ID_SERIAL_SHORT=CARDREADER\n");
    EXPECT_EQ(machine.Host()->InternalDiskSerialNumber(), "S3Z9NB0K123456A");

    // A fixed ATA disk then wins over NVMe. Its udev file mixes S: and E: lines, and the expected
    // value is the ID_SERIAL_SHORT one.
    machine.AddDisk("sdc", "pci0000:00/0000:00:17.0/ata1/host0/target0:0:0/0:0:0:0", "8:32", false);
    machine.Write("udev/b8:32", "S:disk/by-id/ata-X\nE:ID_BUS=ata\nE:ID_SERIAL_SHORT=WD-WCC4N1234567\n");
    EXPECT_EQ(machine.Host()->InternalDiskSerialNumber(), "WD-WCC4N1234567");

    CFakeMachine bare;
    EXPECT_EQ(bare.Host()->InternalDiskSerialNumber(), "");
}

TEST(HostInfoTest, HardwareProfileFromCpuinfoAndMeminfo)
{
    CFakeMachine machine;
    std::string cpuinfo;
    // Four processor entries over core ids 0 and 1 on one physical id must report 2 cores, so
    // cores are counted as distinct cores, not processor entries.
    for (int cpu = 0; cpu < 4; ++cpu) {
        cpuinfo += "processor\t: " + std::to_string(cpu) +
                   "\nmodel name\t: Intel(R) Core(TM) i5-8250U CPU @ 1.60GHz\n"
                   "cpu MHz\t\t: 1800.000\nphysical id\t: 0\ncore id\t\t: " +
                   std::to_string(cpu % 2) + "\n\n";
    }
    machine.Write("proc/cpuinfo", cpuinfo);
    // MemTotal 16318432 kB / 1024 = 15935.97, reported as 15935 MB, so the value is truncated and
    // MemFree is ignored. cpu MHz 1800.000 becomes 1.80 GHz.
    machine.Write("proc/meminfo", "MemTotal:       16318432 kB\nMemFree:         1234 kB\n");
    EXPECT_EQ(machine.Host()->HardwareProfile(),
              "      Processor Name: Intel(R) Core(TM) i5-8250U CPU @ 1.60GHz\n"
              "      Processor Speed: 1.80 GHz\n"
              "      Total Number of Cores: 2\n"
              "      Memory: 15935 MB\n");

    // The rated top speed wins over the speed of the moment.
    machine.Write("sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq", "3400000\n");
    // cpuinfo_max_freq is in kHz, so 3400000 becomes 3.40 GHz, replacing the 1.80 GHz from
    // cpuinfo.
    EXPECT_NE(machine.Host()->HardwareProfile().find("Processor Speed: 3.40 GHz\n"), std::string::npos);
}

TEST(HostInfoTest, HardwareProfileLeavesOutWhatIsUnknown)
{
    CFakeMachine machine;
    // Lines with no data behind them are dropped entirely. Two processor entries with no core ids
    // still count as two cores.
    machine.Write("proc/cpuinfo", "processor\t: 0\nprocessor\t: 1\n");
    EXPECT_EQ(machine.Host()->HardwareProfile(), "      Total Number of Cores: 2\n");
    CFakeMachine bare;
    // With neither proc file, the profile is an empty string.
    EXPECT_EQ(bare.Host()->HardwareProfile(), "");
}

TEST(HostInfoTest, DisplayProfileListsCardsNotConnectors)
{
    CFakeMachine machine;
    // Two PCI graphics devices, at 00:02.0 and 01:00.0, each with vendor and device id files.
    machine.Write("sys/devices/pci0000:00/0000:00:02.0/vendor", "0x8086\n");
    machine.Write("sys/devices/pci0000:00/0000:00:02.0/device", "0x5917\n");
    machine.Write("sys/devices/pci0000:00/0000:01:00.0/vendor", "0x10de\n");
    machine.Write("sys/devices/pci0000:00/0000:01:00.0/device", "0x1c8d\n");
    machine.MakeFolders("sys/class/drm/card0");
    machine.MakeFolders("sys/class/drm/card1");
    // card0-eDP-1 is a connector folder and must add no line.
    machine.MakeFolders("sys/class/drm/card0-eDP-1");
    // The drm device links lead back to the PCI folder, whose name keys the udev file
    // +pci:0000:00:02.0.
    machine.Link("sys/class/drm/card0/device", "../../../devices/pci0000:00/0000:00:02.0");
    machine.Link("sys/class/drm/card1/device", "../../../devices/pci0000:00/0000:01:00.0");
    machine.Write("udev/+pci:0000:00:02.0", "E:ID_MODEL_FROM_DATABASE=UHD Graphics 620\n");
    // A card with a udev model name shows that name; one without one falls back to its sysfs
    // vendor:device ids.
    EXPECT_EQ(machine.Host()->DisplayProfile(),
              "      Chipset Model: UHD Graphics 620\n"
              "      Chipset Model: PCI 0x10de:0x1c8d\n");
}

TEST(HostInfoTest, KernelRelease)
{
    struct Case {
        const char* release;
        bool parsed;
        int major, minor, patch;
    };
    const Case cases[] = {
        {"6.1.0-13-amd64", true, 6, 1, 0},
        {"5.15.133.1-microsoft-standard-WSL2", true, 5, 15, 133},
        {"4.19", true, 4, 19, 0},
        {"7", true, 7, 0, 0},
        {"99999999999.1.2", true, 2147483647, 1, 2},
        {"", false, 0, 0, 0},
        {"v6.1", false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.release);
        std::optional<SystemVersion> version = ParseKernelRelease(c.release);
        ASSERT_EQ(version.has_value(), c.parsed);
        if (!version) continue;
        EXPECT_EQ(version->major, c.major);
        EXPECT_EQ(version->minor, c.minor);
        EXPECT_EQ(version->patch, c.patch);
    }
}

TEST(HostInfoTest, MacAddressText)
{
    // Each byte becomes two upper-case hex digits, and the bytes are joined by dashes.
    EXPECT_EQ(MacAddressText(MacAddress{0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e}), "00-1A-2B-3C-4D-5E");
}

// Rejects control bytes below 0x20 and DEL. Bytes from 0x80 up pass, so UTF-8 text counts as
// printable.
bool IsPrintable(const std::string& text)
{
    for (unsigned char c : text) {
        if (c < 0x20 || c == 0x7f) return false;
    }
    return true;
}

// Every line "      Key: Value".
bool IsProfile(const std::string& profile)
{
    // An empty profile has no lines, so it passes.
    std::istringstream lines(profile);
    for (std::string line; std::getline(lines, line);) {
        if (line.compare(0, 6, "      ") != 0 || line.find(": ") == std::string::npos || !IsPrintable(line)) {
            return false;
        }
    }
    return true;
}

TEST(HostInfoTest, ThisMachineGivesSaneValues)
{
    // This reads the real machine, so only shapes are checked: values differ from host to host,
    // and serials may be empty.
    std::unique_ptr<IHostInfo> host = CreateHostInfo();
    EXPECT_TRUE(IsPrintable(host->PlatformSerialNumber()));
    if (std::optional<MacAddress> address = host->PrimaryEthernetAddress()) {
        // An address, if one is found, must not be all zeros.
        EXPECT_NE(*address, MacAddress{});
    }
    const std::string disk = host->InternalDiskSerialNumber();
    EXPECT_TRUE(IsPrintable(disk));
    EXPECT_LE(disk.size(), 2047u);
    std::optional<SystemVersion> version = host->KernelVersion();
    // The running kernel's version must parse, with a major number above zero.
    ASSERT_TRUE(version.has_value());
    EXPECT_GT(version->major, 0);
    const std::string hardware = host->HardwareProfile();
    EXPECT_TRUE(IsProfile(hardware)) << hardware;
    // Core count and memory are required here, while processor name and speed may be left out.
    EXPECT_NE(hardware.find("Total Number of Cores: "), std::string::npos);
    EXPECT_NE(hardware.find("Memory: "), std::string::npos);
    EXPECT_TRUE(IsProfile(host->DisplayProfile()));
}

}  // namespace
