#include "ProductAdapter/DRZipDirectory.h"

#include <optional>

#include "ByteSpan.h"

namespace NORV {

namespace {

// The end record's comment is at most this long, so the record lies this
// close to the end, unless bytes follow the archive (a carved file).
constexpr size_t kLongestComment = 0xFFFF;
// The walk back also passes what a carved file may hold beyond the archive.
constexpr size_t kEndSearchBytes = kZipEndOfCentralBytes + kLongestComment + 0x10000;  // 64 KiB of trailing bytes

struct tagDirectory {
    size_t offset;
    size_t bytes;
    size_t entries;
};

// The last end record whose directory lies before it.
std::optional<tagDirectory> FindDirectory(ByteSpan image)
{
    if (image.size < kZipEndOfCentralBytes) return std::nullopt;
    const size_t lowest = image.size > kEndSearchBytes ? image.size - kEndSearchBytes : 0;
    for (size_t at = image.size - kZipEndOfCentralBytes + 1; at-- > lowest;) {
        if (ReadLe32(image, at) != kZipEndOfCentralSignature) continue;
        const tagDirectory directory{ReadLe32(image, at + 16), ReadLe32(image, at + 12), ReadLe16(image, at + 10)};
        // Zip64 marks its fields with all ones; those archives are not read.
        if (directory.offset <= at && directory.bytes <= at - directory.offset &&
            directory.entries <= directory.bytes / kZipCentralHeaderBytes)
            return directory;
    }
    return std::nullopt;
}

// The data of the entry whose local header lies at offset, when it fits.
bool PlaceData(ByteSpan image, size_t offset, tagZipPart& part)
{
    if (!image.Fits(offset, kZipLocalHeaderBytes) || ReadLe32(image, offset) != kZipLocalHeaderSignature) return false;
    // The local name and extra field may differ in length from the central ones.
    const size_t start = offset + kZipLocalHeaderBytes + ReadLe16(image, offset + 26) + ReadLe16(image, offset + 28);
    if (!image.Fits(start, part.compressedSize)) return false;
    part.dataOffset = start;
    return true;
}

}  // namespace

std::vector<tagZipPart> ListZipParts(const uint8_t* data, size_t length)
{
    std::vector<tagZipPart> parts;
    if (data == nullptr) return parts;
    const ByteSpan image(data, length);
    const std::optional<tagDirectory> directory = FindDirectory(image);
    if (!directory) return parts;
    const ByteSpan entries = image.Sub(directory->offset, directory->bytes);
    size_t at = 0;
    for (size_t k = 0; k < directory->entries && entries.Fits(at, kZipCentralHeaderBytes); ++k) {
        if (ReadLe32(entries, at) != kZipCentralHeaderSignature) break;
        const size_t nameBytes = ReadLe16(entries, at + 28);
        const size_t recordBytes =
            kZipCentralHeaderBytes + nameBytes + ReadLe16(entries, at + 30) + ReadLe16(entries, at + 32);
        if (!entries.Fits(at, recordBytes)) break;
        tagZipPart part;
        part.name.assign(reinterpret_cast<const char*>(entries.data + at + kZipCentralHeaderBytes), nameBytes);
        part.method = ReadLe16(entries, at + 10);
        part.compressedSize = ReadLe32(entries, at + 20);
        part.uncompressedSize = ReadLe32(entries, at + 24);
        if (PlaceData(image, ReadLe32(entries, at + 42), part)) parts.push_back(std::move(part));
        at += recordBytes;
    }
    return parts;
}

}  // namespace NORV
