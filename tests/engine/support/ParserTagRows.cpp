#include "ParserTagRows.h"

#include <cstdlib>
#include <sstream>

#include "DataRecoveryCommon/DRUtility.h"

const std::vector<tagParserTagRow>& ParserTagRows()
{
    static const std::vector<tagParserTagRow> rows = {
        {"mft", 0, 7, 0, "46 49 4C 45", 0},
        {"ntfs", 0, 7, 3, "4E 54 46 53", 0},
        {"ExFDT", 0, 253, 0, "05 00", 0},
        {"ExFDT", 1, 253, 0, "85 00", 0},
        {"ExFAT", 0, 253, 3, "45 58 46 41 54", 0},
        {"char", 0, 253, 56, "1C 00 1D 00 1E 00 1F 00", 0},
        {"exroot", 0, 253, 0, "83 09 45 00 78 00 46 00 41 00 54 00", 0},
        {"ExFATFAT", 0, 253, 0, "F8 FF FF FF FF FF FF FF", 0},
        {"FAT32FAT", 0, 12, 0, "F8 FF FF 0F FF FF FF FF", 0},
        {"FAT32FDT", 0, 12, 0, "2E 20 20 20 20 20 20", 0},
        {"FAT32", 0, 12, 3, "4D 53 44 4F 53", 0},
        {"APFSNX", 0, 687, 32, "4E 58 53 42", 0},
        {"SUPERBLK", 0, 687, 32, "41 50 53 42", 0},
        {"OBJMAP", 0, 687, 24, "0B 00 00 40", 0},
        {"BTNODE", 0, 687, 24, "02 00 00 00 0E 00", 0},
        {"BTNODE", 1, 687, 24, "03 00 00 00 0E 00", 0},
        {"BTNODE", 2, 687, 24, "02 00 00 40 0B 00", 0},
        {"BTNODE", 3, 687, 24, "03 00 00 40 0B 00", 0},
        {"BTNODE", 4, 687, 24, "02 00 00 40 0C 00", 0},
        {"BTNODE", 5, 687, 24, "03 00 00 40 0C 00", 0},
        {"jpg", 0, 254, 0, "FF D8", 0},
        {"doc", 0, 254, 0, "D0 CF 11 E0 A1 B1 1A E1", 0},
        {"docx", 0, 254, 0, "50 4B 03 04 14 00 06 00", 0},
        {"docx", 1, 254, 0, "50 4B 03 04 0A 00 00 00", 0},
        {"docx", 2, 254, 0, "50 4B 03 04 14 00 08 08", 0},
        {"docx", 3, 254, 0, "50 4B 03 04 14 00 08 00", 0},
        {"mp4", 0, 254, 4, "66 74 79 70", 0},
        {"ico", 0, 254, 0, "00 00 01", 2},
        {"mrw", 0, 254, 0, "00 4D 52 4D", 0},
        {"emf", 0, 254, 40, "20 45 4D 46", 0},
        {"drw", 0, 254, 0, "23 55 47 43 3A 32 20 44 52 41 57 49 4E 47", 0},
        {"indd", 0, 254, 0, "06 06 ED F5 D8 1D 46 E5 BD 31 EF E7 FE 74 B7 1D 44 4F 43 55 4D 45 4E 54", 0},
        {"mkv", 0, 254, 0, "1A 45 DF A3", 0},
        {"pst", 0, 254, 0, "21 42 44 4E", 0},
        {"pdf", 0, 254, 0, "25 50 44 46", 0},
        {"ra", 0, 254, 0, "2E 52 4D 46", 0},
        {"wmv", 0, 254, 0, "30 26 B2 75 8E 66 CF 11", 0},
        {"pfx", 0, 254, 4, "02 01 03 30 82", 0},
        {"7z", 0, 254, 0, "37 7A BC AF 27 1C", 0},
        {"sit", 0, 254, 0, "37 31 30 30 20 33 2E 33 44 20 37 31 30 30", 0},
        {"psd", 0, 254, 0, "38 42 50 53", 0},
        {"dwg", 0, 254, 0, "41 43 31 30", 0},
        {"djv", 0, 254, 0, "41 54 26 54 46 4F 52 4D", 0},
        {"fh5", 0, 254, 0, "41 47 44 31 BE B8 BB CE", 0},
        {"skd", 0, 254, 0,
         "41 75 74 6F 53 6B 65 74 63 68 20 64 72 61 77 69 6E 67 20 64 61 74 61 62 61 73 65 0D 0A", 0},
        {"bmp", 0, 254, 0, "42 4D", 0},
        {"swf", 0, 254, 0, "43 57 53", 0},
        {"swf", 1, 254, 0, "46 57 53", 0},
        {"rdc", 0, 254, 0, "44 53 43 2D 49 6D 61 67 65", 0},
        {"qbb", 0, 254, 0, "45 86 00 00 06 00 02 00 01 00", 0},
        {"flp", 0, 254, 0, "46 4C 68 64 06 00 00 00", 0},
        {"raf", 0, 254, 0, "46 55 4A 49 46 49 4C 4D", 0},
        {"flv", 0, 254, 0, "46 4C 56 01", 0},
        {"aif", 0, 254, 8, "41 49 46 46 43", 0},
        {"x3f", 0, 254, 0, "46 4F 56 62", 0},
        {"gif", 0, 254, 0, "47 49 46 38", 0},
        {"mp3", 0, 254, 0, "49 44 33 03", 0},
        {"crw", 0, 254, 6, "48 45 41 50 43 43 44 52", 0},
        {"chm", 0, 254, 0, "49 54 53 46 03 00 00 00 60 00 00 00 01 00 00 00", 0},
        {"cab", 0, 254, 0, "4D 53 43 46", 0},
        {"orf", 0, 254, 0, "49 49 52 53", 0},
        {"orf", 1, 254, 0, "49 49 52 4F", 0},
        {"raw", 0, 254, 0, "49 49 55 00", 0},
        {"mid", 0, 254, 0, "4D 54 68 64", 0},
        {"exe", 0, 254, 0, "4D 5A", 0},
        {"zip", 0, 254, 0, "50 4B 03 04", 0},
        {"zip", 1, 254, 0, "50 4B 07 08", 0},
        {"zip", 2, 254, 0, "50 4B 05 06", 0},
        {"xv", 0, 254, 0, "50 37 20 33 33 32 0A", 0},
        {"rns", 0, 254, 0, "50 72 6F 70 65 6C", 0},
        {"rif", 0, 254, 0, "52 49 46 46", 0},
        {"rar", 0, 254, 0, "52 61 72 21 1A 07", 0},
        {"dpx", 0, 254, 0, "53 44 50 58", 0},
        {"dpx", 1, 254, 0, "58 50 44 53", 0},
        {"d2s", 0, 254, 0, "55 AA 55 AA 60 00 00 00", 0},
        {"qbw", 0, 254, 96, "4D 41 55 49", 0},
        {"xpt", 0, 254, 0, "58 50 43 4F 4D 0A 54 79 70 65 4C 69 62 0D 0A 1A", 0},
        {"arj", 0, 254, 0, "60 EA", 0},
        {"flac", 0, 254, 0, "66 4C 61 43", 0},
        {"itu", 0, 254, 0, "6D 68 62 64 68 00 00 00", 0},
        {"veg", 0, 254, 0, "72 69 66 66", 0},
        {"stl", 0, 254, 0, "73 6F 6C 69 64 20", 0},
        {"psp", 0, 254, 0, "50 61 69 6E 74 20 53 68 6F 70 20 50 72 6F 20 49 6D 61 67 65 20 46 69 6C 65", 0},
        {"elf", 0, 254, 0, "7F 45 4C 46", 0},
        {"png", 0, 254, 0, "89 50 4E 47", 0},
        {"mng", 0, 254, 0, "8A 4D 4E 47", 0},
        {"jng", 0, 254, 0, "8B 4A 4E 47", 0},
        {"one", 0, 254, 0, "E4 52 5C 7B 8C D8 A7 4D AE B1 53 78 D0 29 96 D3", 0},
        {"wpd", 0, 254, 0, "FF 57 50 43", 0},
    };
    return rows;
}

unsigned long long TypeOf(const tagParserTagRow& row)
{
    return NORV::MakeFileTypeId(row.name, row.variant);
}

std::string TagBytes(const tagParserTagRow& row)
{
    std::istringstream words(row.tagHex);
    std::string word;
    std::string bytes;
    while (words >> word) bytes.push_back(static_cast<char>(std::strtoul(word.c_str(), nullptr, 16)));
    return bytes;
}

void RegisterParserTagRows(NORV::IDRFileParserMgr& registry, NORV::FileParserCreateFunc create)
{
    for (const tagParserTagRow& row : ParserTagRows()) {
        const std::string tag = TagBytes(row);
        const unsigned long long type = TypeOf(row);
        registry.RegisterFileParser(nullptr, 0, type, row.fileSystemType, create, row.offset, tag.data(),
                                    static_cast<int>(tag.size()), static_cast<NORV::eFILEPARSERPRIORITY>(row.priority),
                                    type);
    }
}
