// A function log (type 4): a level, codes, data, files to attach, and its
// own server when the caller names one.
#pragma once

#include <vector>

#include "xloData.h"

namespace xlo {

class xloLog : public xloData {
public:
    explicit xloLog(__xloHandle* client) : xloData(client, XLO_CLT_LOG) {}

    // "fatal", "error", "warning", "info", "debug", "profile" for 1 to 6;
    // "" for any other level.
    static std::string LevelText(int level);

    int WriteInt(int key, int value) override;
    int WriteData(int key, const char* data, int length) override;

    int GetLevel() const { return m_level; }
    const std::string& GetCategoryCode() const { return m_categoryCode; }
    const std::string& GetLogCode() const { return m_logCode; }
    const std::string& GetLogData() const { return m_logData; }
    const std::string& GetExtendData() const { return m_extendData; }
    // Distinct paths, in the order written.
    const std::vector<std::string>& GetAttachments() const { return m_attachments; }

private:
    void AddAttachment(const std::string& path);

    int m_level = 0;
    std::string m_categoryCode;
    std::string m_logCode;
    std::string m_logData;
    std::string m_extendData;
    std::vector<std::string> m_attachments;
};

}  // namespace xlo
