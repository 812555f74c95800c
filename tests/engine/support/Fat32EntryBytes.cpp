/*
 * Writes FAT directory entries straight into a caller's byte buffer at 32-byte slots, for building
 * test folders. The buffer is never resized, so it must already hold every slot written. PutNamed
 * joins PutLong and PutShort with the shared checksum. DirectoryHeader and FillEntries build whole
 * sectors of short entries.
 */
#include "Fat32EntryBytes.h"

#include <cstdio>
#include <cstring>

#include "PutBytes.h"

uint8_t Checksum(const std::string& name11)
{
    uint8_t sum = 0;
    // Rotates the sum right by one bit, then adds the next byte, over every byte of the string.
    for (unsigned char c : name11) sum = static_cast<uint8_t>(((sum & 1) << 7) + (sum >> 1) + c);
    return sum;
}

void PutShort(std::vector<uint8_t>& bytes, size_t index, const std::string& name11, uint8_t attr, uint32_t cluster,
              uint32_t size, uint8_t caseFlags)
{
    const size_t at = index * kFat32EntryBytes;
    std::memcpy(&bytes[at], name11.data(), 11);
    bytes[at + 11] = attr;
    bytes[at + 12] = caseFlags;
    // The cluster is split in two: its high 16 bits go at offset 20 and its low 16 at 26, so
    // 0x00012345 writes 0x0001 and 0x2345.
    PutLe16(bytes, at + 20, static_cast<uint16_t>(cluster >> 16));
    PutLe16(bytes, at + 26, static_cast<uint16_t>(cluster));
    PutLe32(bytes, at + 28, size);
    PutLe16(bytes, at + 24, 0x5A21);  // 2025-01-01
}

// One long-name entry holding up to 13 units of `units` from `from`.
void PutLong(std::vector<uint8_t>& bytes, size_t index, uint8_t sequence, uint8_t checksum, const std::u16string& units,
             size_t from)
{
    // These are the 13 UTF-16 slots across an entry's three name fields.
    static const size_t kOffsets[13] = {1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30};
    const size_t at = index * kFat32EntryBytes;
    bytes[at] = sequence;
    bytes[at + 11] = 0x0F;
    bytes[at + 13] = checksum;
    for (size_t k = 0; k < 13; ++k) {
        const size_t u = from + k;
        // After the name comes one 0x0000, then 0xFFFF; a 5-unit piece fills slots 0–4, zero in
        // slot 5, 0xFFFF in 6–12.
        const uint16_t unit = u < units.size() ? units[u] : (u == units.size() ? 0x0000 : 0xFFFF);
        PutLe16(bytes, at + kOffsets[k], unit);
    }
}

// Long-name entries (last piece first) then the short entry, from `index`.
size_t PutNamed(std::vector<uint8_t>& bytes, size_t index, const std::u16string& name, const std::string& name11)
{
    // Rounds up, so 14 units need 2 pieces and 13 need 1.
    const size_t pieces = (name.size() + 12) / 13;
    for (size_t k = 0; k < pieces; ++k) {
        const size_t piece = pieces - k;
        // The first entry written carries the highest sequence plus 0x40; for 2 pieces that is
        // 0x42, then 1. Piece p holds units from (p-1)*13.
        PutLong(bytes, index + k, static_cast<uint8_t>(piece | (k == 0 ? 0x40 : 0)), Checksum(name11), name,
                (piece - 1) * 13);
    }
    // The short entry always gets cluster 7 and size 100.
    PutShort(bytes, index + pieces, name11, kFat32File, 7, 100);
    return pieces + 1;
}

std::vector<uint8_t> DirectoryHeader(uint32_t cluster, uint32_t parent, size_t sectors)
{
    std::vector<uint8_t> bytes(512 * sectors, 0);
    PutShort(bytes, 0, ".          ", kFat32Folder, cluster, 0);
    PutShort(bytes, 1, "..         ", kFat32Folder, parent, 0);
    return bytes;
}

// Each entry k gets cluster 100+k and size 1, and its name counts from `from`.
void FillEntries(std::vector<uint8_t>& bytes, size_t from, size_t to)
{
    for (size_t k = from; k < to; ++k) {
        // Room for any count; the entry takes the first 11 characters.
        char name[32];
        std::snprintf(name, sizeof(name), "F%03zu    BIN", k - from);
        PutShort(bytes, k, name, kFat32File, static_cast<uint32_t>(100 + k), 1);
    }
}
