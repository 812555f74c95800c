// Drives parsers over a disk as the deep scan's parser thread does, so that
// parsers can be tested before the scanner exists. Over [start, end) of a
// file system it reads windows of a few KiB, and at every sector asks the
// registry for the matching tags, creates those parsers, rates the sector
// against the confidence bar (a boot parser is dropped where the sector
// before repeats it) and hands the accepted ones the window. It then calls
// StartParse on the back and run lists until they are empty, routing each
// parser by its status: ended ones are reported and released, 0x80 parks a
// parser in the waiting list and 0x10 in the back list. Each next window is
// placed at the lowest offset the parked parsers name through
// GetNextOffsetNeedBufferSize (or at the scan position), and the parked
// parsers whose read it holds are resumed. A content parser that ended
// complete publishes its file record, unless its size runs past the disk.
// At the end, or at a stop, the run list gets StopParse and StartParse;
// parsers still parked are released without their record.
//
// A parser's tests register its factory under its tag in a registry of
// their own, lay its files out on a disk in memory and scan it:
//
//   CDRRefPtr<CDRFileParserMgr> registry = CDRRefPtr<CDRFileParserMgr>::Adopt(new CDRFileParserMgr());
//   registry->RegisterFileParser(nullptr, 0, jpg, 254, CreateFileParserJpg, 0, "\xFF\xD8", 2,
//                                FILE_PARSER_PRIORITY_0, jpg);
//   CDRRefPtr<IDRFileSystem> disk = MakeRawDisk(bytes);
//   CParserScanDriver driver(*registry, *disk);   // 64 KiB windows unless told otherwise
//   driver.Scan();
//   driver.Records();   // the carved files; Reports() and Stats() tell how the parsers ended
#pragma once

#include <cstdint>
#include <vector>

#include "Common/CDRRefPtr.h"
#include "FileInfo/IDRFileInfo.h"
#include "FileParser/IDRFileParserMgr.h"
#include "FileParser/IDRShareMemory.h"
#include "FileSystem/IDRFileSystem.h"

// A raw file system over bytes in memory: the disk the driver scans.
NORV::CDRRefPtr<NORV::IDRFileSystem> MakeRawDisk(std::vector<uint8_t> bytes, unsigned int bytesPerSector = 512);

class CParserScanDriver {
public:
    struct tagOptions {
        int windowBytes = 64 * 1024;
        // Stops the scan as the user would, after this many windows; 0 never.
        int stopAfterWindows = 0;
        // StartParse passes per window; a parser still running after them
        // goes on with the next window.
        int passesPerWindow = 4096;
    };
    // One report of an ended parser, as the scan's NotifyParserStat gets it.
    struct tagReport {
        unsigned long long fileType;
        NORV::eFileParserType kind;
        unsigned long long startOffset;
        int status;
    };
    struct tagStats {
        int windows = 0;
        int created = 0;
        int accepted = 0;
        int rejected = 0;      // below the bar
        int bootsDropped = 0;  // the sector before was the same
        int nodesGrouped = 0;  // node parsers, which the scan would put in node groups
        int parked = 0;        // moves to the waiting list
        int backListed = 0;    // moves to the back list
        int resumed = 0;
        int releasedParked = 0;   // released at the end while parked, record not taken
        int callbacksCalled = 0;  // parsers keep the scan's callbacks and never call them
        bool stopped = false;
        bool windowCapHit = false;  // parked parsers asked for more windows than a scan would read
    };

    CParserScanDriver(NORV::IDRFileParserMgr& registry, NORV::IDRFileSystem& disk, tagOptions options);
    CParserScanDriver(NORV::IDRFileParserMgr& registry, NORV::IDRFileSystem& disk)
        : CParserScanDriver(registry, disk, tagOptions())
    {
    }

    // Scans the whole disk, or the byte range [start, end) of it; once.
    void Scan();
    void Scan(unsigned long long startOffset, unsigned long long endOffset);

    // The published records, in the order their parsers ended.
    const std::vector<NORV::CDRRefPtr<NORV::IDRFileInfo>>& Records() const { return m_records; }
    const std::vector<tagReport>& Reports() const { return m_reports; }
    const tagStats& Stats() const { return m_stats; }
    // The structure parsers (boot, node, container) that ended, in the order
    // they ended: the scan would open file systems and group nodes from them.
    const std::vector<NORV::CDRRefPtr<NORV::IDRFileParser>>& Structures() const { return m_structures; }
    // The device offsets of the sectors marked as holding a started parser.
    const std::vector<unsigned long long>& MarkedSectors() const { return m_markedSectors; }

private:
    struct tagParser {
        NORV::CDRRefPtr<NORV::IDRFileParser> parser;
        unsigned long long startOffset;
    };
    using List = std::vector<tagParser>;
    using Window = NORV::CDRRefPtr<NORV::IDRShareMemory>;

    // The window start for the next read: the lowest offset a parked parser
    // waits for, or the scan position; false when there is none to read.
    bool NextWindowStart(unsigned long long scanPosition, unsigned long long end, unsigned long long& start);
    Window ReadWindow(unsigned long long start, unsigned long long end);
    void ResumeParked(List& list, NORV::IDRShareMemory& window);
    void CarveWindow(NORV::IDRShareMemory& window, unsigned long long fromOffset);
    int CreateFileParsers(NORV::IDRShareMemory& window, unsigned long long position);
    bool RepeatsPreviousSector(const unsigned char* sector, unsigned long long deviceOffset) const;
    void RunPasses();
    void Route(tagParser entry, int status);
    void ParserStatCheck(const tagParser& entry, int status);
    void Finish();

    static int GetShareBuffer(NORV::IDRUnknown*& window, void* context, int, int, int, bool);
    static int NotifyParserStat(void* context, NORV::IDRUnknown* parser);

    NORV::IDRFileParserMgr& m_registry;
    NORV::IDRFileSystem& m_disk;
    const tagOptions m_options;
    int m_bytesPerSector;
    unsigned long long m_maxFileSize;
    List m_run;
    List m_waiting;
    List m_back;
    std::vector<unsigned char> m_previousSector;
    unsigned long long m_previousOffset = ~0ull;
    std::vector<NORV::CDRRefPtr<NORV::IDRFileInfo>> m_records;
    std::vector<tagReport> m_reports;
    std::vector<NORV::CDRRefPtr<NORV::IDRFileParser>> m_structures;
    std::vector<unsigned long long> m_markedSectors;
    tagStats m_stats;
};
