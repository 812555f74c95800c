/*
 * Tests the base file parser that concrete parsers derive from. It covers the factory and live
 * count, interface lookup, a rating from size alone, the single shared-memory window the parser
 * holds, and how StartParse and StopParse treat the status bits. CProbeParser sets the current
 * offset and consumed length that a real parser sets while it walks. The tests then check where
 * the next read is planned: inside a window, possibly mapped through a cluster list, or through a
 * file system when no window serves. A plan, once made, is answered again without a window.
 */
#include "FileParser/CDRFileParser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "Common/CDRRefPtr.h"
#include "FileParser/IDRShareMemory.h"
#include "FileSystem/IDRFileSystem.h"
#include "MemoryDevice.h"
#include "TarskBased/TarskErrors.h"
#include "vessgrid/vessgrid.h"

namespace NORV {
namespace {

// The sentinel the base returns where it has no offset to report; SetCurrent also uses it to mean
// that nothing has been examined yet.
constexpr unsigned long long kNone = CDRFileParser::kNoOffset;

// The base parser with its read position set from outside, as a concrete
// parser sets it while it walks.
class CProbeParser : public CDRFileParser {
public:
    CProbeParser() : CDRFileParser(4096, FILE_PARSER_TYPE_FILE, nullptr, nullptr, nullptr) {}
    // Writes the protected offset of the data under examination and how many of its bytes were
    // consumed; the next read starts at their sum.
    void SetCurrent(unsigned long long offset, unsigned long long length)
    {
        m_nCurOffset = offset;
        m_nCurLength = length;
    }
    unsigned long long WindowOffset() const { return m_nWindowOffset; }
    // Calls the protected GetNextOffset that concrete parsers use, which sets the status as well
    // as returning it.
    int PlanNext(IDRShareMemory* window, int bytesPerSector) { return GetNextOffset(window, bytesPerSector); }
};

// A format that steps by single sectors.
class CSectorStepParser : public CProbeParser {
protected:
    // Steps by exactly one sector, where the base reads 4096 bytes on 512-byte sectors; a
    // nonpositive size gives 0.
    unsigned long long GetReadUnit(int bytesPerSector) const override
    {
        return bytesPerSector > 0 ? static_cast<unsigned long long>(bytesPerSector) : 0;
    }
};

using Probe = CDRRefPtr<CProbeParser>;
using Window = CDRRefPtr<IDRShareMemory>;

Probe MakeProbe() { return Probe::Adopt(new CProbeParser()); }

Window Contiguous(unsigned long long startSector, int size, int bytesPerSector = 512)
{
    // No cluster list: buffer byte n is device byte startSector × bytesPerSector + n.
    Window window = Window::Adopt(CreateShareMemory(0, size, 0, 0));
    window->SetBytesPerSector(bytesPerSector);
    window->SetSectorsPerCluser(1);
    window->SetStartSector(startSector);
    return window;
}

// A window of whole 8-sector clusters at the given first sectors, in that order.
Window Clusters(const std::vector<unsigned long long>& firstSectors)
{
    const int count = static_cast<int>(firstSectors.size());
    // Each cluster is 8 × 512 = 4096 bytes; GetClusers hands back the window's own list, filled in
    // buffer order, and buffer positions map through it rather than through the start sector.
    Window window = Window::Adopt(CreateShareMemory(count, count * 8 * 512, 0, 1));
    window->SetBytesPerSector(512);
    window->SetSectorsPerCluser(8);
    unsigned long long* list = nullptr;
    window->GetClusers(list);
    std::copy(firstSectors.begin(), firstSectors.end(), list);
    window->SetStartSector(0);
    return window;
}

CDRRefPtr<IDRFileSystem> RawFileSystem(uint64_t bytes, unsigned int bytesPerSector)
{
    CDRRefPtr<IDRDevice> device = MakeMemoryDevice(std::vector<uint8_t>(bytes), bytesPerSector);
    // A raw file system over a zero-filled memory device of bytes / bytesPerSector sectors, for
    // example 2048 sectors for 1 MiB of 512-byte sectors.
    return CDRRefPtr<IDRFileSystem>::Adopt(
        CreateFileSystemRaw(kFileSystemUnknown, device.Get(), nullptr, 0, bytes / bytesPerSector, 0, nullptr, 0));
}

struct tagPlan {
    bool planned;
    unsigned long long offset, end, unit;
};

tagPlan AskNext(IDRFileParser& parser, IDRFileSystem* fileSystem)
{
    // The out-arguments start at 11, 22 and 33, so a case can see that they are left alone when no
    // plan is given.
    tagPlan plan{false, 11, 22, 33};
    plan.planned = parser.GetNextOffsetNeedBufferSize(fileSystem, plan.offset, plan.end, plan.unit, 0);
    return plan;
}

TEST(CDRFileParser, FactoryGivesAPlainParserWithOneReference)
{
    // m_staticNums counts live parsers: it rises by one for this parser and falls back once Reset
    // drops the only reference.
    const long long live = CDRFileParser::m_staticNums.load();
    CDRRefPtr<IDRFileParser> parser =
        CDRRefPtr<IDRFileParser>::Adopt(CreateFileParser(512, FILE_PARSER_TYPE_BOOT, nullptr, nullptr, nullptr));
    ASSERT_TRUE(parser);
    EXPECT_EQ(CDRFileParser::m_staticNums.load(), live + 1);
    EXPECT_EQ(dynamic_cast<IDRReference*>(parser.Get())->GetCount(), 1);
    EXPECT_EQ(parser->GetParserType(), FILE_PARSER_TYPE_BOOT);
    EXPECT_EQ(parser->GetParserStat(), 0);
    EXPECT_EQ(parser->GetFileSystemType(), kFileSystemUnknown);
    EXPECT_EQ(parser->GetFileFormatType(), 0u);
    EXPECT_EQ(parser->GetFileInfo(), nullptr);
    EXPECT_EQ(parser->GetShareBuffer(), nullptr);
    unsigned long long a = 5, b = 6;
    EXPECT_EQ(parser->GetConfirmOffset(a, b), kNone);
    EXPECT_EQ(a, 5u) << "the out-arguments are not written";
    EXPECT_EQ(b, 6u);
    EXPECT_EQ(parser->GetSector2Offset(3), kNone);
    parser.Reset();
    EXPECT_EQ(CDRFileParser::m_staticNums.load(), live);
}

TEST(CDRFileParser, AnswersItsThreeNamesAndRecordsOthers)
{
    Probe probe = MakeProbe();
    IDRFileParser* parser = probe.Get();
    // The three names the base answers; each gives the parser seen through that interface.
    EXPECT_EQ(parser->GetInterface(kIDRFileParserInterface), static_cast<void*>(parser));
    EXPECT_EQ(parser->GetInterface(kIDRUnknownInterface), static_cast<void*>(static_cast<IDRUnknown*>(parser)));
    EXPECT_EQ(parser->GetInterface(kIDRReferenceInterface),
              static_cast<void*>(static_cast<IDRReference*>(probe.Get())));
    // Cleared first so the code read afterwards comes from the failed lookup: an unknown name sets
    // kErrGeneral, and a null name sets kErrBadPointer.
    GetTarskException()->Clear();
    EXPECT_EQ(parser->GetInterface("IDRShareMemoryInterface"), nullptr);
    EXPECT_EQ(GetTarskException()->GetExceptionCode(), TarskBased::kErrGeneral);
    EXPECT_EQ(parser->GetInterface(nullptr), nullptr);
    EXPECT_EQ(GetTarskException()->GetExceptionCode(), TarskBased::kErrBadPointer);
}

TEST(CDRFileParser, CheckFileFormatRatesBySizeOnly)
{
    std::vector<unsigned char> sector(512);
    Probe parser = MakeProbe();
    struct Case {
        const char* why;
        unsigned char* data;
        int len;
        long long size;
        int expected;
    };
    // Null data or fewer than 512 bytes rate 0; a full sector rates 1, or 4 when a positive
    // expected size is given.
    const Case cases[] = {
        {"no data", nullptr, 512, 0, 0},
        {"one byte short of a sector", sector.data(), 511, 0, 0},
        {"a sector, no expected size", sector.data(), 512, 0, 1},
        {"a sector and a negative size", sector.data(), 512, -5, 1},
        {"a sector and an expected size", sector.data(), 512, 1, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        long long size = c.size;
        EXPECT_EQ(parser->CheckFileFormat(c.data, c.len, size, 0), c.expected);
        EXPECT_EQ(size, c.size) << "the size is not written";
    }
}

TEST(CDRFileParser, HoldsOneWindowAndOnlyMovesItsOffsetForTheSameOne)
{
    Window first = Contiguous(0, 8192);
    Window second = Contiguous(16, 8192);
    Probe parser = MakeProbe();
    // The parser takes its own reference, so the window's count goes to 2, and it keeps 4096 as
    // its offset within the window.
    ASSERT_TRUE(parser->UpdateParserBuffer(first.Get(), 4096));
    EXPECT_EQ(dynamic_cast<IDRReference*>(first.Get())->GetCount(), 2);
    EXPECT_EQ(parser->WindowOffset(), 4096u);

    EXPECT_TRUE(parser->UpdateParserBuffer(first.Get(), 100));
    EXPECT_EQ(dynamic_cast<IDRReference*>(first.Get())->GetCount(), 2) << "the same window is not held twice";
    EXPECT_EQ(parser->WindowOffset(), 100u);

    GetTarskException()->Clear();
    // Null is refused with kErrBadPointer while a window is held.
    EXPECT_FALSE(parser->UpdateParserBuffer(nullptr, 7));
    EXPECT_EQ(GetTarskException()->GetExceptionCode(), TarskBased::kErrBadPointer);
    EXPECT_EQ(parser->WindowOffset(), 100u) << "a refused window changes nothing";

    EXPECT_TRUE(parser->UpdateParserBuffer(second.Get(), 8192));
    EXPECT_EQ(dynamic_cast<IDRReference*>(first.Get())->GetCount(), 1) << "the old window is given back";
    // GetShareBuffer's reference is adopted here, so it is given back together with held.
    CDRRefPtr<IDRUnknown> held = CDRRefPtr<IDRUnknown>::Adopt(parser->GetShareBuffer());
    EXPECT_EQ(held.Get(), static_cast<IDRUnknown*>(second.Get()));

    parser->ClearParserBuffer();
    EXPECT_EQ(parser->GetShareBuffer(), nullptr);
    EXPECT_TRUE(parser->UpdateParserBuffer(nullptr, 9)) << "null is the held window once none is held";
    // The offset stays 8192: the 9 passed with null is not taken.
    EXPECT_EQ(parser->WindowOffset(), 8192u);
}

TEST(CDRFileParser, ReleasesItsWindowWhenDestroyed)
{
    Window window = Contiguous(0, 8192);
    Probe parser = MakeProbe();
    parser->UpdateParserBuffer(window.Get(), 0);
    parser.Reset();
    EXPECT_EQ(dynamic_cast<IDRReference*>(window.Get())->GetCount(), 1);
}

TEST(CDRFileParser, StartParseWithoutAWindowAddsTheWaitBit)
{
    Probe parser = MakeProbe();
    parser->SetParserStat(0x20);
    // With no window, StartParse ORs in PARSER_STAT_NEED_DATA and keeps the other bits: 0x20
    // becomes 0xA0, so that bit is 0x80.
    EXPECT_EQ(parser->StartParse(), 0x20 | PARSER_STAT_NEED_DATA);
    EXPECT_EQ(parser->GetParserStat(), 0xA0);
}

TEST(CDRFileParser, StartParseDropsAHeldObjectThatIsNoWindow)
{
    CDRRefPtr<IDRFileParser> other =
        CDRRefPtr<IDRFileParser>::Adopt(CreateFileParser(0, FILE_PARSER_TYPE_FILE, nullptr, nullptr, nullptr));
    Probe parser = MakeProbe();
    // Any referenced object is taken here; StartParse finds it is no window, releases it, and
    // waits for data with RUNNING | NEED_DATA.
    ASSERT_TRUE(parser->UpdateParserBuffer(other.Get(), 0));
    EXPECT_EQ(parser->StartParse(), PARSER_STAT_RUNNING | PARSER_STAT_NEED_DATA);
    EXPECT_EQ(parser->GetShareBuffer(), nullptr);
    EXPECT_EQ(dynamic_cast<IDRReference*>(other.Get())->GetCount(), 1);
}

TEST(CDRFileParser, StopParseEndsWithExactlyTheEndBit)
{
    Window window = Contiguous(0, 65536);
    Probe parser = MakeProbe();
    parser->UpdateParserBuffer(window.Get(), 0);
    parser->SetParserStat(0x85);
    // Whatever bits were set, 0x85 here, stopping leaves only PARSER_STAT_END, and later
    // StartParse calls return that status unchanged.
    EXPECT_EQ(parser->StopParse(), 0);
    EXPECT_EQ(parser->GetParserStat(), PARSER_STAT_END);
    EXPECT_EQ(parser->StartParse(), PARSER_STAT_END);
    EXPECT_EQ(parser->GetShareBuffer(), nullptr) << "an ended parser drops its window";
    EXPECT_FALSE(AskNext(*parser, nullptr).planned);
}

TEST(CDRFileParser, PlansTheNextReadInsideTheWindow)
{
    // Window of sectors 8 to 135 (64 KiB); the current data at its byte 1000.
    const unsigned long long windowStart = 8 * 512;
    struct Case {
        const char* why;
        int bytesPerSector;
        unsigned long long current, length;
        int status;
        unsigned long long next, end, unit;
    };
    // clang-format off
    const Case cases[] = {
        {"512-byte sectors read 4096 bytes", 512, windowStart + 1000, 24, 1, windowStart + 1024,
         windowStart + 1024 + 4096, 4096},
        {"4096-byte sectors read one sector", 4096, 8 * 4096 + 100, 0, 1, 8 * 4096 + 100, 8 * 4096 + 4196, 4096},
        {"1024-byte sectors read one sector", 1024, 8 * 1024, 512, 1, 8 * 1024 + 512, 8 * 1024 + 1536, 1024},
        {"the unit reaches the window's last byte", 512, windowStart + 65536 - 4096, 0, 1,
         windowStart + 65536 - 4096, windowStart + 65536, 4096},
        {"the unit runs past the window", 512, windowStart + 65536 - 4095, 0, 0x81, 0, 0, 0},
        {"the length runs past the window", 512, windowStart, 65536 - 4095, 0x81, 0, 0, 0},
        {"a consumed length that would wrap", 512, windowStart, ~0ull - 100, 0x81, 0, 0, 0},
        {"the current offset before the window", 512, windowStart - 1, 0, 0x81, 0, 0, 0},
        {"no current offset", 512, kNone, 0, 0x81, 0, 0, 0},
        {"520-byte sectors", 520, 8 * 520, 0, 0x81, 0, 0, 0},
    };
    // clang-format on
    for (const Case& c : cases) {
        // Case one traced: the window starts at byte 8 × 512 = 4096; current 4096 + 1000 plus 24
        // consumed puts the next read at 5120, and 4096 bytes on from there ends at 9216, inside
        // the window that ends at 4096 + 65536.
        SCOPED_TRACE(c.why);
        Window window = Contiguous(8, 65536, c.bytesPerSector);
        Probe parser = MakeProbe();
        parser->SetCurrent(c.current, c.length);
        parser->UpdateParserBuffer(window.Get(), 0);
        // StartParse makes the plan: status 1 when the whole unit fits, otherwise 0x81 with the
        // window dropped; a unit ending exactly at the window's last byte is planned, one byte
        // later is not, and a length near 2^64 that would wrap the sum is refused too.
        EXPECT_EQ(parser->StartParse(), c.status);
        const tagPlan plan = AskNext(*parser, nullptr);
        EXPECT_EQ(plan.planned, c.status == 1);
        if (c.status != 1) {
            EXPECT_EQ(parser->GetShareBuffer(), nullptr) << "a window that cannot serve is dropped";
            continue;
        }
        EXPECT_EQ(plan.offset, c.next);
        EXPECT_EQ(plan.end, c.end);
        EXPECT_EQ(plan.unit, c.unit);
    }
}

TEST(CDRFileParser, PlansThroughTheClusterMapOfAFragmentedWindow)
{
    // Clusters of 4 KiB at sectors 800 and 96: buffer byte 4096 is device
    // byte 96 * 512.
    Window window = Clusters({800, 96});
    Probe parser = MakeProbe();
    // 800 × 512 + 3000 plus 1096 consumed is 800 × 512 + 4096, one past the first cluster, that is
    // buffer byte 4096, which the list maps to the start of the cluster at sector 96.
    parser->SetCurrent(800 * 512 + 3000, 1096);
    parser->UpdateParserBuffer(window.Get(), 0);
    ASSERT_EQ(parser->StartParse(), PARSER_STAT_RUNNING);
    const tagPlan plan = AskNext(*parser, nullptr);
    ASSERT_TRUE(plan.planned);
    EXPECT_EQ(plan.offset, 96u * 512);
    EXPECT_EQ(plan.end, 96u * 512 + 4096);
}

TEST(CDRFileParser, APlannedReadIsAnsweredAgainWithoutTheWindow)
{
    Window window = Contiguous(0, 65536);
    Probe parser = MakeProbe();
    parser->SetCurrent(512, 512);
    parser->UpdateParserBuffer(window.Get(), 0);
    // Planned here: the next read starts at 512 + 512 = 1024 and runs 4096 bytes to 5120.
    ASSERT_EQ(parser->StartParse(), 1);
    // Any window at all now: the plan stands.
    Window elsewhere = Contiguous(100000, 4096);
    parser->UpdateParserBuffer(elsewhere.Get(), 0);
    // The stored plan is returned although the new window, at sector 100000, holds none of those
    // bytes.
    EXPECT_EQ(parser->StartParse(), 1);
    const tagPlan first = AskNext(*parser, nullptr);
    // Asking twice gives the same plan, so a query does not use it up.
    const tagPlan second = AskNext(*parser, nullptr);
    ASSERT_TRUE(first.planned);
    EXPECT_EQ(first.offset, 1024u);
    EXPECT_EQ(first.end, 1024u + 4096);
    EXPECT_EQ(second.offset, first.offset);
    EXPECT_EQ(second.end, first.end);
    EXPECT_EQ(second.unit, first.unit);
}

TEST(CDRFileParser, AskTheFileSystemWhereToReadNext)
{
    CDRRefPtr<IDRFileSystem> raw512 = RawFileSystem(1 << 20, 512);
    CDRRefPtr<IDRFileSystem> raw4096 = RawFileSystem(1 << 20, 4096);
    struct Case {
        const char* why;
        IDRFileSystem* fileSystem;
        unsigned long long current, length;
        int status;
        bool planned;
        unsigned long long next, end, unit;
    };
    const Case cases[] = {
        {"512-byte sectors read 4096 bytes", raw512.Get(), 8192, 700, 0x81, true, 8892, 8892 + 4096, 4096},
        {"4096-byte sectors read one sector", raw4096.Get(), 8192, 4096, 0x81, true, 12288, 16384, 4096},
        {"no file system", nullptr, 8192, 0, 0x81, false, 11, 22, 33},
        {"ended without a confirmed end", raw512.Get(), 8192, 0, 0x83, false, 11, 22, 33},
        {"ended complete", raw512.Get(), 8192, 0, 0x05, false, 11, 22, 33},
        // Nothing examined yet: there is no place to go on from.
        {"no current offset", raw512.Get(), kNone, 0, 0x81, false, 11, 22, 33},
        {"a length past the signed range", raw512.Get(), 0, ~0ull - 1, 0x81, false, 11, 22, 33},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        Probe parser = MakeProbe();
        parser->SetCurrent(c.current, c.length);
        parser->SetParserStat(c.status);
        // Only a running status with a file system and a known offset plans: 8192 + 700 gives 8892
        // with 4096 bytes on, and 4096-byte sectors give one sector from 12288 to 16384; an offset
        // plus length past the signed 64-bit range is refused.
        const tagPlan plan = AskNext(*parser, c.fileSystem);
        EXPECT_EQ(plan.planned, c.planned);
        EXPECT_EQ(plan.offset, c.next);
        EXPECT_EQ(plan.end, c.end);
        EXPECT_EQ(plan.unit, c.unit);
    }
}

TEST(CDRFileParser, AParserThatStepsBySectorsAsksTheFileSystemForOneSector)
{
    // Its last sector before the disk's end: a window there holds 512 bytes,
    // never the 4096 a plan on the sector size alone would wait for.
    constexpr unsigned long long kDiskBytes = 1 << 20;
    CDRRefPtr<IDRFileSystem> raw512 = RawFileSystem(kDiskBytes, 512);
    CDRRefPtr<CSectorStepParser> stepper = CDRRefPtr<CSectorStepParser>::Adopt(new CSectorStepParser());
    // kDiskBytes − 1024 plus 512 consumed is 1047552 + 512 = 1048064, the disk's last sector, so
    // the plan asks for its 512 bytes up to 1048576.
    stepper->SetCurrent(kDiskBytes - 1024, 512);
    const tagPlan plan = AskNext(*stepper, raw512.Get());
    ASSERT_TRUE(plan.planned);
    EXPECT_EQ(plan.offset, kDiskBytes - 512);
    EXPECT_EQ(plan.end, kDiskBytes);
    EXPECT_EQ(plan.unit, 512u);
}

TEST(CDRFileParser, GetNextOffsetServesConcreteParsers)
{
    Window window = Contiguous(0, 8192);
    Probe parser = MakeProbe();
    EXPECT_EQ(parser->PlanNext(nullptr, 512), PARSER_STAT_END);
    EXPECT_EQ(parser->GetParserStat(), PARSER_STAT_END) << "no window ends the parser";

    parser = MakeProbe();
    parser->SetCurrent(4096, 512);
    EXPECT_EQ(parser->PlanNext(window.Get(), 512), PARSER_STAT_NEED_DATA) << "4096 bytes from 4608 are not held";
    EXPECT_EQ(parser->GetParserStat(), PARSER_STAT_NEED_DATA);

    CDRRefPtr<CSectorStepParser> stepper = CDRRefPtr<CSectorStepParser>::Adopt(new CSectorStepParser());
    stepper->SetCurrent(4096, 512);
    // The stepper needs only the 512 bytes from 4608 to 5120, which the 8192-byte window holds, so
    // the read is planned and the status is COMPLETE.
    EXPECT_EQ(stepper->PlanNext(window.Get(), 512), PARSER_STAT_COMPLETE);
    const tagPlan plan = AskNext(*stepper, nullptr);
    EXPECT_EQ(plan.offset, 4608u);
    EXPECT_EQ(plan.end, 5120u);
    EXPECT_EQ(plan.unit, 512u);
    EXPECT_EQ(stepper->PlanNext(window.Get(), 512), PARSER_STAT_COMPLETE) << "a planned read stands";
}

TEST(CDRFileParser, AccessorsKeepWhatTheyAreGiven)
{
    Probe parser = MakeProbe();
    parser->SetMaxFileSize(1ull << 40);
    EXPECT_EQ(parser->GetMaxFileSize(), 1ull << 40);
    parser->SetParserType(FILE_PARSER_TYPE_NODE);
    EXPECT_EQ(parser->GetParserType(), FILE_PARSER_TYPE_NODE);
    // The base reports no removable check and starts outside free space.
    EXPECT_EQ(parser->IsCheckRemovable(), 0);
    EXPECT_FALSE(parser->IsFreeSpace());
    parser->SetFreeSpace(true);
    EXPECT_TRUE(parser->IsFreeSpace());
    parser->SetFreeSpace(false);
    EXPECT_FALSE(parser->IsFreeSpace());
    // The base keeps no sector map: a pair set here is not read back, and lookups give kNone.
    parser->SetSector2Offset(1, 2);
    EXPECT_EQ(parser->GetSector2Offset(1), kNone);
}

}  // namespace
}  // namespace NORV
