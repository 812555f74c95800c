/*
 * Lists every file parser the engine registers, one row per type and tag, and turns each row into
 * registry entries. A row names its type and variant, the file system it applies to, the factory,
 * the tag and its offset, the priority, the parser kind and a space-separated list of alias names.
 * InitFileParser fetches the parser manager and runs RegisterFileParserTable. That function
 * registers each row's type with its tag and factory, then each alias as a type that points back
 * to the row's type. FileParserTable and FileTypeAliases give other code the same rows and alias
 * pairs without registering anything.
 */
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
#include "FileSystem/IDRFileSystem.h"

namespace NORV {

namespace {

using namespace std::string_view_literals;

// Short names for the priorities and parser kinds keep each row of kRows on its line. P2 is used
// by the ico row alone; every other row takes P0.
constexpr eFILEPARSERPRIORITY P0 = FILE_PARSER_PRIORITY_0;
constexpr eFILEPARSERPRIORITY P2 = FILE_PARSER_PRIORITY_2;
// kNode marks the structure rows for records, tables and tree nodes, and kBoot the rows for boot
// sectors and the volume superblock. Every content row is kFile.
constexpr eFileParserType kFile = FILE_PARSER_TYPE_FILE;
constexpr eFileParserType kNode = FILE_PARSER_TYPE_NODE;
constexpr eFileParserType kBoot = FILE_PARSER_TYPE_BOOT;
// kContainer is used by the APFSNX row alone.
constexpr eFileParserType kContainer = FILE_PARSER_TYPE_CONTAINER;
// Content parsers run on any volume: they carry the raw code.
constexpr eFileSystemType kContent = kFileSystemUnknown;

// Structure parsers first (NTFS, exFAT, FAT32, APFS), then the content
// parsers by tag. A type with several tags gets one row per tag, each with
// its own variant, since the registry keeps one tag per type id. The FAT32
// boot sector is found by its OEM name and, where the formatter wrote its
// own name there, by the file-system label at 82; the FAT32 FAT tag stops
// before the eighth byte, which the parser checks itself. exFAT file entries
// are found by their type byte alone, as the byte behind it is the count of
// secondary entries, never 0. The exFAT root is found by its allocation-bitmap
// entry, which every root holds, where a volume label is optional. Documents
// saved with data descriptors get the docx rows 2 and 3, so that the archive
// parser leaves them to docx. ID3 v2.2 and v2.4, AIFF-C and RealAudio 3 files
// begin with their own tags.
// clang-format off
const tagFILE_PARSER_ROW kRows[] = {
    {"mft", 0, kFileSystemNtfs, CreateFileParserMftRecord, 0, "FILE"sv, P0, kNode, ""},
    {"ntfs", 0, kFileSystemNtfs, CreateFileParserBoot, 3, "NTFS"sv, P0, kBoot, ""},
    {"ExFDT", 0, kFileSystemExfat, CreateFileParserExfatFdt, 0, "\x05"sv, P0, kNode, ""},
    {"ExFDT", 1, kFileSystemExfat, CreateFileParserExfatFdt, 0, "\x85"sv, P0, kNode, ""},
    {"ExFAT", 0, kFileSystemExfat, CreateFileParserExfatBoot, 3, "EXFAT"sv, P0, kBoot, ""},
    {"char", 0, kFileSystemExfat, CreateFileParserCharFile, 56, "\x1C\x00\x1D\x00\x1E\x00\x1F\x00"sv, P0, kNode, ""},
    {"exroot", 0, kFileSystemExfat, CreateFileParserExRoot, 32, "\x81\x00"sv, P0, kNode, ""},
    {"ExFATFAT", 0, kFileSystemExfat, CreateFileParserExfatFat, 0, "\xF8\xFF\xFF\xFF\xFF\xFF\xFF\xFF"sv, P0, kNode, ""},
    {"FAT32FAT", 0, kFileSystemFat32, CreateFileParserFat32Fat, 0, "\xF8\xFF\xFF\x0F\xFF\xFF\xFF"sv, P0, kNode, ""},
    {"FAT32FDT", 0, kFileSystemFat32, CreateFileParserFat32Fdt, 0, ".      "sv, P0, kNode, ""},
    {"FAT32", 0, kFileSystemFat32, CreateFileParserFat32Boot, 3, "MSDOS"sv, P0, kBoot, ""},
    {"FAT32", 1, kFileSystemFat32, CreateFileParserFat32Boot, 82, "FAT32   "sv, P0, kBoot, ""},
    {"APFSNX", 0, kFileSystemApfs, CreateFileParserApfsContainer, 32, "NXSB"sv, P0, kContainer, ""},
    {"SUPERBLK", 0, kFileSystemApfs, CreateFileParserSuperBlock, 32, "APSB"sv, P0, kBoot, ""},
    {"OBJMAP", 0, kFileSystemApfs, CreateFileParserObjMap, 24, "\x0B\x00\x00\x40"sv, P0, kNode, ""},
    {"BTNODE", 0, kFileSystemApfs, CreateFileParserApfsBTreeNode, 24, "\x02\x00\x00\x00\x0E\x00"sv, P0, kNode, ""},
    {"BTNODE", 1, kFileSystemApfs, CreateFileParserApfsBTreeNode, 24, "\x03\x00\x00\x00\x0E\x00"sv, P0, kNode, ""},
    {"BTNODE", 2, kFileSystemApfs, CreateFileParserApfsBTreeNode, 24, "\x02\x00\x00\x40\x0B\x00"sv, P0, kNode, ""},
    {"BTNODE", 3, kFileSystemApfs, CreateFileParserApfsBTreeNode, 24, "\x03\x00\x00\x40\x0B\x00"sv, P0, kNode, ""},
    {"BTNODE", 4, kFileSystemApfs, CreateFileParserApfsBTreeNode, 24, "\x02\x00\x00\x40\x0C\x00"sv, P0, kNode, ""},
    {"BTNODE", 5, kFileSystemApfs, CreateFileParserApfsBTreeNode, 24, "\x03\x00\x00\x40\x0C\x00"sv, P0, kNode, ""},
    {"jpg", 0, kContent, CreateFileParserJpg, 0, "\xFF\xD8"sv, P0, kFile, "jpeg jpe jif jfif"},
    {"doc", 0, kContent, CreateFileParserDoc, 0, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"sv, P0, kFile,
     "dot wiz xls pps suo"},
    {"docx", 0, kContent, CreateFileParserDocx, 0, "\x50\x4B\x03\x04\x14\x00\x06\x00"sv, P0, kFile, "xlsx pptx"},
    {"docx", 1, kContent, CreateFileParserDocx, 0, "\x50\x4B\x03\x04\x0A\x00\x00\x00"sv, P0, kFile, "xlsx pptx"},
    {"docx", 2, kContent, CreateFileParserDocx, 0, "\x50\x4B\x03\x04\x14\x00\x08\x08"sv, P0, kFile, "xlsx pptx"},
    {"docx", 3, kContent, CreateFileParserDocx, 0, "\x50\x4B\x03\x04\x14\x00\x08\x00"sv, P0, kFile, "xlsx pptx"},
    {"mp4", 0, kContent, CreateFileParserMp4, 4, "ftyp"sv, P0, kFile, "mpg mov 3gp 3gpp ggz 3g2 m4v m4a mpeg"},
    {"ico", 0, kContent, CreateFileParserIco, 0, "\x00\x00\x01"sv, P2, kFile, ""},
    {"mrw", 0, kContent, CreateFileParserMrw, 0, "\x00MRM"sv, P0, kFile, ""},
    {"emf", 0, kContent, CreateFileParserEmf, 40, " EMF"sv, P0, kFile, ""},
    {"drw", 0, kContent, CreateFileParserMrw, 0, "#UGC:2 DRAWING"sv, P0, kFile, ""},
    {"indd", 0, kContent, CreateFileParserIndd, 0,
     "\x06\x06\xED\xF5\xD8\x1D\x46\xE5\xBD\x31\xEF\xE7\xFE\x74\xB7\x1D"
     "\x44\x4F\x43\x55\x4D\x45\x4E\x54"sv, P0, kFile, ""},
    {"mkv", 0, kContent, CreateFileParserMkv, 0, "\x1A\x45\xDF\xA3"sv, P0, kFile, "wbem"},
    {"pst", 0, kContent, CreateFileParserPst, 0, "!BDN"sv, P0, kFile, ""},
    {"pdf", 0, kContent, CreateFileParserPdf, 0, "%PDF"sv, P0, kFile, "fdf"},
    {"ra", 0, kContent, CreateFileParserRa, 0, ".RMF"sv, P0, kFile, "rm rmvb"},
    {"ra", 1, kContent, CreateFileParserRa, 0, ".ra\xFD"sv, P0, kFile, ""},
    {"wmv", 0, kContent, CreateFileParserWmv, 0, "\x30\x26\xB2\x75\x8E\x66\xCF\x11"sv, P0, kFile, "asf wma"},
    {"pfx", 0, kContent, CreateFileParserPfx, 4, "\x02\x01\x03\x30\x82"sv, P0, kFile, ""},
    {"7z", 0, kContent, CreateFileParser7z, 0, "\x37\x7A\xBC\xAF\x27\x1C"sv, P0, kFile, ""},
    {"sit", 0, kContent, CreateFileParserSit, 0, "7100 3.3D 7100"sv, P0, kFile, ""},
    {"psd", 0, kContent, CreateFileParserPsd, 0, "8BPS"sv, P0, kFile, ""},
    {"dwg", 0, kContent, CreateFileParserDwg, 0, "AC10"sv, P0, kFile, ""},
    {"djv", 0, kContent, CreateFileParserDjv, 0, "AT&TFORM"sv, P0, kFile, ""},
    {"fh5", 0, kContent, CreateFileParserFh5, 0, "AGD1\xBE\xB8\xBB\xCE"sv, P0, kFile, ""},
    {"skd", 0, kContent, CreateFileParserSkd, 0, "AutoSketch drawing database\x0D\x0A"sv, P0, kFile, ""},
    {"bmp", 0, kContent, CreateFileParserBmp, 0, "BM"sv, P0, kFile, "dib"},
    {"swf", 0, kContent, CreateFileParserSwf, 0, "CWS"sv, P0, kFile, ""},
    {"swf", 1, kContent, CreateFileParserSwf, 0, "FWS"sv, P0, kFile, ""},
    {"rdc", 0, kContent, CreateFileParserRdc, 0, "DSC-Image"sv, P0, kFile, ""},
    {"qbb", 0, kContent, CreateFileParserQbb, 0, "\x45\x86\x00\x00\x06\x00\x02\x00\x01\x00"sv, P0, kFile, ""},
    {"flp", 0, kContent, CreateFileParserFlp, 0, "FLhd\x06\x00\x00\x00"sv, P0, kFile, ""},
    {"raf", 0, kContent, CreateFileParserRaf, 0, "FUJIFILM"sv, P0, kFile, ""},
    {"flv", 0, kContent, CreateFileParserFlv, 0, "FLV\x01"sv, P0, kFile, ""},
    {"aif", 0, kContent, CreateFileParserAif, 8, "AIFF"sv, P0, kFile, "aiff"},
    {"aif", 1, kContent, CreateFileParserAif, 8, "AIFC"sv, P0, kFile, ""},
    {"x3f", 0, kContent, CreateFileParserX3f, 0, "FOVb"sv, P0, kFile, ""},
    {"gif", 0, kContent, CreateFileParserGif, 0, "GIF8"sv, P0, kFile, ""},
    {"mp3", 0, kContent, CreateFileParserMp3, 0, "ID3\x03"sv, P0, kFile, "", true},
    {"mp3", 1, kContent, CreateFileParserMp3, 0, "ID3\x02"sv, P0, kFile, "", true},
    {"mp3", 2, kContent, CreateFileParserMp3, 0, "ID3\x04"sv, P0, kFile, "", true},
    {"crw", 0, kContent, CreateFileParserCrw, 6, "HEAPCCDR"sv, P0, kFile, ""},
    {"chm", 0, kContent, CreateFileParserChm, 0, "ITSF\x03\x00\x00\x00`\x00\x00\x00\x01\x00\x00\x00"sv, P0, kFile,
     "chi"},
    {"cab", 0, kContent, CreateFileParserCab, 0, "MSCF"sv, P0, kFile, "hdr ppz snp"},
    {"orf", 0, kContent, CreateFileParserOrf, 0, "IIRS"sv, P0, kFile, ""},
    {"orf", 1, kContent, CreateFileParserOrf, 0, "IIRO"sv, P0, kFile, ""},
    {"raw", 0, kContent, CreateFileParserRaw, 0, "IIU\x00"sv, P0, kFile, "", true},
    {"mid", 0, kContent, CreateFileParserMid, 0, "MThd"sv, P0, kFile, "midi"},
    {"exe", 0, kContent, CreateFileParserExe, 0, "MZ"sv, P0, kFile,
     "dll sys acm 386 vxd com pif qtx qts ax cpl fon ocx olb scr vbx"},
    {"zip", 0, kContent, CreateFileParserZip, 0, "\x50\x4B\x03\x04"sv, P0, kFile,
     "emmx jar kwd odt odp ott sxc sxd sxi sxw wmz"},
    {"zip", 1, kContent, CreateFileParserZip, 0, "\x50\x4B\x07\x08"sv, P0, kFile, "emmx"},
    {"zip", 2, kContent, CreateFileParserZip, 0, "\x50\x4B\x05\x06"sv, P0, kFile, "emmx"},
    {"xv", 0, kContent, CreateFileParserXv, 0, "P7 332\x0A"sv, P0, kFile, ""},
    {"rns", 0, kContent, CreateFileParserRns, 0, "Propel"sv, P0, kFile, ""},
    {"rif", 0, kContent, CreateFileParserRiff, 0, "RIFF"sv, P0, kFile,
     "avi cda qcp wav rm#1 rmi ani cmx cdr dat ds4 4xm", false, "avi wav"},
    {"rar", 0, kContent, CreateFileParserRar, 0, "Rar!\x1A\x07"sv, P0, kFile, ""},
    {"dpx", 0, kContent, CreateFileParserDpx, 0, "SDPX"sv, P0, kFile, ""},
    {"dpx", 1, kContent, CreateFileParserDpx, 0, "XPDS"sv, P0, kFile, ""},
    {"d2s", 0, kContent, CreateFileParserD2s, 0, "\x55\xAA\x55\xAA\x60\x00\x00\x00"sv, P0, kFile, ""},
    {"qbw", 0, kContent, CreateFileParserQbw, 96, "MAUI"sv, P0, kFile, ""},
    {"xpt", 0, kContent, CreateFileParserXpt, 0, "XPCOM\x0ATypeLib\x0D\x0A\x1A"sv, P0, kFile, ""},
    {"arj", 0, kContent, CreateFileParserArj, 0, "\x60\xEA"sv, P0, kFile, ""},
    {"flac", 0, kContent, CreateFileParserFlac, 0, "fLaC"sv, P0, kFile, ""},
    {"itu", 0, kContent, CreateFileParserItu, 0, "mhbdh\x00\x00\x00"sv, P0, kFile, ""},
    {"veg", 0, kContent, CreateFileParserVeg, 0, "riff"sv, P0, kFile, ""},
    {"stl", 0, kContent, CreateFileParserStl, 0, "solid "sv, P0, kFile, "", true},
    {"psp", 0, kContent, CreateFileParserPsp, 0, "Paint Shop Pro Image File"sv, P0, kFile, ""},
    {"elf", 0, kContent, CreateFileParserElf, 0, "\x7F" "ELF"sv, P0, kFile, ""},
    {"png", 0, kContent, CreateFileParserPng, 0, "\x89PNG"sv, P0, kFile, ""},
    {"mng", 0, kContent, CreateFileParserMng, 0, "\x8AMNG"sv, P0, kFile, ""},
    {"jng", 0, kContent, CreateFileParserJng, 0, "\x8BJNG"sv, P0, kFile, ""},
    {"one", 0, kContent, CreateFileParserOne, 0,
     "\xE4\x52\x5C\x7B\x8C\xD8\xA7\x4D\xAE\xB1\x53\x78\xD0\x29\x96\xD3"sv, P0, kFile, ""},
    {"wpd", 0, kContent, CreateFileParserWpd, 0, "\xFFWPC"sv, P0, kFile, "wpg wpp wp wp5 wp6"},
};
// clang-format on

bool ParseAlias(const char* name, size_t length, unsigned char rowVariant, unsigned long long& type)
{
    // An alias may end in "#" and one digit to pick its own variant. Without that suffix it takes
    // the variant of its row.
    const char* hash = static_cast<const char*>(std::memchr(name, '#', length));
    // nameLength stops at the hash, so the name that is hashed into the id never includes the
    // suffix.
    const size_t nameLength = hash ? static_cast<size_t>(hash - name) : length;
    unsigned char variant = rowVariant;
    if (hash) {
        // Everything after the hash counts. "rm#1" has one digit and yields variant 1, while
        // "rm#12" and "rm#" are refused, as is "#1", whose name is empty.
        const size_t digits = length - nameLength - 1;
        if (digits != 1 || hash[1] < '0' || hash[1] > '9') return false;
        variant = static_cast<unsigned char>(hash[1] - '0');
    }
    // Names under 8 bytes keep the top byte for the variant.
    if (nameLength == 0 || nameLength > 7) return false;
    // In the rif row, "rm#1" becomes MakeFileTypeId("rm", 1). That differs from the id "rm" gets
    // as an alias in the ra row, where the row's variant 0 applies.
    type = MakeFileTypeId(std::string_view(name, nameLength), variant);
    return true;
}

}  // namespace

// Rows that share a name, such as the six BTNODE rows, differ only by variant and so get distinct
// ids. Every alias of a row is paired with this id.
unsigned long long tagFILE_PARSER_ROW::TypeId() const { return MakeFileTypeId(typeName, variant); }

// Hands out the static rows and their count. The rows live for the whole program, so no ownership
// passes to the caller.
tagFILE_PARSER_TABLE FileParserTable() { return {kRows, std::size(kRows)}; }

// Fills out with at most max pairs, each an alias's type id and the id of its row, and returns how
// many it wrote. A row with null or empty aliases yields 0.
size_t FileTypeAliases(const tagFILE_PARSER_ROW& row, tagFILE_TYPE_ALIAS* out, size_t max)
{
    size_t count = 0;
    const char* at = row.aliases;
    // Each pass skips leading blanks and takes one word up to the next blank or the end. A
    // trailing blank is harmless: at the end, end equals at and the loop stops on the terminating
    // zero.
    while (at && *at && count < max) {
        while (*at == ' ') ++at;
        const char* end = at;
        while (*end && *end != ' ') ++end;
        unsigned long long type = 0;
        // Words that ParseAlias refuses, such as names of eight bytes or more, are skipped and
        // take no slot. Once max pairs are written, the rest of the list is ignored.
        if (end > at && ParseAlias(at, static_cast<size_t>(end - at), row.variant, type)) {
            // For the jpg row, "jpeg jpe jif jfif" gives four pairs, each pointing at the jpg
            // row's own id. The docx rows' "xlsx" gets variants 0 to 3 and so four distinct ids.
            out[count++] = {type, row.TypeId()};
        }
        at = end;
    }
    return count;
}

// Registers each row under its own type id with its factory, file-system type, tag offset, tag
// bytes and priority, then the row's aliases. Rows are registered in the order of kRows.
void RegisterFileParserTable(IDRFileParserMgr& registry)
{
    // The longest alias list in kRows, the exe row's, has 16 words, so 32 slots hold every list in
    // full. The buffer is refilled for each row.
    constexpr size_t kMaxAliases = 32;
    tagFILE_TYPE_ALIAS aliases[kMaxAliases];
    for (const tagFILE_PARSER_ROW& row : kRows) {
        const unsigned long long type = row.TypeId();
        // The tag's size is passed explicitly because several tags contain zero bytes, which would
        // end a C string early. The final argument is the row's own id as its base type.
        registry.RegisterFileParser(nullptr, 0, type, row.fileSystemType, row.create, row.tagOffset, row.tag.data(),
                                    static_cast<int>(row.tag.size()), row.priority, type);
        const size_t count = FileTypeAliases(row, aliases, kMaxAliases);
        for (size_t k = 0; k < count; ++k) {
            // An alias is registered without factory, offset or tag, with the row's file system
            // and priority and the row's type id as its base.
            registry.RegisterFileParser(nullptr, 0, aliases[k].type, row.fileSystemType, nullptr, 0, nullptr, 0,
                                        row.priority, aliases[k].baseType);
        }
    }
}

// C linkage gives this entry point an unmangled name.
extern "C" void InitFileParser()
{
    // Adopt takes over the reference that GetFileParserMgr returns. Without a manager nothing is
    // registered and the call returns silently.
    const CDRRefPtr<IDRFileParserMgr> registry = CDRRefPtr<IDRFileParserMgr>::Adopt(GetFileParserMgr());
    if (!registry) return;
    RegisterFileParserTable(*registry);
}

}  // namespace NORV
