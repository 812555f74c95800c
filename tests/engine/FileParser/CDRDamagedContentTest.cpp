// Damaged and random data behind every tag of the document, archive and
// program parsers: the walks stay inside what was read and end (run under
// the address sanitizer, a read past a window fails the test).
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "CarvingHarness.h"
#include "DataRecoveryCommon/DRUtility.h"
#include "FileParser/CDRFileParserArj.h"
#include "FileParser/CDRFileParserCab.h"
#include "FileParser/CDRFileParserChm.h"
#include "FileParser/CDRFileParserD2s.h"
#include "FileParser/CDRFileParserDoc.h"
#include "FileParser/CDRFileParserDocx.h"
#include "FileParser/CDRFileParserDwg.h"
#include "FileParser/CDRFileParserElf.h"
#include "FileParser/CDRFileParserExe.h"
#include "FileParser/CDRFileParserFh5.h"
#include "FileParser/CDRFileParserFlp.h"
#include "FileParser/CDRFileParserItu.h"
#include "FileParser/CDRFileParserMrw.h"
#include "FileParser/CDRFileParserOne.h"
#include "FileParser/CDRFileParserOrf.h"
#include "FileParser/CDRFileParserPfx.h"
#include "FileParser/CDRFileParserPst.h"
#include "FileParser/CDRFileParserQbb.h"
#include "FileParser/CDRFileParserQbw.h"
#include "FileParser/CDRFileParserRar.h"
#include "FileParser/CDRFileParserRdc.h"
#include "FileParser/CDRFileParserRns.h"
#include "FileParser/CDRFileParserSit.h"
#include "FileParser/CDRFileParserStl.h"
#include "FileParser/CDRFileParserWpd.h"
#include "FileParser/CDRFileParserZip.h"

namespace NORV {
namespace {

// One sector, and the 64 KiB window the carve reads at a time.
constexpr uint64_t kSector = 512;
constexpr uint64_t kWindow = 64 * 1024;

// Built once on first call and shared by the registry and by the odd rounds, which copy a row's
// tag to its tagOffset so that parser takes the file.
const std::vector<tagParserRow>& Rows()
{
    // clang-format off
    static const std::vector<tagParserRow> rows = {
        {MakeFileTypeId("arj"), CreateFileParserArj, 0, "\x60\xEA"},
        {MakeFileTypeId("cab"), CreateFileParserCab, 0, "MSCF"},
        {MakeFileTypeId("chm"), CreateFileParserChm, 0, std::string("ITSF\x03\0\0\0\x60\0\0\0\x01\0\0\0", 16)},
        {MakeFileTypeId("d2s"), CreateFileParserD2s, 0, std::string("\x55\xAA\x55\xAA\x60\0\0\0", 8)},
        {MakeFileTypeId("doc"), CreateFileParserDoc, 0, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"},
        {MakeFileTypeId("docx"), CreateFileParserDocx, 0, "PK\x03\x04\x14\x00\x08\x08"},
        {MakeFileTypeId("dwg"), CreateFileParserDwg, 0, "AC10"},
        {MakeFileTypeId("elf"), CreateFileParserElf, 0, "\x7F" "ELF"},
        {MakeFileTypeId("exe"), CreateFileParserExe, 0, "MZ"},
        {MakeFileTypeId("fh5"), CreateFileParserFh5, 0, "AGD1\xBE\xB8\xBB\xCE"},
        {MakeFileTypeId("flp"), CreateFileParserFlp, 0, std::string("FLhd\x06\0\0\0", 8)},
        {MakeFileTypeId("itu"), CreateFileParserItu, 0, std::string("mhbd\x68\0\0\0", 8)},
        {MakeFileTypeId("mrw"), CreateFileParserMrw, 0, std::string("\0MRM", 4)},
        {MakeFileTypeId("one"), CreateFileParserOne, 0, "\xE4\x52\x5C\x7B"},
        {MakeFileTypeId("orf"), CreateFileParserOrf, 0, "IIRS"},
        {MakeFileTypeId("pfx"), CreateFileParserPfx, 4, "\x02\x01\x03\x30\x82"},
        {MakeFileTypeId("pst"), CreateFileParserPst, 0, "!BDN"},
        {MakeFileTypeId("qbb"), CreateFileParserQbb, 0, "\x45\x86"},
        {MakeFileTypeId("qbw"), CreateFileParserQbw, 96, "MAUI"},
        {MakeFileTypeId("rar"), CreateFileParserRar, 0, "Rar!\x1A\x07"},
        {MakeFileTypeId("rdc"), CreateFileParserRdc, 0, "DSC-Image"},
        {MakeFileTypeId("rns"), CreateFileParserRns, 0, "Propel"},
        {MakeFileTypeId("sit"), CreateFileParserSit, 0, "7100 3.3D 7100"},
        {MakeFileTypeId("stl"), CreateFileParserStl, 0, "solid "},
        {MakeFileTypeId("wpd"), CreateFileParserWpd, 0, "\xFFWPC"},
        {MakeFileTypeId("zip"), CreateFileParserZip, 0, "PK\x03\x04"},
    };
    // clang-format on
    return rows;
}

// Every fixture, each cut short and with bytes changed at random, and
// every tag followed by random bytes, laid one behind the other on a disk.
TEST(CDRDamagedContentTest, WalksOverDamagedFilesStayInsideTheirWindows)
{
    // One registry serves all 64 rounds.
    const CDRRefPtr<CDRFileParserMgr> registry = MakeRegistry(Rows());
    const char* fixtures[] = {"stored.zip",       "streamed.zip", "docx.docx", "doc.doc", "xls.xls", "pe32.dll",
                              "pe64-symbols.exe", "arj.arj",      "cab.cab",   "pfx.pfx", "elf.elf", "rar4.rar"};
    // A fixed seed makes every run draw the same bytes, so a failing round can be replayed.
    std::mt19937 random(7);
    // Even rounds lay damaged fixtures; odd rounds lay random bytes behind a parser's tag.
    for (int round = 0; round < 64; ++round) {
        std::vector<uint8_t> disk(2 * kWindow, 0);
        // Slots of 16 sectors (8192 bytes) from sector 1: at = 512, 8704, up to 115200, fifteen
        // slots in all, each ending before the next begins.
        for (uint64_t at = kSector; at + 16 * kSector <= disk.size(); at += 16 * kSector) {
            // The fixture is drawn at random for each slot, so a round mixes formats.
            std::vector<uint8_t> file = ReadFixture(fixtures[random() % (sizeof(fixtures) / sizeof(fixtures[0]))]);
            // Eight random positions get random values; a position may be drawn twice.
            for (int change = 0; change < 8; ++change) file[random() % file.size()] = static_cast<uint8_t>(random());
            // Cuts the file to at most 8192 minus 0 to 699 bytes, e.g. 8192 - 300 = 7892, so it
            // fits its slot and often ends mid-structure; shorter files stay whole.
            file.resize(std::min<size_t>(file.size(), 16 * kSector - random() % 700));
            if (round % 2) {
                const tagParserRow& row = Rows()[random() % Rows().size()];
                for (uint8_t& b : file) b = static_cast<uint8_t>(random());
                // The whole file is overwritten with random bytes, keeping its size, and then the
                // tag is written at the row's tagOffset.
                std::copy(row.tag.begin(), row.tag.end(), file.begin() + row.tagOffset);
            }
            Place(disk, at, file);
        }
        // Names the round in any failure message.
        SCOPED_TRACE(round);
        // The carve's result is not checked; the round passes if the carve over this disk returns.
        Carve(*registry, disk);
    }
}

}  // namespace
}  // namespace NORV
