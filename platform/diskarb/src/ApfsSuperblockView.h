// APFS container superblock (Apple File System Reference, nx_superblock_t):
// a 32-byte object header, then the magic "NXSB", the block size and the
// container UUID. All fields little-endian.
#pragma once

#include <cstdint>
#include <optional>

#include "ByteSpan.h"
#include "diskarb/DiskCatalog.h"

namespace diskarb {

// The first rule a superblock breaks, in the order Check tests them.
enum class eApfsSuperblockCheck {
    Ok,
    TooShort,                // less than the fields read
    BadMagic,                // not "NXSB" at byte 32
    NotContainerSuperblock,  // the object header names another type
    BadBlockSize,            // blocks not a power of two in 4 KiB..64 KiB
};

class CApfsSuperblockView {
public:
    static eApfsSuperblockCheck Check(ByteSpan bytes);
    static std::optional<CApfsSuperblockView> From(ByteSpan bytes);

    Identifier Uuid() const { return ReadBytes<16>(m_bytes, 72); }

private:
    explicit CApfsSuperblockView(ByteSpan bytes) : m_bytes(bytes) {}
    ByteSpan m_bytes;
};

}  // namespace diskarb
