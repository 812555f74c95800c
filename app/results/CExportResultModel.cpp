/*
 * Presents the recovered-file rows as a read-only two-column table: names in column 0, mark icons
 * in column 1, and the reason as a tool tip on either column. The model owns the CExportFileItem
 * pointers and deletes them when it is destroyed. Callers append to the list directly and then
 * call UpdateExportView so that views reload.
 */
#include "CExportResultModel.h"

#include <QPixmap>

#include "ShellWidgetSupport.h"

namespace {

// A file kept with a note is on disk: never the cross of a file not kept.
const char* MarkPicture(eExportMark mark)
{
    switch (mark) {
    case eExportMark::Recovered: return "/Resources/popup_icon_sucess.png";
    case eExportMark::KeptWithNote: return "/Resources/popup_icon_damaged.png";
    case eExportMark::NotKept: break;
    }
    // NotKept and any value outside the enum fall through to the fail icon.
    return "/Resources/popup_icon_fail.png";
}

}  // namespace

CExportResultModel::CExportResultModel(QObject* parent) : QAbstractTableModel(parent) {}

CExportResultModel::~CExportResultModel() { qDeleteAll(m_items); }

int CExportResultModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_items.size(); }

int CExportResultModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 2; }

Qt::ItemFlags CExportResultModel::flags(const QModelIndex& index) const
{
    if (!index.isValid()) return QAbstractTableModel::flags(index);
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

QVariant CExportResultModel::data(const QModelIndex& index, int role) const
{
    // Guards against an index that views kept from before a reset.
    if (!index.isValid() || index.row() >= m_items.size()) return QVariant();
    const CExportFileItem* item = m_items.at(index.row());
    if (index.column() == 0 && role == Qt::DisplayRole) return item->GetName();
    if (index.column() == 1 && role == Qt::DecorationRole)
        return QPixmap(ShellResourcePath(MarkPicture(item->GetMark())));
    // Only rows with a reason get a tool tip, which leaves out Recovered rows.
    if (role == Qt::ToolTipRole && !item->GetReason().isEmpty()) return item->GetReason();
    return QVariant();
}

QVariant CExportResultModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Both columns get empty titles rather than the default numbers.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && (section == 0 || section == 1)) return QString();
    return QVariant();
}

void CExportResultModel::UpdateExportView()
{
    // A full reset is used because rows are appended without beginInsertRows, so views must reread
    // everything.
    beginResetModel();
    endResetModel();
}
