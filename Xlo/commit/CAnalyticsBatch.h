// The body of an analytics event: the event object in a one-element batch,
// compact JSON, gzip-compressed at level 9, Base64 without line breaks,
// URL-encoded, as "data_list=...&gzip=1".
#pragma once

#include <json/json.h>

#include <cstdint>
#include <optional>
#include <string>

namespace xlo {

class xloConfig;
class xloSensor;

class CAnalyticsBatch {
public:
    static constexpr char kSignUpEvent[] = "$SignUp";
    static constexpr char kDefaultPath[] = "/sa?project=default";

    // The event object as the collector reads it; nowMs: milliseconds since 1970.
    static Json::Value EventObject(const xloSensor& record, const xloConfig& config, int64_t nowMs);
    // Nothing when the compression fails.
    static std::optional<std::string> Body(const Json::Value& event);
    // The configured analytics path, else kDefaultPath.
    static std::string Path(const xloConfig& config);
};

}  // namespace xlo
