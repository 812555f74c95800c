/*
 * Builds the record for a report type and holds what every record's message carries besides its
 * body: the client, the type, a client time fixed at construction, and fields a sender fills in
 * later. Subclasses answer the keyed writes; the base refuses every key.
 */
#include "xloData.h"

#include <cstring>
#include <ctime>

#include "XloUtil.h"
#include "xloConfig.h"
#include "xloDevice.h"
#include "xloInstall.h"
#include "xloLog.h"
#include "xloOperate.h"
#include "xloSensor.h"

namespace xlo {

namespace {

// Seconds since 1970 followed by "000": the servers read milliseconds.
std::string ClientTimeNow() { return DecimalText(static_cast<uint64_t>(std::time(nullptr))) + "000"; }

}  // namespace

std::unique_ptr<xloData> xloData::Create(__xloHandle* client, int type, xloConfig& config)
{
    switch (type) {
    case XLO_CLT_INSTALL: return std::make_unique<xloInstall>(client);
    case XLO_CLT_OPERATE: return std::make_unique<xloOperate>(client);
    case XLO_CLT_DEVICE: return std::make_unique<xloDevice>(client);
    case XLO_CLT_LOG: return std::make_unique<xloLog>(client);
    // Only the sensor record uses the configuration; it copies the super properties at this point.
    case XLO_CLT_SENSOR: return std::make_unique<xloSensor>(client, config);
    // Any other type gives no record, so the caller must check for null.
    default: return nullptr;
    }
}

// The time is taken once, here, so each message built from this record carries its creation time.
xloData::xloData(__xloHandle* client, int type) : m_client(client), m_type(type), m_clientTime(ClientTimeNow()) {}

std::string xloData::GetMid() const { return xloConfig::MachineId(); }

int xloData::WriteInt(int, int) { return -1; }

int xloData::WriteData(int, const char*, int) { return -1; }

std::optional<std::string> xloData::TextOf(const char* data)
{
    // data must not be null. An empty text gives nothing, so the writer returns -1 and keeps the
    // old value.
    if (data[0] == '\0') return std::nullopt;
    return std::string(data);
}

std::optional<std::string> xloData::BytesOf(const char* data, int length)
{
    // A positive length copies exactly that many bytes, NUL bytes included; otherwise the text
    // rule applies.
    if (length > 0) return std::string(data, static_cast<size_t>(length));
    return TextOf(data);
}

}  // namespace xlo
