// A sysfs, /dev, udev and mountinfo tree of our own, laid out as the kernel
// lays out the real ones, for describing disks without touching the machine's.
#pragma once

#include <cstdint>
#include <string>

#include "diskarb/DiskCatalog.h"

class CFakeDiskTree {
public:
    explicit CFakeDiskTree(const std::string& root);

    // A whole disk: <sysfs>/block/<name> (and class/block/<name>) links to
    // <sysfs>/<deviceDir>/<name>.
    // The disk's node <dev>/<name> is left to the test.
    void AddDisk(const std::string& name, const std::string& deviceDir, const std::string& devNumber,
                 uint64_t sizeBytes);
    void AddPartition(const std::string& disk, const std::string& name, uint32_t number, const std::string& devNumber);
    // An attribute file below the disk's directory ("removable", "device/model").
    void SetAttribute(const std::string& disk, const std::string& relPath, const std::string& value);
    void SetUdev(const std::string& devNumber, const std::string& lines);
    void AddMountLine(const std::string& line);
    // Links <sysfs>/dev/block/<devNumber> to a disk's directory, or to its
    // partition's when partition is not empty.
    void LinkDevNumber(const std::string& devNumber, const std::string& disk, const std::string& partition);
    // Marks disk (a mapped device) as lying on a partition of another disk.
    void AddSlave(const std::string& disk, const std::string& lowerDisk, const std::string& lowerPartition);

    std::string Node(const std::string& name) const { return m_root + "/dev/" + name; }
    diskarb::CatalogRoots Roots() const;

private:
    std::string DiskDir(const std::string& disk) const;
    std::string m_root;
};
