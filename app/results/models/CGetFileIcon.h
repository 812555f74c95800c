// Thumbnails of the icon view: a scaled picture of an image file or the
// beginning of a text drawn into a square, made by one content reader at a
// time and kept in Qt's pixmap cache.
#pragma once

#include <QModelIndex>
#include <QObject>
#include <QPersistentModelIndex>
#include <QPixmap>
#include <QString>
#include <QVector>

#include <atomic>

class CReadDataThread;
class IListCtrl;
struct tagCALLFUNCTIONPARA;
struct tagTreeListInfo;

class CGetFileIcon : public QObject {
    Q_OBJECT
public:
    // Tile picture frame.
    static constexpr int kThumbnailSide = 88;
    // More characters than the frame can show: a text thumbnail draws this
    // prefix only, so a text of megabytes costs the interface thread nothing.
    static constexpr int kThumbnailTextChars = 256;

    CGetFileIcon();
    // A read still running is asked to stop and goes once it ends; its
    // result touches nothing.
    ~CGetFileIcon() override;

    // True with `out` filled when a usable thumbnail of the file is cached;
    // otherwise false, and a read is started unless one is running; a tile
    // refused meanwhile is asked for again when the read ends. The key
    // carries the file and the list's generation, so that another file at
    // the same row and offset (after a sort, a new listing or a new scan)
    // never shows this one's picture.
    bool GetItemIcon(const QModelIndex& index, unsigned long long fileId, unsigned long long size,
                     unsigned long long position, const tagCALLFUNCTIONPARA& para, const tagTreeListInfo& info,
                     QPixmap* out);
    // Stops the running read and waits for it unless it waits on the disk;
    // its result is dropped.
    void StopReads();
    // The list's rows were replaced: pictures cached before are not reused.
    void NewGeneration();
    bool IsBusy() const { return m_busy; }

    // Completion steps, on the interface thread.
    void ProcImageData(const QPixmap* picture);
    void ProcTextData(const QString* text);

signals:
    void signalUpdateIcon(const QModelIndex& index);

private slots:
    void slotReadIconDataThreadFinished();

private:
    QString CacheKey(const QModelIndex& index, unsigned long long fileId, unsigned long long position) const;
    // Whether the list row of the request still holds the file it named.
    bool RowStillHoldsFile() const;
    void RememberRefused(const QModelIndex& index);
    // Each tile refused while the read ran is drawn again, so the first one
    // still on screen without its thumbnail starts the next read.
    void AskRefusedAgain();

    // The running read; it deletes itself once signalReadEnded() is delivered.
    CReadDataThread* m_reader = nullptr;
    QModelIndex m_index;
    unsigned long long m_position = 0;
    unsigned long long m_fileId = 0;
    IListCtrl* m_list = nullptr;
    QString m_key;
    bool m_busy = false;
    // Tiles asked for while the read ran, oldest first.
    QVector<QPersistentModelIndex> m_refused;
    // Unique in the process; the engine may replace the rows from its thread.
    std::atomic<unsigned long long> m_generation;
};
