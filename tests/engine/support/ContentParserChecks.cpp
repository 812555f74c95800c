/*
 * Shared gtest assertions for content parser tests. Each helper builds a byte image, feeds it to a
 * parser or to the carving harness, and compares the outcome with what the case expects. Header
 * ratings hand a fresh parser one zero-padded sector. Carve checks place files into a zeroed disk
 * with Place and expect records named after their start sector.
 */
#include "ContentParserChecks.h"

#include <gtest/gtest.h>

#include "FileParser/IDRFileParser.h"

using namespace NORV;

std::string CarvedName(uint64_t offset, const char* extension)
{
    // The name counts sectors, not bytes: offset 512 gives "1.<extension>". The division
    // truncates, so offsets are expected to be sector aligned.
    return std::to_string(offset / kCarveSector) + "." + extension;
}

std::vector<uint8_t> TextBytes(const std::string& text, size_t size)
{
    std::vector<uint8_t> out(text.begin(), text.end());
    // Shorter text is padded with 0x33 bytes. Longer text is kept whole and never cut down to
    // size.
    if (out.size() < size) out.resize(size, 0x33);
    return out;
}

void ExpectHeaderRatings(FileParserCreateFunc create, unsigned long long type,
                         const std::vector<tagHeaderRating>& cases)
{
    for (const tagHeaderRating& c : cases) {
        SCOPED_TRACE(c.why);
        std::vector<uint8_t> sector = c.head;
        // The buffer is always one full sector. A short head is zero filled, while c.length alone
        // sets how many bytes the parser is told it has.
        sector.resize(kCarveSector, 0);
        tagFILE_PARSER_PARA para{0, type, nullptr, nullptr, nullptr};
        // A fresh parser per case, so nothing from an earlier rating carries into the next.
        CDRRefPtr<IDRFileParser> parser = CDRRefPtr<IDRFileParser>::Adopt(create(&para));
        long long size = 0;
        EXPECT_EQ(parser->CheckFileFormat(sector.data(), c.length, size, 0), c.confidence);
        EXPECT_EQ(size, 0);
    }
}

void ExpectCarvedAtSectorOne(IDRFileParserMgr& registry, const std::vector<uint8_t>& file, uint64_t size,
                             const char* extension)
{
    std::vector<uint8_t> disk(2 * kCarveWindow, 0);
    Place(disk, kCarveSector, file);
    const std::vector<tagCarvedFile> expected =
        size ? std::vector<tagCarvedFile>{{1, size, CarvedName(kCarveSector, extension)}}
             : std::vector<tagCarvedFile>{};
    EXPECT_EQ(Carve(registry, disk), expected);
}

void ExpectFixturesCarvedInsideAndAcrossWindow(IDRFileParserMgr& registry, const std::vector<tagFixtureCarve>& cases)
{
    // 65536 - 512 = 65024 bytes, sector 127, so any fixture longer than one sector runs past the
    // first window's end.
    const uint64_t acrossEnd = kCarveWindow - kCarveSector;
    for (const tagFixtureCarve& c : cases) {
        SCOPED_TRACE(c.fixture);
        const std::vector<uint8_t> file = ReadFixture(c.fixture);
        // Three windows leave room after the second copy, which starts near the end of the first
        // window.
        std::vector<uint8_t> disk(3 * kCarveWindow, 0);
        Place(disk, kCarveSector, file);
        Place(disk, acrossEnd, file);
        EXPECT_EQ(
            Carve(registry, disk),
            (std::vector<tagCarvedFile>{{1, file.size(), CarvedName(kCarveSector, c.extension)},
                                        {acrossEnd / kCarveSector, file.size(), CarvedName(acrossEnd, c.extension)}}));
    }
}
