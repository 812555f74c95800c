// APFS container superblock (Apple File System Reference, nx_superblock_t):
// a 32-byte object header, then the magic "NXSB", the block size and the
// container UUID. The volumes' names lie behind the object map and are not read.
#include <cstring>

#include "VolumeProbe.h"

namespace diskarb {
namespace {

constexpr uint32_t kObjectTypeMask = 0xFFFF;
constexpr uint32_t kTypeContainerSuperblock = 1;

class CApfsSuperblockView {
public:
    // Blocks are 4 KiB to 64 KiB.
    static bool Check(ByteSpan s)
    {
        if (s.size < 88 || std::memcmp(s.data + 32, "NXSB", 4) != 0) return false;
        if ((ReadLe32(s, 24) & kObjectTypeMask) != kTypeContainerSuperblock) return false;
        uint32_t blockBytes = ReadLe32(s, 36);
        return blockBytes >= 4096 && blockBytes <= 65536 && IsPowerOfTwo(blockBytes);
    }
    explicit CApfsSuperblockView(ByteSpan s) : m_bytes(s) {}
    Identifier Uuid() const { return ReadBytes<16>(m_bytes, 72); }

private:
    ByteSpan m_bytes;
};

}  // namespace

std::optional<VolumeInfo> ProbeApfs(ByteSpan boot)
{
    if (!CApfsSuperblockView::Check(boot)) return std::nullopt;
    return VolumeInfo{"apfs", "APFS", "", CApfsSuperblockView(boot).Uuid()};
}

}  // namespace diskarb
