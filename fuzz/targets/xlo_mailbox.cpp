// The input as the mailbox the sender program maps: its header and the
// message it takes out, that message read as a sender message, and the
// input split at zero bytes as the sender's command line.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "ByteSpan.h"
#include "CMailboxHeader.h"
#include "CSenderMessage.h"
#include "CSenderProgram.h"

namespace {

constexpr size_t kMaxArguments = 16;

void ReadMailbox(const uint8_t* data, size_t size)
{
    // Whole 32-bit words, so the mapping is 4-byte aligned as a real one is.
    std::vector<uint32_t> words((size + 3) / 4, 0);
    if (size != 0) std::memcpy(words.data(), data, size);
    xlo::CMailboxHeader header(reinterpret_cast<uint8_t*>(words.data()), size);
    std::vector<uint8_t> message;
    if (header.Take(message) == xlo::eMailboxTake::Taken) {
        xlo::ParseSenderMessage(ondisk::ByteSpan(message.data(), message.size()));
    }
}

void ParseCommandLine(const uint8_t* data, size_t size)
{
    std::vector<std::string> arguments(1, "sender");
    std::string text(reinterpret_cast<const char*>(data), size);
    for (size_t at = 0; at <= text.size() && arguments.size() < kMaxArguments;) {
        const size_t end = std::min(text.find('\0', at), text.size());
        arguments.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    std::vector<const char*> argv;
    for (const std::string& argument : arguments) argv.push_back(argument.c_str());
    argv.push_back(nullptr);
    xlo::CSenderProgram::ParseOptions(static_cast<int>(arguments.size()), argv.data());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ReadMailbox(data, size);
    xlo::ParseSenderMessage(ondisk::ByteSpan(data, size));
    ParseCommandLine(data, size);
    return 0;
}
