// Hand-built compound files (version 3 with 512-byte sectors, version 4 with
// 4096-byte sectors) for tests: named streams, small ones in the mini stream,
// a directory whose entries follow in the order they were added.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct CompoundImage {
    std::vector<uint8_t> bytes;
    size_t sectorBytes = 0;
    size_t headerBytes = 0;
    uint32_t directoryStart = 0;  // first directory sector
    uint32_t fatSector = 0;       // first sector of the allocation table
    size_t SectorOffset(uint32_t sector) const { return headerBytes + sector * sectorBytes; }
    size_t FatEntryOffset(uint32_t sector) const { return SectorOffset(fatSector) + 4 * sector; }
};

class CompoundFileBuilder {
public:
    // 9 for 512-byte sectors (version 3), 12 for 4096-byte ones (version 4).
    explicit CompoundFileBuilder(unsigned sectorShift = 9) : m_sectorShift(sectorShift) {}

    // Streams below 4096 bytes go to the mini stream, as writers put them.
    CompoundFileBuilder& Add(const std::string& name, std::vector<uint8_t> bytes);
    CompoundImage Build() const;

private:
    struct Stream {
        std::string name;
        std::vector<uint8_t> bytes;
    };
    unsigned m_sectorShift;
    std::vector<Stream> m_streams;
};
