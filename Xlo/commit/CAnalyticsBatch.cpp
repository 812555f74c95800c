/*
 * Builds the event record and the request body of an analytics upload. EventObject turns a sensor
 * record into one event object stamped with the given time. Body wraps that event in a one-element
 * array, compresses the compact JSON with gzip at level 9, then Base64- and form-encodes the
 * result. Path picks the upload path.
 */
#include "CAnalyticsBatch.h"

#include "Base64.h"
#include "Gzip.h"
#include "JsonText.h"
#include "UrlCodec.h"
#include "xloConfig.h"
#include "xloSensor.h"

namespace xlo {

Json::Value CAnalyticsBatch::EventObject(const xloSensor& record, const xloConfig& config, int64_t nowMs)
{
    // A sign-up event is sent with type track_signup and carries original_id when the
    // configuration has one.
    const bool signUp = record.GetEventName() == kSignUpEvent;
    Json::Value event(Json::objectValue);
    event["_tract_id"] = Json::Int64(record.GetTrackId());
    event["distinct_id"] = record.GetMid();
    event["event"] = record.GetEventName();
    event["type"] = signUp ? "track_signup" : "track";
    const std::string originalId = config.GetOriginalId();
    if (signUp && !originalId.empty()) event["original_id"] = originalId;
    Json::Value lib(Json::objectValue);
    lib["$lib"] = "cpp";
    lib["$lib_method"] = "code";
    lib["$lib_version"] = "0.1";
    event["lib"] = lib;
    event["properties"] = record.GetProperties();
    event["time"] = Json::Int64(nowMs);
    return event;
}

std::optional<std::string> CAnalyticsBatch::Body(const Json::Value& event)
{
    Json::Value batch(Json::arrayValue);
    batch.append(event);
    std::string compressed;
    // A failed compression gives no body at all, rather than an uncompressed one.
    if (!GzipCompress(RenderCompactJson(batch), compressed, 9)) return std::nullopt;
    const std::string text = Base64Encode(compressed.data(), static_cast<long>(compressed.size()), true);
    return "data_list=" + UrlEncode(text.data(), static_cast<long>(text.size())) + "&gzip=1";
}

std::string CAnalyticsBatch::Path(const xloConfig& config)
{
    const std::string path = config.GetAnalyticsPath();
    return path.empty() ? std::string(kDefaultPath) : path;
}

}  // namespace xlo
