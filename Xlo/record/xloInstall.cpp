/*
 * Keeps an install report's kind, version and page address from the caller's keyed writes.
 */
#include "xloInstall.h"

namespace xlo {

int xloInstall::WriteInt(int key, int value)
{
    if (key != XLO_INSTALL_KIND) return -1;
    // Another kind would name no report path: it is ignored.
    if (value >= Install && value <= FunctionUpdate) m_kind = value;
    return 0;
}

int xloInstall::WriteData(int key, const char* data, int length)
{
    std::string* field = nullptr;
    switch (key) {
    case XLO_INSTALL_VERSION:
    // Both version keys fill the same field, so the last write wins.
    case XLO_INSTALL_VERSION2: field = &m_version; break;
    case XLO_INSTALL_PAGE_URL: field = &m_pageUrl; break;
    default: return -1;
    }
    // A positive length keeps that many bytes; otherwise the text runs up to the NUL.
    std::optional<std::string> bytes = BytesOf(data, length);
    if (!bytes) return -1;
    *field = std::move(*bytes);
    return 0;
}

}  // namespace xlo
