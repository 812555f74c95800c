// An install report (type 1): install, uninstall or function update, with the
// version it concerns and a page to open once it is committed.
#pragma once

#include "xloData.h"

namespace xlo {

class xloInstall : public xloData {
public:
    enum eKind { NoKind = -1, Install = 1, Uninstall = 2, FunctionUpdate = 3 };

    explicit xloInstall(__xloHandle* client) : xloData(client, XLO_CLT_INSTALL) {}

    int WriteInt(int key, int value) override;
    int WriteData(int key, const char* data, int length) override;

    int GetKind() const { return m_kind; }
    const std::string& GetVersion() const { return m_version; }
    const std::string& GetPageUrl() const { return m_pageUrl; }

private:
    int m_kind = NoKind;
    std::string m_version;
    std::string m_pageUrl;
};

}  // namespace xlo
