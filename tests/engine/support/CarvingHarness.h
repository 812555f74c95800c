// Carves a disk in memory with a registry of the parsers under test, as the
// deep scan does, and lists what it published: the content parsers' tests
// lay real files out on a disk and compare start sector, size and name.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "CParserScanDriver.h"
#include "Common/CDRRefPtr.h"
#include "FileParser/CDRFileParserMgr.h"

struct tagParserRow {
    unsigned long long type;
    NORV::FileParserCreateFunc create;
    unsigned int tagOffset;
    std::string tag;
};

struct tagCarvedFile {
    unsigned long long sector;
    unsigned long long size;
    std::string name;
    bool operator==(const tagCarvedFile& o) const { return sector == o.sector && size == o.size && name == o.name; }
};
std::ostream& operator<<(std::ostream& out, const tagCarvedFile& file);

NORV::CDRRefPtr<NORV::CDRFileParserMgr> MakeRegistry(const std::vector<tagParserRow>& rows);

// The published records (all of type 21), sorted by start sector.
std::vector<tagCarvedFile> Carve(NORV::IDRFileParserMgr& registry, std::vector<uint8_t> disk,
                                 CParserScanDriver::tagOptions options = CParserScanDriver::tagOptions());

// How the one parser that a scan of the disk starts ends: the status it
// reported (0 when none did) and the records the scan published. More than
// one report, or a parser still waiting when the scan ends, fails the test.
struct tagOnlyParserEnd {
    int status = 0;
    size_t records = 0;
};
tagOnlyParserEnd CarveWithOneParser(NORV::IDRFileParserMgr& registry, std::vector<uint8_t> disk);

// A fixture file of tests/engine/FileParser/fixtures; fails the test when missing.
std::vector<uint8_t> ReadFixture(const std::string& name);

// A content parser at the start of `disk` whose first parse waits for bytes
// past the disk's end, ended as the deep scan's last pass ends it (StopParse,
// then StartParse): its record, null when the parse did not go that way.
NORV::CDRRefPtr<NORV::IDRFileInfo> EndWalkWaitingPastTheDisk(NORV::FileParserCreateFunc create,
                                                             unsigned long long fileType,
                                                             const std::vector<uint8_t>& disk);

// Copies `bytes` into `disk` at `offset`, growing nothing.
void Place(std::vector<uint8_t>& disk, uint64_t offset, const std::vector<uint8_t>& bytes);
