/*
 * Implements the base parser's read planning and status handling. A caller hands over a window
 * through UpdateParserBuffer. StartParse then plans the next read inside that window, from
 * m_nCurOffset past m_nCurLength bytes, while GetNextOffsetNeedBufferSize plans it through a file
 * system instead. Both store the plan in m_nNextOffset, m_nNextEnd and m_nReadUnit and set
 * m_bReadPlanned, and neither plans again while that flag stays set. m_nParserStat carries the
 * running, ended and data-starved bits, and StartParse drops the window whenever it does not end
 * with a planned read.
 */
#include "FileParser/CDRFileParser.h"

#include <climits>

#include "FileParser/IDRShareMemory.h"
#include "FileSystem/IDRFileSystem.h"
#include "TarskBased/TarskErrors.h"
#include "TarskBased/TarskGuard.h"

namespace NORV {

namespace {

// The value GetOffsetEnd and GetFileOffset give when they cannot map an end or offset; results are
// compared to it before the cast to unsigned.
constexpr long long kNoEnd = -1;

}  // namespace

std::atomic<long long> CDRFileParser::m_staticNums{0};
std::atomic<long long> CDRFileParser::m_staticMemorySize{0};

CDRFileParser::CDRFileParser(unsigned long long startOffset, eFileParserType type, void* userData,
                             GetShareBufferFunc getShareBuffer, NotifyParserStatFunc notifyParserStat)
    : m_pUserData(userData),
      m_pfnGetShareBuffer(getShareBuffer),
      m_pfnNotifyParserStat(notifyParserStat),
      m_eParserType(type),
      m_nStartOffset(startOffset)
{
    // This runs for every derived parser, so each live object counts once; the destructor takes it
    // back.
    m_staticNums.fetch_add(1, std::memory_order_relaxed);
}

CDRFileParser::~CDRFileParser() { m_staticNums.fetch_sub(1, std::memory_order_relaxed); }

void* CDRFileParser::GetInterface(const char* name)
{
    IDRUnknown* root = this;
    IDRFileParser* self = this;
    return FindInterface(name, static_cast<CDRReference*>(this), root, {{kIDRFileParserInterface, self}});
}

// Hands out a new reference that the caller must release; null when no window is held.
IDRUnknown* CDRFileParser::GetShareBuffer() { return CDRRefPtr<IDRUnknown>(m_pShareBuffer).Detach(); }

bool CDRFileParser::UpdateParserBuffer(IDRUnknown* window, unsigned long long offset)
{
    // An exception thrown inside, such as the bad-pointer one, makes the call return false instead
    // of escaping.
    return TarskBased::Guarded(TARSK_HERE, false, [&] {
        // Handing back the held window only moves its offset; handing null while none is held
        // succeeds and changes nothing.
        if (window == m_pShareBuffer.Get()) {
            if (window) m_nWindowOffset = offset;
            return true;
        }
        // A null window never replaces a held one, so the held window and its offset stay as they
        // were.
        if (!window) TARSK_THROW(TarskBased::kErrBadPointer, "Bad pointer");
        m_pShareBuffer = CDRRefPtr<IDRUnknown>::Share(window);
        m_nWindowOffset = offset;
        return true;
    });
}

unsigned long long CDRFileParser::ReadUnitOf(long long bytesPerSector)
{
    // Example: 512 gives 4096, 2048 gives 2048 and 4096 gives 4096; 0, negative values and 520
    // give 0.
    if (bytesPerSector <= 0 || bytesPerSector % 512 != 0) return 0;
    return bytesPerSector == 512 ? 4096 : static_cast<unsigned long long>(bytesPerSector);
}

bool CDRFileParser::GetNextOffsetNeedBufferSize(IDRFileSystem* fileSystem, unsigned long long& nextOffset,
                                                unsigned long long& nextEnd, unsigned long long& readSize, int mode)
{
    // A plan already made is handed out again unchanged, so repeated calls agree until
    // m_bReadPlanned is cleared.
    if (m_nParserStat & PARSER_STAT_ENDED) return false;
    if (!m_bReadPlanned && !PlanRead(fileSystem, mode)) return false;
    nextOffset = m_nNextOffset;
    nextEnd = m_nNextEnd;
    readSize = m_nReadUnit;
    return true;
}

bool CDRFileParser::PlanRead(IDRFileSystem* fileSystem, int mode)
{
    // Without a current offset nothing has been examined yet, so there is
    // no place to go on from; a length past the signed range is no length.
    if (!fileSystem || m_nCurOffset == kNoOffset || m_nCurLength > static_cast<unsigned long long>(LLONG_MAX)) {
        return false;
    }
    // The next read starts at the end of the examined data, which is m_nCurLength bytes past
    // m_nCurOffset as the file system maps it in this mode.
    const long long next = fileSystem->GetOffsetEnd(m_nCurOffset, static_cast<long long>(m_nCurLength), mode);
    if (next == kNoEnd) return false;
    unsigned long long from = static_cast<unsigned long long>(next);
    // The parser's own unit, as inside a window: a format that steps by
    // sectors waits for a sector, not for 4096 bytes the disk may not have.
    unsigned long long unit = GetReadUnit(fileSystem->GetBytesPerSector());
    // FitPlannedRead may change both from and unit, and the file system is asked for the end of
    // the fitted pair only.
    if (unit == 0 || !FitPlannedRead(*fileSystem, from, unit)) return false;
    const long long end = fileSystem->GetOffsetEnd(from, static_cast<long long>(unit), mode);
    if (end == kNoEnd) return false;
    // The fields are written only after every check passes, so a failed plan leaves the earlier
    // values in place.
    m_nNextOffset = from;
    m_nReadUnit = unit;
    m_nNextEnd = static_cast<unsigned long long>(end);
    m_bReadPlanned = true;
    return true;
}

int CDRFileParser::StartParse()
{
    // An ended parser still drops its window, so a window handed over after the end is not kept.
    if (m_nParserStat & PARSER_STAT_ENDED) {
        ClearParserBuffer();
        return m_nParserStat;
    }
    // Without a window the other status bits stay and NEED_DATA is added.
    if (!m_pShareBuffer) {
        m_nParserStat |= PARSER_STAT_NEED_DATA;
        return m_nParserStat;
    }
    // Bits from an earlier run, NEED_DATA included, are cleared here.
    m_nParserStat = PARSER_STAT_RUNNING;
    IDRShareMemory* window = dynamic_cast<IDRShareMemory*>(m_pShareBuffer.Get());
    if (!window) {
        m_nParserStat = PARSER_STAT_RUNNING | PARSER_STAT_NEED_DATA;
        ClearParserBuffer();
        return m_nParserStat;
    }
    // The window stays held only when the next read is planned; any other outcome drops it.
    if (GetNextOffset(window, window->GetBytesPerSector()) != PARSER_STAT_COMPLETE) ClearParserBuffer();
    return m_nParserStat;
}

int CDRFileParser::GetNextOffset(IDRShareMemory* window, int bytesPerSector)
{
    if (!window) {
        m_nParserStat |= PARSER_STAT_END;
        return PARSER_STAT_END;
    }
    if (m_bReadPlanned) return PARSER_STAT_COMPLETE;
    if (!PlanReadInWindow(*window, bytesPerSector)) {
        m_nParserStat |= PARSER_STAT_NEED_DATA;
        return PARSER_STAT_NEED_DATA;
    }
    return PARSER_STAT_COMPLETE;
}

bool CDRFileParser::PlanReadInWindow(IDRShareMemory& window, int bytesPerSector)
{
    const unsigned long long unit = GetReadUnit(bytesPerSector);
    if (unit == 0) return false;
    m_nReadUnit = unit;
    unsigned long long windowStart = 0;
    // The byte offset of the window's first sector; a product past 2^64 plans nothing.
    if (__builtin_mul_overflow(static_cast<unsigned long long>(bytesPerSector), window.GetStartSector(),
                               &windowStart)) {
        return false;
    }
    // whole counts bytes from the window's start and rest counts them from m_nCurOffset, so whole
    // - rest is m_nCurOffset's position in the buffer; rest above whole would put the offset
    // before the window.
    const long long whole = window.GetBufferSize(windowStart);
    const long long rest = window.GetBufferSize(m_nCurOffset);
    if (whole < 0 || rest < 0 || whole < rest) return false;
    // Compared without adding, so that a huge consumed length cannot wrap.
    const unsigned long long left = static_cast<unsigned long long>(rest);
    // Example: whole 8192 and rest 6144 give position 2048; with 100 bytes consumed and a
    // 4096-byte unit, 6144 - 4096 = 2048 is at least 100, so the read covers buffer positions 2148
    // to 6244, which are mapped back to device offsets.
    if (left < unit || left - unit < m_nCurLength) return false;
    const unsigned long long position = static_cast<unsigned long long>(whole - rest);
    const long long next = window.GetFileOffset(position + m_nCurLength);
    if (next == kNoEnd) return false;
    m_nNextOffset = static_cast<unsigned long long>(next);
    m_nNextEnd = static_cast<unsigned long long>(window.GetFileOffset(position + m_nCurLength + unit));
    m_bReadPlanned = true;
    return true;
}

int CDRFileParser::GetFileSystemType() { return kFileSystemUnknown; }

int CDRFileParser::CheckFileFormat(unsigned char* data, int len, long long& size, long long)
{
    // A positive size means the caller already expects a length, which this base check takes as
    // certain.
    if (!data || len < 512) return PARSER_CONFIDENCE_NONE;
    return size > 0 ? PARSER_CONFIDENCE_CERTAIN : PARSER_CONFIDENCE_LOWEST;
}

int CDRFileParser::StopParse()
{
    // This replaces every other status bit, so RUNNING and NEED_DATA are gone after a stop.
    m_nParserStat = PARSER_STAT_END;
    return 0;
}

// Resetting the smart pointer releases the parser's one reference to the window.
void CDRFileParser::ClearParserBuffer() { m_pShareBuffer.Reset(); }

extern "C" IDRFileParser* CreateFileParser(unsigned long long startOffset, eFileParserType type, void* userData,
                                           GetShareBufferFunc getShareBuffer, NotifyParserStatFunc notifyParserStat)
{
    // A throwing construction yields null instead of an exception crossing the C boundary.
    return TarskBased::Guarded(TARSK_HERE, static_cast<IDRFileParser*>(nullptr), [&]() -> IDRFileParser* {
        return new CDRFileParser(startOffset, type, userData, getShareBuffer, notifyParserStat);
    });
}

}  // namespace NORV
