#include "ParserRegistry.h"

#include <cstring>
#include <vector>

#include "CParserScanDriver.h"
#include "ParserTagRows.h"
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

using namespace NORV;

namespace {

struct tagFactory {
    const char* name;
    FileParserCreateFunc create;
    eParserKind kind;
};

constexpr eParserKind S = eParserKind::Structure;
constexpr eParserKind C = eParserKind::Content;

// The table's "drw" rows have no parser yet.
const tagFactory kFactories[] = {
    {"mft", CreateFileParserMftRecord, S},     {"ntfs", CreateFileParserBoot, S},
    {"ExFDT", CreateFileParserExfatFdt, S},    {"ExFAT", CreateFileParserExfatBoot, S},
    {"char", CreateFileParserCharFile, S},     {"exroot", CreateFileParserExRoot, S},
    {"ExFATFAT", CreateFileParserExfatFat, S}, {"FAT32FAT", CreateFileParserFat32Fat, S},
    {"FAT32FDT", CreateFileParserFat32Fdt, S}, {"FAT32", CreateFileParserFat32Boot, S},
    {"APFSNX", CreateFileParserApfsContainer, S}, {"SUPERBLK", CreateFileParserSuperBlock, S},
    {"OBJMAP", CreateFileParserObjMap, S},     {"BTNODE", CreateFileParserApfsBTreeNode, S},
    {"jpg", CreateFileParserJpg, C},   {"doc", CreateFileParserDoc, C},   {"docx", CreateFileParserDocx, C},
    {"mp4", CreateFileParserMp4, C},   {"ico", CreateFileParserIco, C},   {"mrw", CreateFileParserMrw, C},
    {"emf", CreateFileParserEmf, C},   {"indd", CreateFileParserIndd, C}, {"mkv", CreateFileParserMkv, C},
    {"pst", CreateFileParserPst, C},   {"pdf", CreateFileParserPdf, C},   {"ra", CreateFileParserRa, C},
    {"wmv", CreateFileParserWmv, C},   {"pfx", CreateFileParserPfx, C},   {"7z", CreateFileParser7z, C},
    {"sit", CreateFileParserSit, C},   {"psd", CreateFileParserPsd, C},   {"dwg", CreateFileParserDwg, C},
    {"djv", CreateFileParserDjv, C},   {"fh5", CreateFileParserFh5, C},   {"skd", CreateFileParserSkd, C},
    {"bmp", CreateFileParserBmp, C},   {"swf", CreateFileParserSwf, C},   {"rdc", CreateFileParserRdc, C},
    {"qbb", CreateFileParserQbb, C},   {"flp", CreateFileParserFlp, C},   {"raf", CreateFileParserRaf, C},
    {"flv", CreateFileParserFlv, C},   {"aif", CreateFileParserAif, C},   {"x3f", CreateFileParserX3f, C},
    {"gif", CreateFileParserGif, C},   {"mp3", CreateFileParserMp3, C},   {"crw", CreateFileParserCrw, C},
    {"chm", CreateFileParserChm, C},   {"cab", CreateFileParserCab, C},   {"orf", CreateFileParserOrf, C},
    {"raw", CreateFileParserRaw, C},   {"mid", CreateFileParserMid, C},   {"exe", CreateFileParserExe, C},
    {"zip", CreateFileParserZip, C},   {"xv", CreateFileParserXv, C},     {"rns", CreateFileParserRns, C},
    {"rif", CreateFileParserRiff, C},  {"rar", CreateFileParserRar, C},   {"dpx", CreateFileParserDpx, C},
    {"d2s", CreateFileParserD2s, C},   {"qbw", CreateFileParserQbw, C},   {"xpt", CreateFileParserXpt, C},
    {"arj", CreateFileParserArj, C},   {"flac", CreateFileParserFlac, C}, {"itu", CreateFileParserItu, C},
    {"veg", CreateFileParserVeg, C},   {"stl", CreateFileParserStl, C},   {"psp", CreateFileParserPsp, C},
    {"elf", CreateFileParserElf, C},   {"png", CreateFileParserPng, C},   {"mng", CreateFileParserMng, C},
    {"jng", CreateFileParserJng, C},   {"one", CreateFileParserOne, C},   {"wpd", CreateFileParserWpd, C},
};

const tagFactory* FactoryOf(const char* name)
{
    for (const tagFactory& factory : kFactories) {
        if (std::strcmp(factory.name, name) == 0) return &factory;
    }
    return nullptr;
}

}  // namespace

CDRRefPtr<CDRFileParserMgr> MakeParserRegistry(eParserKind kind, unsigned part, unsigned parts)
{
    CDRRefPtr<CDRFileParserMgr> registry = CDRRefPtr<CDRFileParserMgr>::Adopt(new CDRFileParserMgr());
    unsigned index = 0;
    for (const tagParserTagRow& row : ParserTagRows()) {
        const tagFactory* factory = FactoryOf(row.name);
        if (!factory || factory->kind != kind || index++ % parts != part) continue;
        const std::string tag = TagBytes(row);
        const unsigned long long type = TypeOf(row);
        registry->RegisterFileParser(nullptr, 0, type, row.fileSystemType, factory->create, row.offset, tag.data(),
                                     static_cast<int>(tag.size()), static_cast<eFILEPARSERPRIORITY>(row.priority),
                                     type);
    }
    return registry;
}

void ScanWithParsers(IDRFileParserMgr& registry, const uint8_t* data, size_t size)
{
    CDRRefPtr<IDRFileSystem> disk = MakeRawDisk(std::vector<uint8_t>(data, data + size));
    CParserScanDriver driver(registry, *disk);
    driver.Scan();
}
