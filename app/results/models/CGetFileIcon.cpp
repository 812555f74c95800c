/*
 * Makes icon-view thumbnails one read at a time. GetItemIcon answers from QPixmapCache or starts a
 * CReadDataThread, records the request and returns false. When the read ends, the queued slot
 * checks that the list row still holds the same file. It then caches a scaled picture, a text page
 * or an empty pixmap under the request's key, signals the tile to redraw, and re-signals tiles
 * refused meanwhile. The generation in every key makes older entries unreachable after
 * NewGeneration.
 */
#include "CGetFileIcon.h"

#include <QPainter>
#include <QPixmapCache>

#include "CReadDataThread.h"
#include "ListRowRecord.h"
#include "ProductAdapter/DRAdapterRecords.h"
#include "ProductAdapter/IListCtrl.h"

namespace {

// CacheKey multiplies the position by this, so the key carries a byte offset.
constexpr unsigned long long kSectorBytes = 512;
// Pictures up to this size in both directions are shown as they are.
constexpr int kUnscaledSide = 87;
constexpr int kTextMargin = 4;
constexpr int kTextSide = 82;
constexpr int kTextPixelSize = 14;
// More tiles than a screen shows.
constexpr int kMaxRefused = 512;

// Shared by all instances, so no two objects or generations make the same key prefix.
std::atomic<unsigned long long> g_lastGeneration{0};

}  // namespace

CGetFileIcon::CGetFileIcon() : m_generation(++g_lastGeneration) {}

void CGetFileIcon::NewGeneration()
{
    // Each call takes a fresh value. Refused tiles are dropped because they named the old rows.
    m_generation = ++g_lastGeneration;
    m_refused.clear();
}

CGetFileIcon::~CGetFileIcon()
{
    if (!m_reader) return;
    disconnect(m_reader, nullptr, this, nullptr);
    m_reader->RequestStop();
}

QString CGetFileIcon::CacheKey(const QModelIndex& index, unsigned long long fileId, unsigned long long position) const
{
    // Example: generation 3, row 5, column 0, position 10 and file 42 give "3-5-0-5120-42".
    return QStringLiteral("%1-%2-%3-%4-%5")
        .arg(m_generation.load())
        .arg(index.row())
        .arg(index.column())
        .arg(position * kSectorBytes)
        .arg(fileId);
}

bool CGetFileIcon::GetItemIcon(const QModelIndex& index, unsigned long long fileId, unsigned long long size,
                               unsigned long long position, const tagCALLFUNCTIONPARA& para,
                               const tagTreeListInfo& info, QPixmap* out)
{
    if (!out) return false;
    const QString key = CacheKey(index, fileId, position);
    // A cached null pixmap marks a file that could not be shown, so the answer is false and no
    // read starts again.
    if (QPixmapCache::find(key, out)) return !out->isNull();
    // Only one reader runs at a time; a second request is remembered and signalled again once the
    // current read ends.
    if (m_busy) {
        RememberRefused(index);
        return false;
    }
    // The reader has no parent and hands over at most kThumbnailTextChars characters of text; its
    // end reaches this object queued.
    m_reader = new CReadDataThread(nullptr, index.row(), size, para, info, kThumbnailTextChars);
    m_index = index;
    m_position = position;
    m_fileId = fileId;
    m_list = info.pList;
    m_key = key;
    m_busy = true;
    connect(m_reader, &CReadDataThread::signalReadEnded, this, &CGetFileIcon::slotReadIconDataThreadFinished,
            Qt::QueuedConnection);
    // Connected before the start, so the reader goes whenever it ends: it is
    // never deleted while it runs, and an owner never waits for it.
    connect(m_reader, &CReadDataThread::signalReadEnded, m_reader, &QObject::deleteLater, Qt::QueuedConnection);
    m_reader->Start();
    return false;
}

void CGetFileIcon::StopReads()
{
    if (!m_reader) return;
    disconnect(m_reader, nullptr, this, nullptr);
    // A read stuck on a disk that does not answer would hold the window:
    // it is left, and goes by itself once it ends.
    m_reader->StopAndWaitOffDisk();
    // The reader may still be running. Dropping the pointer is fine because its deleteLater
    // connection remains, while the disconnect above keeps its end from reaching this object.
    m_reader = nullptr;
    m_busy = false;
    m_refused.clear();
}

void CGetFileIcon::RememberRefused(const QModelIndex& index)
{
    // Duplicates are skipped, so each tile is signalled again at most once per read.
    if (m_refused.size() >= kMaxRefused || m_refused.contains(index)) return;
    m_refused.push_back(index);
}

void CGetFileIcon::AskRefusedAgain()
{
    // Moved out before emitting, so a tile refused during the redraws goes into a fresh list.
    const QVector<QPersistentModelIndex> refused = std::move(m_refused);
    m_refused.clear();
    for (const QPersistentModelIndex& index : refused) {
        // Indexes whose rows were removed are invalid and skipped.
        if (index.isValid()) emit signalUpdateIcon(index);
    }
}

bool CGetFileIcon::RowStillHoldsFile() const
{
    // Compares the file id of the engine record at the requested row with the id taken at request
    // time; a missing list or record counts as changed.
    const void* record = m_list ? m_list->GetItemData(m_index.row()) : nullptr;
    return record && RowRecordFileId(record) == m_fileId;
}

void CGetFileIcon::slotReadIconDataThreadFinished()
{
    const CReadDataThread* reader = m_reader;
    m_reader = nullptr;
    // A stopped read, or one whose row now holds another file, caches nothing, so the next request
    // reads again.
    if (!reader || reader->IsStopRequested() || !RowStillHoldsFile()) {
        m_busy = false;
        AskRefusedAgain();
        return;
    }
    if (reader->GetReadResult() == CReadDataThread::kReadPicture) {
        // The QImage becomes a pixmap here, on the interface thread.
        const QPixmap picture = QPixmap::fromImage(*reader->GetImage());
        ProcImageData(&picture);
    } else if (reader->GetReadResult() == CReadDataThread::kReadText) {
        ProcTextData(reader->GetText());
    } else {
        // Nothing can be shown: the file is not read again.
        QPixmapCache::insert(m_key, QPixmap());
    }
    // m_busy clears before the signals, so the redraws they cause can start the next read.
    m_busy = false;
    emit signalUpdateIcon(m_index);
    AskRefusedAgain();
}

void CGetFileIcon::ProcImageData(const QPixmap* picture)
{
    if (!picture || picture->isNull()) {
        QPixmapCache::insert(m_key, QPixmap());
        return;
    }
    // Example: 80 by 60 is kept as it is, and 200 by 100 becomes 88 by 44 with its aspect kept.
    if (picture->width() <= kUnscaledSide && picture->height() <= kUnscaledSide) {
        QPixmapCache::insert(m_key, *picture);
        return;
    }
    QPixmapCache::insert(m_key,
                         picture->scaled(kThumbnailSide, kThumbnailSide, Qt::KeepAspectRatio, Qt::FastTransformation));
}

void CGetFileIcon::ProcTextData(const QString* text)
{
    // The page is a transparent 88 square. Without text it is cached blank, and since it is not
    // null, GetItemIcon reports it as usable.
    QPixmap page(kThumbnailSide, kThumbnailSide);
    page.fill(Qt::transparent);
    if (text) {
        QPainter painter(&page);
        QFont font(QStringLiteral("Microsoft YaHei"));
        font.setPixelSize(kTextPixelSize);
        painter.setFont(font);
        painter.setPen(Qt::black);
        // The text is drawn in an 82 square inset 4 pixels and wraps anywhere, so runs without
        // spaces still break.
        painter.drawText(QRect(kTextMargin, kTextMargin, kTextSide, kTextSide),
                         Qt::AlignLeft | Qt::AlignTop | Qt::TextWrapAnywhere, text->left(kThumbnailTextChars));
    }
    QPixmapCache::insert(m_key, page);
}
