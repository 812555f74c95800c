/*
 * An analytics event whose properties are copied from the configuration's super properties when
 * the record is built. Later changes to the configuration do not reach the record. The record
 * keeps a reference to the configuration, which must outlive it.
 */
#include "xloSensor.h"

#include "xloConfig.h"

namespace xlo {

xloSensor::xloSensor(__xloHandle* client, xloConfig& config)
    : xloData(client, XLO_CLT_SENSOR), m_config(config), m_properties(config.GetSuperProperties())
{
}

std::string xloSensor::GetMid() const
{
    // The distinct id is looked up on each call, so a change in the configuration shows here.
    std::string distinctId = m_config.GetDistinctId();
    return distinctId.empty() ? xloData::GetMid() : distinctId;
}

void xloSensor::SetListProperty(const std::string& name, const char* texts, const int* lengths, int count)
{
    Json::Value list(Json::arrayValue);
    size_t position = 0;
    // texts "abcde" with lengths {2, 0, 3} gives ["ab", "", "cde"]. texts must hold at least the
    // sum of the positive lengths.
    for (int i = 0; i < count; ++i) {
        if (lengths[i] < 1) {
            list.append("");
            continue;
        }
        const size_t length = static_cast<size_t>(lengths[i]);
        list.append(std::string(texts + position, length));
        position += length;
    }
    // The whole list replaces any earlier property of that name.
    m_properties[name] = list;
}

}  // namespace xlo
