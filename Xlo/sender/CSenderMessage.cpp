/*
 * Parses a queued sender message into its tagged fields. It accepts a single quit byte, or exactly
 * one of two tag layouts. A report must carry every report tag once, with protocol "https". An
 * analytics message must carry exactly the six analytics tags. Either kind needs a numeric port
 * from 1 to 65535, a host, and a path starting with "/".
 */
#include "CSenderMessage.h"

#include <cstdlib>

#include "CMessageBuilder.h"
#include "CMessageQueue.h"
#include "CTaggedMessageView.h"

namespace xlo {

namespace {

// A static empty string, so Field can return a reference that stays valid for a missing tag.
const std::string kEmpty;

constexpr uint8_t kAnalyticsTags[] = {TagHost, TagPort, TagPath, TagUserAgent, TagData, TagLiveId};

bool IsReportTag(uint8_t tag) { return tag >= TagHost && tag <= TagProtocol; }

std::optional<int> ParsePort(const std::string& text)
{
    // Digits only and at most five of them: "00080" passes as 80, while "+80" and "8 0" fail.
    if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos) {
        return std::nullopt;
    }
    const int port = std::atoi(text.c_str());
    // "0" and "65536" fail here.
    if (port < 1 || port > 65535) return std::nullopt;
    return port;
}

bool IsAnalyticsLayout(const std::map<uint8_t, std::string>& fields)
{
    // Tags are distinct by this point, so six entries that are all analytics tags match the set
    // exactly.
    if (fields.size() != sizeof(kAnalyticsTags)) return false;
    for (uint8_t tag : kAnalyticsTags) {
        if (fields.count(tag) == 0) return false;
    }
    return true;
}

}  // namespace

const std::string& tagSenderMessage::Field(uint8_t tag) const
{
    auto found = fields.find(tag);
    // A missing tag reads as "" rather than inserting an entry.
    return found == fields.end() ? kEmpty : found->second;
}

std::optional<tagSenderMessage> ParseSenderMessage(ondisk::ByteSpan message)
{
    // The quit byte alone gives a message with no fields and the struct's default kind.
    if (message.size == 1 && message.data[0] == CMessageQueue::kQuitByte) return tagSenderMessage{};
    std::optional<CTaggedMessageView> view = CTaggedMessageView::From(message);
    if (!view) return std::nullopt;
    tagSenderMessage parsed;
    for (const TaggedField& field : view->GetFields()) {
        // Any tag outside the report range rejects the whole message.
        if (!IsReportTag(field.tag)) return std::nullopt;
        const std::string bytes(reinterpret_cast<const char*>(field.bytes.data), field.bytes.size);
        // emplace refuses a key already present, so a repeated tag is rejected rather than
        // overwritten.
        if (!parsed.fields.emplace(field.tag, bytes).second) return std::nullopt;  // a tag twice
    }
    // Every tag is in range and distinct, so this count means each report tag is present once.
    if (parsed.fields.size() == TagProtocol - TagHost + 1) {
        parsed.kind = eSenderMessageKind::Report;
        if (parsed.Field(TagProtocol) != "https") return std::nullopt;
    } else if (IsAnalyticsLayout(parsed.fields)) {
        parsed.kind = eSenderMessageKind::Analytics;
    } else {
        return std::nullopt;
    }
    std::optional<int> port = ParsePort(parsed.Field(TagPort));
    const std::string& path = parsed.Field(TagPath);
    // The port is checked before the host and path so each is validated once for both kinds.
    if (!port || parsed.Field(TagHost).empty() || path.empty() || path[0] != '/') return std::nullopt;
    parsed.port = *port;
    return parsed;
}

}  // namespace xlo
