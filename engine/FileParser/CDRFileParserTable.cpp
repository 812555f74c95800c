#include "FileParser/CDRFileParserTable.h"

#include <cstring>
#include <iterator>

#include "Common/CDRRefPtr.h"
#include "DataRecoveryCommon/DRUtility.h"
#include "FileParser/CDRFileParser7z.h"
#include "FileParser/CDRFileParserAif.h"
#include "FileParser/CDRFileParserApfsBTreeNode.h"
#include "FileParser/CDRFileParserApfsContainer.h"
#include "FileParser/CDRFileParserArj.h"
#include "FileParser/CDRFileParserBmp.h"
#include "FileParser/CDRFileParserBoot.h"
#include "FileParser/CDRFileParserCab.h"
#include "FileParser/CDRFileParserCharFile.h"
#include "FileParser/CDRFileParserChm.h"
#include "FileParser/CDRFileParserCrw.h"
#include "FileParser/CDRFileParserD2s.h"
#include "FileParser/CDRFileParserDjv.h"
#include "FileParser/CDRFileParserDoc.h"
#include "FileParser/CDRFileParserDocx.h"
#include "FileParser/CDRFileParserDpx.h"
#include "FileParser/CDRFileParserDwg.h"
#include "FileParser/CDRFileParserElf.h"
#include "FileParser/CDRFileParserEmf.h"
#include "FileParser/CDRFileParserExRoot.h"
#include "FileParser/CDRFileParserExe.h"
#include "FileParser/CDRFileParserExfatBoot.h"
#include "FileParser/CDRFileParserExfatFat.h"
#include "FileParser/CDRFileParserExfatFdt.h"
#include "FileParser/CDRFileParserFat32Boot.h"
#include "FileParser/CDRFileParserFat32Fat.h"
#include "FileParser/CDRFileParserFat32Fdt.h"
#include "FileParser/CDRFileParserFh5.h"
#include "FileParser/CDRFileParserFlac.h"
#include "FileParser/CDRFileParserFlp.h"
#include "FileParser/CDRFileParserFlv.h"
#include "FileParser/CDRFileParserGif.h"
#include "FileParser/CDRFileParserIco.h"
#include "FileParser/CDRFileParserIndd.h"
#include "FileParser/CDRFileParserItu.h"
#include "FileParser/CDRFileParserJng.h"
#include "FileParser/CDRFileParserJpg.h"
#include "FileParser/CDRFileParserMftRecord.h"
#include "FileParser/CDRFileParserMid.h"
#include "FileParser/CDRFileParserMkv.h"
#include "FileParser/CDRFileParserMng.h"
#include "FileParser/CDRFileParserMp3.h"
#include "FileParser/CDRFileParserMp4.h"
#include "FileParser/CDRFileParserMrw.h"
#include "FileParser/CDRFileParserObjMap.h"
#include "FileParser/CDRFileParserOne.h"
#include "FileParser/CDRFileParserOrf.h"
#include "FileParser/CDRFileParserPdf.h"
#include "FileParser/CDRFileParserPfx.h"
#include "FileParser/CDRFileParserPng.h"
#include "FileParser/CDRFileParserPsd.h"
#include "FileParser/CDRFileParserPsp.h"
#include "FileParser/CDRFileParserPst.h"
#include "FileParser/CDRFileParserQbb.h"
#include "FileParser/CDRFileParserQbw.h"
#include "FileParser/CDRFileParserRa.h"
#include "FileParser/CDRFileParserRaf.h"
#include "FileParser/CDRFileParserRar.h"
#include "FileParser/CDRFileParserRaw.h"
#include "FileParser/CDRFileParserRdc.h"
#include "FileParser/CDRFileParserRiff.h"
#include "FileParser/CDRFileParserRns.h"
#include "FileParser/CDRFileParserSit.h"
#include "FileParser/CDRFileParserSkd.h"
#include "FileParser/CDRFileParserStl.h"
#include "FileParser/CDRFileParserSuperBlock.h"
#include "FileParser/CDRFileParserSwf.h"
#include "FileParser/CDRFileParserVeg.h"
#include "FileParser/CDRFileParserWmv.h"
#include "FileParser/CDRFileParserWpd.h"
#include "FileParser/CDRFileParserX3f.h"
#include "FileParser/CDRFileParserXpt.h"
#include "FileParser/CDRFileParserXv.h"
#include "FileParser/CDRFileParserZip.h"

namespace NORV {

namespace {

using namespace std::string_view_literals;

// Structure parsers first (NTFS, exFAT, FAT32, APFS), then the content
// parsers by tag. A type with several tags gets one row per tag, each with
// its own variant, since the registry keeps one tag per type id. The FAT32
// boot sector is found by its OEM name and, where the formatter wrote its
// own name there, by the file-system label at 82; the FAT32 FAT tag stops
// before the eighth byte, which the parser checks itself. The exFAT root is
// found by its allocation-bitmap entry, which every root holds, where a
// volume label is optional. Documents saved with data descriptors get the
// docx rows 2 and 3, so that the archive parser leaves them to docx.
const tagFILE_PARSER_ROW kRows[] = {
    {"mft", 0, 7, CreateFileParserMftRecord, 0, "\x46\x49\x4C\x45"sv, FILE_PARSER_PRIORITY_0, FILE_PARSER_TYPE_NODE, ""},
    {"ntfs", 0, 7, CreateFileParserBoot, 3, "\x4E\x54\x46\x53"sv, FILE_PARSER_PRIORITY_0, FILE_PARSER_TYPE_BOOT, ""},
    {"ExFDT", 0, 253, CreateFileParserExfatFdt, 0, "\x05"sv, FILE_PARSER_PRIORITY_0, FILE_PARSER_TYPE_NODE, ""},
    {"ExFDT", 1, 253, CreateFileParserExfatFdt, 0, "\x85"sv, FILE_PARSER_PRIORITY_0, FILE_PARSER_TYPE_NODE, ""},
    {"ExFAT", 0, 253, CreateFileParserExfatBoot, 3, "\x45\x58\x46\x41\x54"sv, FILE_PARSER_PRIORITY_0, FILE_PARSER_TYPE_BOOT, ""},
    {"char", 0, 253, CreateFileParserCharFile, 56, "\x1C\x00\x1D\x00\x1E\x00\x1F\x00"sv, FILE_PARSER_PRIORITY_0, FILE_PARSER_TYPE_NODE, ""},
    {"exroot", 0, 253, CreateFileParserExRoot, 32, "\x81\x00"sv, FILE_PARSER_PRIORITY_0, FILE_PARSER_TYPE_NODE, ""},
    {"ExFATFAT", 0, 253, CreateFileParserExfatFat, 0, "\xF8\xFF\xFF\xFF\xFF\xFF\xFF\xFF"sv, FILE_PARSER_PRIORITY_0, FILE_PARSER_TYPE_NODE, ""},
    {"FAT32FAT", 0, 12, CreateFileParserFat32Fat, 0, "\xF8\xFF\xFF\x0F\xFF\xFF\xFF"sv, FILE_PARSER_PRIORITY_0, FILE_PARSER_TYPE_NODE, ""},
    {"FAT32FDT", 0, 12, CreateFileParserFat32Fdt, 0, "\x2E\x20\x20\x20\x20\x20\x20"sv, FILE_PARSER_PRIORITY_0, FILE_PARSER_TYPE_NODE, ""},
    {"FAT32", 0, 12, CreateFileParserFat32Boot, 3, "\x4D\x53\x44\x4F\x53"sv, FILE_PARSER_PRIORITY_0, FILE_PARSER_TYPE_BOOT, ""},
    {"FAT32", 1, 12, CreateFileParserFat32Boot, 82, "\x46\x41\x54\x33\x32\x20\x20\x20"sv, FILE_PARSER_PRIORITY_0, FILE_PARSER_TYPE_BOOT, ""},
    {"APFSNX", 0, 687, CreateFileParserApfsContainer, 32, "\x4E\x58\x53\x42"sv, FILE_PARSER_PRIORITY_0, FILE_PARSER_TYPE_CONTAINER, ""},
    {"SUPERBLK", 0, 687, CreateFileParserSuperBlock, 32, "\x41\x50\x53\x42"sv, FILE_PARSER_PRIORITY_0, FILE_PARSER_TYPE_BOOT, ""},
    {"OBJMAP", 0, 687, CreateFileParserObjMap, 24, "\x0B\x00\x00\x40"sv, FILE_PARSER_PRIORITY_0, FILE_PARSER_TYPE_NODE, ""},
    {"BTNODE", 0, 687, CreateFileParserApfsBTreeNode, 24, "\x02\x00\x00\x00\x0E\x00"sv, FILE_PARSER_PRIORITY_0, FILE_PARSER_TYPE_NODE, ""},
    {"BTNODE", 1, 687, CreateFileParserApfsBTreeNode, 24, "\x03\x00\x00\x00\x0E\x00"sv, FILE_PARSER_PRIORITY_0, FILE_PARSER_TYPE_NODE, ""},
    {"BTNODE", 2, 687, CreateFileParserApfsBTreeNode, 24, "\x02\x00\x00\x40\x0B\x00"sv, FILE_PARSER_PRIORITY_0, FILE_PARSER_TYPE_NODE, ""},
    {"BTNODE", 3, 687, CreateFileParserApfsBTreeNode, 24, "\x03\x00\x00\x40\x0B\x00"sv, FILE_PARSER_PRIORITY_0, FILE_PARSER_TYPE_NODE, ""},
    {"BTNODE", 4, 687, CreateFileParserApfsBTreeNode, 24, "\x02\x00\x00\x40\x0C\x00"sv, FILE_PARSER_PRIORITY_0, FILE_PARSER_TYPE_NODE, ""},
    {"BTNODE", 5, 687, CreateFileParserApfsBTreeNode, 24, "\x03\x00\x00\x40\x0C\x00"sv, FILE_PARSER_PRIORITY_0, FILE_PARSER_TYPE_NODE, ""},
    {"jpg", 0, 254, CreateFileParserJpg, 0, "\xFF\xD8"sv, FILE_PARSER_PRIORITY_0, FILE_PARSER_TYPE_FILE, "jpeg jpe jif jfif"},
    {"doc", 0, 254, CreateFileParserDoc, 0, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"sv, FILE_PARSER_PRIORITY_0, FILE_PARSER_TYPE_FILE, "dot wiz xls pps suo"},
    {"docx", 0, 254, CreateFileParserDocx, 0, "\x50\x4B\x03\x04\x14\x00\x06\x00"sv, FILE_PARSER_PRIORITY_0, FILE_PARSER_TYPE_FILE, "xlsx pptx"},
    {"docx", 1, 254, CreateFileParserDocx, 0, "\x50\x4B\x03\x04\x0A\x00\x00\x00"sv, FILE_PARSER_PRIORITY_0, FILE_PARSER_TYPE_FILE, "xlsx pptx"},
    {"docx", 2, 254, CreateFileParserDocx, 0, "\x50\x4B\x03\x04\x14\x00\x08\x08"sv, FILE_PARSER_PRIORITY_0, FILE_PARSER_TYPE_FILE, "xlsx pptx"},
    {"docx", 3, 254, CreateFileParserDocx, 0, "\x50\x4B\x03\x04\x14\x00\x08\x00"sv, FILE_PARSER_PRIORITY_0, FILE_PARSER_TYPE_FILE, "xlsx pptx"},
    {"mp4", 0, 254, CreateFileParserMp4, 4, "\x66\x74\x79\x70"sv, FILE_PARSER_PRIORITY_0, FILE_PARSER_TYPE_FILE, "mpg mov 3gp 3gpp ggz 3g2 m4v m4a mpeg"},
    {"ico", 0, 254, CreateFileParserIco, 0, "\x00\x00\x01"sv, FILE_PARSER_PRIORITY_2, FILE_PARSER_TYPE_FILE, ""},
    {"mrw", 0, 254, CreateFileParserMrw, 0, "\x00\x4D\x52\x4D"sv, FILE_PARSER_PRIORITY_0, FILE_PARSER_TYPE_FILE, ""},
    {"emf", 0, 254, CreateFileParserEmf, 40, "\x20\x45\x4D\x46"sv, FILE_PARSER_PRIORITY_0, FILE_PARSER_TYPE_FILE, ""},
    {"drw", 0, 254, CreateFileParserMrw, 0, "\x23\x55\x47\x43\x3A\x32\x20\x44\x52\x41\x57\x49\x4E\x47"sv, FILE_PARSER_PRIORITY_0, FILE_PARSER_TYPE_FILE, ""},
    {"indd", 0, 254, CreateFileParserIndd, 0, "\x06\x06\xED\xF5\xD8\x1D\x46\xE5\xBD\x31\xEF\xE7\xFE\x74\xB7\x1D\x44\x4F\x43\x55\x4D\x45\x4E\x54"sv, FILE_PARSER_PRIORITY_0, FILE_PARSER_TYPE_FILE, ""},
    {"mkv", 0, 254, CreateFileParserMkv, 0, "\x1A\x45\xDF\xA3"sv, FILE_PARSER_PRIORITY_0, FILE_PARSER_TYPE_FILE, "wbem"},
    {"pst", 0, 254, CreateFileParserPst, 0, "\x21\x42\x44\x4E"sv, FILE_PARSER_PRIORITY_0, FILE_PARSER_TYPE_FILE, ""},
    {"pdf", 0, 254, CreateFileParserPdf, 0, "\x25\x50\x44\x46"sv, FILE_PARSER_PRIORITY_0, FILE_PARSER_TYPE_FILE, "fdf"},
    {"ra", 0, 254, CreateFileParserRa, 0, "\x2E\x52\x4D\x46"sv, FILE_PARSER_PRIORITY_0, FILE_PARSER_TYPE_FILE, "rm rmvb"},
    {"ra", 1, 254, CreateFileParserRa, 0, "\x2E\x72\x61\xFD"sv, FILE_PARSER_PRIORITY_0, FILE_PARSER_TYPE_FILE, ""},
    {"wmv", 0, 254, CreateFileParserWmv, 0, "\x30\x26\xB2\x75\x8E\x66\xCF\x11"sv, FILE_PARSER_PRIORITY_0, FILE_PARSER_TYPE_FILE, "asf wma"},
    {"pfx", 0, 254, CreateFileParserPfx, 4, "\x02\x01\x03\x30\x82"sv, FILE_PARSER_PRIORITY_0, FILE_PARSER_TYPE_FILE, ""},
    {"7z", 0, 254, CreateFileParser7z, 0, "\x37\x7A\xBC\xAF\x27\x1C"sv, FILE_PARSER_PRIORITY_0, FILE_PARSER_TYPE_FILE, ""},
    {"sit", 0, 254, CreateFileParserSit, 0, "\x37\x31\x30\x30\x20\x33\x2E\x33\x44\x20\x37\x31\x30\x30"sv, FILE_PARSER_PRIORITY_0, FILE_PARSER_TYPE_FILE, ""},
    {"psd", 0, 254, CreateFileParserPsd, 0, "\x38\x42\x50\x53"sv, FILE_PARSER_PRIORITY_0, FILE_PARSER_TYPE_FILE, ""},
    {"dwg", 0, 254, CreateFileParserDwg, 0, "\x41\x43\x31\x30"sv, FILE_PARSER_PRIORITY_0, FILE_PARSER_TYPE_FILE, ""},
    {"djv", 0, 254, CreateFileParserDjv, 0, "\x41\x54\x26\x54\x46\x4F\x52\x4D"sv, FILE_PARSER_PRIORITY_0, FILE_PARSER_TYPE_FILE, ""},
    {"fh5", 0, 254, CreateFileParserFh5, 0, "\x41\x47\x44\x31\xBE\xB8\xBB\xCE"sv, FILE_PARSER_PRIORITY_0, FILE_PARSER_TYPE_FILE, ""},
    {"skd", 0, 254, CreateFileParserSkd, 0, "\x41\x75\x74\x6F\x53\x6B\x65\x74\x63\x68\x20\x64\x72\x61\x77\x69\x6E\x67\x20\x64\x61\x74\x61\x62\x61\x73\x65\x0D\x0A"sv, FILE_PARSER_PRIORITY_0, FILE_PARSER_TYPE_FILE, ""},
    {"bmp", 0, 254, CreateFileParserBmp, 0, "\x42\x4D"sv, FILE_PARSER_PRIORITY_0, FILE_PARSER_TYPE_FILE, "dib"},
    {"swf", 0, 254, CreateFileParserSwf, 0, "\x43\x57\x53"sv, FILE_PARSER_PRIORITY_0, FILE_PARSER_TYPE_FILE, ""},
    {"swf", 1, 254, CreateFileParserSwf, 0, "\x46\x57\x53"sv, FILE_PARSER_PRIORITY_0, FILE_PARSER_TYPE_FILE, ""},
    {"rdc", 0, 254, CreateFileParserRdc, 0, "\x44\x53\x43\x2D\x49\x6D\x61\x67\x65"sv, FILE_PARSER_PRIORITY_0, FILE_PARSER_TYPE_FILE, ""},
    {"qbb", 0, 254, CreateFileParserQbb, 0, "\x45\x86\x00\x00\x06\x00\x02\x00\x01\x00"sv, FILE_PARSER_PRIORITY_0, FILE_PARSER_TYPE_FILE, ""},
    {"flp", 0, 254, CreateFileParserFlp, 0, "\x46\x4C\x68\x64\x06\x00\x00\x00"sv, FILE_PARSER_PRIORITY_0, FILE_PARSER_TYPE_FILE, ""},
    {"raf", 0, 254, CreateFileParserRaf, 0, "\x46\x55\x4A\x49\x46\x49\x4C\x4D"sv, FILE_PARSER_PRIORITY_0, FILE_PARSER_TYPE_FILE, ""},
    {"flv", 0, 254, CreateFileParserFlv, 0, "\x46\x4C\x56\x01"sv, FILE_PARSER_PRIORITY_0, FILE_PARSER_TYPE_FILE, ""},
    {"aif", 0, 254, CreateFileParserAif, 8, "\x41\x49\x46\x46"sv, FILE_PARSER_PRIORITY_0, FILE_PARSER_TYPE_FILE, "aiff"},
    {"aif", 1, 254, CreateFileParserAif, 8, "\x41\x49\x46\x43"sv, FILE_PARSER_PRIORITY_0, FILE_PARSER_TYPE_FILE, ""},
    {"x3f", 0, 254, CreateFileParserX3f, 0, "\x46\x4F\x56\x62"sv, FILE_PARSER_PRIORITY_0, FILE_PARSER_TYPE_FILE, ""},
    {"gif", 0, 254, CreateFileParserGif, 0, "\x47\x49\x46\x38"sv, FILE_PARSER_PRIORITY_0, FILE_PARSER_TYPE_FILE, ""},
    {"mp3", 0, 254, CreateFileParserMp3, 0, "\x49\x44\x33\x03"sv, FILE_PARSER_PRIORITY_0, FILE_PARSER_TYPE_FILE, ""},
    {"mp3", 1, 254, CreateFileParserMp3, 0, "\x49\x44\x33\x02"sv, FILE_PARSER_PRIORITY_0, FILE_PARSER_TYPE_FILE, ""},
    {"mp3", 2, 254, CreateFileParserMp3, 0, "\x49\x44\x33\x04"sv, FILE_PARSER_PRIORITY_0, FILE_PARSER_TYPE_FILE, ""},
    {"crw", 0, 254, CreateFileParserCrw, 6, "\x48\x45\x41\x50\x43\x43\x44\x52"sv, FILE_PARSER_PRIORITY_0, FILE_PARSER_TYPE_FILE, ""},
    {"chm", 0, 254, CreateFileParserChm, 0, "\x49\x54\x53\x46\x03\x00\x00\x00\x60\x00\x00\x00\x01\x00\x00\x00"sv, FILE_PARSER_PRIORITY_0, FILE_PARSER_TYPE_FILE, "chi"},
    {"cab", 0, 254, CreateFileParserCab, 0, "\x4D\x53\x43\x46"sv, FILE_PARSER_PRIORITY_0, FILE_PARSER_TYPE_FILE, "hdr ppz snp"},
    {"orf", 0, 254, CreateFileParserOrf, 0, "\x49\x49\x52\x53"sv, FILE_PARSER_PRIORITY_0, FILE_PARSER_TYPE_FILE, ""},
    {"orf", 1, 254, CreateFileParserOrf, 0, "\x49\x49\x52\x4F"sv, FILE_PARSER_PRIORITY_0, FILE_PARSER_TYPE_FILE, ""},
    {"raw", 0, 254, CreateFileParserRaw, 0, "\x49\x49\x55\x00"sv, FILE_PARSER_PRIORITY_0, FILE_PARSER_TYPE_FILE, ""},
    {"mid", 0, 254, CreateFileParserMid, 0, "\x4D\x54\x68\x64"sv, FILE_PARSER_PRIORITY_0, FILE_PARSER_TYPE_FILE, "midi"},
    {"exe", 0, 254, CreateFileParserExe, 0, "\x4D\x5A"sv, FILE_PARSER_PRIORITY_0, FILE_PARSER_TYPE_FILE, "dll sys acm 386 vxd com pif qtx qts ax cpl fon ocx olb scr vbx"},
    {"zip", 0, 254, CreateFileParserZip, 0, "\x50\x4B\x03\x04"sv, FILE_PARSER_PRIORITY_0, FILE_PARSER_TYPE_FILE, "emmx jar kwd odt odp ott sxc sxd sxi sxw wmz"},
    {"zip", 1, 254, CreateFileParserZip, 0, "\x50\x4B\x07\x08"sv, FILE_PARSER_PRIORITY_0, FILE_PARSER_TYPE_FILE, "emmx"},
    {"zip", 2, 254, CreateFileParserZip, 0, "\x50\x4B\x05\x06"sv, FILE_PARSER_PRIORITY_0, FILE_PARSER_TYPE_FILE, "emmx"},
    {"xv", 0, 254, CreateFileParserXv, 0, "\x50\x37\x20\x33\x33\x32\x0A"sv, FILE_PARSER_PRIORITY_0, FILE_PARSER_TYPE_FILE, ""},
    {"rns", 0, 254, CreateFileParserRns, 0, "\x50\x72\x6F\x70\x65\x6C"sv, FILE_PARSER_PRIORITY_0, FILE_PARSER_TYPE_FILE, ""},
    {"rif", 0, 254, CreateFileParserRiff, 0, "\x52\x49\x46\x46"sv, FILE_PARSER_PRIORITY_0, FILE_PARSER_TYPE_FILE, "avi cda qcp wav rm#1 rmi ani cmx cdr dat ds4 4xm"},
    {"rar", 0, 254, CreateFileParserRar, 0, "\x52\x61\x72\x21\x1A\x07"sv, FILE_PARSER_PRIORITY_0, FILE_PARSER_TYPE_FILE, ""},
    {"dpx", 0, 254, CreateFileParserDpx, 0, "\x53\x44\x50\x58"sv, FILE_PARSER_PRIORITY_0, FILE_PARSER_TYPE_FILE, ""},
    {"dpx", 1, 254, CreateFileParserDpx, 0, "\x58\x50\x44\x53"sv, FILE_PARSER_PRIORITY_0, FILE_PARSER_TYPE_FILE, ""},
    {"d2s", 0, 254, CreateFileParserD2s, 0, "\x55\xAA\x55\xAA\x60\x00\x00\x00"sv, FILE_PARSER_PRIORITY_0, FILE_PARSER_TYPE_FILE, ""},
    {"qbw", 0, 254, CreateFileParserQbw, 96, "\x4D\x41\x55\x49"sv, FILE_PARSER_PRIORITY_0, FILE_PARSER_TYPE_FILE, ""},
    {"xpt", 0, 254, CreateFileParserXpt, 0, "\x58\x50\x43\x4F\x4D\x0A\x54\x79\x70\x65\x4C\x69\x62\x0D\x0A\x1A"sv, FILE_PARSER_PRIORITY_0, FILE_PARSER_TYPE_FILE, ""},
    {"arj", 0, 254, CreateFileParserArj, 0, "\x60\xEA"sv, FILE_PARSER_PRIORITY_0, FILE_PARSER_TYPE_FILE, ""},
    {"flac", 0, 254, CreateFileParserFlac, 0, "\x66\x4C\x61\x43"sv, FILE_PARSER_PRIORITY_0, FILE_PARSER_TYPE_FILE, ""},
    {"itu", 0, 254, CreateFileParserItu, 0, "\x6D\x68\x62\x64\x68\x00\x00\x00"sv, FILE_PARSER_PRIORITY_0, FILE_PARSER_TYPE_FILE, ""},
    {"veg", 0, 254, CreateFileParserVeg, 0, "\x72\x69\x66\x66"sv, FILE_PARSER_PRIORITY_0, FILE_PARSER_TYPE_FILE, ""},
    {"stl", 0, 254, CreateFileParserStl, 0, "\x73\x6F\x6C\x69\x64\x20"sv, FILE_PARSER_PRIORITY_0, FILE_PARSER_TYPE_FILE, ""},
    {"psp", 0, 254, CreateFileParserPsp, 0, "\x50\x61\x69\x6E\x74\x20\x53\x68\x6F\x70\x20\x50\x72\x6F\x20\x49\x6D\x61\x67\x65\x20\x46\x69\x6C\x65"sv, FILE_PARSER_PRIORITY_0, FILE_PARSER_TYPE_FILE, ""},
    {"elf", 0, 254, CreateFileParserElf, 0, "\x7F\x45\x4C\x46"sv, FILE_PARSER_PRIORITY_0, FILE_PARSER_TYPE_FILE, ""},
    {"png", 0, 254, CreateFileParserPng, 0, "\x89\x50\x4E\x47"sv, FILE_PARSER_PRIORITY_0, FILE_PARSER_TYPE_FILE, ""},
    {"mng", 0, 254, CreateFileParserMng, 0, "\x8A\x4D\x4E\x47"sv, FILE_PARSER_PRIORITY_0, FILE_PARSER_TYPE_FILE, ""},
    {"jng", 0, 254, CreateFileParserJng, 0, "\x8B\x4A\x4E\x47"sv, FILE_PARSER_PRIORITY_0, FILE_PARSER_TYPE_FILE, ""},
    {"one", 0, 254, CreateFileParserOne, 0, "\xE4\x52\x5C\x7B\x8C\xD8\xA7\x4D\xAE\xB1\x53\x78\xD0\x29\x96\xD3"sv, FILE_PARSER_PRIORITY_0, FILE_PARSER_TYPE_FILE, ""},
    {"wpd", 0, 254, CreateFileParserWpd, 0, "\xFF\x57\x50\x43"sv, FILE_PARSER_PRIORITY_0, FILE_PARSER_TYPE_FILE, "wpg wpp wp wp5 wp6"},
};

bool ParseAlias(const char* name, size_t length, unsigned char rowVariant, unsigned long long& type)
{
    const char* hash = static_cast<const char*>(std::memchr(name, '#', length));
    const size_t nameLength = hash ? static_cast<size_t>(hash - name) : length;
    unsigned char variant = rowVariant;
    if (hash) {
        const size_t digits = length - nameLength - 1;
        if (digits != 1 || hash[1] < '0' || hash[1] > '9') return false;
        variant = static_cast<unsigned char>(hash[1] - '0');
    }
    // Names under 8 bytes keep the top byte for the variant.
    if (nameLength == 0 || nameLength > 7) return false;
    type = MakeFileTypeId(std::string_view(name, nameLength), variant);
    return true;
}

}  // namespace

unsigned long long tagFILE_PARSER_ROW::TypeId() const
{
    return MakeFileTypeId(typeName, variant);
}

tagFILE_PARSER_TABLE FileParserTable()
{
    return {kRows, std::size(kRows)};
}

size_t FileTypeAliases(const tagFILE_PARSER_ROW& row, tagFILE_TYPE_ALIAS* out, size_t max)
{
    size_t count = 0;
    const char* at = row.aliases;
    while (at && *at && count < max) {
        while (*at == ' ') ++at;
        const char* end = at;
        while (*end && *end != ' ') ++end;
        unsigned long long type = 0;
        if (end > at && ParseAlias(at, static_cast<size_t>(end - at), row.variant, type)) {
            out[count++] = {type, row.TypeId()};
        }
        at = end;
    }
    return count;
}

void RegisterFileParserTable(IDRFileParserMgr& registry)
{
    constexpr size_t kMaxAliases = 32;
    tagFILE_TYPE_ALIAS aliases[kMaxAliases];
    for (const tagFILE_PARSER_ROW& row : kRows) {
        const unsigned long long type = row.TypeId();
        registry.RegisterFileParser(nullptr, 0, type, row.fileSystemType, row.create, row.tagOffset, row.tag.data(),
                                    static_cast<int>(row.tag.size()), row.priority, type);
        const size_t count = FileTypeAliases(row, aliases, kMaxAliases);
        for (size_t k = 0; k < count; ++k) {
            registry.RegisterFileParser(nullptr, 0, aliases[k].type, row.fileSystemType, nullptr, 0, nullptr, 0,
                                        row.priority, aliases[k].baseType);
        }
    }
}

extern "C" void InitFileParser()
{
    const CDRRefPtr<IDRFileParserMgr> registry = CDRRefPtr<IDRFileParserMgr>::Adopt(GetFileParserMgr());
    if (!registry) return;
    RegisterFileParserTable(*registry);
}

}  // namespace NORV
