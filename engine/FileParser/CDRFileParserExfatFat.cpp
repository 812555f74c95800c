#include "FileParser/CDRFileParserExfatFat.h"

#include "FileSystem/IDRFileSystem.h"
#include "TarskBased/TarskGuard.h"

namespace NORV {

namespace {

constexpr unsigned long long kNodeDistance = 512;

}  // namespace

CDRFileParserExfatFat::CDRFileParserExfatFat(unsigned long long startOffset, unsigned long long typeId,
                                             void* context, GetShareBufferFunc getShareBuffer,
                                             NotifyParserStatFunc notifyParserStat)
    : CDRStructureParser(startOffset, typeId, FILE_PARSER_TYPE_NODE, context, getShareBuffer, notifyParserStat,
                         kNodeDistance, kNoIndexType)
{
    m_staticMemorySize.fetch_add(sizeof(*this), std::memory_order_relaxed);
}

CDRFileParserExfatFat::~CDRFileParserExfatFat()
{
    m_staticMemorySize.fetch_sub(sizeof(*this), std::memory_order_relaxed);
}

int CDRFileParserExfatFat::GetFileSystemType()
{
    return kFileSystemExfat;
}

int CDRFileParserExfatFat::CheckFileFormat(unsigned char* data, int len, long long&, long long)
{
    return data && len >= 512 ? 2 : PARSER_CONFIDENCE_NONE;
}

int CDRFileParserExfatFat::StartParse()
{
    return CompleteOnFirstSector();
}

extern "C" IDRFileParser* CreateFileParserExfatFat(void* para)
{
    return TarskBased::Guarded(TARSK_HERE, static_cast<IDRFileParser*>(nullptr), [&]() -> IDRFileParser* {
        if (!para) return nullptr;
        const tagFILE_PARSER_PARA& p = *static_cast<const tagFILE_PARSER_PARA*>(para);
        return new CDRFileParserExfatFat(p.nStartOffset, p.nFileType, p.pUserData, p.pfnGetShareBuffer,
                                         p.pfnNotifyParserStat);
    });
}

}  // namespace NORV
