/*
 * Appends exFAT-style directory entries of 32 bytes each to a byte block, so that tests can lay
 * out directories by hand. Grow adds a zeroed entry with its type byte set, the other functions
 * fill fields at fixed offsets with little-endian writes, and Set chains a file, a stream and name
 * entries into one set.
 */
#include "ExfatEntries.h"

#include "PutBytes.h"

namespace ExfatEntries {

namespace {

// Returns the new entry's offset: a 64-byte block grows to 96 bytes and 64 comes back.
size_t Grow(std::vector<uint8_t>& block, uint8_t type)
{
    const size_t at = block.size();
    block.resize(at + 32, 0);
    block[at] = type;
    return at;
}

}  // namespace

void File(std::vector<uint8_t>& block, uint8_t type, uint32_t attributes, uint32_t stamp)
{
    const size_t at = Grow(block, type);
    block[at + 1] = 2;
    PutLe32(block, at + 4, attributes);
    PutLe32(block, at + 8, stamp);
    PutLe32(block, at + 12, stamp);
    PutLe32(block, at + 16, stamp);
}

void Stream(std::vector<uint8_t>& block, uint8_t type, uint8_t flags, uint8_t nameLength, uint32_t firstCluster,
            uint64_t validLength, uint64_t dataLength)
{
    const size_t at = Grow(block, type);
    block[at + 1] = flags;
    block[at + 3] = nameLength;
    PutLe64(block, at + 8, validLength);
    PutLe32(block, at + 20, firstCluster);
    PutLe64(block, at + 24, dataLength);
}

void Name(std::vector<uint8_t>& block, uint8_t type, const std::string& name)
{
    // Makes one entry per 15 characters, and still one for an empty name; a 20-character name
    // fills entries for parts 0 and 15.
    for (size_t part = 0; part == 0 || part < name.size(); part += 15) {
        const size_t at = Grow(block, type);
        for (size_t i = 0; i < 15 && part + i < name.size(); ++i) {
            // Each char is stored as a 16-bit unit holding only its byte.
            PutLe16(block, at + 2 + 2 * i, static_cast<uint8_t>(name[part + i]));
        }
    }
}

void Set(std::vector<uint8_t>& block, bool deleted, uint32_t attributes, uint8_t flags, uint32_t firstCluster,
         uint64_t validLength, uint64_t dataLength, const std::string& name)
{
    // Deleted sets clear the type's top bit, so 0x85 becomes 0x05, 0xC0 becomes 0x40 and 0xC1
    // becomes 0x41.
    const uint8_t gone = deleted ? 0x80 : 0;
    File(block, static_cast<uint8_t>(0x85 - gone), attributes);
    Stream(block, static_cast<uint8_t>(0xC0 - gone), flags, static_cast<uint8_t>(name.size()), firstCluster,
           validLength, dataLength);
    Name(block, static_cast<uint8_t>(0xC1 - gone), name);
}

std::vector<uint8_t> NumberedSets(int count)
{
    std::vector<uint8_t> block;
    // Set i starts at cluster 10+i, holds 100 bytes and is named "f" followed by i.
    for (int i = 0; i < count; ++i) Set(block, false, 0x20, 0x03, 10 + i, 100, 100, "f" + std::to_string(i));
    return block;
}

void Table(std::vector<uint8_t>& block, uint8_t type, uint32_t firstCluster, uint64_t dataLength)
{
    const size_t at = Grow(block, type);
    PutLe32(block, at + 20, firstCluster);
    PutLe64(block, at + 24, dataLength);
}

void Label(std::vector<uint8_t>& block, uint8_t type, const std::string& text, uint8_t count)
{
    const size_t at = Grow(block, type);
    block[at + 1] = count;
    // Writes at most 11 characters, while count is stored as given.
    for (size_t i = 0; i < text.size() && i < 11; ++i) PutLe16(block, at + 2 + 2 * i, static_cast<uint8_t>(text[i]));
}

void Bare(std::vector<uint8_t>& block, uint8_t type) { Grow(block, type); }

}  // namespace ExfatEntries
