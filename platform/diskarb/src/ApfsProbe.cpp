// APFS: the container superblock gives kind and UUID. The volumes' names lie
// behind the object map and are not read.
#include "ApfsSuperblockView.h"
#include "VolumeProbe.h"

namespace diskarb {

std::optional<VolumeInfo> ProbeApfs(ByteSpan boot)
{
    std::optional<CApfsSuperblockView> view = CApfsSuperblockView::From(boot);
    if (!view) return std::nullopt;
    VolumeInfo info{"apfs", "APFS", "", IdentifierOf(view->Uuid())};
    info.sizeBytes = LengthBytes(view->BlockCount(), view->BlockSize());
    return info;
}

}  // namespace diskarb
