/*
 * Gives each drive a slot number keyed by a text identity. IdentityOf prefers the device's
 * identity entry and falls back to its node entry, tagging each with a prefix so the two kinds
 * never collide. SlotOf finds or appends that identity under the lock, and Names later checks a
 * slot against a device. The list only grows, so a slot keeps its identity once given.
 */
#include "productadaptermac/DRDriveSlots.h"

#include "DataRecoveryCommon/DRInformationIds.h"
#include "DataRecoveryCommon/IDRInformation.h"
#include "Device/IDRDevice.h"

namespace NORV {

namespace {

// A row's key keeps the slot in 16 bits, below the logical device's mark.
constexpr size_t kMostSlots = 0xFFFE;

std::string TextInfo(IDRInformation* store, int id)
{
    int length = 0;
    const char* text = store ? store->ReadInfoByType(id, length) : nullptr;
    // Exactly length bytes are copied, so the text need not end in a null; a missing store, null
    // text or non-positive length gives an empty string.
    return text && length > 0 ? std::string(text, static_cast<size_t>(length)) : std::string();
}

}  // namespace

std::string CDRDriveSlots::IdentityOf(IDRDevice* device)
{
    IDRInformation* store = device ? device->GetDeviceInfo() : nullptr;
    const std::string identity = TextInfo(store, kDeviceInfoIdentity);
    if (!identity.empty()) return "id " + identity;
    const std::string node = TextInfo(store, kDeviceInfoNode);
    return node.empty() ? std::string() : "node " + node;
}

int CDRDriveSlots::SlotOf(IDRDevice* device)
{
    const std::string identity = IdentityOf(device);
    if (identity.empty()) return -1;
    std::lock_guard<std::mutex> hold(m_lock);
    for (size_t i = 0; i < m_identities.size(); ++i)
        if (m_identities[i] == identity) return static_cast<int>(i);
    // At most 0xFFFE identities are kept, so slots run from 0 to 0xFFFD and never reach 0xFFFF.
    if (m_identities.size() >= kMostSlots) return -1;
    m_identities.push_back(identity);
    return static_cast<int>(m_identities.size() - 1);
}

bool CDRDriveSlots::Names(int slot, IDRDevice* device) const
{
    const std::string identity = IdentityOf(device);
    std::lock_guard<std::mutex> hold(m_lock);
    return slot >= 0 && static_cast<size_t>(slot) < m_identities.size() && !identity.empty() &&
           m_identities[static_cast<size_t>(slot)] == identity;
}

bool CDRDriveSlots::ComesBefore(IDRDevice* a, IDRDevice* b) { return IdentityOf(a) < IdentityOf(b); }

}  // namespace NORV
