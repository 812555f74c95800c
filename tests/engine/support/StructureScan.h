// What the structure-parser tests share: a disk in memory with a volume
// image placed on it, a registry of the structure parsers under test, and
// (StructureNodes.h) readers of the nodes and records the parsers leave behind.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Common/CDRRefPtr.h"
#include "FileInfo/IDRFileInfo.h"
#include "FileParser/CDRFileParserMgr.h"
#include "FileParser/IDRFileNode.h"
#include "FileParser/IDRFileParser.h"
#include "FileParser/IDRShareMemory.h"
#include "FileSystem/IDRFileSystem.h"
#include "StructureNodes.h"

// One registration row: the type id's name, the factory, the tag, its
// offset and the type's variant (further tags of one type).
struct tagStructureRow {
    const char* typeName;
    NORV::FileParserCreateFunc create;
    std::string tag;
    int tagOffset;
    unsigned char variant = 0;
};

NORV::CDRRefPtr<NORV::CDRFileParserMgr> MakeStructureRegistry(const std::vector<tagStructureRow>& rows);

// An mkntfs image of volumeBytes at folder/ntfs.img (clusters of 4096
// bytes, label "SCAN") holding "/hello.txt", 100 bytes of 'h'; the image's
// path, or empty when a tool failed.
std::string MakeNtfsImageWithHello(const std::string& folder, uint64_t volumeBytes, unsigned sectorBytes);

// The image file's bytes at volumeOffset of a disk of diskBytes (zeros around it).
std::vector<uint8_t> PlaceVolume(const std::string& image, uint64_t volumeOffset, uint64_t diskBytes);
// The same for containers of a hundred MiB and more: a sparse disk file of
// diskBytes at `disk`, the image copied in at each offset, and a raw disk
// read through it, with no copy of the image in memory. Null when a write failed.
NORV::CDRRefPtr<NORV::IDRFileSystem> PlaceVolumesOnDiskFile(const std::string& image,
                                                            const std::vector<uint64_t>& volumeOffsets,
                                                            uint64_t diskBytes, const std::string& disk);

// The structure parsers of one type id among those that ended complete.
std::vector<NORV::IDRFileParser*> CompleteOfType(const std::vector<NORV::CDRRefPtr<NORV::IDRFileParser>>& parsers,
                                                 const char* typeName, unsigned char variant = 0);

// A read window over bytes that start at device sector startSector.
NORV::CDRRefPtr<NORV::IDRShareMemory> MakeWindow(const std::vector<uint8_t>& bytes, unsigned long long startSector,
                                                 int bytesPerSector);
// A parser made by its factory at a device byte offset, as the scan makes it.
NORV::CDRRefPtr<NORV::IDRFileParser> CreateAt(NORV::FileParserCreateFunc create, unsigned long long offset,
                                              const char* typeName);
// Rates the window's bytes at offset, hands the parser the window and parses
// once; the StartParse status, or -1 when the rating rejected the bytes.
int RateAndParse(NORV::IDRFileParser& parser, NORV::IDRShareMemory& window, unsigned long long offset);

// The first sector written into a file-system root record's custom data.
uint64_t RootStartSector(NORV::IDRFileInfo& record);
