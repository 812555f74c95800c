#include "diskarb/MediumIdentity.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include "SysfsTree.h"
#include "diskarb/BoundedStat.h"

namespace diskarb {
namespace {

// A loop device's file may lie on a mount that hangs: looked at within a bound.
std::optional<blockio::NodeIdentity> FileIdentityOf(const std::string& path)
{
    const std::optional<struct stat> status = StatWithin(path);
    if (!status) return std::nullopt;
    return blockio::NodeIdentity{static_cast<uint64_t>(status->st_dev), static_cast<uint64_t>(status->st_ino)};
}

std::string FileText(const blockio::NodeIdentity& file)
{
    return std::to_string(file.device) + ":" + std::to_string(file.inode);
}

std::string MediumText(const tagBlockMedium& medium)
{
    std::string text = " seq " + std::to_string(medium.diskSequence) + " size " + std::to_string(medium.sizeBytes);
    if (medium.partitionStartBytes) text += " start " + std::to_string(*medium.partitionStartBytes);
    if (medium.isLoop) text += " file " + (medium.backingFile ? FileText(*medium.backingFile) : std::string("none"));
    return text;
}

}  // namespace

std::optional<tagBlockMedium> BlockMedium(const std::string& sysRoot, uint32_t major, uint32_t minor)
{
    const std::optional<SysBlockDevice> device = ReadBlockDevice(sysRoot, SysDevNumber{major, minor});
    if (!device) return std::nullopt;
    tagBlockMedium medium;
    medium.diskSequence = device->diskSequence;
    medium.sizeBytes = device->sizeBytes;
    if (device->isPartition) medium.partitionStartBytes = device->partitionStartBytes;
    medium.isLoop = device->isLoop;
    if (device->isLoop) medium.backingFile = FileIdentityOf(device->backingFile);
    return medium;
}

std::optional<std::string> BlockDeviceIdentity(const std::string& sysRoot, uint32_t major, uint32_t minor)
{
    const std::optional<tagBlockMedium> medium = BlockMedium(sysRoot, major, minor);
    if (!medium) return std::nullopt;
    return FileText(blockio::NodeIdentity{static_cast<uint64_t>(makedev(major, minor)), 0}) + MediumText(*medium);
}

std::optional<std::string> MediumIdentity(int fd, const std::string& sysRoot)
{
    struct stat status {};
    if (fd < 0 || ::fstat(fd, &status) != 0) return std::nullopt;
    const std::optional<blockio::NodeIdentity> node = blockio::IdentityOf(fd);
    if (!node) return std::nullopt;
    const std::string text = FileText(*node);
    if (!S_ISBLK(status.st_mode)) return text;
    // A device sysfs no longer shows is gone: it is no medium the handle knew.
    return BlockDeviceIdentity(sysRoot, major(status.st_rdev), minor(status.st_rdev)).value_or(text + " gone");
}

}  // namespace diskarb
