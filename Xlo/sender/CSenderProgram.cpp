/*
 * Runs the separate sender process. ParseOptions checks the command line. Run then opens the
 * mailbox descriptor and polls it every kIdleStepMs for as long as the original parent is still
 * this process's parent. It parses each message it takes, turns each report or analytics batch
 * into request text through CSenderRequest::Build, and posts the requests one at a time. A message
 * that fails parsing or building is dropped without a reply.
 */
#include "CSenderProgram.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "CFFMClient.h"
#include "CMessageBuilder.h"
#include "CSenderMessage.h"
#include "CSenderRequest.h"
#include "XloUtil.h"
#include "skiff/INetworkAccess.h"

namespace xlo {

namespace {

std::optional<unsigned long> ParseNumber(const char* text)
{
    if (text == nullptr || *text == '\0' || std::strspn(text, "0123456789") != std::strlen(text)) return std::nullopt;
    // At most nine digits keeps the value below 1000000000, so strtoul cannot overflow. The digit
    // check has already refused signs, blanks and empty text.
    if (std::strlen(text) > 9) return std::nullopt;
    return std::strtoul(text, nullptr, 10);
}

}  // namespace

std::optional<tagSenderOptions> CSenderProgram::ParseOptions(int argc, const char* const* argv)
{
    tagSenderOptions options;
    bool haveMailbox = false, haveSize = false, haveParent = false;
    // Standard input, output and error are never the mailbox.
    constexpr unsigned long kFirstMailboxFd = 3;
    // Options come in name/value pairs from argv[1]. A repeated name, an unknown name or a bad
    // value refuses the whole line: "-d 3 -s 4096 -d 4" fails on the second -d.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        const char* value = argv[i + 1];
        if (name == "-d" && !haveMailbox && ParseNumber(value) && *ParseNumber(value) >= kFirstMailboxFd) {
            options.mailboxFd = static_cast<int>(*ParseNumber(value));
            haveMailbox = true;
        } else if (name == "-s" && !haveSize && ParseNumber(value)) {
            options.mappedBytes = *ParseNumber(value);
            haveSize = true;
        } else if (name == "-p" && !haveParent && ParseNumber(value) && *ParseNumber(value) > 1) {
            options.parent = static_cast<pid_t>(*ParseNumber(value));
            haveParent = true;
        } else {
            return std::nullopt;
        }
    }
    // An even argc leaves a trailing name without its value. The loop never looked at that name,
    // so it is refused here.
    if (argc % 2 == 0 || !haveMailbox || !haveSize || !haveParent) return std::nullopt;
    return options;
}

std::string CSenderProgram::ChooseCaFile(const char* variable, bool administrator)
{
    return variable != nullptr && !administrator ? variable : std::string();
}

bool CSenderProgram::RunsAsAdministrator()
{
    uid_t real = 0, effective = 0, saved = 0;
    // A failing getresuid counts as administrator, so the CA file variable is then ignored.
    return getresuid(&real, &effective, &saved) != 0 || real == 0 || effective == 0 || saved == 0;
}

int CSenderProgram::Run(const tagSenderOptions& options)
{
    CFFMClient mailbox;
    if (!mailbox.Open(options.mailboxFd, options.mappedBytes)) return 1;
    std::vector<uint8_t> bytes;
    // Reparented: the library's process has ended and nobody will write.
    while (getppid() == options.parent) {
        const eMailboxTake taken = mailbox.Take(bytes);
        // A damaged mailbox ends the program with status 1. Only an empty mailbox is waited on.
        if (taken == eMailboxTake::BadMagic || taken == eMailboxTake::BadLength) return 1;
        if (taken == eMailboxTake::NothingWaiting) {
            if (mailbox.IsRemoved()) return 0;  // the library let go of this mailbox
            SleepMs(kIdleStepMs);
            continue;
        }
        std::optional<tagSenderMessage> message = ParseSenderMessage(ondisk::ByteSpan(bytes));
        if (!message) continue;  // not a message of ours: dropped
        if (message->kind == eSenderMessageKind::Quit) return 0;
        if (std::optional<std::string> request = CSenderRequest::Build(*message)) {
            Post(message->Field(TagHost), message->port, *request);
        }
    }
    return 0;
}

void CSenderProgram::Post(const std::string& host, int port, const std::string& request)
{
    int replyLength = 0;
    // Nothing reports a delivery back: a failed post loses that message.
    char* reply = m_access.PostToHost(host.c_str(), port, request.data(), static_cast<int>(request.size()),
                                      &replyLength, kPostTimeoutMs, 1);
    m_access.FreeBuffer(reply);
}

}  // namespace xlo
