/*
 * Shows a frameless, translucent menu drawn over a background picture, with four entries stacked
 * between two stretches. Each entry closes or hides the menu, and most also emit a signal so the
 * owner can open the matching page. Once SetRectEx has named the anchor and StartMonitorTimer has
 * run, the menu polls the cursor every 500 ms. It hides itself when the cursor is over neither the
 * anchor nor the menu.
 */
#include "CMenuDialog.h"

#include <QCursor>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "CAppSetting.h"
#include "ShellWidgetSupport.h"
#include "WebPage.h"

namespace {

constexpr int kMonitorIntervalMs = 500;

// Whether the cursor is over the window of id; a window that is missing or
// hidden does not count.
bool CursorInWindow(WId id, const QPoint& cursor)
{
    // QWidget::find only knows this application's widgets, so an id it cannot resolve never counts
    // as under the cursor.
    const QWidget* window = QWidget::find(id);
    if (window == nullptr || window->isHidden()) return false;
    return QRect(window->mapToGlobal(QPoint(0, 0)), window->size()).contains(cursor);
}

}  // namespace

CMenuDialog::CMenuDialog(QWidget* parent) : QDialog(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    // Calling winId() gives the menu a native window now, so CursorInWindow can match its id
    // later.
    m_menuId = winId();
    setFixedSize(120, 118);
    m_background = QPixmap(ShellResourcePath("/Resources/comman_tab_case.png"));

    m_menuLayout = new QVBoxLayout(this);
    m_menuLayout->setSpacing(0);
    m_menuLayout->setContentsMargins(0, 8, 0, 0);
    m_menuLayout->addStretch();
    m_openWebBtn = NewEntry("官方网站");
    m_exportLogBtn = NewEntry("导出日志");
    m_importBtn = NewEntry("导入扫描结果");
    m_aboutBtn = NewEntry("关于软件");
    m_menuLayout->addStretch();

    connect(m_openWebBtn, &QPushButton::clicked, this, &CMenuDialog::slotOpenWebBtnClicked);
    connect(m_exportLogBtn, &QPushButton::clicked, this, &CMenuDialog::slotExportLogBtnClicked);
    connect(m_importBtn, &QPushButton::clicked, this, &CMenuDialog::slotImportBtnClicked);
    connect(m_aboutBtn, &QPushButton::clicked, this, &CMenuDialog::slotAboutBtnClicked);
}

CMenuDialog::~CMenuDialog() { StopMonitorTimer(); }

// Each entry is appended to the layout, so the call order in the constructor is the order on
// screen; m_menuLayout must already exist.
QPushButton* CMenuDialog::NewEntry(const char* text)
{
    auto* entry = new QPushButton(QString::fromUtf8(text), this);
    entry->setObjectName("menuBtn");
    entry->setFixedSize(108, 36);
    m_menuLayout->addWidget(entry, 0, Qt::AlignCenter);
    return entry;
}

void CMenuDialog::SetRectEx(unsigned long long anchorId) { m_anchorId = static_cast<WId>(anchorId); }

void CMenuDialog::StartMonitorTimer()
{
    // A second start keeps the running timer instead of adding another.
    if (m_monitorTimer != nullptr) return;
    m_monitorTimer = new QTimer(this);
    connect(m_monitorTimer, &QTimer::timeout, this, &CMenuDialog::slotMoniterMouse);
    m_monitorTimer->start(kMonitorIntervalMs);
}

void CMenuDialog::StopMonitorTimer()
{
    if (m_monitorTimer == nullptr) return;
    // Stopping and deleting the timer here lets StartMonitorTimer build a fresh one later.
    m_monitorTimer->disconnect();
    m_monitorTimer->stop();
    delete m_monitorTimer;
    m_monitorTimer = nullptr;
}

void CMenuDialog::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.drawPixmap(QRect(0, 0, width(), height()), m_background);
}

void CMenuDialog::slotOpenWebBtnClicked(bool)
{
    const CAppSetting* setting = CAppSetting::GetAppSetting();
    // Without an app setting no page opens, but the menu still closes.
    if (setting != nullptr) MacTmpServerOpenUrl(GetWStringFromAppSetting(setting->m_homePageUrl).c_str());
    close();
}

void CMenuDialog::slotUpdateBtnClicked(bool)
{
    close();
    emit signalMenuGotoUpdate();
}

void CMenuDialog::slotExportLogBtnClicked(bool)
{
    // No log archive is packed: the entry writes nothing.
    close();
}

void CMenuDialog::slotFeedbackBtnClicked(bool)
{
    close();
    emit signalMenuGotoFeedback();
}

void CMenuDialog::slotAboutBtnClicked(bool)
{
    // About hides the menu rather than closing it before emitting.
    hide();
    emit signalMenuGotoAbout();
}

void CMenuDialog::slotImportBtnClicked(bool)
{
    close();
    emit signalMenuGotoImportData();
}

void CMenuDialog::slotMoniterMouse()
{
    const QPoint cursor = QCursor::pos();
    // Before SetRectEx the anchor id is 0, so only the cursor's position over the menu itself
    // keeps the menu open.
    if (CursorInWindow(m_anchorId, cursor) || CursorInWindow(m_menuId, cursor)) return;
    hide();
}
