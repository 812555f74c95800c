// A device-information report (type 3): ten texts, keys 30 to 39 in order.
#pragma once

#include <array>

#include "xloData.h"

namespace xlo {

class xloDevice : public xloData {
public:
    static constexpr int kFirstKey = XLO_DEVICE_UDID;
    static constexpr size_t kTextCount = 10;

    explicit xloDevice(__xloHandle* client) : xloData(client, XLO_CLT_DEVICE) {}

    // The type has no number field: accepted and not kept.
    int WriteInt(int, int) override { return 0; }
    int WriteData(int key, const char* data, int length) override;

    // The text of key kFirstKey + index.
    const std::string& GetText(size_t index) const { return m_texts.at(index); }

private:
    std::array<std::string, kTextCount> m_texts;
};

}  // namespace xlo
