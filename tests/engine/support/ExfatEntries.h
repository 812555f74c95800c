// Hand-built exFAT directory entries for tests: each call appends one
// 32-byte entry to a block.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ExfatEntries {

// File entry: type 0x85 (0x05 deleted), attributes, all three stamps.
void File(std::vector<uint8_t>& block, uint8_t type, uint32_t attributes, uint32_t stamp = 0x5A210000);
// Stream extension: type 0xC0 (0x40 deleted).
void Stream(std::vector<uint8_t>& block, uint8_t type, uint8_t flags, uint8_t nameLength, uint32_t firstCluster,
            uint64_t validLength, uint64_t dataLength);
// Name entries for an ASCII name, fifteen characters each: type 0xC1 (0x41).
void Name(std::vector<uint8_t>& block, uint8_t type, const std::string& name);
// Whole set: file, stream and name entries.
void Set(std::vector<uint8_t>& block, bool deleted, uint32_t attributes, uint8_t flags, uint32_t firstCluster,
         uint64_t validLength, uint64_t dataLength, const std::string& name);
// count file entry sets named f0, f1, ... (files of 100 bytes at clusters
// 10, 11, ...), nothing after them.
std::vector<uint8_t> NumberedSets(int count);
// Bitmap (0x81) or up-case (0x82) entry.
void Table(std::vector<uint8_t>& block, uint8_t type, uint32_t firstCluster, uint64_t dataLength);
// Volume label (0x83, or 0x03 deleted) with count characters of an ASCII text.
void Label(std::vector<uint8_t>& block, uint8_t type, const std::string& text, uint8_t count);
// Any type, every other byte zero.
void Bare(std::vector<uint8_t>& block, uint8_t type);

}  // namespace ExfatEntries
