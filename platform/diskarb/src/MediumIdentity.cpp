#include "diskarb/MediumIdentity.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include "SysfsTree.h"
#include "blockio/LoopBacking.h"
#include "diskarb/BoundedStat.h"

namespace diskarb {
namespace {

std::string FileText(const blockio::NodeIdentity& file)
{
    return std::to_string(file.device) + ":" + std::to_string(file.inode);
}

// Nothing for a loop device that did not tell its file: no medium can be
// told the same as another by what is not known of it.
std::optional<std::string> MediumText(const tagBlockMedium& medium)
{
    if (medium.isLoop && !medium.backingFile) return std::nullopt;
    std::string text = " seq " + std::to_string(medium.diskSequence) + " size " + std::to_string(medium.sizeBytes);
    if (medium.partitionStartBytes) text += " start " + std::to_string(*medium.partitionStartBytes);
    if (medium.isLoop) text += " file " + FileText(*medium.backingFile);
    return text;
}

std::optional<std::string> IdentityText(uint64_t device, const tagBlockMedium& medium)
{
    const std::optional<std::string> text = MediumText(medium);
    if (!text) return std::nullopt;
    return FileText(blockio::NodeIdentity{device, 0}) + *text;
}

}  // namespace

std::optional<tagBlockMedium> BlockMedium(const std::string& sysRoot, uint32_t major, uint32_t minor,
                                          const LoopFileAsk& askLoopFile)
{
    const std::optional<SysBlockDevice> device = ReadBlockDevice(sysRoot, SysDevNumber{major, minor});
    if (!device) return std::nullopt;
    tagBlockMedium medium;
    medium.diskSequence = device->diskSequence;
    medium.sizeBytes = device->sizeBytes;
    if (device->isPartition) medium.partitionStartBytes = device->partitionStartBytes;
    medium.isLoop = device->isLoop;
    if (device->isLoop) {
        const LoopFileAsk ask = askLoopFile ? askLoopFile : AskLoopDevices(sysRoot);
        medium.backingFile = ask(static_cast<uint64_t>(makedev(major, minor)));
    }
    return medium;
}

std::optional<std::string> BlockDeviceIdentity(const std::string& sysRoot, uint32_t major, uint32_t minor,
                                               const LoopFileAsk& askLoopFile)
{
    const std::optional<tagBlockMedium> medium = BlockMedium(sysRoot, major, minor, askLoopFile);
    if (!medium) return std::nullopt;
    return IdentityText(static_cast<uint64_t>(makedev(major, minor)), *medium);
}

std::optional<std::string> MediumIdentity(int fd, const std::string& sysRoot)
{
    // An image on a mount whose daemon stopped holds the look: it is waited for a bounded time.
    const std::optional<struct stat> looked = FileStatWithin(fd);
    if (!looked) return std::nullopt;
    const struct stat& status = *looked;
    const std::string text = FileText(blockio::IdentityOf(status));
    if (!S_ISBLK(status.st_mode)) return text;
    // A loop device is asked through the descriptor itself: whoever may read
    // it may ask it, whatever its node's rights.
    const LoopFileAsk askThisOne = [fd](uint64_t) { return blockio::LoopFileWithin(fd); };
    const std::optional<tagBlockMedium> medium =
        BlockMedium(sysRoot, major(status.st_rdev), minor(status.st_rdev), askThisOne);
    // A device sysfs no longer shows is gone: it is no medium the handle knew.
    if (!medium) return text + " gone";
    return IdentityText(static_cast<uint64_t>(status.st_rdev), *medium);
}

}  // namespace diskarb
