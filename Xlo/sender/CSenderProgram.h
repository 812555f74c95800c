// The sender program: reads the messages its library hands over through
// the mailbox and posts each over HTTPS. It ends on the quit message, when
// the library's process is gone or has removed the mailbox, or when the
// mailbox cannot be read.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

class INetworkAccess;

namespace xlo {

struct tagSenderOptions {
    int mailboxFd = -1;  // inherited from the library's process
    size_t mappedBytes = 0;
    pid_t parent = 0;
};

class CSenderProgram {
public:
    static constexpr int kPostTimeoutMs = 20000;
    static constexpr unsigned kIdleStepMs = 10;

    // -d mailboxFd -s size -p pid, each once; nothing when one is missing or
    // malformed.
    static std::optional<tagSenderOptions> ParseOptions(int argc, const char* const* argv);
    // The file of the authorities to trust in place of the system's: the
    // variable's value, only while the program runs with a plain user's
    // rights. As administrator it is ignored ("" for the system's): under
    // "sudo -E" it would be the caller's choice of whom a root process trusts.
    static std::string ChooseCaFile(const char* variable, bool administrator);
    // True when the real, effective or saved user id is root's.
    static bool RunsAsAdministrator();

    explicit CSenderProgram(INetworkAccess& access) : m_access(access) {}

    // The exit status: 0 after the quit message, when the library's
    // process ended or removed the mailbox, 1 when the mailbox cannot be opened or holds no
    // mailbox's header.
    int Run(const tagSenderOptions& options);

private:
    void Post(const std::string& host, int port, const std::string& request);

    INetworkAccess& m_access;
};

}  // namespace xlo
