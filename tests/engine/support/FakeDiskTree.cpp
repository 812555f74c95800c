/*
 * Builds, under one root, a directory tree laid out like sysfs's block devices, /dev, udev data
 * and a mountinfo file. AddDisk makes a disk's real directory below sys/<deviceDir> and links it
 * from sys/block, sys/class/block and sys/dev/block. The later calls find that directory again
 * through the sys/block link, so AddDisk must come first for any disk they name. Roots hands the
 * four paths to the disk catalog under test.
 */
#include "FakeDiskTree.h"

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

void WriteText(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    // std::ofstream truncates, so each call replaces the whole file, and a newline always follows
    // the text.
    std::ofstream(path) << text << "\n";
}

}  // namespace

CFakeDiskTree::CFakeDiskTree(const std::string& root) : m_root(root)
{
    for (const char* dir : {"sys/block", "sys/class/block", "sys/dev/block", "dev", "udev"})
        fs::create_directories(m_root + "/" + dir);
    // Creates an empty mountinfo so the file exists even when no line is added; AddMountLine only
    // appends to it.
    std::ofstream(m_root + "/mountinfo");
}

std::string CFakeDiskTree::DiskDir(const std::string& disk) const
{
    // Follows the sys/block/<disk> link to the disk's real directory; this overload throws
    // filesystem_error when the disk was never added.
    return fs::canonical(m_root + "/sys/block/" + disk).string();
}

void CFakeDiskTree::AddDisk(const std::string& name, const std::string& deviceDir, const std::string& devNumber,
                            uint64_t sizeBytes)
{
    fs::path dir = fs::path(m_root) / "sys" / deviceDir / name;
    fs::create_directories(dir / "queue");
    WriteText(dir / "dev", devNumber);
    // The size file counts 512-byte sectors, so 1048576 bytes gives 2048 and any remainder below
    // 512 is dropped.
    WriteText(dir / "size", std::to_string(sizeBytes / 512));
    WriteText(dir / "removable", "0");
    WriteText(dir / "ro", "0");
    WriteText(dir / "queue/logical_block_size", "512");
    // create_symlink throws if the link already exists, so adding the same name or device number
    // twice fails.
    fs::create_symlink(dir, fs::path(m_root) / "sys/block" / name);
    fs::create_symlink(dir, fs::path(m_root) / "sys/class/block" / name);
    fs::create_symlink(dir, fs::path(m_root) / "sys/dev/block" / devNumber);
}

void CFakeDiskTree::AddPartition(const std::string& disk, const std::string& name, uint32_t number,
                                 const std::string& devNumber)
{
    // A partition's directory sits inside its disk's real directory, not beside it.
    fs::path dir = fs::path(DiskDir(disk)) / name;
    WriteText(dir / "partition", std::to_string(number));
    WriteText(dir / "dev", devNumber);
    fs::create_symlink(dir, fs::path(m_root) / "sys/class/block" / name);
    fs::create_symlink(dir, fs::path(m_root) / "sys/dev/block" / devNumber);
}

void CFakeDiskTree::SetAttribute(const std::string& disk, const std::string& relPath, const std::string& value)
{
    WriteText(fs::path(DiskDir(disk)) / relPath, value);
}

void CFakeDiskTree::SetUdev(const std::string& devNumber, const std::string& lines)
{
    WriteText(fs::path(m_root) / "udev" / ("b" + devNumber), lines);
}

void CFakeDiskTree::AddMountLine(const std::string& line)
{
    std::ofstream(m_root + "/mountinfo", std::ios::app) << line << "\n";
}

void CFakeDiskTree::LinkDevNumber(const std::string& devNumber, const std::string& disk, const std::string& partition)
{
    fs::path target = partition.empty() ? fs::path(DiskDir(disk)) : fs::path(DiskDir(disk)) / partition;
    fs::path link = fs::path(m_root) / "sys/dev/block" / devNumber;
    std::error_code ignored;
    // Removes any earlier link for this number, such as the one AddDisk made, so relinking
    // replaces it; a missing link is not an error.
    fs::remove(link, ignored);
    fs::create_symlink(target, link);
}

void CFakeDiskTree::AddSlave(const std::string& disk, const std::string& lowerDisk, const std::string& lowerPartition)
{
    fs::path slaves = fs::path(DiskDir(disk)) / "slaves";
    fs::create_directories(slaves);
    // The slave link is named after the partition and points into the lower disk's real directory.
    fs::create_symlink(fs::path(DiskDir(lowerDisk)) / lowerPartition, slaves / lowerPartition);
}

diskarb::CatalogRoots CFakeDiskTree::Roots() const
{
    diskarb::CatalogRoots roots;
    roots.sysfs = m_root + "/sys";
    roots.dev = m_root + "/dev";
    roots.udevData = m_root + "/udev";
    roots.mountInfo = m_root + "/mountinfo";
    return roots;
}
