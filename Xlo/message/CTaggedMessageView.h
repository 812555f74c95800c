// Reads a tagged message back: the sender side takes messages out of a
// mailbox that another process writes, so every length is checked against
// the bytes that are there before a field is handed out.
#pragma once

#include <optional>
#include <vector>

#include "ByteSpan.h"
#include "CTaggedMessage.h"

namespace xlo {

enum class eTaggedCheck {
    Ok,
    Empty,          // no byte at all
    CutHeader,      // a tag without its whole length
    CutField,       // a length that runs past the bytes
    NoEndTag,       // the bytes end before the end tag
    BytesAfterEnd,  // something follows the end tag
    TooManyFields,  // more fields than any message has
};

struct TaggedField {
    uint8_t tag = 0;
    ondisk::ByteSpan bytes;
};

class CTaggedMessageView {
public:
    // More than any layout holds; a longer list is not a message of ours.
    static constexpr size_t kMaxFields = 64;

    static eTaggedCheck Check(ondisk::ByteSpan message);
    // Check() == Ok, or nothing.
    static std::optional<CTaggedMessageView> From(ondisk::ByteSpan message);

    // Fields in message order; they point into the message's bytes.
    const std::vector<TaggedField>& GetFields() const { return m_fields; }

private:
    explicit CTaggedMessageView(std::vector<TaggedField> fields) : m_fields(std::move(fields)) {}
    static eTaggedCheck Walk(ondisk::ByteSpan message, std::vector<TaggedField>* fields);

    std::vector<TaggedField> m_fields;
};

}  // namespace xlo
