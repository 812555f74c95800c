// The device open task: on its own thread it opens a whole disk, a mounted
// volume or a disk-image file read-only, describes the device and its slices
// into the device's store and partition list, and binds the device's file
// handle. It starts running when constructed.
#pragma once

#include <atomic>
#include <string>

#include "APFS/ApfsVolumeStart.h"
#include "Common/CDRRefPtr.h"
#include "Common/CDRTaskCtrl.h"
#include "Device/CDRDevice.h"
#include "Device/IDRDevice.h"

namespace diskarb {
class IDiskCatalog;
}  // namespace diskarb

namespace NORV {

class CDRMacDiskInfo;

// Finds the volume of an APFS slice (slice sliceIndex of the disk, its
// container at containerOffsetBytes, sliceUuid as the slice describes it),
// attaching the container to the device when it is not yet: false when it is
// not known. InstallEngine installs the container reader's
// FindApfsVolumeStart; without one, a slice keeps its own start and description.
using ApfsVolumeStartHook = bool (*)(IDRDevice* device, long long containerOffsetBytes, int sliceIndex,
                                     const unsigned char* sliceUuid, tagApfsVolumeStart& found);
void SetApfsVolumeStartHook(ApfsVolumeStartHook hook);
ApfsVolumeStartHook GetApfsVolumeStartHook();

class CDeviceOpenThread : public CDRTaskCtrl {
public:
    // device is a CDRDevice; the task keeps it alive until the task goes.
    explicit CDeviceOpenThread(IDRUnknown* device);

    void* GetDataPtr(const char*) override { return nullptr; }
    // True once the thread has ended.
    bool IsFinished() { return Wait(0); }
    // True once Execute has done its work.
    bool IsComplete() const { return m_bComplete.load(); }

protected:
    // 0 after success, -1 otherwise.
    int Execute() override;

private:
    int Fail();
    // Reads the state before a step: true when the task is to end now.
    bool StopAsked();
    // The open descriptor of the device's path, or -1 with the task ended;
    // with a catalog, the path is a BSD disk name opened through it as a
    // listing opens it, and a disk whose open did not answer in time gives
    // -1 with the task going on and m_openUnanswered set.
    long long OpenDevicePath(const diskarb::IDiskCatalog* catalog);
    // Each takes the open descriptor; it is -1 once a file handle owns it.
    bool DescribeImage(long long& descriptor, tagDevice_Information& record);
    bool DescribeWholeDisk(long long& descriptor, const diskarb::IDiskCatalog& catalog, tagDevice_Information& record);
    void AddSlices(CDRMacDiskInfo& disk, int diskNumber);
    void BindFileHandle(long long& descriptor, NORV_DEVICE_INFORMATION& geometry, long long baseOffsetBytes);

    CDRRefPtr<CDRDevice> m_device;
    std::string m_strPath;
    std::atomic<bool> m_bComplete{false};
    bool m_openUnanswered = false;
};

}  // namespace NORV
