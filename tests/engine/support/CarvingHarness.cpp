/*
 * Builds parser registries, runs the scan driver over in-memory disks and turns what it publishes
 * into values that tests compare. Carve and CarveWithOneParser each make a raw disk, run one
 * CParserScanDriver scan and check its stats with gtest expectations. A failed expectation fails
 * the calling test, but the function still returns a value. EndWalkWaitingPastTheDisk bypasses the
 * driver: it hands one parser the whole disk as a single window and ends that parser by hand.
 * ReadFixture and Place supply the bytes the disks are built from and position them.
 */
#include "CarvingHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <ostream>

using namespace NORV;

std::ostream& operator<<(std::ostream& out, const tagCarvedFile& file)
{
    return out << "{sector " << file.sector << ", size " << file.size << ", " << file.name << "}";
}

CDRRefPtr<CDRFileParserMgr> MakeRegistry(const std::vector<tagParserRow>& rows)
{
    CDRRefPtr<CDRFileParserMgr> registry = CDRRefPtr<CDRFileParserMgr>::Adopt(new CDRFileParserMgr());
    for (const tagParserRow& row : rows) {
        // Every row is registered with file-system kind kFileSystemUnknown and priority 0. The
        // row's type is passed twice, once as the type and once as the last argument.
        registry->RegisterFileParser(nullptr, 0, row.type, kFileSystemUnknown, row.create, row.tagOffset,
                                     row.tag.data(), static_cast<int>(row.tag.size()), FILE_PARSER_PRIORITY_0,
                                     row.type);
    }
    return registry;
}

std::vector<tagCarvedFile> Carve(IDRFileParserMgr& registry, std::vector<uint8_t> disk,
                                 CParserScanDriver::tagOptions options)
{
    CDRRefPtr<IDRFileSystem> raw = MakeRawDisk(std::move(disk));
    CParserScanDriver driver(registry, *raw, options);
    driver.Scan();
    // The cap is hit when parked parsers asked for more windows than a scan would read, so the
    // records below could be incomplete.
    EXPECT_FALSE(driver.Stats().windowCapHit);
    std::vector<tagCarvedFile> found;
    for (const CDRRefPtr<IDRFileInfo>& record : driver.Records()) {
        // The buffer starts zeroed, so it holds an empty string if GetFileName writes nothing into
        // it.
        char name[64] = {};
        record->GetFileName(name, sizeof(name));
        EXPECT_EQ(record->GetFileType(), 21u) << name;
        found.push_back({record->GetFilePosition(), record->GetFileSize(), name});
    }
    // Records arrive in the order their parsers ended. Sorting by sector lets the result be
    // compared with an expected list laid out by position. The order of records that share a
    // sector is unspecified, because std::sort is not stable.
    std::sort(found.begin(), found.end(),
              [](const tagCarvedFile& a, const tagCarvedFile& b) { return a.sector < b.sector; });
    return found;
}

tagOnlyParserEnd CarveWithOneParser(IDRFileParserMgr& registry, std::vector<uint8_t> disk)
{
    CDRRefPtr<IDRFileSystem> raw = MakeRawDisk(std::move(disk));
    CParserScanDriver driver(registry, *raw);
    driver.Scan();
    EXPECT_EQ(driver.Reports().size(), 1u);
    EXPECT_EQ(driver.Stats().releasedParked, 0) << "a parser waited for bytes that never came";
    // With no report the status is 0, which matches tagOnlyParserEnd's default. When there are
    // extra reports, the first one's status is returned.
    return {driver.Reports().empty() ? 0 : driver.Reports()[0].status, driver.Records().size()};
}

std::vector<uint8_t> ReadFixture(const std::string& name)
{
    // The directory comes from the TOLVAREC_PARSER_FIXTURES macro. A missing file leaves an empty
    // vector after the failed expectation.
    const std::string path = std::string(TOLVAREC_PARSER_FIXTURES) + "/" + name;
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in.good()) << path;
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

CDRRefPtr<IDRFileInfo> EndWalkWaitingPastTheDisk(FileParserCreateFunc create, unsigned long long fileType,
                                                 const std::vector<uint8_t>& disk)
{
    CDRRefPtr<IDRFileSystem> raw = MakeRawDisk(disk);
    CDRRefPtr<IDRShareMemory> window =
        CDRRefPtr<IDRShareMemory>::Adopt(raw->GetShareMemory(0, static_cast<int>(disk.size()), 0));
    tagFILE_PARSER_PARA para{0, fileType, nullptr, nullptr, nullptr};
    CDRRefPtr<IDRFileParser> parser = CDRRefPtr<IDRFileParser>::Adopt(create(&para));
    // A failed setup step returns null, the same result as a parse that went another way.
    if (!window || !parser || !parser->UpdateParserBuffer(window.Get(), 0)) return nullptr;
    // A walk whose next step lies past the disk ends there by itself, unconfirmed;
    // one still waiting is ended as the deep scan's last pass ends it.
    const int state = parser->StartParse();
    // A parser that ended on its first pass is read directly. Otherwise its status must be exactly
    // running plus need-data.
    if (!(state & PARSER_STAT_END)) {
        EXPECT_EQ(state, PARSER_STAT_RUNNING | PARSER_STAT_NEED_DATA);
        unsigned long long offset = 0, end = 0, unit = 0;
        EXPECT_FALSE(parser->GetNextOffsetNeedBufferSize(raw.Get(), offset, end, unit, 0)) << "no read past the disk";
        parser->StopParse();
        // After StopParse, the second StartParse must return the end status alone. Any other
        // status returns null.
        if (parser->StartParse() != PARSER_STAT_END) return nullptr;
    }
    // The smart pointer adopts the reference GetFileInfo returns. If the dynamic_cast to
    // IDRFileInfo fails, the result is null.
    CDRRefPtr<IDRUnknown> info = CDRRefPtr<IDRUnknown>::Adopt(parser->GetFileInfo());
    return CDRRefPtr<IDRFileInfo>::Share(dynamic_cast<IDRFileInfo*>(info.Get()));
}

void Place(std::vector<uint8_t>& disk, uint64_t offset, const std::vector<uint8_t>& bytes)
{
    // An ASSERT in a void function returns early, so an out-of-range placement leaves the disk
    // untouched. The second check subtracts instead of adding, so offset plus size cannot
    // overflow.
    ASSERT_LE(offset, disk.size());
    ASSERT_LE(bytes.size(), disk.size() - offset);
    std::copy(bytes.begin(), bytes.end(), disk.begin() + static_cast<std::ptrdiff_t>(offset));
}
