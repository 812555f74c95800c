/*
 * Prepares the inputs for structure-parser tests and drives a single parser by hand. Volume images
 * are made with the NTFS tools and laid on a disk, either in memory or as a sparse file read
 * through a raw file system. Parsers are registered by type id in a fresh registry. A single
 * parser is made at a byte offset, given a share-memory window over the bytes, asked to rate them,
 * and then parsed. Completed parsers and root records are read back afterwards.
 */
#include "StructureScan.h"

#include <cstring>

#include "DataRecoveryCommon/DRUtility.h"
#include "DiskImageTools.h"
#include "ImageFileDevice.h"

using namespace NORV;

std::string MakeNtfsImageWithHello(const std::string& folder, uint64_t volumeBytes, unsigned sectorBytes)
{
    const std::string image = folder + "/ntfs.img";
    const std::string file = folder + "/hello.txt";
    if (!MakeNtfsImage(image, volumeBytes, sectorBytes, 4096, "SCAN") ||
        !WriteFileBytes(file, 0, std::vector<uint8_t>(100, 'h')) ||
        !RunTool({"ntfscp", "-f", image, file, "/hello.txt"})) {
        return std::string();
    }
    return image;
}

CDRRefPtr<CDRFileParserMgr> MakeStructureRegistry(const std::vector<tagStructureRow>& rows)
{
    CDRRefPtr<CDRFileParserMgr> registry = CDRRefPtr<CDRFileParserMgr>::Adopt(new CDRFileParserMgr());
    for (const tagStructureRow& row : rows) {
        const unsigned long long type = MakeFileTypeId(row.typeName, row.variant);
        // Each row's type id is passed in two places, with FILE_PARSER_PRIORITY_0; the tag goes in
        // with its length, so a tag may contain zero bytes.
        registry->RegisterFileParser(nullptr, 0, type, 254, row.create, row.tagOffset, row.tag.data(),
                                     static_cast<int>(row.tag.size()), FILE_PARSER_PRIORITY_0, type);
    }
    return registry;
}

std::vector<uint8_t> PlaceVolume(const std::string& image, uint64_t volumeOffset, uint64_t diskBytes)
{
    std::vector<uint8_t> disk(diskBytes, 0);
    // Reads only what fits between volumeOffset and the disk's end, and volumeOffset must not
    // exceed diskBytes because the difference is unsigned; a shorter image leaves zeros after it.
    const std::vector<uint8_t> volume = ReadFileBytes(image, 0, static_cast<size_t>(diskBytes - volumeOffset));
    std::memcpy(disk.data() + volumeOffset, volume.data(), volume.size());
    return disk;
}

CDRRefPtr<IDRFileSystem> PlaceVolumesOnDiskFile(const std::string& image, const std::vector<uint64_t>& volumeOffsets,
                                                uint64_t diskBytes, const std::string& disk)
{
    if (!MakeSparseFile(disk, diskBytes)) return nullptr;
    for (const uint64_t offset : volumeOffsets) {
        // Every offset gets a full copy of the image, at that byte position in the disk file.
        if (!SpliceFile(image, disk, offset)) return nullptr;
    }
    CDRRefPtr<IDRDevice> device = MakeImageFileDevice(disk);
    if (!device) return nullptr;
    // The raw file system spans diskBytes / 512 sectors, so 256 MiB gives 524288; a partial sector
    // at the end is left out.
    return CDRRefPtr<IDRFileSystem>::Adopt(
        CreateFileSystemRaw(kFileSystemUnknown, device.Get(), nullptr, 0, diskBytes / 512, 0, nullptr, 0));
}

std::vector<IDRFileParser*> CompleteOfType(const std::vector<CDRRefPtr<IDRFileParser>>& parsers, const char* typeName,
                                           unsigned char variant)
{
    std::vector<IDRFileParser*> found;
    for (const CDRRefPtr<IDRFileParser>& parser : parsers) {
        // Only parsers with the PARSER_STAT_COMPLETE bit set count; parsers of the same type that
        // stopped earlier are skipped.
        if (parser->GetFileFormatType() == MakeFileTypeId(typeName, variant) &&
            (parser->GetParserStat() & PARSER_STAT_COMPLETE)) {
            found.push_back(parser.Get());
        }
    }
    return found;
}

CDRRefPtr<IDRShareMemory> MakeWindow(const std::vector<uint8_t>& bytes, unsigned long long startSector,
                                     int bytesPerSector)
{
    CDRRefPtr<IDRShareMemory> window =
        CDRRefPtr<IDRShareMemory>::Adopt(CreateShareMemory(0, static_cast<int>(bytes.size()), 0, 0));
    void* buffer = nullptr;
    window->GetBuffer(buffer);
    // The bytes are copied into the window's own buffer, so the caller's vector need not outlive
    // the window.
    std::memcpy(buffer, bytes.data(), bytes.size());
    window->SetBytesPerSector(bytesPerSector);
    window->SetSectorsPerCluser(1);
    window->SetStartSector(startSector);
    return window;
}

CDRRefPtr<IDRFileParser> CreateAt(FileParserCreateFunc create, unsigned long long offset, const char* typeName)
{
    tagFILE_PARSER_PARA para{offset, MakeFileTypeId(typeName), nullptr, nullptr, nullptr};
    return CDRRefPtr<IDRFileParser>::Adopt(create(&para));
}

int RateAndParse(IDRFileParser& parser, IDRShareMemory& window, unsigned long long offset)
{
    void* buffer = nullptr;
    const int length = window.GetBuffer(buffer);
    const long long left = window.GetBufferSize(offset);
    if (left <= 0) return -1;
    // The code treats GetBufferSize(offset) as the bytes left from offset to the buffer's end, so
    // the parser's bytes start at length - left; a 4096-byte window with 1024 left starts them at
    // 3072.
    unsigned char* at = static_cast<unsigned char*>(buffer) + (length - left);
    long long size = 0;
    // A rating of zero or less stops before the parser is handed the window, and the size the
    // rating reports is not used.
    if (parser.CheckFileFormat(at, static_cast<int>(left), size, static_cast<long long>(offset)) <= 0) return -1;
    parser.UpdateParserBuffer(&window, offset);
    return parser.StartParse();
}

uint64_t RootStartSector(IDRFileInfo& record)
{
    unsigned char custom[2048] = {};
    // A non-zero return from GetCustomData gives ~0 as a marker; otherwise the sector is the 8
    // bytes at offset 8 of the custom data, in host byte order.
    if (record.GetCustomData(custom, sizeof(custom)) != 0) return ~0ull;
    uint64_t sector = 0;
    std::memcpy(&sector, custom + 8, sizeof(sector));
    return sector;
}
