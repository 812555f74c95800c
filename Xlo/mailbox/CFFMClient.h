// The reader of a mailbox, as the sender program uses it: the open file its
// writer handed down, never a name (a name in a folder the caller chose, say
// TMPDIR under sudo -E, could lead elsewhere by the time it is opened). The
// file must be a regular file of the reader's own user that no one else may
// open, and at least as long as the mapping: a shorter file would fault on
// access.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "CMailboxHeader.h"

namespace xlo {

class CFFMClient {
public:
    CFFMClient() = default;
    ~CFFMClient();
    CFFMClient(const CFFMClient&) = delete;
    CFFMClient& operator=(const CFFMClient&) = delete;

    // Takes over fd (closed with the reader, or at once when refused); size 0
    // means 65536.
    bool Open(int fd, size_t size);
    bool IsMessageWaiting() const;
    // The writer removes the file when it is done with the mailbox: nothing
    // more will come.
    bool IsRemoved() const;
    eMailboxTake Take(std::vector<uint8_t>& message);

private:
    int m_fd = -1;
    size_t m_mappedBytes = 0;
    uint8_t* m_mapped = nullptr;
};

}  // namespace xlo
