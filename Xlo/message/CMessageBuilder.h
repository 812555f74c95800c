// Turns a record into the message the sender process delivers: the report
// form for signed reports, the analytics form for event batches.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace xlo {

class xloConfig;
class xloData;

// Report tags, in message order; 0x7C is the file field.
enum eReportTag : uint8_t {
    TagHost = 0x70,
    TagPort = 0x71,
    TagPath = 0x72,
    TagClientTime = 0x73,
    TagSignature = 0x74,
    TagSdkVersion = 0x75,
    TagSandbox = 0x76,
    TagApplicationId = 0x77,
    TagApplicationVersion = 0x78,
    TagUserAgent = 0x79,
    TagMachineId = 0x7A,
    TagData = 0x7B,
    TagFile = 0x7C,
    TagLiveId = 0x7D,
    TagTripId = 0x7E,
    TagClientType = 0x7F,
    TagProtocol = 0x80,
};

enum class eMessageBuild {
    Ok,
    HostNotConfigured,  // neither the record nor the configuration names a server
    PlainHttpRefused,   // identifiers travel over https only
};

class CMessageBuilder {
public:
    // Fixed part of each form: every tag with its length, the end tag, and
    // for analytics the User-Agent text.
    static constexpr size_t kReportFixedBytes = 86;
    static constexpr size_t kAnalyticsFixedBytes = 59;
    static constexpr char kAnalyticsUserAgent[] = "SensorsAnalytics CPP SDK 0.1";

    static eMessageBuild BuildReport(const xloData& record, xloConfig& config, std::vector<uint8_t>& message);
    static eMessageBuild BuildAnalytics(const xloData& record, xloConfig& config, std::vector<uint8_t>& message);
};

}  // namespace xlo
