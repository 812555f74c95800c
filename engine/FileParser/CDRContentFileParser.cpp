/*
 * Runs a carving parser's walk. StartParse checks the window and fixes the start sector on the
 * first run. Walk then repeats two things: it plans the next read and hands the readable bytes to
 * the format's Step. This goes on until a check or a step ends the file, or until the next bytes
 * lie outside the held window. The disk's end comes from the parking file system or the window's
 * device. It shortens the last reads and turns back a completed file whose size runs past it.
 * Finish is the one exit for an ended walk: it writes size, start sector, name and carved type
 * into the record and drops the buffer.
 */
#include "FileParser/CDRContentFileParser.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Device/IDRDevice.h"
#include "FileParser/IDRShareMemory.h"
#include "Scaner/IDRFileHandle.h"

namespace NORV {

namespace {

// File types given to the record: 21 when the format confirmed the end, 22 when the walk ended
// without one.
constexpr int kCarvedWithConfirmedEnd = 21;
constexpr int kCarvedWithoutConfirmedEnd = 22;
constexpr long long kNoEnd = -1;
// PlanNext's answer when the walk stands on the disk's end: no bytes follow.
constexpr int kAtDiskEnd = -1;

}  // namespace

// The record is adopted, so the parser holds its reference; it is null when allocation fails, and
// MakeFileInfo then does nothing.
CDRContentFileParser::CDRContentFileParser(const tagFILE_PARSER_PARA& para)
    : CDRFileParser(para.nStartOffset, FILE_PARSER_TYPE_FILE, para.pUserData, para.pfnGetShareBuffer,
                    para.pfnNotifyParserStat),
      m_fileInfo(CDRRefPtr<IDRFileInfo>::Adopt(CreateFileInfo(kDRFileTypeCarved)))
{
    m_nFileFormatType = para.nFileType;
}

CDRContentFileParser::~CDRContentFileParser() = default;

// The temporary takes a reference of its own and gives it up to the caller, so the parser keeps
// its own reference to the same record.
IDRUnknown* CDRContentFileParser::GetFileInfo() { return CDRRefPtr<IDRUnknown>(m_fileInfo).Detach(); }

bool CDRContentFileParser::InFirstSector(int bytesPerSector) const
{
    // For example, with 512-byte sectors and start sector 10, offsets 5120 to 5631 lie in the
    // first sector.
    return bytesPerSector > 0 && m_nCurOffset / static_cast<unsigned long long>(bytesPerSector) == m_startSector;
}

unsigned long long CDRContentFileParser::DiskEnd(IDRFileSystem& fileSystem) const
{
    const int bytesPerSector = fileSystem.GetBytesPerSector();
    unsigned long long sectors = 0, end = 0;
    // A non-positive sector size, or an overflow in start plus count or in its byte product, gives
    // kNoOffset.
    if (bytesPerSector <= 0 ||
        __builtin_add_overflow(fileSystem.GetStartSector(), fileSystem.GetCountSector(), &sectors) ||
        __builtin_mul_overflow(sectors, static_cast<unsigned long long>(bytesPerSector), &end)) {
        return kNoOffset;
    }
    return end;
}

unsigned long long CDRContentFileParser::DiskEnd(IDRShareMemory& window) const
{
    if (m_fileSystem) return DiskEnd(*m_fileSystem);
    // Without a parking file system the device handle's size is used; no device, no handle or a
    // size of 0 also gives kNoOffset.
    CDRRefPtr<IDRUnknown> unknown = CDRRefPtr<IDRUnknown>::Adopt(window.GetDevice());
    IDRDevice* device = dynamic_cast<IDRDevice*>(unknown.Get());
    CDRRefPtr<IDRFileHandle> handle =
        device ? CDRRefPtr<IDRFileHandle>::Adopt(device->GetFileHandle()) : CDRRefPtr<IDRFileHandle>();
    const long long size = handle ? handle->GetSize() : kNoEnd;
    return size > 0 ? static_cast<unsigned long long>(size) : kNoOffset;
}

bool CDRContentFileParser::GetNextOffsetNeedBufferSize(IDRFileSystem* fileSystem, unsigned long long& nextOffset,
                                                       unsigned long long& nextEnd, unsigned long long& readSize,
                                                       int mode)
{
    // When PlanNext already planned this read, the step length and the held file system are left
    // alone; otherwise the step length is cleared and the first file system seen is kept for
    // DiskEnd.
    const bool wasPlanned = m_bReadPlanned;
    if (!CDRFileParser::GetNextOffsetNeedBufferSize(fileSystem, nextOffset, nextEnd, readSize, mode)) return false;
    if (!wasPlanned) {
        m_nCurLength = 0;
        if (!m_fileSystem) m_fileSystem = CDRRefPtr<IDRFileSystem>::Share(fileSystem);
    }
    return true;
}

bool CDRContentFileParser::FitPlannedRead(IDRFileSystem& fileSystem, unsigned long long& from, unsigned long long& unit)
{
    const unsigned long long diskEnd = DiskEnd(fileSystem);
    const unsigned long long bytesPerSector = static_cast<unsigned long long>(fileSystem.GetBytesPerSector());
    if (diskEnd < bytesPerSector) return false;
    // A walk standing on or stepping past the disk's end asks for the
    // disk's last sector, only to be run again and end there.
    m_atDiskEnd = from >= diskEnd;
    // For example, with the disk ending at 1048576, 512-byte sectors and from at 1048576, from
    // becomes 1048064 and the unit is cut to at most 512.
    if (m_atDiskEnd) from = diskEnd - bytesPerSector;
    unit = std::min(unit, diskEnd - from);
    return true;
}

int CDRContentFileParser::StartParse()
{
    // A parser that has already ended is only finished again, which fills the record once more.
    if (m_nParserStat & PARSER_STAT_ENDED) return Finish();
    m_nParserStat = PARSER_STAT_RUNNING;
    if (CapReached()) {
        m_nParserStat |= PARSER_STAT_END;
        return Finish();
    }
    if (!m_pShareBuffer) {
        m_nParserStat |= PARSER_STAT_NEED_DATA;
        return m_nParserStat;
    }
    IDRShareMemory* window = dynamic_cast<IDRShareMemory*>(m_pShareBuffer.Get());
    const int bytesPerSector = window ? window->GetBytesPerSector() : 0;
    // A sector size that is not a positive multiple of 512 ends the walk without a step.
    if (bytesPerSector <= 0 || bytesPerSector % 512 != 0) {
        m_nParserStat |= PARSER_STAT_END;
        return Finish();
    }
    // On the first run the walk starts at the window's offset, and that sector becomes the start
    // sector used for the name and the disk-end test.
    if (m_nCurOffset == kNoOffset && m_nWindowOffset != kNoOffset) {
        m_nCurOffset = m_nWindowOffset;
        m_startSector = m_nWindowOffset / static_cast<unsigned long long>(bytesPerSector);
    }
    return Walk(*window, bytesPerSector);
}

int CDRContentFileParser::Walk(IDRShareMemory& window, int bytesPerSector)
{
    for (;;) {
        const int ending = EndsBeforeStep();
        if (ending) {
            m_nParserStat |= ending;
            return Finish();
        }
        // Once parked on the disk's end, nothing more is planned; the run goes straight to the
        // format's end answer.
        const int planned = m_atDiskEnd ? kAtDiskEnd : PlanNext(window, bytesPerSector);
        if (planned == kAtDiskEnd) return EndAtDiskEnd(bytesPerSector);
        // Any other planning answer parks the parser, keeping its status and dropping the buffer
        // until it is run again.
        if (planned != PARSER_STAT_COMPLETE) {
            ClearParserBuffer();
            return m_nParserStat;
        }
        // The planned offset becomes current and the plan is used up, so the next pass plans from
        // here plus what Step takes.
        m_nCurOffset = m_nNextOffset;
        m_bReadPlanned = false;
        m_nCurLength = 0;
        void* buffer = nullptr;
        const int length = window.GetBuffer(buffer);
        const long long remaining = window.GetBufferSize(m_nCurOffset);
        // A unit shortened at the disk's end may hold less than a sector.
        const long long least = static_cast<long long>(std::min<unsigned long long>(bytesPerSector, m_nReadUnit));
        // The remaining count runs from the current offset to the buffer's end, so it must fit in
        // the buffer and hold at least one sector, or the shortened unit.
        if (!buffer || length < 0 || remaining < least || remaining > length) {
            m_nParserStat |= PARSER_STAT_NEED_DATA;
            ClearParserBuffer();
            return m_nParserStat;
        }
        const uint8_t* bytes = static_cast<const uint8_t*>(buffer) + (length - remaining);
        // A zero answer loops with m_nCurLength set by the step; a nonzero answer ends the file.
        const int ended = Step(bytes, static_cast<size_t>(remaining), bytesPerSector);
        if (ended) {
            m_nParserStat |= ended;
            return Finish();
        }
    }
}

int CDRContentFileParser::EndAtDiskEnd(int bytesPerSector)
{
    // The format answers for a position that holds nothing of it.
    static const uint8_t kNothing = 0;
    // A format that gives no status here still ends the walk without a confirmed end, and any wait
    // for data is cleared.
    const int ended = Step(&kNothing, 0, bytesPerSector);
    m_nParserStat = (m_nParserStat & ~PARSER_STAT_NEED_DATA) | (ended ? ended : PARSER_STAT_END);
    return Finish();
}

int CDRContentFileParser::PlanNext(IDRShareMemory& window, int bytesPerSector)
{
    const int planned = GetNextOffset(&window, bytesPerSector);
    if (planned != PARSER_STAT_NEED_DATA) return planned;
    // Only a window that reaches the disk's end shows that the missing bytes will never come;
    // otherwise the parser parks as the base planned.
    const unsigned long long diskEnd = DiskEnd(window);
    unsigned long long windowStart = 0;
    if (__builtin_mul_overflow(static_cast<unsigned long long>(bytesPerSector), window.GetStartSector(),
                               &windowStart)) {
        return planned;
    }
    // whole counts bytes from the window's start to its end, and rest counts them from the current
    // offset.
    const long long whole = window.GetBufferSize(windowStart);
    const long long rest = window.GetBufferSize(m_nCurOffset);
    if (diskEnd == kNoOffset || whole <= 0 || rest <= 0 || whole < rest ||
        windowStart + static_cast<unsigned long long>(whole) < diskEnd) {
        return planned;
    }
    // Nothing of the disk is left at the next position, or it lies past the disk's end.
    if (static_cast<unsigned long long>(rest) <= m_nCurLength) {
        m_nParserStat &= ~PARSER_STAT_NEED_DATA;
        return kAtDiskEnd;
    }
    // For example, with whole 8192, rest 3000 and m_nCurLength 1000, the next position is 5192 +
    // 1000 = 6192 bytes into the window, and the unit is at most 2000 bytes.
    const unsigned long long position = static_cast<unsigned long long>(whole - rest) + m_nCurLength;
    const long long next = window.GetFileOffset(position);
    if (next == kNoEnd) return planned;
    m_nParserStat &= ~PARSER_STAT_NEED_DATA;
    m_nNextOffset = static_cast<unsigned long long>(next);
    m_nReadUnit = std::min(GetReadUnit(bytesPerSector), static_cast<unsigned long long>(rest) - m_nCurLength);
    m_nNextEnd = m_nNextOffset + m_nReadUnit;
    m_bReadPlanned = true;
    return PARSER_STAT_COMPLETE;
}

bool CDRContentFileParser::RunsPastDiskEnd()
{
    // A walk ended before any step may hold no window; a parser parked
    // before holds the file system it was planned through.
    IDRShareMemory* window = dynamic_cast<IDRShareMemory*>(m_pShareBuffer.Get());
    const unsigned long long diskEnd = window ? DiskEnd(*window) : m_fileSystem ? DiskEnd(*m_fileSystem) : kNoOffset;
    const int bytesPerSector = window         ? window->GetBytesPerSector()
                               : m_fileSystem ? m_fileSystem->GetBytesPerSector()
                                              : 0;
    // Without a known disk end, sector size or start sector, the file is not turned back.
    if (diskEnd == kNoOffset || bytesPerSector <= 0 || m_startSector == kNoOffset) return false;
    unsigned long long start = 0, end = 0;
    // An overflow of the start byte or of the end counts as running past. For example, start
    // sector 100 with 512-byte sectors and size 60000 ends at 111200, past a disk ending at
    // 100000.
    return __builtin_mul_overflow(m_startSector, static_cast<unsigned long long>(bytesPerSector), &start) ||
           __builtin_add_overflow(start, m_fileSize, &end) || end > diskEnd;
}

int CDRContentFileParser::Finish()
{
    // A size that runs past the disk was read from bytes that are no such
    // file, or from a file cut short: cutting it at the disk would not make
    // it whole.
    if ((m_nParserStat & PARSER_STAT_COMPLETE) && RunsPastDiskEnd()) {
        m_nParserStat = (m_nParserStat & ~PARSER_STAT_COMPLETE) | PARSER_STAT_END;
    }
    // The record is filled on every exit through here, whether the end was confirmed or not.
    MakeFileInfo();
    ClearParserBuffer();
    return m_nParserStat;
}

void CDRContentFileParser::MakeFileInfo()
{
    if (!m_fileInfo) return;
    m_fileInfo->SetFileSize(m_fileSize);
    // The position stored is the start sector, not a byte offset.
    m_fileInfo->SetFilePosition(m_startSector);
    m_fileInfo->SetFilePositionType(0);
    char name[50];
    // snprintf keeps at most 49 characters, so the length passed is capped to match.
    const int length = std::snprintf(name, sizeof(name), NamePattern(), m_startSector);
    if (length > 0) m_fileInfo->SetFileName(name, std::min(length, static_cast<int>(sizeof(name)) - 1));
    // When neither bit is set, the type stays as it was created.
    if (m_nParserStat & PARSER_STAT_COMPLETE) {
        m_fileInfo->SetFileType(kCarvedWithConfirmedEnd);
    } else if (m_nParserStat & PARSER_STAT_END) {
        m_fileInfo->SetFileType(kCarvedWithoutConfirmedEnd);
    }
}

}  // namespace NORV
