// A message as the sender program reads it out of the mailbox: the quit
// message, a sealed report or an analytics batch, told apart by their
// fields. The bytes come from another process, so every field is checked
// before the program trusts it: known tags only, each at most once, the
// fields of one layout complete, a port in range, a path that starts with
// "/", https only.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "ByteSpan.h"

namespace xlo {

enum class eSenderMessageKind { Quit, Report, Analytics };

struct tagSenderMessage {
    eSenderMessageKind kind = eSenderMessageKind::Quit;
    std::map<uint8_t, std::string> fields;  // by tag
    int port = 0;

    const std::string& Field(uint8_t tag) const;
};

// Nothing for bytes that are not one of the three messages.
std::optional<tagSenderMessage> ParseSenderMessage(ondisk::ByteSpan message);

}  // namespace xlo
