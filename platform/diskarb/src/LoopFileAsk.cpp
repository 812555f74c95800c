/*
 * Builds a callback that maps a device number to the file behind a loop device. It splits the
 * number into major and minor, reads the device's sysfs record under sysRoot, and asks only named
 * loop devices through their node under devRoot.
 */
#include "diskarb/LoopFileAsk.h"

#include <sys/sysmacros.h>

#include "SysfsTree.h"
#include "blockio/LoopBacking.h"

namespace diskarb {

LoopFileAsk AskLoopDevices(const std::string& sysRoot, const std::string& devRoot)
{
    return [sysRoot, devRoot](uint64_t device) -> std::optional<blockio::NodeIdentity> {
        const dev_t number = static_cast<dev_t>(device);
        const std::optional<SysBlockDevice> node = ReadBlockDevice(sysRoot, SysDevNumber{major(number), minor(number)});
        if (!node || !node->isLoop || node->name.empty()) return std::nullopt;
        // The node is asked only when it is that very device.
        return blockio::LoopFileAtNode(devRoot + "/" + node->name, device);
    };
}

}  // namespace diskarb
