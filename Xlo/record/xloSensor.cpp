#include "xloSensor.h"

#include "xloConfig.h"

namespace xlo {

xloSensor::xloSensor(__xloHandle* client, xloConfig& config)
    : xloData(client, XLO_CLT_SENSOR), m_config(config), m_properties(config.GetSuperProperties())
{
}

std::string xloSensor::GetMid() const
{
    std::string distinctId = m_config.GetDistinctId();
    return distinctId.empty() ? xloData::GetMid() : distinctId;
}

}  // namespace xlo
