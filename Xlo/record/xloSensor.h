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

    void SetEvent(const std::string& name, int64_t trackId)
    {
        m_eventName = name;
        m_trackId = trackId;
    }
    // Replaces a property of that name, a copied super property included.
    void SetProperty(const std::string& name, const Json::Value& value) { m_properties[name] = value; }
    // count strings packed one after another in texts; a length below 1
    // gives "" and takes no byte.
    void SetListProperty(const std::string& name, const char* texts, const int* lengths, int count);

private:
    xloConfig& m_config;
    std::string m_eventName;
    Json::Value m_properties;
    int64_t m_trackId = 0;
};

}  // namespace xlo
