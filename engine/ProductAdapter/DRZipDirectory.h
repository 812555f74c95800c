// The entries of a zip image as its central directory lists them. Office
// suites write their parts with data descriptors (general-purpose flag
// bit 3): the local header then holds no sizes, and only the central
// directory tells where a part's data ends.
//
// End of central directory (22 bytes + comment), little-endian:
//   0 4 signature 0x06054B50 | 10 2 entries | 12 4 directory bytes
//   16 4 directory offset | 20 2 comment bytes
// Central header (46 bytes + name + extra + comment):
//   0 4 signature 0x02014B50 | 10 2 method | 20 4 compressed size
//   24 4 uncompressed size | 28 2 name bytes | 30 2 extra bytes
//   32 2 comment bytes | 42 4 local header offset
// Local header (30 bytes + name + extra, then the data):
//   0 4 signature 0x04034B50 | 26 2 name bytes | 28 2 extra bytes
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace NORV {

// The zip records' signatures and fixed lengths.
constexpr uint32_t kZipLocalHeaderSignature = 0x04034B50;
constexpr uint32_t kZipCentralHeaderSignature = 0x02014B50;
constexpr uint32_t kZipEndOfCentralSignature = 0x06054B50;
constexpr size_t kZipLocalHeaderBytes = 30;
constexpr size_t kZipCentralHeaderBytes = 46;
constexpr size_t kZipEndOfCentralBytes = 22;

struct tagZipPart {
    std::string name;
    uint16_t method = 0;
    uint64_t dataOffset = 0;  // where the part's data starts in the image
    uint64_t compressedSize = 0;
    uint64_t uncompressedSize = 0;
};

// The entries in directory order whose local header and data lie inside the
// image; the others are left out. Empty without a central directory (a
// truncated image, a zip64 one).
std::vector<tagZipPart> ListZipParts(const uint8_t* data, size_t length);

}  // namespace NORV
