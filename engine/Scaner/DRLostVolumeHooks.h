// What the exFAT lost-volume test asks of a node group beyond
// IDRFileNodeList: whether the group already holds a driver, and the cluster
// sizes (sectors, OR-ed) of the drivers it holds for a volume whose boot
// sector lies at a device byte offset. InstallEngine installs the filter
// thread's answers; each defaults to "none".
#pragma once

namespace NORV {

class IDRFileNodeList;

struct tagLostVolumeGroupHooks {
    bool (*hasDriver)(IDRFileNodeList* group) = nullptr;
    unsigned long long (*clusterSizesAt)(IDRFileNodeList* group, unsigned long long bootOffset) = nullptr;
};

void SetLostVolumeGroupHooks(const tagLostVolumeGroupHooks& hooks);
tagLostVolumeGroupHooks GetLostVolumeGroupHooks();

}  // namespace NORV
