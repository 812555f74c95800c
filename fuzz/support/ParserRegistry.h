// A registry filled from the parser registration table with the parsers a
// target drives, and a scan of the input over that registry.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Common/CDRRefPtr.h"
#include "FileParser/CDRFileParserMgr.h"

enum class eParserKind { Structure, Content };

// The rows of the table whose parser is of `kind` and whose index among those
// is `part` modulo `parts`, each with its factory.
NORV::CDRRefPtr<NORV::CDRFileParserMgr> MakeParserRegistry(eParserKind kind, unsigned part = 0, unsigned parts = 1);

// Scans the bytes as a raw disk with the registry, as the deep scan does.
void ScanWithParsers(NORV::IDRFileParserMgr& registry, const uint8_t* data, size_t size);
