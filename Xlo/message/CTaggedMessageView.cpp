/*
 * Walks a message field by field, checking each header and length against the bytes present. Check
 * only reports the first problem; From also collects the fields and yields a view only when the
 * walk ends Ok.
 */
#include "CTaggedMessageView.h"

namespace xlo {

eTaggedCheck CTaggedMessageView::Walk(ondisk::ByteSpan message, std::vector<TaggedField>* fields)
{
    if (message.size == 0) return eTaggedCheck::Empty;
    size_t offset = 0;
    size_t count = 0;
    while (offset < message.size) {
        const uint8_t tag = message.data[offset];
        if (tag == kMessageEndTag) {
            // The end tag must be the very last byte: 01 02 00 00 00 41 42 8F is one field (tag 1,
            // "AB") and Ok, while a byte after 8F gives BytesAfterEnd.
            return offset + 1 == message.size ? eTaggedCheck::Ok : eTaggedCheck::BytesAfterEnd;
        }
        // Counted before the header is read, so a 65th field is refused even when it is whole.
        if (++count > kMaxFields) return eTaggedCheck::TooManyFields;
        if (!message.Fits(offset, kFieldHeaderBytes)) return eTaggedCheck::CutHeader;
        const uint32_t length = ondisk::ReadLe32(message, offset + 1);
        offset += kFieldHeaderBytes;
        if (!message.Fits(offset, length)) return eTaggedCheck::CutField;
        // Check passes null, so nothing is collected; each field points into the message rather
        // than copying it.
        if (fields != nullptr) fields->push_back(TaggedField{tag, message.Sub(offset, length)});
        offset += length;
    }
    return eTaggedCheck::NoEndTag;
}

eTaggedCheck CTaggedMessageView::Check(ondisk::ByteSpan message) { return Walk(message, nullptr); }

std::optional<CTaggedMessageView> CTaggedMessageView::From(ondisk::ByteSpan message)
{
    std::vector<TaggedField> fields;
    if (Walk(message, &fields) != eTaggedCheck::Ok) return std::nullopt;
    return CTaggedMessageView(std::move(fields));
}

}  // namespace xlo
