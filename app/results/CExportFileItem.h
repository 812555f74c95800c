// One row of the recovery results: the file's name, what became of it, and
// why it was not recovered whole.
#pragma once

#include <QString>

// A row's mark: recovered whole; kept on disk with a note (damaged, its
// head zeroed, cut short); or not kept at all.
enum class eExportMark { Recovered, KeptWithNote, NotKept };

class CExportFileItem {
public:
    CExportFileItem(const QString& name, eExportMark mark, const QString& reason = QString())
        : m_name(name), m_reason(reason), m_mark(mark)
    {
    }

    const QString& GetName() const { return m_name; }
    const QString& GetReason() const { return m_reason; }
    eExportMark GetMark() const { return m_mark; }
    bool GetSuccess() const { return m_mark == eExportMark::Recovered; }

private:
    QString m_name;
    QString m_reason;
    eExportMark m_mark;
};
