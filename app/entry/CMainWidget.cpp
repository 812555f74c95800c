/*
 * Builds the program's frameless main window: a title-bar row above the recovery manager's page.
 * The page is drawn on a pale background inside a transparent band that carries a drop shadow. The
 * title bar's signals drive minimise, maximise, restore and close, and maximising drops the band
 * from both the layout margins and the painted area. Menu slots open the update, feedback and
 * about dialogs modally; each is held in a pointer that is cleared when its exec returns, so a
 * second request while one runs does not open another. Closing is refused while the recovery
 * manager says it cannot close.
 */
#include "CMainWidget.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileDialog>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QIcon>
#include <QPainter>
#include <QVBoxLayout>

#include "CAboutDialog.h"
#include "CAppSetting.h"
#include "CFeekbackDialog.h"
#include "CMainTitleBarWidget.h"
#include "CMessageDialog.h"
#include "CRecoveryManagerWidget.h"
#include "CUpdateDialog.h"
#include "EngineSetupCalls.h"
#include "MainWindowLabels.h"
#include "ScanRecordQuery.h"
#include "ShellWidgetSupport.h"
#include "WebPage.h"

namespace {

// The width of the transparent border around a normal window. The shadow's blur radius, the title
// row's left, top and right margins and the inset of the painted background all use it.
constexpr int kShadowBand = 10;
constexpr int kMinimumWidth = 1044;
constexpr int kMinimumHeight = 700;
const QColor kBackground(249, 249, 249);

}  // namespace

CMainWidget::CMainWidget(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowIcon(QIcon(ShellResourcePath("/Resources/product_logo.png")));
    // Removed again in the destructor; nativeEventFilter passes every event on.
    QCoreApplication::instance()->installNativeEventFilter(this);

    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setOffset(0, 0);
    shadow->setColor(Qt::black);
    shadow->setBlurRadius(kShadowBand);
    setGraphicsEffect(shadow);

    // With no system frame, the title bar's buttons stand in for the frame's minimise, maximise
    // and close.
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowMinimizeButtonHint);
    setMinimumHeight(kMinimumHeight);
    setMinimumWidth(kMinimumWidth);

    auto* mainLayout = new QVBoxLayout;
    m_titleRowLayout = new QHBoxLayout;
    m_titleRowLayout->setSpacing(0);
    m_titleBar = new CMainTitleBarWidget(this);
    connect(m_titleBar, &CMainTitleBarWidget::signalTitleBarGotoMenu, this, &CMainWidget::slotTitleBarGotoMenu);
    connect(m_titleBar, &CMainTitleBarWidget::signalMinBtnClicked, this, &CMainWidget::slotTitleBarMinBtnClicked);
    connect(m_titleBar, &CMainTitleBarWidget::signalMaxBtnClicked, this, &CMainWidget::slotTitleBarMaxBtnClicked);
    connect(m_titleBar, &CMainTitleBarWidget::signalCloseBtnClicked, this, &CMainWidget::slotTitleBarCloseBtnClicked);
    connect(m_titleBar, &CMainTitleBarWidget::signalSetWidgetNormal, this, &CMainWidget::slotTitleBarSetWdigetNormal);
    m_titleRowLayout->addWidget(m_titleBar);
    SetNormalMargins();
    mainLayout->addLayout(m_titleRowLayout);
    mainLayout->addStretch();

    m_contentRowLayout = new QHBoxLayout;
    m_contentRowLayout->setSpacing(0);
    m_recoveryManager = new CRecoveryManagerWidget(this);

    HandNodeLabelsToEngine(EngineLink::NodeLabelSetterOfEngine());

    if (m_recoveryManager != nullptr) {
        connect(m_recoveryManager, &CRecoveryManagerWidget::signalPageStateUpdate, this,
                &CMainWidget::slotDataReviewStateUpdate);
        m_contentRowLayout->addWidget(m_recoveryManager, 0, Qt::AlignCenter);
    }
    mainLayout->addLayout(m_contentRowLayout);
    mainLayout->addStretch();
    mainLayout->setContentsMargins(0, 0, 0, 0);
    mainLayout->setSpacing(0);
    setLayout(mainLayout);
}

// The application object may already be gone when the window is destroyed, so it is checked before
// the filter is removed.
CMainWidget::~CMainWidget()
{
    QCoreApplication* application = QCoreApplication::instance();
    if (application != nullptr) application->removeNativeEventFilter(this);
}

// Puts the dialog's centre on the window's centre; integer division rounds each half down. For a
// 1044x700 window at (0,0) and a 400x300 dialog: x = 1043/2 - 399/2 = 521 - 199 = 322, and y =
// 699/2 - 299/2 = 349 - 149 = 200.
void CMainWidget::CentreDialog(QWidget* dialog) const
{
    if (dialog == nullptr) return;
    const QRect window = geometry();
    const QRect own = dialog->geometry();
    const int x = (window.left() + window.right()) / 2 - (own.right() - own.left()) / 2;
    const int y = (window.top() + window.bottom()) / 2 - (own.bottom() - own.top()) / 2;
    dialog->move(x, y);
}

void CMainWidget::UninitializeWorkflow()
{
    if (m_recoveryManager != nullptr) m_recoveryManager->Uninitialize();
}

// Returning false lets every native event go on to Qt.
bool CMainWidget::nativeEventFilter(const QByteArray& /*eventType*/, void* /*message*/, long* /*result*/)
{
    return false;
}

bool CMainWidget::nativeEvent(const QByteArray& /*eventType*/, void* /*message*/, long* /*result*/) { return false; }

void CMainWidget::SetNormalMargins() { m_titleRowLayout->setContentsMargins(kShadowBand, kShadowBand, kShadowBand, 0); }

void CMainWidget::slotTitleBarGotoMenu()
{
    const CAppSetting* setting = CAppSetting::GetAppSetting();
    if (setting == nullptr) return;
    const std::wstring url = GetWStringFromAppSetting(setting->m_homePageUrl);
    MacTmpServerOpenUrl(url.c_str());
}

void CMainWidget::slotTitleBarMinBtnClicked(bool /*checked*/) { showMinimized(); }

// A maximised window drops the shadow band, with zero margins here and no inset in paintEvent. The
// title bar is told the new state first.
void CMainWidget::slotTitleBarMaxBtnClicked(bool /*checked*/)
{
    m_maximized = !m_maximized;
    m_titleBar->ChangeWidgetSize(m_maximized);
    if (m_maximized) {
        m_titleRowLayout->setContentsMargins(0, 0, 0, 0);
        showMaximized();
    } else {
        SetNormalMargins();
        showNormal();
    }
}

void CMainWidget::slotTitleBarSetWdigetNormal()
{
    if (!m_maximized) return;
    m_maximized = false;
    SetNormalMargins();
    showNormal();
    m_titleBar->ChangeWidgetSize(false);
}

void CMainWidget::slotTitleBarCloseBtnClicked(bool /*checked*/) { close(); }

// Every close ends here: the title bar's button, the update dialog's close request and a refused
// forced update. Ignoring the event keeps the window open while the recovery manager refuses.
void CMainWidget::closeEvent(QCloseEvent* event)
{
    if (m_recoveryManager != nullptr && !m_recoveryManager->CanBeColse()) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

void CMainWidget::slotMenuGotoUpdate()
{
    if (!m_updateDialog.isNull()) {
        // Entered again from the running dialog (a new version was found):
        // it is centred again and left running.
        CentreDialog(m_updateDialog);
        m_updateDialog = nullptr;
        return;
    }
    // exec blocks below while the dialog runs. Its return signal can call this slot again, and the
    // branch above handles that nested entry.
    auto* dialog = new CUpdateDialog(this);
    m_updateDialog = dialog;
    connect(dialog, &CUpdateDialog::signalCloseSoftware, this, &CMainWidget::slotUpdateDialogCloseSoftware);
    connect(dialog, &CUpdateDialog::signalUpdateDialogReturn, this, &CMainWidget::slotUpdateDialogReturn);
    CentreDialog(dialog);
    dialog->exec();
    m_updateDialog = nullptr;
}

// kNewVersionFound closes any open about or feedback dialog and re-enters slotMenuGotoUpdate,
// which finds the update dialog still running and only recentres it. kForcedUpdateRefused closes
// the window, which closeEvent may still refuse. Any other code only repaints.
void CMainWidget::slotUpdateDialogReturn(int code)
{
    repaint();
    if (code == CUpdateDialog::kNewVersionFound) {
        if (!m_aboutDialog.isNull()) m_aboutDialog->close();
        if (!m_feedbackDialog.isNull()) m_feedbackDialog->close();
        repaint();
        slotMenuGotoUpdate();
    } else if (code == CUpdateDialog::kForcedUpdateRefused) {
        close();
    }
}

void CMainWidget::slotUpdateDialogCloseSoftware()
{
    repaint();
    close();
}

void CMainWidget::slotMenuGotoFeedback() { InnerShowFeedbackWindow(0); }

void CMainWidget::InnerShowFeedbackWindow(int /*unused*/)
{
    // A second request while a feedback dialog is open does nothing.
    if (!m_feedbackDialog.isNull()) return;
    auto* dialog = new CFeekbackDialog(this, std::string());
    m_feedbackDialog = dialog;
    connect(dialog, &CFeekbackDialog::signalCommitCompleted, this, &CMainWidget::slotFeedbackDialogCommitCompleted);
    CentreDialog(dialog);
    dialog->exec();
    m_feedbackDialog = nullptr;
}

void CMainWidget::slotFeedbackDialogCommitCompleted()
{
    repaint();
    auto* message =
        new CMessageDialog(this, MESSAGE_TYPE_HINT, QStringLiteral("反馈成功"),
                           QStringLiteral("谢谢您宝贵的建议，我们会认真查看并尽快处理。"), QString(), QString(), true);
    message->SetCancelButtonVisible(false);
    CentreDialog(message);
    message->exec();
}

void CMainWidget::slotMenuGotoAbout()
{
    if (!m_aboutDialog.isNull()) return;
    auto* dialog = new CAboutDialog(this);
    m_aboutDialog = dialog;
    CentreDialog(dialog);
    dialog->exec();
    m_aboutDialog = nullptr;
}

// A cancelled file dialog returns an empty path and imports nothing; the filter offers .TVR scan
// history files first.
void CMainWidget::slotMenuGotoImportData()
{
    if (m_recoveryManager == nullptr) return;
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("打开扫描历史"), GetScanRecordPath(),
                                                      tr("Tvr files(*.TVR);;All files (*.*)"));
    if (!path.isEmpty()) m_recoveryManager->ImportScanData(path);
}

// State 0 opens nothing; any other value opens the feedback dialog, which stays single.
void CMainWidget::slotDataReviewStateUpdate(int state)
{
    if (state != 0) InnerShowFeedbackWindow(state);
}

void CMainWidget::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QBrush(kBackground, Qt::SolidPattern));
    // A normal window leaves its outer band transparent for the shadow.
    const int band = m_maximized ? 0 : kShadowBand;
    // With the 10-pixel band on a 1044x700 window, the fill runs from (10,10) to (1033,689); when
    // maximised, it covers the whole widget.
    painter.drawRect(QRect(QPoint(band, band), QPoint(width() - 1 - band, height() - 1 - band)));
}

void CMainWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_recoveryManager != nullptr) {
        if (m_maximized) m_titleRowLayout->setContentsMargins(0, 0, 0, 0);
        // The manager takes the window's full width and its height less 40 pixels, or less 20 when
        // maximised; a 700-pixel normal window gives it 660.
        m_recoveryManager->setFixedHeight(height() - (m_maximized ? 20 : 40));
        m_recoveryManager->setFixedWidth(width());
    }
    update();
}
