/*
 * Builds the tagged message the sender delivers from a record and the process configuration.
 * BuildReport takes host, port and protocol from the record when set, else from the configuration.
 * It refuses any protocol that is not exactly "https" and writes all seventeen report fields in
 * ascending tag order. BuildAnalytics uses only the configured analytics server and a fixed
 * User-Agent. Neither touches message when it fails.
 */
#include "CMessageBuilder.h"

#include "CTaggedMessage.h"
#include "xloConfig.h"
#include "xloData.h"

namespace xlo {

namespace {

// An empty string counts as unset. For example, a record whose host is "" uses GetRequestHost()
// instead.
const std::string& Either(const std::string& own, const std::string& fallback) { return own.empty() ? fallback : own; }

}  // namespace

eMessageBuild CMessageBuilder::BuildReport(const xloData& record, xloConfig& config, std::vector<uint8_t>& message)
{
    const std::string host = Either(record.GetHost(), config.GetRequestHost());
    if (host.empty()) return eMessageBuild::HostNotConfigured;
    const std::string protocol = Either(record.GetProtocol(), config.GetProtocol());
    // The host is checked first, so a missing server is reported even when the protocol is plain
    // http.
    if (protocol != "https") return eMessageBuild::PlainHttpRefused;

    CTaggedMessage writer;
    writer.AddField(TagHost, host);
    writer.AddField(TagPort, Either(record.GetPort(), config.GetRequestPort()));
    writer.AddField(TagPath, record.GetPath());
    writer.AddField(TagClientTime, record.GetClientTime());
    writer.AddField(TagSignature, record.GetSignature());
    writer.AddField(TagSdkVersion, config.GetSdkVersion());
    writer.AddField(TagSandbox, config.GetSandbox());
    writer.AddField(TagApplicationId, config.GetApplicationId());
    writer.AddField(TagApplicationVersion, config.GetApplicationVersion());
    writer.AddField(TagUserAgent, config.GetUserAgent());
    writer.AddField(TagMachineId, record.GetMid());
    writer.AddField(TagData, record.GetData());
    writer.AddField(TagFile, record.GetFile());
    writer.AddField(TagLiveId, record.GetLiveId());
    writer.AddField(TagTripId, config.GetTripId());
    writer.AddField(TagClientType, config.GetClientType());
    writer.AddField(TagProtocol, protocol);
    message = writer.Finish();
    return eMessageBuild::Ok;
}

eMessageBuild CMessageBuilder::BuildAnalytics(const xloData& record, xloConfig& config, std::vector<uint8_t>& message)
{
    // Analytics never takes its host, port or protocol from the record, and it is not limited to
    // https.
    const std::string host = config.GetAnalyticsHost();
    if (host.empty()) return eMessageBuild::HostNotConfigured;

    CTaggedMessage writer;
    writer.AddField(TagHost, host);
    writer.AddField(TagPort, config.GetAnalyticsPort());
    writer.AddField(TagPath, record.GetPath());
    writer.AddField(TagUserAgent, kAnalyticsUserAgent);
    writer.AddField(TagData, record.GetData());
    writer.AddField(TagLiveId, record.GetLiveId());
    message = writer.Finish();
    return eMessageBuild::Ok;
}

}  // namespace xlo
