// The rename handler of one carved file: bound to the file record and its
// read stream (or to bytes in memory), run once, released. It names the
// file from metadata inside its content and reports nothing: a handler that
// cannot read or finds nothing leaves the record as it was.
#pragma once

#include "DataRecoveryCommon/IDRUnknown.h"

namespace NORV {

inline constexpr char kIRenameFileInterface[] = "IRenameFileInterface";

class IRenameFile : public IDRUnknown {
public:
    // The handler's work; limit is the longest text, in bytes, that a
    // handler that uses it puts into the name.
    virtual void RenameFile(int limit) = 0;
    // record: IDRFileInfo*, stream: IDRFileStream*; both or nothing.
    virtual void Init(void* record, void* stream) = 0;
    // Bytes in memory; a non-zero borrowed flag leaves them to the caller.
    virtual void Init(void* data, int length, int borrowed) = 0;
    virtual int GetCheckNum() = 0;
    virtual void SetCheckNum(int value) = 0;

protected:
    ~IRenameFile() override = default;
};

// A new handler with one reference, or null.
using RenameFileCreate = IRenameFile* (*)();

}  // namespace NORV
