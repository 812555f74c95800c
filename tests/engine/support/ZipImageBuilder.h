// Hand-built zip archives for tests: local headers and data in the order the
// entries were added, then the central directory and its end record.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class ZipImageBuilder {
public:
    // Deflated unless stored is set, in which
    // case the bytes are kept as they are (method 0).
    ZipImageBuilder& Add(const std::string& name, const std::string& content, bool stored = false);
    // Raw data under a local header whose sizes are given as they stand.
    ZipImageBuilder& AddRaw(const std::string& name, const std::vector<uint8_t>& data, uint32_t uncompressedBytes,
                            uint16_t method);
    // Entries written as a stream writer writes them: flag bit 3 set, no CRC
    // or sizes in the local header, a data descriptor after the data; only
    // the central directory holds the sizes.
    ZipImageBuilder& WithDataDescriptors();
    std::vector<uint8_t> Build() const;

private:
    struct Entry {
        std::string name;
        std::vector<uint8_t> data;
        uint32_t uncompressedBytes;
        uint16_t method;
    };
    std::vector<Entry> m_entries;
    bool m_descriptors = false;
};
