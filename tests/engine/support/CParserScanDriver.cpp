/*
 * Drives content parsers over a disk as a carving scan does, for tests. It reads the disk in
 * windows, offers each newly reached sector to every parser the registry matches, and runs the
 * accepted ones in passes. Parsers sit in m_run (ready to step), m_waiting (parked for data
 * outside the window) or m_back (asking for the next buffer), and Route moves each one by the
 * status bits of its last StartParse. A window starts at the lowest offset a parked parser wants
 * or at the carving position, so the scan may go back over earlier ranges. Ended parsers go
 * through ParserStatCheck into m_reports, m_structures or m_records, Finish settles those still
 * running, and m_stats counts each decision.
 */
#include "CParserScanDriver.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "MemoryDevice.h"

using namespace NORV;

namespace {

// The scanner uses at most this many matches of a sector.
constexpr int kMaxCandidates = 256;
constexpr unsigned long long kNoOffset = ~0ull;

// Zero and all-ones count as no type.
bool IsType(unsigned long long type) { return type != 0 && type != ~0ull; }

}  // namespace

CDRRefPtr<IDRFileSystem> MakeRawDisk(std::vector<uint8_t> bytes, unsigned int bytesPerSector)
{
    // Counted before the bytes move into the device; a trailing partial sector is dropped.
    const unsigned long long sectors = bytes.size() / bytesPerSector;
    CDRRefPtr<IDRDevice> device = MakeMemoryDevice(std::move(bytes), bytesPerSector);
    return CDRRefPtr<IDRFileSystem>::Adopt(
        CreateFileSystemRaw(kFileSystemUnknown, device.Get(), nullptr, 0, sectors, 0, nullptr, 0));
}

CParserScanDriver::CParserScanDriver(IDRFileParserMgr& registry, IDRFileSystem& disk, tagOptions options)
    : m_registry(registry),
      m_disk(disk),
      m_options(options),
      m_bytesPerSector(disk.GetBytesPerSector()),
      m_maxFileSize(disk.GetCountSector() * static_cast<unsigned long long>(disk.GetBytesPerSector()))
{
}

void CParserScanDriver::Scan()
{
    const unsigned long long bytesPerSector = static_cast<unsigned long long>(m_bytesPerSector);
    const unsigned long long start = m_disk.GetStartSector() * bytesPerSector;
    // The whole disk, from its start sector's byte offset.
    Scan(start, start + m_maxFileSize);
}

void CParserScanDriver::Scan(unsigned long long startOffset, unsigned long long endOffset)
{
    const unsigned long long bytesPerSector = static_cast<unsigned long long>(m_bytesPerSector);
    // Rounds down to a sector: start 1000 with 512-byte sectors carves from 512.
    unsigned long long scanPosition = startOffset - startOffset % bytesPerSector;
    const unsigned long long diskEnd = m_disk.GetStartSector() * bytesPerSector + m_maxFileSize;
    // Clamped to the disk's end and never below the start, so an inverted range reads nothing.
    endOffset = std::max(scanPosition, std::min(endOffset, diskEnd));
    const unsigned long long windowBytes = static_cast<unsigned long long>(m_options.windowBytes);
    // Parked parsers may ask for windows again and again; a scan reads a
    // bounded number of them.
    const unsigned long long windowCap = 16 * ((endOffset - scanPosition) / windowBytes + 1) + 1024;
    unsigned long long windowStart = 0;
    while (NextWindowStart(scanPosition, endOffset, windowStart)) {
        // Example: a 1 MiB range in 64 KiB windows allows 16 * (16 + 1) + 1024 = 1296 windows.
        if (static_cast<unsigned long long>(m_stats.windows) >= windowCap) {
            m_stats.windowCapHit = true;
            break;
        }
        Window window = ReadWindow(windowStart, endOffset);
        if (!window) break;
        ++m_stats.windows;
        const int resumedBefore = m_stats.resumed;
        // Parked parsers get the window before carving, so they resume ahead of parsers created
        // from this window.
        ResumeParked(m_waiting, *window);
        ResumeParked(m_back, *window);
        void* buffer = nullptr;
        const unsigned long long windowEnd = windowStart + static_cast<unsigned long long>(window->GetBuffer(buffer));
        // Carving happens only when the window holds the carving position; a window read for a
        // parser behind it only resumes parsers.
        const bool carves = scanPosition >= windowStart && scanPosition < windowEnd;
        if (carves) {
            CarveWindow(*window, scanPosition);
            scanPosition = windowEnd;
        }
        // A window that neither carves nor resumes anyone would be read again with nothing
        // changed, so the scan stops.
        if (!carves && m_stats.resumed == resumedBefore) break;
        RunPasses();
        if (m_options.stopAfterWindows > 0 && m_stats.windows >= m_options.stopAfterWindows) {
            m_stats.stopped = true;
            break;
        }
    }
    Finish();
}

bool CParserScanDriver::NextWindowStart(unsigned long long scanPosition, unsigned long long end,
                                        unsigned long long& start)
{
    // The carving position counts only while it lies before end.
    unsigned long long lowest = scanPosition < end ? scanPosition : kNoOffset;
    for (List* list : {&m_waiting, &m_back}) {
        for (tagParser& entry : *list) {
            unsigned long long offset = 0, next = 0, unit = 0;
            // Only reads a window can serve: inside the range, one unit of it.
            if (entry.parser->GetNextOffsetNeedBufferSize(&m_disk, offset, next, unit, 0) && offset < end &&
                end - offset >= unit) {
                lowest = std::min(lowest, offset);
            }
        }
    }
    if (lowest == kNoOffset) return false;
    // Rounded down to a sector, so a window always starts on a sector boundary.
    start = lowest - lowest % static_cast<unsigned long long>(m_bytesPerSector);
    return true;
}

CParserScanDriver::Window CParserScanDriver::ReadWindow(unsigned long long start, unsigned long long end)
{
    // The last window is shortened to end: 64 KiB windows with 10 KiB left read 10 KiB.
    const unsigned long long length = std::min(static_cast<unsigned long long>(m_options.windowBytes), end - start);
    return Window::Adopt(m_disk.GetShareMemory(start, static_cast<int>(length), 0));
}

void CParserScanDriver::ResumeParked(List& list, IDRShareMemory& window)
{
    void* buffer = nullptr;
    const long long length = window.GetBuffer(buffer);
    const unsigned long long windowStart =
        window.GetStartSector() * static_cast<unsigned long long>(window.GetBytesPerSector());
    List still;
    for (tagParser& entry : list) {
        unsigned long long offset = 0, end = 0, unit = 0;
        const bool planned = entry.parser->GetNextOffsetNeedBufferSize(&m_disk, offset, end, unit, 0);
        // A parser resumes only if its planned offset lies in this window with at least one read
        // unit left from it; others stay parked, in order.
        const long long left = planned && offset >= windowStart ? window.GetBufferSize(offset) : 0;
        if (left <= 0 || static_cast<unsigned long long>(left) < unit) {
            still.push_back(std::move(entry));
            continue;
        }
        // length - left is the offset's place in the buffer: 8192 bytes held with 6144 left gives
        // 2048.
        entry.parser->UpdateParserBuffer(&window, static_cast<unsigned long long>(length - left));
        m_run.push_back(std::move(entry));
        ++m_stats.resumed;
    }
    list.swap(still);
}

void CParserScanDriver::CarveWindow(IDRShareMemory& window, unsigned long long fromOffset)
{
    void* buffer = nullptr;
    const unsigned long long length = static_cast<unsigned long long>(window.GetBuffer(buffer));
    const unsigned long long bytesPerSector = static_cast<unsigned long long>(m_bytesPerSector);
    const unsigned long long windowStart = window.GetStartSector() * bytesPerSector;
    // Starts at fromOffset's place in the window; Scan keeps fromOffset sector-aligned.
    for (unsigned long long position = fromOffset - windowStart; position < length; position += bytesPerSector) {
        const unsigned long long deviceOffset = windowStart + position;
        if (CreateFileParsers(window, position) > 0) {
            window.SetHaveParser(position);
            // Recorded only when the window keeps the mark after SetHaveParser.
            if (window.GetHaveParser(position)) m_markedSectors.push_back(deviceOffset);
        }
        const unsigned char* sector = static_cast<const unsigned char*>(buffer) + position;
        // Kept across windows, so a window's first sector is compared with the last sector of the
        // window before it.
        m_previousSector.assign(sector, sector + std::min(bytesPerSector, length - position));
        m_previousOffset = deviceOffset;
    }
}

bool CParserScanDriver::RepeatsPreviousSector(const unsigned char* sector, unsigned long long deviceOffset) const
{
    // Compares only when the kept sector directly precedes deviceOffset.
    return m_previousOffset + static_cast<unsigned long long>(m_bytesPerSector) == deviceOffset &&
           std::memcmp(m_previousSector.data(), sector, m_previousSector.size()) == 0;
}

int CParserScanDriver::CreateFileParsers(IDRShareMemory& window, unsigned long long position)
{
    void* buffer = nullptr;
    const int length = window.GetBuffer(buffer);
    unsigned char* sector = static_cast<unsigned char*>(buffer) + position;
    const int left = length - static_cast<int>(position);
    const unsigned long long deviceOffset =
        window.GetStartSector() * static_cast<unsigned long long>(m_bytesPerSector) + position;
    FileParserCreateFunc creates[kMaxCandidates];
    unsigned long long types[kMaxCandidates];
    unsigned long long codes[kMaxCandidates];
    const int count =
        std::min(m_registry.GetAllParserFileType(sector, left, creates, types, codes, kMaxCandidates), kMaxCandidates);
    const bool hasPrevious = m_previousOffset + static_cast<unsigned long long>(m_bytesPerSector) == deviceOffset;
    // bar rises to each accepted rating, so a candidate needs at least 1 and at least the last
    // accepted rating: ratings 2, 1, 3 in registry order keep the first and third.
    int bar = 1;
    int accepted = 0;
    for (int i = 0; i < count; ++i) {
        if (!creates[i] || !IsType(types[i])) continue;
        tagFILE_PARSER_PARA para{deviceOffset, types[i], this, &CParserScanDriver::GetShareBuffer,
                                 &CParserScanDriver::NotifyParserStat};
        CDRRefPtr<IDRFileParser> parser = CDRRefPtr<IDRFileParser>::Adopt(creates[i](&para));
        if (!parser) continue;
        ++m_stats.created;
        long long size = 0;
        // Rated before the boot check below. With a preceding sector, a boot parser is dropped
        // when its sector repeats that one, or whenever the sector size is not a positive multiple
        // of 512.
        const int rating = parser->CheckFileFormat(sector, left, size, static_cast<long long>(deviceOffset));
        // A boot sector repeated by the sector before it is a copy, not a file system's start.
        if (parser->GetParserType() == FILE_PARSER_TYPE_BOOT && hasPrevious &&
            (m_bytesPerSector <= 0 || m_bytesPerSector % 512 != 0 || RepeatsPreviousSector(sector, deviceOffset))) {
            ++m_stats.bootsDropped;
            continue;
        }
        if (rating < bar) {
            ++m_stats.rejected;
            continue;
        }
        bar = rating;
        if (parser->GetParserType() == FILE_PARSER_TYPE_NODE) ++m_stats.nodesGrouped;
        // Each accepted parser starts with the window at its own device offset.
        parser->UpdateParserBuffer(&window, deviceOffset);
        m_run.push_back({std::move(parser), deviceOffset});
        ++m_stats.accepted;
        ++accepted;
    }
    return accepted;
}

void CParserScanDriver::RunPasses()
{
    // Each pass runs the back list, then the run list, both emptied first, so parsers routed
    // during a pass wait for the next pass. m_waiting is never run here, and passes stop early
    // once both lists are empty.
    for (int pass = 0; pass < m_options.passesPerWindow && (!m_run.empty() || !m_back.empty()); ++pass) {
        List back;
        List run;
        back.swap(m_back);
        run.swap(m_run);
        for (List* list : {&back, &run}) {
            for (tagParser& entry : *list) {
                const int status = entry.parser->StartParse();
                Route(std::move(entry), status);
            }
        }
    }
}

void CParserScanDriver::Route(tagParser entry, int status)
{
    // ENDED is checked first, so it wins over NEED_DATA and NEXT_BUFFER.
    if (status & PARSER_STAT_ENDED) {
        ParserStatCheck(entry, status);
    } else if (status & PARSER_STAT_NEED_DATA) {
        m_waiting.push_back(std::move(entry));
        ++m_stats.parked;
    } else if (status & PARSER_STAT_NEXT_BUFFER) {
        m_back.push_back(std::move(entry));
        ++m_stats.backListed;
    } else {
        m_run.push_back(std::move(entry));
    }
}

void CParserScanDriver::ParserStatCheck(const tagParser& entry, int status)
{
    IDRFileParser& parser = *entry.parser;
    const eFileParserType kind = parser.GetParserType();
    // Every ended parser is reported, whatever its kind or status.
    m_reports.push_back({parser.GetFileFormatType(), kind, entry.startOffset, status});
    // Boot parsers would open lost file systems and node parsers finish
    // their node groups; neither exists yet, so the tests look at them.
    if (kind != FILE_PARSER_TYPE_FILE) {
        m_structures.push_back(entry.parser);
        return;
    }
    // Only a file that ended COMPLETE is filed.
    if (!(status & PARSER_STAT_COMPLETE)) return;
    CDRRefPtr<IDRUnknown> info = CDRRefPtr<IDRUnknown>::Adopt(parser.GetFileInfo());
    IDRFileInfo* record = dynamic_cast<IDRFileInfo*>(info.Get());
    if (!record) return;
    // A file that would run past the disk is not filed.
    const unsigned long long start =
        (record->GetFilePosition() - m_disk.GetStartSector()) * static_cast<unsigned long long>(m_bytesPerSector);
    // Subtracting from m_maxFileSize avoids adding start and size: on a 1 MiB disk a 4 KiB file
    // may start no later than 1 MiB - 4 KiB.
    if (record->GetFileSize() > m_maxFileSize || start > m_maxFileSize - record->GetFileSize()) return;
    // Only records with no file id yet are kept.
    if (record->GetFileID() == kDRNoId) m_records.push_back(CDRRefPtr<IDRFileInfo>::Share(record));
}

void CParserScanDriver::Finish()
{
    List run;
    run.swap(m_run);
    // StopParse and then one more StartParse give each running parser its final status for the
    // report.
    for (tagParser& entry : run) {
        entry.parser->StopParse();
        ParserStatCheck(entry, entry.parser->StartParse());
    }
    // Parked and back-listed parsers are counted and released, never reported.
    m_stats.releasedParked += static_cast<int>(m_waiting.size() + m_back.size());
    m_waiting.clear();
    m_back.clear();
}

int CParserScanDriver::GetShareBuffer(IDRUnknown*&, void* context, int, int, int, bool)
{
    // Every request for a buffer is refused with -1; the count shows that a parser asked.
    ++static_cast<CParserScanDriver*>(context)->m_stats.callbacksCalled;
    return -1;
}

int CParserScanDriver::NotifyParserStat(void* context, IDRUnknown*)
{
    ++static_cast<CParserScanDriver*>(context)->m_stats.callbacksCalled;
    return 0;
}
