/*
 * Recognises an APFS container superblock by whether a superblock view can be built over the
 * window's bytes. StartParse then gets the device behind the window and builds a container at the
 * node position, unless an attached container already holds that position. The position comes from
 * the base's m_nNodePosition. EndParse sets the status that StartParse returns, so each path
 * through StartParse ends the parse before returning.
 */
#include "FileParser/CDRFileParserApfsContainer.h"

#include "APFS/IDRApfsContainer.h"
#include "ApfsSuperblockView.h"
#include "Device/IDRDevice.h"
#include "FileParser/IDRShareMemory.h"
#include "FileSystem/IDRFileSystem.h"

namespace NORV {

namespace {

constexpr unsigned long long kNodeDistance = 512;

}  // namespace

CDRFileParserApfsContainer::CDRFileParserApfsContainer(unsigned long long startOffset, unsigned long long typeId,
                                                       void* context, GetShareBufferFunc getShareBuffer,
                                                       NotifyParserStatFunc notifyParserStat)
    : CDRStructureParser(startOffset, typeId, FILE_PARSER_TYPE_CONTAINER, context, getShareBuffer, notifyParserStat,
                         kNodeDistance, kNoIndexType)
{
    // The destructor subtracts the same amount, so every constructed parser leaves the shared size
    // tally unchanged once it is gone.
    m_staticMemorySize.fetch_add(sizeof(*this), std::memory_order_relaxed);
}

CDRFileParserApfsContainer::~CDRFileParserApfsContainer()
{
    m_staticMemorySize.fetch_sub(sizeof(*this), std::memory_order_relaxed);
}

int CDRFileParserApfsContainer::GetFileSystemType() { return kFileSystemApfs; }

int CDRFileParserApfsContainer::CheckFileFormat(unsigned char* data, int len, long long&, long long)
{
    // Fewer than 512 bytes are never judged. Otherwise the whole window is handed to the view,
    // which alone decides whether the superblock is well formed.
    if (!data || len < 512) return PARSER_CONFIDENCE_NONE;
    const bool wellFormed = CApfsSuperblockView::From(ByteSpan(data, static_cast<size_t>(len))).has_value();
    return wellFormed ? PARSER_CONFIDENCE_CERTAIN : PARSER_CONFIDENCE_NONE;
}

int CDRFileParserApfsContainer::StartParse()
{
    IDRShareMemory* window = OpenParse(PARSER_STAT_END);
    // With no window, the status OpenParse left is returned as it stands.
    if (!window) return m_nParserStat;
    TakeWindowOffset(true);
    // held keeps the device reference for the rest of the method, so the cast pointer below stays
    // usable.
    CDRRefPtr<IDRUnknown> held = CDRRefPtr<IDRUnknown>::Adopt(window->GetDevice());
    IDRDevice* device = dynamic_cast<IDRDevice*>(held.Get());
    // A window whose device is not an IDRDevice ends the parse without building anything.
    if (!device) {
        EndParse(PARSER_STAT_END);
        return m_nParserStat;
    }
    // A superblock inside an attached container is its checkpoint's copy, or the container itself.
    CDRRefPtr<IDRApfsContainer> holding =
        CDRRefPtr<IDRApfsContainer>::Adopt(GetApfsContainerHolding(device, m_nNodePosition));
    // InitApfsContainer runs only when no container holds the position, and only its result 0
    // counts as built. A held position, or a failed build, ends with PARSER_STAT_END.
    const bool built = !holding && InitApfsContainer(device, m_nNodePosition) == 0;
    EndParse(built ? PARSER_STAT_COMPLETE : PARSER_STAT_END);
    return m_nParserStat;
}

extern "C" IDRFileParser* CreateFileParserApfsContainer(void* para)
{
    return CreateStructureParser<CDRFileParserApfsContainer>(para);
}

}  // namespace NORV
