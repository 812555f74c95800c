#include "Device/DRListedMedium.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "DataRecoveryCommon/DRInformationIds.h"
#include "DataRecoveryCommon/IDRInformation.h"
#include "Device/IDRDevice.h"
#include "blockio/LoopBacking.h"
#include "diskarb/BoundedStat.h"
#include "diskarb/MediumIdentity.h"
#include "vessgrid/vessgrid.h"

namespace NORV {

namespace {

std::string TextInfo(IDRInformation* store, int id)
{
    int length = 0;
    const char* text = store ? store->ReadInfoByType(id, length) : nullptr;
    return text && length > 0 ? std::string(text, static_cast<size_t>(length)) : std::string();
}

// What a look at the node found: the medium it holds, told as
// diskarb::MediumIdentity tells an open descriptor of it (a block device
// ("dev MAJ:MIN") by its number and what sysfs says of its medium, an image
// by its file's device and inode), or nothing; and whether the look did not
// come back, so the node may still hold it.
struct tagNodeLook {
    std::optional<std::string> medium;
    bool silent = false;
};

tagNodeLook LookAtNode(const std::string& node)
{
    tagNodeLook look;
    unsigned major = 0;
    unsigned minor = 0;
    char end = 0;
    if (std::sscanf(node.c_str(), "dev %u:%u%c", &major, &minor, &end) == 2) {
        look.medium = diskarb::BlockDeviceIdentity("/sys", major, minor);
        // Sysfs tells a loop device's file without asking the device; a
        // device let go of its file is gone, not silent.
        look.silent =
            !look.medium && blockio::LoopBackingOf("/sys", static_cast<uint64_t>(makedev(major, minor))).has_value();
        return look;
    }
    // Asked on the window's thread: an image on a mount that hangs is looked at within a bound.
    int error = 0;
    const std::optional<struct stat> status = diskarb::StatWithin(node, diskarb::AnswerBound(), &error);
    look.silent = error == ETIMEDOUT;
    if (status && S_ISREG(status->st_mode))
        look.medium = std::to_string(static_cast<uint64_t>(status->st_dev)) + ":" +
                      std::to_string(static_cast<uint64_t>(status->st_ino));
    return look;
}

}  // namespace

bool WasListedUnanswered(IDRDevice* device)
{
    IDRInformation* store = device ? device->GetDeviceInfo() : nullptr;
    long long unanswered = 0;
    return store &&
           store->ReadInfoByType(kDeviceInfoListedUnanswered, kBasicInfoInt64, &unanswered, sizeof(unanswered)) == 0 &&
           unanswered != 0;
}

void NoteListedUnanswered(IDRDevice* device)
{
    IDRInformation* store = device ? device->GetDeviceInfo() : nullptr;
    if (!store || WasListedUnanswered(device)) return;
    store->AddNode(kDeviceInfoListedUnanswered, 1ll);
    const std::string line =
        TextInfo(store, kDeviceInfoNodeName) + " did not answer as its scan started: its drives are listed again";
    GetTarskLogger()->Write(kLogLevelError, line.c_str());
}

void NoteListedUnansweredIfSilent(IDRDevice* device)
{
    if (LookAtNode(TextInfo(device ? device->GetDeviceInfo() : nullptr, kDeviceInfoNode)).silent)
        NoteListedUnanswered(device);
}

bool IsListedMediumThere(IDRDevice* device)
{
    if (!device || WasListedUnanswered(device)) return false;
    IDRInformation* store = device->GetDeviceInfo();
    const std::string listed = TextInfo(store, kDeviceInfoIdentity);
    const std::string node = TextInfo(store, kDeviceInfoNode);
    if (listed.empty() || node.empty()) return true;
    const tagNodeLook now = LookAtNode(node);
    // Not told as gone: it may answer again.
    if (now.silent) NoteListedUnanswered(device);
    return now.medium && *now.medium == listed;
}

}  // namespace NORV
