// The filter record of the filter dialog and its conversion to the engine's
// search record.
#pragma once

#include <QMetaType>
#include <QString>

#include <cstdint>

#include "PageRecords.h"

// Conditions of the attribute word; a set bit is a chosen condition.
enum eFilterAttribute : uint32_t {
    kFilterTypeFirstBit = 0,  // bits 0..7: Word, PPT, Excel, PDF, pictures, audio, video, other
    kFilterTimeFirstBit = 9,  // bits 9..12: the four time presets
    kFilterCustomDate = 1u << 13,
    kFilterSizeFirstBit = 14,  // bits 14..18: the five size presets
    kFilterCustomSize = 1u << 19,
    // Every bit the dialog may set: 0..7 and 9..19.
    kFilterConditionBits = 0xFFu | (0x7FFu << 9),
};

// The upper size bound when none was typed: the engine's range test is
// inclusive, so the largest count leaves every size in.
constexpr uint64_t kNoUpperSizeBound = UINT64_MAX;
// What records of earlier versions held for "no upper bound" (50 GiB).
constexpr uint64_t kLegacyNoUpperSizeBound = 53687091200ULL;

struct FINDFILES_ATTRIBOTE_PARA {
    // Month in bits 28..31, day in bits 22..27, the rest zero.
    uint32_t startDate = 0;
    int32_t startYear = 0;
    // Packed like startDate, holding the day after the last day of the range.
    uint32_t endDate = 0;
    int32_t endYear = 0;
    uint64_t largestSize = 0;
    uint64_t smallestSize = 0;
    uint32_t flags = 0;
    const char* name = nullptr;
    // "KB", "MB" or "GB": the unit the custom bounds were typed in, to show them again.
    QString unit;
};

Q_DECLARE_METATYPE(FINDFILES_ATTRIBOTE_PARA)

// Field by field: each date bound becomes (year << 32) | packed word.
tagFINDFILES_PARA_NEW ToFindFilesParaNew(const FINDFILES_ATTRIBOTE_PARA& record);

// The packed date word of a month and a day (day kept to its low 6 bits).
uint32_t PackFilterDate(int month, int day);
int FilterDateMonth(uint32_t packed);
int FilterDateDay(uint32_t packed);
