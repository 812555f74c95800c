// The reader of a mailbox, as the sender program uses it. The file must be
// a regular file of the reader's own user that no one else may open, and at
// least as long as the mapping: a shorter file would fault on access.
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

    // size 0 means 65536.
    bool Open(const std::string& path, size_t size);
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
