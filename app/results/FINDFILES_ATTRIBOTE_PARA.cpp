/*
 * Converts a filter record to the engine's search record, and packs a month and a day into the
 * date word and unpacks them again.
 */
#include "FINDFILES_ATTRIBOTE_PARA.h"

namespace {

constexpr int kMonthShift = 28;
constexpr int kDayShift = 22;
constexpr uint32_t kMonthMask = 0xF;
constexpr uint32_t kDayMask = 0x3F;

uint64_t EngineDate(int32_t year, uint32_t packed)
{
    // The year goes through uint32_t, so a negative year fills only the upper half instead of
    // sign-extending over the packed word. For example, year 2024 with month 3 and day 5 packs to
    // (3<<28)|(5<<22) = 0x31400000 and becomes 0x000007E831400000.
    return (static_cast<uint64_t>(static_cast<uint32_t>(year)) << 32) | packed;
}

}  // namespace

tagFINDFILES_PARA_NEW ToFindFilesParaNew(const FINDFILES_ATTRIBOTE_PARA& record)
{
    tagFINDFILES_PARA_NEW para{};
    para.startDate = EngineDate(record.startYear, record.startDate);
    para.endDate = EngineDate(record.endYear, record.endDate);
    para.largestSize = record.largestSize;
    para.smallestSize = record.smallestSize;
    para.flags = record.flags;
    para.name = record.name;
    return para;
}

uint32_t PackFilterDate(int month, int day)
{
    return ((static_cast<uint32_t>(month) & kMonthMask) << kMonthShift) |
           ((static_cast<uint32_t>(day) & kDayMask) << kDayShift);
}

int FilterDateMonth(uint32_t packed) { return static_cast<int>((packed >> kMonthShift) & kMonthMask); }

int FilterDateDay(uint32_t packed) { return static_cast<int>((packed >> kDayShift) & kDayMask); }
