// The preview of one found file: a loading page while the content reader
// runs, then a picture, a text or the reason it cannot be shown. Ends with 1
// when the user asks to recover the file.
#pragma once

#include <QString>

#include "CPopupDialog.h"

struct tagExportSelection;
class CLoadingDataWidget;
class CReadDataThread;
class QStackedWidget;
class QTimer;

class CFilePreviewDialog : public CPopupDialog {
    Q_OBJECT
public:
    CFilePreviewDialog(QWidget* parent, const QString& pathText, int row, unsigned long long fileSize,
                       const tagExportSelection& selection);
    // A reader still running is asked to stop and frees itself once it ends:
    // the dialog never waits for the disk.
    ~CFilePreviewDialog() override;

    QStackedWidget* Pages() const { return m_pages; }
    CReadDataThread* Reader() const { return m_reader; }

public slots:
    void slotReadDataThreadFinished();
    void slotPreviewResultReturn(int code);

private:
    QWidget* CreateResultPage();
    // While the read runs: once its disk has not answered for the bound,
    // the preview says so instead of loading on; the read's own end, should
    // the disk answer, still shows what it read.
    void slotLookAtRead();
    void ShowPage(QWidget* page);

    QString m_pathText;
    CLoadingDataWidget* m_loading = nullptr;
    CReadDataThread* m_reader = nullptr;
    QStackedWidget* m_pages = nullptr;
    QTimer* m_readLook = nullptr;
};
