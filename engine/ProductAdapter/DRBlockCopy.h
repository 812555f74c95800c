// The block loop of a file copy of the recovery task (of checked items, or
// of one file alone): the caller reads a block its own way and decides
// between blocks whether to go on; the loop writes what was read into the
// new file.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

#include "Common/CDRDeviceCall.h"
#include "Core/FileRightsScope.h"

namespace NORV {

// How a block copy ended; a full destination is a failed write the user can
// do something about.
enum class eBlockCopy { kDone, kReadFailed, kWriteFailed, kDestinationFull, kStopped };

// What the loop asks of its caller; goOn and written may be left empty.
struct tagBlockCopySteps {
    // Reads `length` bytes at `offset` into buffer; false when they cannot
    // all be read. Unreadable parts a reader fills with zeros count as read.
    std::function<bool(unsigned long long offset, unsigned char* buffer, unsigned int length)> read;
    // Asked before each block, the first too: false stops the copy there.
    std::function<bool(unsigned long long offset)> goOn;
    // Told of each block once it is written.
    std::function<void(unsigned int length)> written;
    // The rights each block is written with, as the file was made with them:
    // run as root for a user, the user's limits and quota hold for the data
    // too. None: the process's own.
    std::optional<BaseCore::tagFileRights> rights;
    // The "not answering" flag of the destination the file is on: once a
    // write to it was left, no later block waits on it again.
    CDRDeviceCall::Unanswered destination;
    // Run on the writing thread when a write returns after its run left it
    // (the run ended while the destination held it): the thread goes no
    // further, so the part it wrote into is removed here or never.
    std::function<void()> leftBehind;
};

// What a copy wrote: the source checks judge a copy by its first bytes and
// by whether it held anything but zeros.
struct tagCopiedBytes {
    explicit tagCopiedBytes(size_t headBytes = 0) : headBytes(headBytes) {}
    size_t headBytes;  // how many of the first bytes `head` keeps
    unsigned long long count = 0;
    std::vector<unsigned char> head;
    bool allZero = true;
};

// Copies the first `size` bytes into fd in blocks of at most `block` bytes
// (at least 1), `buffer` grown to hold one; `copied` receives what was
// written. Ends at the first block that cannot be read whole or written whole.
eBlockCopy CopyBlocks(int fd, unsigned long long size, unsigned long long block, const tagBlockCopySteps& steps,
                      std::vector<unsigned char>& buffer, tagCopiedBytes& copied);

}  // namespace NORV
