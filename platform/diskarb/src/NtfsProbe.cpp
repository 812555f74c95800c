// NTFS: the boot sector gives kind and serial, the $VOLUME_NAME attribute of
// MFT record 3 ($Volume) the label.
#include <cstdint>

#include "NtfsBootView.h"
#include "NtfsRecordView.h"
#include "Utf16.h"
#include "VolumeProbe.h"

namespace diskarb {
namespace {

constexpr uint64_t kVolumeRecord = 3;
constexpr uint32_t kVolumeNameType = 0x60;

std::string VolumeName(const IByteSource& volume, const CNtfsBootView& boot)
{
    if (boot.MftCluster() > volume.SizeBytes() / boot.ClusterBytes()) return std::string();
    const uint64_t recordBytes = boot.RecordBytes();
    const uint64_t mftOffset = boot.MftCluster() * boot.ClusterBytes();
    std::vector<uint8_t> bytes = volume.Read(mftOffset + kVolumeRecord * recordBytes, static_cast<size_t>(recordBytes));
    std::optional<CNtfsRecordView> record = CNtfsRecordView::From(ByteSpan(bytes));
    if (!record) return std::string();
    record->ApplyFixups(bytes);
    // Each attribute takes at least its header's bytes, which bounds the walk.
    ByteSpan rest = record->Attributes();
    while (std::optional<CNtfsAttributeView> attribute = CNtfsAttributeView::From(rest)) {
        if (attribute->Type() == kVolumeNameType && attribute->IsResident()) return Utf16LeToUtf8(attribute->Value());
        rest = rest.Sub(attribute->Length(), rest.size - attribute->Length());
    }
    return std::string();
}

}  // namespace

std::optional<VolumeInfo> ProbeNtfs(const IByteSource& volume, ByteSpan boot)
{
    std::optional<CNtfsBootView> view = CNtfsBootView::From(boot);
    if (!view) return std::nullopt;
    VolumeInfo info{"ntfs", "NTFS", VolumeName(volume, *view), IdentifierOf(view->SerialBytes())};
    // The count leaves out the backup boot sector that ends the volume.
    const uint64_t sectors = view->TotalSectors();
    info.sizeBytes = sectors < UINT64_MAX ? LengthBytes(sectors + 1, view->BytesPerSector()) : 0;
    return info;
}

}  // namespace diskarb
