// One row of the recovery results: the file's name, whether it was
// recovered, and why not.
#pragma once

#include <QString>

class CExportFileItem {
public:
    CExportFileItem(const QString& name, bool success, const QString& reason = QString())
        : m_name(name), m_reason(reason), m_success(success)
    {
    }

    const QString& GetName() const { return m_name; }
    const QString& GetReason() const { return m_reason; }
    bool GetSuccess() const { return m_success; }

private:
    QString m_name;
    QString m_reason;
    bool m_success;
};
