// One disk's, slice's or volume's description, read once from the disk
// catalog (platform/diskarb) into plain fields, with the disk's slices as
// child descriptions.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace diskarb {
class IDiskCatalog;
struct DiskDescription;
}  // namespace diskarb

namespace NORV {

class CDRMacDiskInfo {
public:
    // By BSD name ("/dev/disk3", "disk3s2") or by a path on a mounted volume.
    // Without a catalog the machine's own is asked. A null name leaves an
    // empty, invalid description.
    CDRMacDiskInfo(const char* name, long long baseAdjustment, bool byBsdName,
                   const diskarb::IDiskCatalog* catalog = nullptr);
    // A disk, slice or volume described already (without its slices).
    explicit CDRMacDiskInfo(const diskarb::DiskDescription& described);
    virtual ~CDRMacDiskInfo();
    CDRMacDiskInfo(const CDRMacDiskInfo&) = delete;
    CDRMacDiskInfo& operator=(const CDRMacDiskInfo&) = delete;

    bool IsValid() const { return m_bIsValid; }
    long long GetBaseAdjustment() const { return m_llBaseAdjustment; }
    int GetChildMacDiskInfoNum() const { return static_cast<int>(m_children.size()); }
    // Owned by this description; null for an index outside the children.
    CDRMacDiskInfo* GetChildDiskInfo(int index) const;

    // Empty for 16 zero bytes; otherwise the first three groups read
    // little-endian, the last two as stored, upper-case hexadecimal.
    static std::string GUID2String(const unsigned char* bytes);

    void DebugOutPutDiskInfo() const;

    std::string m_strBsdDevName;

    std::string m_strVolumekind;
    std::string m_strVolumeName;
    std::string m_strVolumePath;
    std::string m_strVolumeType;
    std::string m_strBsdname;
    std::string m_strMediaContent;
    std::string m_strMediaContentHint;
    std::string m_strMediaKind;
    std::string m_strMediaName;
    std::string m_strMediaPath;
    std::string m_strMediaType;
    std::string m_strDeviceModel;
    std::string m_strDevicePath;
    std::string m_strDeviceVendor;
    std::string m_strDeviceProtocol;
    std::string m_strDeviceRevision;
    std::string m_strBusName;
    std::string m_strBusPath;

    bool m_bIsMountable = false;
    bool m_bIsMediaLeaf = false;
    bool m_bIsMediaEjectable = false;
    bool m_bIsMediaWritable = false;
    bool m_bIsDeviceInternel = false;
    bool m_bIsMediaWhole = false;
    bool m_bUnanswered = false;  // described while it did not answer

    long long m_iMediaBlockSize = 512;
    long long m_iBsdMajar = 0;
    long long m_iBsdMinor = 0;
    long long m_iBsdUnit = -1;
    long long m_iMediaSize = 0;
    long long m_iMediaBaseOffset = 0;  // byte offset within the whole disk
    long long m_iDeviceUnit = -1;
    long long m_partitionId = -1;

    unsigned char m_uuidVolume[16] = {};
    unsigned char m_uuidMedia[16] = {};
    unsigned char m_guidDevice[16] = {};
    std::string m_strUUIDVolume;
    std::string m_strUUIDMedia;
    std::string m_strUUIDDevice;

private:
    void InitMacDisk(const diskarb::DiskDescription& description);
    // Slices s0 to s31 of this description's disk, for names of at most 11 characters.
    void InitChild(const diskarb::IDiskCatalog& catalog);
    void UnInitMacDisk();

    long long m_llBaseAdjustment;
    bool m_bIsValid = false;
    std::vector<std::unique_ptr<CDRMacDiskInfo>> m_children;
};

}  // namespace NORV
