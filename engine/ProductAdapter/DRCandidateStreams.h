// The read streams a file system offers for one file record: streams that
// hold the whole file first, else the one whose size comes closest. File
// systems hand out whole sectors; a file is read up to its record's size.
#pragma once

#include <vector>

#include "Common/CDRRefPtr.h"
#include "FileSystemCommon/IDRFileStream.h"

namespace NORV {

class IDRFileHandle;
class IDRFileInfo;
class IDRFileSystem;

enum class eCandidateMode {
    kAll,         // every stream that holds the whole file (recovery)
    kFirstExact,  // the first such stream is enough (item streams)
};

// Streams in the order to write them; empty when the file system offers none.
std::vector<CDRRefPtr<IDRFileStream>> CollectCandidateStreams(IDRFileSystem* fileSystem, IDRFileInfo* record,
                                                              eCandidateMode mode);

// The handle the file system's streams read through; null when its device
// has none.
CDRRefPtr<IDRFileHandle> FileHandleOf(IDRFileSystem* fileSystem);

// Bytes the stream read as zeros in place of data it could not deliver,
// summed over its reads so far.
unsigned long long DamagedBytes(IDRFileStream* stream);
// Sectors of the device whose read alone failed, counted since it was opened;
// 0 without a handle.
unsigned long long UnreadableSectors(IDRFileHandle* device);

// Bytes of the stream that belong to the file: at most the record's size.
long long ReadableBytes(IDRFileStream* stream, unsigned long long recordSize);

// Whether `offered` (record size minus stream size) should take the closest
// place from `held`: within 8 bytes beats further off, shorter beats longer.
bool TakesClosestPlace(long long offered, long long held);

}  // namespace NORV
