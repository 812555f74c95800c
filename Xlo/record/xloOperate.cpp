/*
 * Fills the page code, event code and message of a user-operation report from keyed writes.
 */
#include "xloOperate.h"

namespace xlo {

int xloOperate::WriteData(int key, const char* data, int length)
{
    std::optional<std::string> value;
    std::string* field = nullptr;
    switch (key) {
    case XLO_OPERATE_PAGE_CODE:
        field = &m_pageCode;
        // The two codes are NUL-ended text. The message honours a positive length, so it may hold
        // NUL bytes.
        value = TextOf(data);
        break;
    case XLO_OPERATE_EVENT_CODE:
        field = &m_eventCode;
        value = TextOf(data);
        break;
    case XLO_OPERATE_MESSAGE:
        field = &m_message;
        value = BytesOf(data, length);
        break;
    default: return -1;
    }
    // An empty value is refused, and the field keeps what it had.
    if (!value) return -1;
    *field = std::move(*value);
    return 0;
}

}  // namespace xlo
