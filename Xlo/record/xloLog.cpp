/*
 * Keeps a function log's level, codes, data, attachments and its own host and port from keyed
 * writes. The four code, attachment and host keys are read as NUL-ended text; data and extended
 * data are read as bytes of the given length.
 */
#include "xloLog.h"

#include <algorithm>

#include "XloUtil.h"

namespace xlo {

std::string xloLog::LevelText(int level)
{
    static const char* const kTexts[] = {"fatal", "error", "warning", "info", "debug", "profile"};
    if (level < 1 || level > 6) return std::string();
    // Level 3 gives kTexts[2], "warning".
    return kTexts[level - 1];
}

int xloLog::WriteInt(int key, int value)
{
    switch (key) {
    case XLO_LOG_LEVEL:
        // A level outside 1 to 6 is accepted with 0, but the earlier level stays.
        if (value >= 1 && value <= 6) m_level = value;
        return 0;
    // The cast wraps the value into 0 to 65535: 65616 gives "80", and -1 gives "65535".
    case XLO_LOG_PORT: SetPort(DecimalText(static_cast<uint16_t>(value))); return 0;
    default: return -1;
    }
}

int xloLog::WriteData(int key, const char* data, int length)
{
    const bool isText =
        key == XLO_LOG_CATEGORY_CODE || key == XLO_LOG_CODE || key == XLO_LOG_ATTACHMENT || key == XLO_LOG_HOST;
    // Unknown keys are refused here, so the switch below only sees the six handled keys.
    if (!isText && key != XLO_LOG_DATA && key != XLO_LOG_EXTEND_DATA) return -1;
    std::optional<std::string> value = isText ? TextOf(data) : BytesOf(data, length);
    if (!value) return -1;
    switch (key) {
    case XLO_LOG_CATEGORY_CODE: m_categoryCode = std::move(*value); break;
    case XLO_LOG_CODE: m_logCode = std::move(*value); break;
    case XLO_LOG_DATA: m_logData = std::move(*value); break;
    case XLO_LOG_EXTEND_DATA: m_extendData = std::move(*value); break;
    case XLO_LOG_ATTACHMENT: AddAttachment(*value); break;
    // Only the host key can reach this branch.
    default: SetHost(*value); break;
    }
    return 0;
}

void xloLog::AddAttachment(const std::string& path)
{
    // Adding a path that is already listed does nothing, so each attachment appears once in write
    // order.
    if (std::find(m_attachments.begin(), m_attachments.end(), path) == m_attachments.end()) {
        m_attachments.push_back(path);
    }
}

}  // namespace xlo
