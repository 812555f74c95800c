#include "diskarb/MediumIdentity.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include "SysfsTree.h"
#include "blockio/BlockIo.h"

namespace diskarb {
namespace {

// The file a loop device reads, by what it is rather than by its name; the
// kernel marks a removed one "(deleted)", which then names nothing.
std::string BackingFileIdentity(const std::string& path)
{
    struct stat status {};
    if (path.empty() || ::stat(path.c_str(), &status) != 0) return "none";
    return std::to_string(static_cast<uint64_t>(status.st_dev)) + ":" +
           std::to_string(static_cast<uint64_t>(status.st_ino));
}

}  // namespace

std::optional<std::string> BlockMediumIdentity(const std::string& sysRoot, uint32_t major, uint32_t minor)
{
    const std::optional<SysBlockDevice> device = ReadBlockDevice(sysRoot, SysDevNumber{major, minor});
    if (!device) return std::nullopt;
    std::string text = " seq " + std::to_string(device->diskSequence) + " size " + std::to_string(device->sizeBytes);
    if (device->isPartition) text += " start " + std::to_string(device->partitionStartBytes);
    if (device->isLoop) text += " file " + BackingFileIdentity(device->backingFile);
    return text;
}

std::optional<std::string> MediumIdentity(int fd, const std::string& sysRoot)
{
    struct stat status {};
    if (fd < 0 || ::fstat(fd, &status) != 0) return std::nullopt;
    const std::optional<blockio::NodeIdentity> node = blockio::IdentityOf(fd);
    if (!node) return std::nullopt;
    std::string text = std::to_string(node->device) + ":" + std::to_string(node->inode);
    if (!S_ISBLK(status.st_mode)) return text;
    // A device sysfs no longer shows is gone: it is no medium the handle knew.
    const std::optional<std::string> medium =
        BlockMediumIdentity(sysRoot, major(status.st_rdev), minor(status.st_rdev));
    return medium ? text + *medium : text + " gone";
}

}  // namespace diskarb
