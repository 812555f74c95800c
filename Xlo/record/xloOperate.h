// A user-operation report (type 2): which page, which event, and a message.
#pragma once

#include "xloData.h"

namespace xlo {

class xloOperate : public xloData {
public:
    explicit xloOperate(__xloHandle* client) : xloData(client, XLO_CLT_OPERATE) {}

    // The type has no number field: accepted and not kept.
    int WriteInt(int, int) override { return 0; }
    int WriteData(int key, const char* data, int length) override;

    const std::string& GetPageCode() const { return m_pageCode; }
    const std::string& GetEventCode() const { return m_eventCode; }
    const std::string& GetMessage() const { return m_message; }

private:
    std::string m_pageCode;
    std::string m_eventCode;
    std::string m_message;
};

}  // namespace xlo
