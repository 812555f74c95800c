// Our own reader of the two partition tables the engine meets: the PC master
// boot record with its extended boot records, and the UEFI GUID partition
// table.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ByteSource.h"
#include "diskarb/DiskCatalog.h"

namespace diskarb {

enum class eTableScheme { None, Mbr, Gpt };

struct PartitionEntry {
    uint32_t number = 0;       // MBR: slot 1 to 4, logical partitions from 5; GPT: entry index + 1
    uint64_t startSector = 0;  // in the disk's sectors
    uint64_t sectorCount = 0;
    uint8_t mbrType = 0;      // MBR only
    Identifier typeGuid{};    // GPT only
    Identifier uniqueGuid{};  // GPT only
    std::string name;         // GPT only
};

struct PartitionTable {
    eTableScheme scheme = eTableScheme::None;
    Identifier diskGuid{};                // GPT disk GUID; for MBR the 4-byte disk signature, then zeros
    std::vector<PartitionEntry> entries;  // in number order; extended containers left out
};

// Every entry lies inside the disk: entries that start past its end are
// dropped, entries that run past it are cut at the end.
PartitionTable ReadPartitionTable(const IByteSource& disk, uint32_t sectorBytes);

// The steps, for tests: sector0 is the disk's first sector.
PartitionTable ReadMbrTable(const IByteSource& disk, uint32_t sectorBytes, ByteSpan sector0);
PartitionTable ReadGptTable(const IByteSource& disk, uint32_t sectorBytes);
// True when sector0 holds a valid MBR with a GPT-protective entry.
bool IsProtectiveMbr(ByteSpan sector0);

// The slice's content text: the GPT type as upper-case GUID text, or the MBR type's name.
std::string PartitionContent(eTableScheme scheme, const PartitionEntry& entry);
// Upper-case text of a GUID stored in the mixed byte order of GPT.
std::string GuidText(const Identifier& guid);

}  // namespace diskarb
