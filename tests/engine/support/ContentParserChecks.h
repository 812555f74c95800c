// The checks every content parser's test repeats: rate a header sector, carve
// a file at sector 1, carve a real file inside the first window and across
// its end. Sector 512, window 64 KiB: the scan driver's defaults.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "CarvingHarness.h"

constexpr uint64_t kCarveSector = 512;
constexpr uint64_t kCarveWindow = 64 * 1024;

struct tagHeaderRating {
    const char* why;
    std::vector<uint8_t> head;  // padded with zeros to a sector
    int length;                 // bytes offered to CheckFileFormat
    int confidence;
};

// The name the scan gives a file starting at byte `offset`: "<sector>.<extension>".
std::string CarvedName(uint64_t offset, const char* extension);

// `text` as bytes, padded with 0x33 up to `size`.
std::vector<uint8_t> TextBytes(const std::string& text, size_t size = 0);

// Each case's head rated by a fresh parser of `type`: the confidence given,
// and no size published by the rating alone.
void ExpectHeaderRatings(NORV::FileParserCreateFunc create, unsigned long long type,
                         const std::vector<tagHeaderRating>& cases);

// `file` at sector 1 of a two-window disk carves to `size` bytes, or to
// nothing when `size` is 0.
void ExpectCarvedAtSectorOne(NORV::IDRFileParserMgr& registry, const std::vector<uint8_t>& file, uint64_t size,
                             const char* extension);

// Each fixture, placed at sector 1 and again a sector before the first
// window ends, carves byte exact both times.
struct tagFixtureCarve {
    const char* fixture;
    const char* extension;
};
void ExpectFixturesCarvedInsideAndAcrossWindow(NORV::IDRFileParserMgr& registry,
                                               const std::vector<tagFixtureCarve>& cases);
