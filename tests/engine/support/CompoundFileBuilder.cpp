/*
 * Lays out a compound file image in memory from the streams added to the builder. Build first
 * packs streams shorter than kMiniCutoff into 64-byte mini sectors chained in a mini table. It
 * then places, one blob at a time, the large streams, the mini stream, the mini table and the
 * directory. Next it sizes the allocation table to cover those blobs and itself, and writes the
 * header last. Each blob gets a contiguous run of sectors, so every chain is a straight run. The
 * returned image records sector size, header size and the directory and table positions, so tests
 * can locate and alter them.
 */
#include "CompoundFileBuilder.h"

#include <algorithm>
#include <stdexcept>

#include "PutBytes.h"

namespace {

constexpr uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr uint32_t kFree = 0xFFFFFFFF;
constexpr uint32_t kFatSectorMark = 0xFFFFFFFD;
constexpr size_t kMiniSectorBytes = 64;
constexpr size_t kMiniCutoff = 4096;
constexpr size_t kEntryBytes = 128;

// Rounds up: Blocks(100, 64) is 2 and Blocks(0, 64) is 0.
size_t Blocks(size_t bytes, size_t block) { return (bytes + block - 1) / block; }

// Chains start..start+count-1 in table (4-byte entries).
void Chain(std::vector<uint32_t>& table, uint32_t start, size_t count)
{
    // Each entry points to the next sector and the last holds kEndOfChain. For example, start 3
    // with count 2 sets entry 3 to 4 and entry 4 to kEndOfChain. The table must already hold start
    // + count entries.
    for (size_t k = 0; k < count; ++k) table[start + k] = k + 1 < count ? start + k + 1 : kEndOfChain;
}

void PutEntry(std::vector<uint8_t>& dir, size_t index, const std::string& name, uint8_t type, uint32_t child,
              uint32_t right, uint32_t start, uint32_t size)
{
    const size_t at = index * kEntryBytes;
    // Each byte of the name becomes one 16-bit unit. Names are cut to 31 characters so that a
    // terminator fits before the length field at offset 64. The length counts that terminator: a
    // 4-character name gives (4+1)*2 = 10.
    for (size_t k = 0; k < name.size() && k < 31; ++k) PutLe16(dir, at + 2 * k, static_cast<uint8_t>(name[k]));
    PutLe16(dir, at + 64, static_cast<uint16_t>((std::min<size_t>(name.size(), 31) + 1) * 2));
    dir[at + 66] = type;
    dir[at + 67] = 1;
    // The left link stays kFree; siblings are linked only through the right field.
    PutLe32(dir, at + 68, kFree);
    PutLe32(dir, at + 72, right);
    PutLe32(dir, at + 76, child);
    PutLe32(dir, at + 116, start);
    PutLe32(dir, at + 120, size);
}

}  // namespace

// Streams keep insertion order, which becomes directory order. Duplicate names are not checked.
CompoundFileBuilder& CompoundFileBuilder::Add(const std::string& name, std::vector<uint8_t> bytes)
{
    m_streams.push_back({name, std::move(bytes)});
    return *this;
}

CompoundImage CompoundFileBuilder::Build() const
{
    // With shift 12 the header is padded to a full 4096-byte sector, so sector 0 starts right
    // after it.
    const size_t sector = size_t{1} << m_sectorShift;
    const size_t header = std::max<size_t>(512, sector);

    // Mini stream and its table.
    std::vector<uint8_t> mini;
    std::vector<uint32_t> miniFat;
    std::vector<uint32_t> starts(m_streams.size(), kEndOfChain);
    for (size_t k = 0; k < m_streams.size(); ++k) {
        const size_t size = m_streams[k].bytes.size();
        // Empty streams get no mini sectors and keep kEndOfChain as their start. Streams of
        // kMiniCutoff bytes or more are placed in regular sectors below.
        if (size >= kMiniCutoff || size == 0) continue;
        const size_t blocks = Blocks(size, kMiniSectorBytes);
        // Mini streams are packed back to back, so a stream's start is the mini table's length
        // before it. For example, a 100-byte stream takes 2 mini sectors, and the next stream
        // starts 2 entries later.
        starts[k] = static_cast<uint32_t>(miniFat.size());
        miniFat.resize(miniFat.size() + blocks);
        Chain(miniFat, starts[k], blocks);
        std::vector<uint8_t> padded = m_streams[k].bytes;
        padded.resize(blocks * kMiniSectorBytes, 0);
        mini.insert(mini.end(), padded.begin(), padded.end());
    }

    // Regular sectors: big streams, mini stream, mini table, directory, table.
    std::vector<std::vector<uint8_t>> blobs;
    std::vector<uint32_t> blobStart;
    uint32_t next = 0;
    auto place = [&](const std::vector<uint8_t>& bytes) {
        std::vector<uint8_t> padded = bytes;
        // Every placed blob takes at least one sector, even when it is empty. next advances by the
        // blob's sector count, so blobs lie in sector order from sector 0.
        padded.resize(std::max<size_t>(1, Blocks(bytes.size(), sector)) * sector, 0);
        blobStart.push_back(next);
        next += static_cast<uint32_t>(padded.size() / sector);
        blobs.push_back(std::move(padded));
        return blobStart.back();
    };
    for (size_t k = 0; k < m_streams.size(); ++k)
        if (m_streams[k].bytes.size() >= kMiniCutoff) starts[k] = place(m_streams[k].bytes);
    // With no small streams, the root's mini stream start is kEndOfChain and no sectors are spent
    // on it.
    const uint32_t miniStart = mini.empty() ? kEndOfChain : place(mini);
    std::vector<uint8_t> miniFatBytes(miniFat.size() * 4);
    for (size_t k = 0; k < miniFat.size(); ++k) PutLe32(miniFatBytes, 4 * k, miniFat[k]);
    const uint32_t miniFatStart = miniFat.empty() ? kEndOfChain : place(miniFatBytes);

    // One extra entry holds the root. The directory is padded to whole sectors, and every slot,
    // used or not, starts with kFree links.
    std::vector<uint8_t> dir(Blocks((m_streams.size() + 1) * kEntryBytes, sector) * sector, 0);
    for (size_t k = 0; k * kEntryBytes < dir.size(); ++k) {
        PutLe32(dir, k * kEntryBytes + 68, kFree);
        PutLe32(dir, k * kEntryBytes + 72, kFree);
        PutLe32(dir, k * kEntryBytes + 76, kFree);
    }
    // The root's child is the first stream, and each stream's right link names the next one. The
    // tree is therefore a right-leaning chain in insertion order.
    PutEntry(dir, 0, "Root Entry", 5, m_streams.empty() ? kFree : 1, kFree, miniStart,
             static_cast<uint32_t>(mini.size()));
    for (size_t k = 0; k < m_streams.size(); ++k)
        PutEntry(dir, k + 1, m_streams[k].name, 2, kFree, k + 1 < m_streams.size() ? k + 2 : kFree, starts[k],
                 static_cast<uint32_t>(m_streams[k].bytes.size()));
    const uint32_t dirStart = place(dir);

    // The table needs an entry for every placed sector plus its own sectors. With 512-byte sectors
    // one table sector holds 128 entries: 127 placed sectors need 1 table sector, while 128 need
    // 2.
    size_t fatSectors = 1;
    while ((next + fatSectors) > fatSectors * sector / 4) ++fatSectors;
    // The header lists at most 109 table sectors, and no further list is built, so larger images
    // are refused.
    if (fatSectors > 109) throw std::length_error("compound test image too large");
    std::vector<uint32_t> fat(fatSectors * sector / 4, kFree);
    for (size_t b = 0; b < blobs.size(); ++b) Chain(fat, blobStart[b], blobs[b].size() / sector);
    // Table sectors follow all blobs and are marked with kFatSectorMark instead of being chained.
    const uint32_t fatStart = next;
    for (size_t k = 0; k < fatSectors; ++k) fat[fatStart + k] = kFatSectorMark;

    CompoundImage image;
    image.sectorBytes = sector;
    image.headerBytes = header;
    image.directoryStart = dirStart;
    image.fatSector = fatStart;
    image.bytes.assign(header, 0);
    const uint8_t signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    std::copy(signature, signature + 8, image.bytes.begin());
    PutLe16(image.bytes, 24, 0x3E);
    // The version field follows the sector shift. The directory sector count at offset 40 is
    // written only for 4096-byte sectors.
    PutLe16(image.bytes, 26, m_sectorShift == 12 ? 4 : 3);
    PutLe16(image.bytes, 28, 0xFFFE);
    PutLe16(image.bytes, 30, static_cast<uint16_t>(m_sectorShift));
    PutLe16(image.bytes, 32, 6);
    if (m_sectorShift == 12) PutLe32(image.bytes, 40, static_cast<uint32_t>(dir.size() / sector));
    PutLe32(image.bytes, 44, static_cast<uint32_t>(fatSectors));
    PutLe32(image.bytes, 48, dirStart);
    PutLe32(image.bytes, 56, kMiniCutoff);
    PutLe32(image.bytes, 60, miniFatStart);
    PutLe32(image.bytes, 64, static_cast<uint32_t>(miniFat.empty() ? 0 : Blocks(miniFatBytes.size(), sector)));
    PutLe32(image.bytes, 68, kEndOfChain);
    PutLe32(image.bytes, 72, 0);
    // Header slots beyond the table's own sectors hold kFree.
    for (size_t k = 0; k < 109; ++k) PutLe32(image.bytes, 76 + 4 * k, k < fatSectors ? fatStart + k : kFree);
    // Blobs are appended in placement order right after the header, so sector n starts at
    // headerBytes + n * sectorBytes, which is what SectorOffset computes.
    for (const std::vector<uint8_t>& blob : blobs) image.bytes.insert(image.bytes.end(), blob.begin(), blob.end());
    // The table lands at sector fatStart, right after the blobs, as little-endian 32-bit entries.
    for (uint32_t entry : fat) {
        const size_t at = image.bytes.size();
        image.bytes.resize(at + 4);
        PutLe32(image.bytes, at, entry);
    }
    return image;
}
