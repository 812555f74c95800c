// The writer of a mailbox: a new private file in the temporary folder
// ("tmpf<random>.share", mode 0600, made with mkstemps, so nothing that
// already exists is ever opened), mapped shared. The file is removed when
// the writer goes, and first when a signal's default ends the program
// meanwhile (hang-up, Ctrl-C, Ctrl-\, SIGTERM and the others a user can
// have sent); a handler of the program's own is still called, and a program
// it lets leave normally removes the file through the writer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "CMailboxHeader.h"

namespace xlo {

class CFFMServer {
public:
    // The file is longer than the mapping, as the reader expects.
    static constexpr size_t kExtraFileBytes = 4096;
    static constexpr size_t kPathBufferBytes = 256;

    CFFMServer() = default;
    virtual ~CFFMServer();
    CFFMServer(const CFFMServer&) = delete;
    CFFMServer& operator=(const CFFMServer&) = delete;

    // name is not used: the file always gets a fresh name, copied into
    // pathBuffer (kPathBufferBytes bytes). size 0 means 65536. False, and
    // nothing left behind, when the file cannot be made, sized or mapped, or
    // its path does not fit the buffer.
    bool Create(const char* name, char* pathBuffer, size_t size);
    bool IsWritable() const;
    // False when not mapped, data is null, length is 0 or the message does
    // not fit.
    bool Write(const void* data, size_t length);
    const std::string& GetPath() const { return m_path; }
    // The open mailbox file, handed to the reader as an inherited descriptor.
    int Descriptor() const { return m_fd; }

private:
    void Reset();

    int m_fd = -1;
    size_t m_mappedBytes = 0;
    uint8_t* m_mapped = nullptr;
    std::string m_path;
};

}  // namespace xlo
