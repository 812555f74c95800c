/*
 * Reads one description from a disk catalog into public fields and, for the top-level object only,
 * adds one child per slice. The name-based constructor asks the given catalog or a temporary
 * machine catalog, copies the result with InitMacDisk and then calls InitChild. The description
 * constructor only copies, so children never look for slices of their own. The parent owns its
 * children through unique_ptr and releases them when it is destroyed.
 */
#include "devicemac/CDRMacDiskInfo.h"

#include <cstdio>
#include <cstring>
#include <iostream>
#include <optional>

#include "diskarb/DiskCatalog.h"

namespace NORV {

namespace {

// A device name longer than this gets no slices: "/dev/disk3" (10 characters) gets them,
// "/dev/disk3s2" (12) does not.
constexpr size_t kMaxNameLengthWithChildren = 11;
constexpr uint32_t kMaxSlices = 32;
// Texts are taken when they fit a 1024-byte buffer with their terminating zero.
constexpr size_t kMaxTextBytes = 1023;

// A text longer than 1023 bytes is replaced by an empty string rather than cut short.
std::string Text(const std::string& value) { return value.size() <= kMaxTextBytes ? value : std::string(); }

// Copies the first 16 bytes of the identifier into the fixed-size field.
void CopyId(unsigned char (&to)[16], const diskarb::Identifier& from) { std::memcpy(to, from.data(), 16); }

}  // namespace

CDRMacDiskInfo::CDRMacDiskInfo(const char* name, long long baseAdjustment, bool byBsdName,
                               const diskarb::IDiskCatalog* catalog)
    : m_llBaseAdjustment(baseAdjustment)
{
    // A null name keeps the object invalid, and no catalog is asked.
    if (name == nullptr) return;
    m_strBsdDevName = name;
    std::optional<diskarb::CDiskCatalog> machine;
    // The machine catalog lives until the constructor ends, so it serves both the description and
    // the slice look-up.
    if (catalog == nullptr) catalog = &machine.emplace();
    std::optional<diskarb::DiskDescription> description =
        byBsdName ? catalog->Describe(m_strBsdDevName) : catalog->DescribeVolumeOfPath(m_strBsdDevName);
    // With nothing described, the object stays invalid and has no children.
    if (!description) return;
    InitMacDisk(*description);
    // Set before InitChild, so the object stays valid whatever the slice look-up finds.
    m_bIsValid = true;
    InitChild(*catalog);
}

CDRMacDiskInfo::CDRMacDiskInfo(const diskarb::DiskDescription& slice)
    : m_strBsdDevName(slice.bsdName), m_llBaseAdjustment(0), m_bIsValid(true)
{
    InitMacDisk(slice);
}

CDRMacDiskInfo::~CDRMacDiskInfo() { UnInitMacDisk(); }

CDRMacDiskInfo* CDRMacDiskInfo::GetChildDiskInfo(int index) const
{
    // An index outside the children, a negative one included, gives null instead of reading past
    // the vector.
    if (index < 0 || index >= GetChildMacDiskInfoNum()) return nullptr;
    return m_children[static_cast<size_t>(index)].get();
}

std::string CDRMacDiskInfo::GUID2String(const unsigned char* b)
{
    bool zero = true;
    for (int i = 0; i < 16; ++i) zero = zero && b[i] == 0;
    if (zero) return std::string();
    char text[40];
    // Bytes 01 02 03 04 print as 04030201 in the first group. The result is 36 characters, which
    // fits the 40-byte buffer.
    std::snprintf(text, sizeof(text), "%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X",
                  static_cast<unsigned>(b[0] | b[1] << 8 | b[2] << 16 | static_cast<unsigned>(b[3]) << 24),
                  static_cast<unsigned>(b[4] | b[5] << 8), static_cast<unsigned>(b[6] | b[7] << 8), b[8], b[9], b[10],
                  b[11], b[12], b[13], b[14], b[15]);
    return text;
}

void CDRMacDiskInfo::InitMacDisk(const diskarb::DiskDescription& d)
{
    m_iMediaBaseOffset = d.mediaBaseOffsetBytes;
    m_partitionId = d.partitionNumber;

    m_iBsdUnit = d.bsdUnit;
    m_iBsdMajar = d.bsdMajor;
    m_iBsdMinor = d.bsdMinor;
    m_iMediaSize = d.mediaSizeBytes;
    m_iMediaBlockSize = d.mediaBlockSizeBytes;

    m_bIsMediaLeaf = d.mediaLeaf;
    m_bIsMountable = d.volumeMountable;
    m_bIsMediaWhole = d.mediaWhole;
    m_bIsMediaWritable = d.mediaWritable;
    m_bIsMediaEjectable = d.mediaEjectable;
    m_bIsDeviceInternel = d.deviceInternal;
    m_bUnanswered = d.mediaUnanswered;

    CopyId(m_uuidMedia, d.mediaUuid);
    CopyId(m_uuidVolume, d.volumeUuid);
    CopyId(m_guidDevice, d.deviceGuid);
    m_strUUIDMedia = GUID2String(m_uuidMedia);
    m_strUUIDVolume = GUID2String(m_uuidVolume);
    m_strUUIDDevice = GUID2String(m_guidDevice);

    m_strBsdname = Text(d.bsdName);
    m_strMediaName = Text(d.mediaName);
    m_strMediaPath = Text(d.nodePath);
    m_strMediaContent = Text(d.mediaContent);
    m_strDevicePath = Text(d.devicePath);
    m_strDeviceModel = Text(d.deviceModel);
    m_strDeviceVendor = Text(d.deviceVendor);
    m_strDeviceProtocol = Text(d.deviceProtocol);
    m_strDeviceRevision = Text(d.deviceRevision);
    m_strVolumePath = Text(d.volumePath);
    m_strVolumeType = Text(d.volumeType);
    m_strVolumekind = Text(d.volumeKind);
    m_strVolumeName = Text(d.volumeName);
}

void CDRMacDiskInfo::InitChild(const diskarb::IDiskCatalog& catalog)
{
    // The length test uses the name the object was asked for, but slices are looked up by the BSD
    // name read from the catalog.
    if (m_strBsdDevName.size() > kMaxNameLengthWithChildren) return;
    for (const diskarb::DiskDescription& slice : catalog.DescribeSlices(m_strBsdname, kMaxSlices)) {
        // The disk's description holds its slices': one of them described
        // without a look that was given up leaves the disk's not whole.
        m_bUnanswered = m_bUnanswered || slice.mediaUnanswered;
        // Each slice is built with the description constructor, so it gets no children of its own.
        m_children.push_back(std::unique_ptr<CDRMacDiskInfo>(new CDRMacDiskInfo(slice)));
    }
}

// Clearing the vector deletes each child through its unique_ptr.
void CDRMacDiskInfo::UnInitMacDisk() { m_children.clear(); }

void CDRMacDiskInfo::DebugOutPutDiskInfo() const
{
    std::ostream& out = std::cout;
    // Writes one "name = value" line per field to standard output; booleans print as 1 or 0.
    out << "m_strBsdDevName = " << m_strBsdDevName << "\n"
        << "m_strVolumekind = " << m_strVolumekind << "\n"
        << "m_strVolumeName = " << m_strVolumeName << "\n"
        << "m_strVolumePath = " << m_strVolumePath << "\n"
        << "m_strVolumeType = " << m_strVolumeType << "\n"
        << "m_strBsdname = " << m_strBsdname << "\n"
        << "m_strMediaContent = " << m_strMediaContent << "\n"
        << "m_strMediaContentHint = " << m_strMediaContentHint << "\n"
        << "m_strMediaKind = " << m_strMediaKind << "\n"
        << "m_strMediaName = " << m_strMediaName << "\n"
        << "m_strMediaPath = " << m_strMediaPath << "\n"
        << "m_strMediaType = " << m_strMediaType << "\n"
        << "m_strDeviceModel = " << m_strDeviceModel << "\n"
        << "m_strDevicePath = " << m_strDevicePath << "\n"
        << "m_strDeviceVendor = " << m_strDeviceVendor << "\n"
        << "m_strDeviceProtocol = " << m_strDeviceProtocol << "\n"
        << "m_strDeviceRevision = " << m_strDeviceRevision << "\n"
        << "m_strBusName = " << m_strBusName << "\n"
        << "m_strBusPath = " << m_strBusPath << "\n"
        << "m_bIsMountable = " << m_bIsMountable << "\n"
        << "m_bIsMediaLeaf = " << m_bIsMediaLeaf << "\n"
        << "m_bIsMediaEjectable = " << m_bIsMediaEjectable << "\n"
        << "m_bIsMediaWritable = " << m_bIsMediaWritable << "\n"
        << "m_bIsDeviceInternel = " << m_bIsDeviceInternel << "\n"
        << "m_bIsMediaWhole = " << m_bIsMediaWhole << "\n"
        << "m_iMediaBlockSize = " << m_iMediaBlockSize << "\n"
        << "m_iBsdMajar = " << m_iBsdMajar << "\n"
        << "m_iBsdMinor = " << m_iBsdMinor << "\n"
        << "m_iBsdUnit = " << m_iBsdUnit << "\n"
        << "m_iMediaSize = " << m_iMediaSize << "\n"
        << "m_iMediaBaseOffset = " << m_iMediaBaseOffset << "\n"
        << "m_iDeviceUnit = " << m_iDeviceUnit << "\n"
        << "m_partitionId = " << m_partitionId << "\n"
        << "m_strUUIDVolume = " << m_strUUIDVolume << "\n"
        << "m_strUUIDMedia = " << m_strUUIDMedia << "\n"
        << "m_strUUIDDevice = " << m_strUUIDDevice << "\n";
}

}  // namespace NORV
