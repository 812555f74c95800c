// Names each drive the scan driver lists by a slot that stays its own for the
// driver's life: a drive row keeps the slot, never the drive's place in a
// listing that devices coming and going reorder, so a start reads the very
// drive the user chose, or none.
#pragma once

#include <mutex>
#include <string>
#include <vector>

namespace NORV {

class IDRDevice;

class CDRDriveSlots {
public:
    // What a device is: its opened node's device and inode (a block device:
    // its device number), else what its open named it; empty when unknown.
    static std::string IdentityOf(IDRDevice* device);

    // The slot of the device's identity, given when new; -1 when the device
    // has no identity or every slot is taken.
    int SlotOf(IDRDevice* device);
    // Whether the device is the drive the slot names.
    bool Names(int slot, IDRDevice* device) const;
    // Orders devices by identity, so listings keep one order.
    static bool ComesBefore(IDRDevice* a, IDRDevice* b);

private:
    mutable std::mutex m_lock;
    std::vector<std::string> m_identities;
};

}  // namespace NORV
