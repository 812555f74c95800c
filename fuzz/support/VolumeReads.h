// What a scan does with a file system's answers, bounded so that a hostile
// size (a stream of terabytes, a window past the volume) costs no more than
// a small input can justify.
#pragma once

#include "FileParser/IDRShareMemory.h"
#include "FileSystemCommon/IDRFileStream.h"

// Takes over the stream's reference; reads its first bytes in pieces.
void ReadStreamBounded(NORV::IDRFileStream* stream);
// Takes over the window's reference; reads what it lends.
void ReadShareMemory(NORV::IDRShareMemory* window);
