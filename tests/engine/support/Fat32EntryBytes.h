// Hand-built FAT directory entries for tests: short entries, long-name
// entries and a long name with its short entry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr size_t kFat32EntryBytes = 32;
constexpr uint8_t kFat32Folder = 0x10;
constexpr uint8_t kFat32File = 0x20;

// The checksum long-name entries carry of their short entry's 11 name bytes.
uint8_t Checksum(const std::string& name11);
// Short entry number `index`: name, attributes, first cluster, size; written 2025-01-01.
void PutShort(std::vector<uint8_t>& bytes, size_t index, const std::string& name11, uint8_t attr, uint32_t cluster,
              uint32_t size, uint8_t caseFlags = 0);
// One long-name entry holding up to 13 units of `units` from `from`.
void PutLong(std::vector<uint8_t>& bytes, size_t index, uint8_t sequence, uint8_t checksum, const std::u16string& units,
             size_t from);
// Long-name entries (last piece first) then the short entry, from `index`;
// the number of entries written.
size_t PutNamed(std::vector<uint8_t>& bytes, size_t index, const std::u16string& name, const std::string& name11);
// The first sectors of a directory at `cluster` whose parent is `parent`
// (0: the root): its "." and ".." entries, every other byte zero.
std::vector<uint8_t> DirectoryHeader(uint32_t cluster, uint32_t parent, size_t sectors = 1);
// Short entries F000.BIN, F001.BIN, ... in entries [from, to), numbered from 0.
void FillEntries(std::vector<uint8_t>& bytes, size_t from, size_t to);
