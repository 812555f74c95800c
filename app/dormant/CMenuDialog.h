// A small drop-down menu of text entries beside an anchor window. While its
// monitor timer runs it hides itself once the cursor has left both the menu
// and the anchor.
#pragma once

#include <QDialog>
#include <QPixmap>

class QPushButton;
class QTimer;
class QVBoxLayout;

class CMenuDialog : public QDialog {
    Q_OBJECT
public:
    explicit CMenuDialog(QWidget* parent);
    ~CMenuDialog() override;

    // The window the menu hangs from.
    void SetRectEx(unsigned long long anchorId);
    void StartMonitorTimer();
    void StopMonitorTimer();

signals:
    void signalMenuGotoUpdate();
    void signalMenuGotoFeedback();
    void signalMenuGotoAbout();
    void signalMenuGotoImportData();

public slots:
    void slotOpenWebBtnClicked(bool checked);
    void slotUpdateBtnClicked(bool checked);
    void slotExportLogBtnClicked(bool checked);
    void slotFeedbackBtnClicked(bool checked);
    void slotAboutBtnClicked(bool checked);
    void slotImportBtnClicked(bool checked);
    void slotMoniterMouse();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPushButton* NewEntry(const char* text);

    QPushButton* m_openWebBtn = nullptr;
    QPushButton* m_exportLogBtn = nullptr;
    QPushButton* m_importBtn = nullptr;
    QPushButton* m_aboutBtn = nullptr;
    QTimer* m_monitorTimer = nullptr;
    WId m_anchorId = 0;
    WId m_menuId = 0;
    QVBoxLayout* m_menuLayout = nullptr;
    QPixmap m_background;
};
