/*
 * Keeps the result list's rows as owned ListItem objects that point at engine row records. It
 * serves those rows to Qt views through the model roles and answers the engine's list-control
 * calls (insert, get and set text, check state, delete) on the same rows. A recursive mutex,
 * m_rowsLock, guards the row vector in the calls that touch it. File details are read from the
 * engine per row through ReadFileInfo, and they drive pictures, sorting and file tests. Pictures
 * come from the system icon provider, the engine's icon cache, or the thumbnail reader owned here,
 * whose finished reads refresh their index.
 */
#include "QListModelCommon.h"

#include <QIcon>
#include <QPixmapCache>

#include <algorithm>
#include <cstring>

#include "CGetFileIcon.h"
#include "EngineText.h"
#include "FilePictures.h"
#include "ListRowOrder.h"
#include "ListRowRecord.h"
#include "ProductAdapter/DRAdapterRecords.h"
#include "ProductAdapter/DRFacadeCalls.h"
#include "ProductAdapter/DRRecoverRecords.h"
#include "ProductAdapter/DRTreeListRecords.h"
#include "ShownCheck.h"

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

// Kinds of tagSTD_FILEINFO.
constexpr int kKindDesktop = 1;
constexpr int kKindRecycleBin = 2;
constexpr int kKindDrive = 4;
constexpr int kKindFolder = 5;
constexpr int kKindFile = 6;

// How far ahead a pass over the rows asks for a row, and for its record
// (whose row is in the cache by then).
constexpr size_t kRowPrefetchDistance = 16;
constexpr size_t kRecordPrefetchDistance = 8;

// Table mode draws its icons at 40 by 40, and tiles fall back to 38 by 40 when they show no
// thumbnail.
const QSize kTableIconSize(40, 40);
const QSize kTileIconSize(38, 40);

}  // namespace

QListModelCommon::QListModelCommon(QObject* parent)
    : QAbstractListModel(parent),
      m_CallPara(std::make_unique<tagCALLFUNCTIONPARA>()),
      m_TreeListInfo(std::make_unique<tagTreeListInfo>()),
      m_icons(std::make_unique<CGetFileIcon>())
{
    // Registers the deleter that the engine's icon cache calls for each QIcon stored into it by
    // FileTypePixmap.
    NORV::SetClearQtIconFunc(CallBackClearQtIcon, false);
    // QPixmapCache's limit applies to the whole process, so building this model sets it for every
    // user of that cache.
    QPixmapCache::setCacheLimit(kPixmapCacheKb);
    connect(m_icons.get(), &CGetFileIcon::signalUpdateIcon, this, &QListModelCommon::slotUpdateIndexIcon);
}

QListModelCommon::~QListModelCommon()
{
    // A running read finds its row through this list.
    StopReads();
    m_nSelectItem = -1;
}

void QListModelCommon::StopReads() { m_icons->StopReads(); }

ListItem* QListModelCommon::Row(int row) const
{
    // Takes no lock itself, and each caller here holds m_rowsLock first. A negative or too-large
    // row gives null.
    return row >= 0 && static_cast<size_t>(row) < m_rows.size() ? m_rows[static_cast<size_t>(row)].get() : nullptr;
}

int QListModelCommon::rowCount(const QModelIndex&) const
{
    Lock lock(m_rowsLock);
    return static_cast<int>(m_rows.size());
}

int QListModelCommon::columnCount(const QModelIndex&) const { return kResultColumns; }

QVariant QListModelCommon::data(const QModelIndex& index, int role) const
{
    // An index from another model would read this model's rows by its row number alone, so it is
    // refused.
    if (!index.isValid() || index.model() != this) return QVariant();
    Lock lock(m_rowsLock);
    const ListItem* row = Row(index.row());
    if (!row) return QVariant();
    if (role == kRoleCheck) return row->GetShownCheck();
    if (role == kRolePicture) return RowPicture(index, *row);
    // Column roles follow kFirstColumnRole in column order, so kFirstColumnRole + 2 reads column
    // 2's text. A role with no column in the table gives an empty variant.
    const int column = role - kFirstColumnRole;
    return ResultColumnAt(column) ? QVariant(row->GetText(column)) : QVariant();
}

QVariant QListModelCommon::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Alignment is answered for every section and orientation, before any column check.
    if (role == Qt::TextAlignmentRole) return int(Qt::AlignLeft | Qt::AlignVCenter);
    const ResultColumn* column = ResultColumnAt(section);
    if (role == Qt::DisplayRole && orientation == Qt::Horizontal && column)
        return QString::fromUtf8(column->modelTitle);
    return QVariant();
}

tagSTD_FILEINFO QListModelCommon::FileInfoOf(const ListItem& row)
{
    tagSTD_FILEINFO info;
    ReadFileInfo(row, info);
    return info;
}

bool QListModelCommon::IsFileRow(int row)
{
    Lock lock(m_rowsLock);
    const ListItem* item = Row(row);
    // A row is a file only when it has a record and the engine reports the file kind. A made-up
    // folder reads as a folder through ReadFileInfo.
    return item && item->GetRecord() && FileInfoOf(*item).itemKind == kKindFile;
}

void QListModelCommon::PrefetchRowsAhead(size_t place) const
{
    // Rows and their records lie apart on the heap: a pass over all rows
    // waited on memory for each of them.
    if (place + kRowPrefetchDistance < m_rows.size()) __builtin_prefetch(m_rows[place + kRowPrefetchDistance].get());
    // __builtin_prefetch is only a hint and does not fault, so a row whose record is null can be
    // passed as it is.
    if (place + kRecordPrefetchDistance < m_rows.size())
        __builtin_prefetch(m_rows[place + kRecordPrefetchDistance]->GetRecord());
}

void QListModelCommon::ReadFileInfo(const ListItem& row, tagSTD_FILEINFO& info)
{
    // The engine marks deleted files only.
    info.deletedType = 0;
    // A result of 0 from FileInfoFdt2Std is taken as success. Any other result, or a row without a
    // record, goes on to the reset below.
    if (row.GetRecord() && NORV::FileInfoFdt2Std(&info, RowRecordFileId(row.GetRecord())) == 0) return;
    // The reset is needed because sort passes one info for every row, so a failed read must not
    // keep the previous row's fields. Kind -1 matches no known kind, so such a row gets no
    // file-type picture.
    info = tagSTD_FILEINFO();
    // A folder the engine made up, as the recycle bin's former folders, has
    // no file record and is still a folder.
    info.itemKind = row.GetRecord() && RowRecordIsFolder(row.GetRecord()) ? kKindFolder : -1;
}

QString QListModelCommon::fileNameFromPtr(const ListItem& row) { return FileNameOf(row, FileInfoOf(row)); }

QString QListModelCommon::FileNameOf(const ListItem& row, const tagSTD_FILEINFO& info)
{
    // A row without a record shows this fixed name and is never looked up in the engine.
    if (!row.GetRecord()) return QStringLiteral("file name");
    // The name is read at most to the size of its field, so an unterminated name stops at the
    // field's end.
    return FromEngineUtf8(info.name, sizeof(info.name));
}

QVariant QListModelCommon::RowPicture(const QModelIndex& index, const ListItem& row) const
{
    // Table mode never asks the thumbnail reader.
    if (m_bTableMode) return getPixmap(row, kTableIconSize);
    if (row.GetRecord()) {
        const tagSTD_FILEINFO info = FileInfoOf(row);
        QPixmap thumbnail;
        // A zero-size file skips the thumbnail reader. When GetItemIcon answers false, the type
        // icon stands in. The reader's signalUpdateIcon, connected in the constructor, then
        // re-emits dataChanged for that index so the view asks again.
        if (info.size != 0 && m_icons->GetItemIcon(index, RowRecordFileId(row.GetRecord()), info.size, info.position,
                                                   *m_CallPara, *m_TreeListInfo, &thumbnail))
            return thumbnail;
    }
    return getPixmap(row, kTileIconSize);
}

QPixmap QListModelCommon::SystemPixmap(int kind, const QSize& size) const
{
    QFileIconProvider::IconType type = QFileIconProvider::File;
    // Any other kind, -1 included, shows the generic file icon.
    if (kind == kKindDesktop)
        type = QFileIconProvider::Desktop;
    else if (kind == kKindRecycleBin)
        type = QFileIconProvider::Trashcan;
    else if (kind == kKindDrive)
        type = QFileIconProvider::Drive;
    else if (kind == kKindFolder)
        type = QFileIconProvider::Folder;
    return m_systemIcons.icon(type).pixmap(size);
}

QPixmap QListModelCommon::getPixmap(const ListItem& row, const QSize& size) const
{
    // Blank type text means the system icon of the row's kind is shown. For example, a row without
    // a record and with type text gets no picture, and one without type text gets the file icon.
    const bool typed = !row.GetText(kResultColumnType).trimmed().isEmpty();
    if (!row.GetRecord()) return typed ? QPixmap() : SystemPixmap(kKindFile, size);
    const int kind = FileInfoOf(row).itemKind;
    if (!typed) return SystemPixmap(kind, size);
    if (kind == kKindDesktop || kind == kKindRecycleBin || kind == kKindDrive || kind == kKindFolder)
        return SystemPixmap(kind, size);
    // A typed file gets the engine-cached picture for its image index; any other kind gets none.
    return kind == kKindFile ? FileTypePixmap(row, size) : QPixmap();
}

QPixmap QListModelCommon::FileTypePixmap(const ListItem& row, const QSize& size) const
{
    QByteArray name = fileNameFromPtr(row).toUtf8();
    void* cached = nullptr;
    void* image = NORV::GetIconFromIndex(row.GetImage(), cached, name.data());
    // Three cases are handled. A cached QIcon alone gives its pixmap at once. A platform image
    // alone is converted and scaled to size, ignoring the aspect ratio. Any other combination
    // falls back to the picture for the name's extension.
    if (cached && !image) return static_cast<QIcon*>(cached)->pixmap(size);
    QPixmap picture = image && !cached
                          ? GetPixMapFromFileType(image).scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation)
                          : GetPixMapFromFileTypeExt(name.constData());
    // The cache owns the icon from here on and destroys it through CallBackClearQtIcon.
    auto* icon = new QIcon(picture);
    // Any result other than 1 means the cache did not take the icon, so it is deleted here. The
    // picture is returned either way.
    if (NORV::SetQIconFromIndex(row.GetImage(), icon, name.data(), false) != 1) delete icon;
    return picture;
}

void QListModelCommon::sort(int column, Qt::SortOrder order)
{
    // m_sorting turns away a nested sort, and the path column sorts only when m_bSortPath allows
    // it.
    if (m_sorting || (column == kResultColumnPath && !m_bSortPath)) return;
    {
        Lock lock(m_rowsLock);
        // Fewer than two rows returns before dataChanged, so views are not told of any change.
        if (m_rows.size() < 2) return;
        m_sorting = true;
        const ResultColumn* by = ResultColumnAt(column);
        // A column with no table entry leaves the rows as they are, yet dataChanged is still
        // emitted below.
        const ListRowLess less = !by ? nullptr : order == Qt::AscendingOrder ? by->ascending : by->descending;
        if (less && (order == Qt::AscendingOrder || order == Qt::DescendingOrder)) {
            // Each row's key is read from the engine once, not at every
            // comparison, and travels with its row's place: the sort then
            // reads keys side by side instead of looking each up by place.
            std::vector<std::pair<tagListRowKey, size_t>> keys;
            keys.reserve(m_rows.size());
            // Read into one record row after row, not a freshly cleared one each time.
            tagSTD_FILEINFO info;
            for (size_t from = 0; from < m_rows.size(); ++from) {
                PrefetchRowsAhead(from);
                const ListItem& row = *m_rows[from];
                ReadFileInfo(row, info);
                // FileNameOf reuses the info just read, which avoids the second engine read that
                // fileNameFromPtr would make.
                keys.emplace_back(MakeListRowKey(row, FileNameOf(row, info), info.size, info.itemKind, info.modifyTime),
                                  from);
            }
            // std::sort is not stable, so rows the comparator leaves equal, such as two folders
            // under a type order, may swap places.
            std::sort(keys.begin(), keys.end(),
                      [less](const auto& a, const auto& b) { return less(a.first, b.first); });
            std::vector<std::unique_ptr<ListItem>> sorted;
            sorted.reserve(m_rows.size());
            // Each key's stored place pulls its row into sorted order. For example, places 2, 0, 1
            // make the old third row come first. The emptied slots of m_rows are dropped by the
            // swap.
            for (const auto& key : keys) sorted.push_back(std::move(m_rows[key.second]));
            m_rows.swap(sorted);
        }
        m_sorting = false;
    }
    // Emitted after the lock scope has ended, so connected slots run without holding m_rowsLock.
    emit dataChanged(QModelIndex(), QModelIndex(), {});
}

int QListModelCommon::SetCheckEx(int row, E_ITEM_CHECK_STATE state)
{
    Lock lock(m_rowsLock);
    ListItem* item = Row(row);
    if (!item || !item->GetRecord()) return 0;
    // The record is written only when the state changes, and then any non-zero state is shown as
    // checked. An unchanged state leaves the shown check as it was.
    if (RowRecordCheck(item->GetRecord()) != state) {
        SetRowRecordCheck(item->GetRecord(), state);
        item->SetShownCheck(state != 0 ? kItemChecked : kItemUnchecked);
    }
    return 1;
}

void QListModelCommon::slotUpdateIndexIcon(const QModelIndex& index) { emit dataChanged(index, index, {}); }

unsigned int QListModelCommon::GetFileItems() { return m_fileItems; }
void QListModelCommon::SetFileItems(unsigned int count) { m_fileItems = count; }
unsigned int QListModelCommon::GetFolderItems() { return m_folderItems; }
void QListModelCommon::SetFolderItems(unsigned int count) { m_folderItems = count; }
unsigned long long QListModelCommon::GetAllFileSize() { return m_allFileSize; }
void QListModelCommon::SetAllFileSize(unsigned long long bytes) { m_allFileSize = bytes; }

int QListModelCommon::GetItemCount()
{
    Lock lock(m_rowsLock);
    return static_cast<int>(m_rows.size());
}

// The row count follows InsertItem and DeleteItem alone; the requested count is ignored.
void QListModelCommon::SetItemCount(int) {}

int QListModelCommon::SetItemData(int row, void* data)
{
    Lock lock(m_rowsLock);
    ListItem* item = Row(row);
    if (!item) return 0;
    // A null pointer keeps the current record and still reports success.
    if (data) item->SetRecord(data);
    return 1;
}

void* QListModelCommon::GetItemData(int row)
{
    Lock lock(m_rowsLock);
    const ListItem* item = Row(row);
    return item ? item->GetRecord() : nullptr;
}

// Only one selection is tracked: -1 means none, and any other value counts as one.
int QListModelCommon::GetSelectedCount() { return m_nSelectItem != -1 ? 1 : 0; }

// Returns the following row number and ignores the flags; for example, 4 gives 5.
int QListModelCommon::GetNextItem(int row, int) { return row + 1; }

int QListModelCommon::GetCheck(int row)
{
    Lock lock(m_rowsLock);
    const ListItem* item = Row(row);
    // The record's three stored check bits are answered, not the shown state, and a row without a
    // record reads 0.
    return item && item->GetRecord() ? RowRecordCheck(item->GetRecord()) : 0;
}

int QListModelCommon::SetCheck(int row, E_ITEM_CHECK_STATE state)
{
    Lock lock(m_rowsLock);
    ListItem* item = Row(row);
    if (!item || !item->GetRecord()) return 0;
    const int shown = item->GetShownCheck();
    const int recorded = RowRecordCheck(item->GetRecord());
    // The two show states and kItemSyncShown change only what is drawn; kItemSyncShown derives it
    // through SyncedShownCheck. Any other state goes into the record, which keeps only its low
    // three bits, and is shown as passed.
    switch (state) {
    case kItemShowUnchecked: item->SetShownCheck(kItemUnchecked); break;
    case kItemShowChecked: item->SetShownCheck(kItemChecked); break;
    case kItemSyncShown: item->SetShownCheck(SyncedShownCheck(shown, recorded)); break;
    default:
        if (recorded != state) SetRowRecordCheck(item->GetRecord(), state);
        item->SetShownCheck(state);
        break;
    }
    return 1;
}

int QListModelCommon::InsertItem(const tagLISTITEM* item)
{
    if (!item) return -1;
    auto row = std::make_unique<ListItem>(item->lParam, item->iImage);
    // The name goes into whichever result column the engine's name column maps to, and a null text
    // stores an empty name.
    row->SetText(ResultColumnOfEngine(kListColumnName), QString::fromUtf8(item->pszText ? item->pszText : ""));
    // Appended whatever the record's row says; no view shows a list while
    // the engine fills it, so no insertion signal is sent.
    Lock lock(m_rowsLock);
    m_rows.push_back(std::move(row));
    // Gives the new row's place, which is always the last one.
    return static_cast<int>(m_rows.size()) - 1;
}

int QListModelCommon::InsertItem(int row, char*) { return row; }

int QListModelCommon::GetItemText(int row, int column, char* buffer, int size)
{
    if (!buffer) return 0;
    Lock lock(m_rowsLock);
    const ListItem* item = Row(row);
    // Engine column numbers are mapped to result columns first. A column outside the table reads
    // as empty text, which copies zero bytes and still gives 1.
    return item ? CopyEngineText(item->GetText(ResultColumnOfEngine(column)), buffer, size) : 0;
}

int QListModelCommon::SetItemText(int row, int column, char* text)
{
    // The text is decoded before the lock is taken, so decoding does not hold m_rowsLock.
    const QString decoded = FromEngineUtf8(text);
    Lock lock(m_rowsLock);
    ListItem* item = Row(row);
    if (!item) return 0;
    item->SetText(ResultColumnOfEngine(column), decoded);
    return 1;
}

int QListModelCommon::DeleteItem(int row)
{
    Lock lock(m_rowsLock);
    if (!Row(row)) return 0;
    // Rows after the erased one move up one place, and no removal signal is sent.
    m_rows.erase(m_rows.begin() + row);
    return 1;
}

int QListModelCommon::DeleteAllItems()
{
    Lock lock(m_rowsLock);
    m_rows.clear();
    m_icons->NewGeneration();
    return 1;
}

int QListModelCommon::GetCountPerPage() { return 0; }

// The engine's sort request does nothing; rows are reordered only through the Qt sort override
// above.
void QListModelCommon::Sort(int, int, int) {}

int QListModelCommon::GetSelectedItem() { return m_nSelectItem; }
