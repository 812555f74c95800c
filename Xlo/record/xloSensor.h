// An analytics event (type 6): an event name with typed properties that
// start as a copy of the configuration's super properties. The keyed writes
// of the other reports do not apply to it.
#pragma once

#include <json/json.h>

#include <cstdint>

#include "xloData.h"

namespace xlo {

class xloSensor : public xloData {
public:
    xloSensor(__xloHandle* client, xloConfig& config);

    // The distinct id when one is set, else the machine identifier.
    std::string GetMid() const override;

    const std::string& GetEventName() const { return m_eventName; }
    const Json::Value& GetProperties() const { return m_properties; }
    int64_t GetTrackId() const { return m_trackId; }

private:
    xloConfig& m_config;
    std::string m_eventName;
    Json::Value m_properties;
    int64_t m_trackId = 0;
};

}  // namespace xlo
