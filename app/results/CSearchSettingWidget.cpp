/*
 * Runs the search popup: four tabs above four panels, one per search kind, with one history list
 * per kind kept in an INI file. The histories are read at construction, before the panels are
 * built from them. AddSearchHistory grows them, RemoveHistory clears one kind, and the destructor
 * writes them back; with the delete-on-close attribute, closing the popup runs the destructor. A
 * tab click switches the shown panel and reports that kind's placeholder, panel answers are passed
 * on with the current kind, and the close button or the desktop's close reports the closed kind
 * instead.
 */
#include "CSearchSettingWidget.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFile>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QSettings>
#include <QTextCodec>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>

#include "CButtonUnderlineWidget.h"
#include "CDateSearchWidget.h"
#include "CFormatSearchWidget.h"
#include "CNameSearchWidget.h"
#include "CPopupTitleBarWidget.h"
#include "CSizeSearchWidget.h"
#include "PrivateSettingsFile.h"

namespace {

constexpr int kShadowMargin = 10;
constexpr int kHeaderBottom = 56;
// Only the first ten entries of each kind reach the file, and these are the newest, since entries
// are prepended; a twelve-entry list writes entries 0 to 9.
constexpr int kMaxStoredEntries = 10;
// Indexed by kind, while the tabs are built in kTabOrder, which puts time before size.
const char* const kTabTexts[kSearchKindCount] = {"文件名", "文件大小", "修改时间", "文件格式"};
// Left to right on screen.
const int kTabOrder[kSearchKindCount] = {kSearchKindName, kSearchKindTime, kSearchKindSize, kSearchKindFormat};

// GB18030 reads every GB2312 file unchanged and encodes every character, so
// a stored text comes back as it was searched.
void UseHistoryCodec(QSettings& settings) { settings.setIniCodec(QTextCodec::codecForName("GB18030")); }

// The history tells what the user looked for: only its owner may read it.
bool MakeHistoryPrivate(const QString& path) { return MakeSettingsFilePrivate(QFile::encodeName(path).toStdString()); }

}  // namespace

// Beside the executable, in the application directory.
QString CSearchSettingWidget::DefaultHistoryPath()
{
    return QCoreApplication::applicationDirPath() + "/SearchHistoryConfig.ini";
}

CSearchSettingWidget::CSearchSettingWidget(QWidget* parent, QString historyPath)
    : QDialog(parent), m_historyPath(std::move(historyPath))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_TranslucentBackground);
    // The user goes on typing into the page's search box while this shows:
    // it neither blocks the page nor takes the keyboard.
    setWindowModality(Qt::NonModal);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowCloseButtonHint);
    // This includes the ten-pixel shadow margin on every side, so the drawn panel is 360 by 365.
    setFixedSize(380, 385);
    // Read before BuildPanels, which hands each panel its kind's list.
    ReadSearchHistoryConfig();
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setOffset(0, 0);
    shadow->setColor(QColor("#444444"));
    shadow->setBlurRadius(16);
    setGraphicsEffect(shadow);

    m_layout = new QVBoxLayout(this);
    m_layout->setSpacing(0);
    m_layout->setContentsMargins(kShadowMargin, kShadowMargin, kShadowMargin, kShadowMargin);
    m_titleBar = new CPopupTitleBarWidget(this, true, false, true);
    m_titleBar->setSizePolicy(m_titleBar->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
    connect(m_titleBar, &CTitleBarWidget::signalCloseBtnClicked, this, &CSearchSettingWidget::slotCloseBtnClicked);
    m_layout->addWidget(m_titleBar);
    m_layout->addStretch();
    BuildTabs(m_layout);
    BuildPanels(m_layout);
    m_layout->addStretch();
    m_layout->addStretch();
    ResetSearchMode(m_kind);
}

// With WA_DeleteOnClose, closing the popup deletes it and so saves the history.
CSearchSettingWidget::~CSearchSettingWidget() { WriteSearchHistoryConfig(); }

void CSearchSettingWidget::BuildTabs(QVBoxLayout* layout)
{
    auto* row = new QHBoxLayout();
    row->setSpacing(0);
    for (int kind : kTabOrder) {
        auto* tab = new CButtonUnderlineWidget(this, 50, false);
        tab->setFixedHeight(45);
        tab->SetBtnText(QString::fromUtf8(kTabTexts[kind]));
        // The object name lets slotSearchTypeClicked tell which kind a tab stands for.
        tab->setObjectName(SearchTabObjectName(kind));
        tab->SetLbUnderlineObjectName("UnderlineLabelBackGround");
        connect(tab, &CButtonUnderlineWidget::signalBtnClicked, this, &CSearchSettingWidget::slotSearchTypeClicked);
        row->addWidget(tab);
        // m_tabs is indexed by kind, not by screen position.
        m_tabs[kind] = tab;
    }
    layout->addLayout(row);
}

void CSearchSettingWidget::BuildPanels(QVBoxLayout* layout)
{
    m_namePanel = new CNameSearchWidget(this, m_history[kSearchKindName]);
    m_sizePanel = new CSizeSearchWidget(this, m_history[kSearchKindSize]);
    m_datePanel = new CDateSearchWidget(this, m_history[kSearchKindTime], this);
    m_formatPanel = new CFormatSearchWidget(this, m_history[kSearchKindFormat]);
    m_panels[kSearchKindName] = m_namePanel;
    m_panels[kSearchKindSize] = m_sizePanel;
    m_panels[kSearchKindTime] = m_datePanel;
    m_panels[kSearchKindFormat] = m_formatPanel;
    auto* row = new QHBoxLayout();
    row->setContentsMargins(0, 0, 0, 0);
    for (CSearchTypeSetting* panel : m_panels) {
        connect(panel, &CSearchTypeSetting::signalSearchSettingReturn, this,
                &CSearchSettingWidget::slotSearchSettingReturn);
        connect(panel, &CSearchTypeSetting::signalRemoveGroup, this, &CSearchSettingWidget::slotRemoveGroup);
        // All panels share one row; ResetSearchMode keeps all but one hidden.
        row->addWidget(panel, 0, Qt::AlignHCenter);
    }
    layout->addLayout(row);
}

void CSearchSettingWidget::Initialize(int kind, QString text)
{
    // Only the size panel takes the text; for other kinds it is ignored.
    if (kind == kSearchKindSize) m_sizePanel->Initialize(text);
    m_kind = kind;
    ResetSearchMode(kind);
}

void CSearchSettingWidget::AddSearchHistory(QString text)
{
    if (text.trimmed().isEmpty() || m_kind < 0 || m_kind >= kSearchKindCount) return;
    QStringList& history = m_history[m_kind];
    // A repeat is neither added again nor moved to the front, and the text is stored untrimmed;
    // with ["b","a"], adding "c" gives ["c","b","a"].
    if (!history.contains(text, Qt::CaseSensitive)) history.prepend(text);
}

void CSearchSettingWidget::RemoveHistory()
{
    if (m_kind < 0 || m_kind >= kSearchKindCount) return;
    // Memory is cleared even when the file cannot be made private, in which case the file keeps
    // the old group.
    m_history[m_kind].clear();
    if (!MakeHistoryPrivate(m_historyPath)) return;
    QSettings settings(m_historyPath, QSettings::IniFormat);
    UseHistoryCodec(settings);
    settings.beginGroup(SearchHistoryGroup(m_kind));
    // An empty key inside the group removes every key of that group.
    settings.remove("");
    settings.endGroup();
}

void CSearchSettingWidget::ReadSearchHistoryConfig()
{
    QSettings settings(m_historyPath, QSettings::IniFormat);
    UseHistoryCodec(settings);
    for (int kind : kTabOrder) {
        settings.beginGroup(SearchHistoryGroup(kind));
        // Appends to whatever the list already holds.
        for (const QString& key : settings.childKeys()) m_history[kind].append(settings.value(key).toString());
        settings.endGroup();
    }
}

void CSearchSettingWidget::WriteSearchHistoryConfig()
{
    const bool anything = std::any_of(std::begin(m_history), std::end(m_history),
                                      [](const QStringList& history) { return !history.isEmpty(); });
    // When every list is empty nothing is written, so the file stays as it is.
    if (!anything || !MakeHistoryPrivate(m_historyPath)) return;
    QSettings settings(m_historyPath, QSettings::IniFormat);
    UseHistoryCodec(settings);
    for (int kind : kTabOrder) {
        const QStringList& history = m_history[kind];
        for (int i = 0; i < history.size() && i < kMaxStoredEntries; ++i)
            settings.setValue(SearchHistoryGroup(kind) + "/" + SEARCH_HISTORY.arg(i), history[i]);
    }
}

void CSearchSettingWidget::ResetSearchMode(int kind)
{
    // All tabs are unmarked, all panels hidden and the calendar closed before the chosen kind's
    // tab and panel are shown; an out-of-range kind leaves nothing shown.
    for (CButtonUnderlineWidget* tab : m_tabs) tab->ChangeBtnClicked(false, false);
    for (CSearchTypeSetting* panel : m_panels) panel->hide();
    m_datePanel->HideCalendarWidget();
    if (kind < 0 || kind >= kSearchKindCount) return;
    m_tabs[kind]->ChangeBtnClicked(true, false);
    m_panels[kind]->show();
}

void CSearchSettingWidget::slotCloseBtnClicked(bool)
{
    // Reports closing with no text and no run; the popup does not close itself here.
    emit signalSearchSettingReturn(QString(), kSearchKindClosed, false, false);
}

void CSearchSettingWidget::closeEvent(QCloseEvent* event)
{
    // A close from code is not spontaneous and goes through, which deletes the popup.
    if (!event->spontaneous()) {
        QDialog::closeEvent(event);
        return;
    }
    // The desktop's close is the drawn ×: the page keeps the typed text and
    // closes the popup itself, once this close is over.
    event->ignore();
    QMetaObject::invokeMethod(
        this, [this] { slotCloseBtnClicked(false); }, Qt::QueuedConnection);
}

void CSearchSettingWidget::slotSearchTypeClicked(bool)
{
    const QString name = sender() ? sender()->objectName() : QString();
    for (int kind = 0; kind < kSearchKindCount; ++kind) {
        if (name != SearchTabObjectName(kind)) continue;
        m_kind = kind;
        ResetSearchMode(kind);
        // Both flags are true here, unlike forwarded panel answers, which pass false and then the
        // panel's run flag.
        emit signalSearchSettingReturn(GetSearchPlaceholderText(kind), kind, true, true);
        update();
    }
}

void CSearchSettingWidget::slotSearchSettingReturn(const QString& text, bool run)
{
    // The current kind is added here, so panels need not know their own.
    emit signalSearchSettingReturn(text, m_kind, false, run);
}

void CSearchSettingWidget::slotRemoveGroup(int) { RemoveHistory(); }

void CSearchSettingWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF panel = QRectF(rect()).adjusted(kShadowMargin, kShadowMargin, -kShadowMargin, -kShadowMargin);
    QPainterPath white;
    white.addRoundedRect(panel, 4, 4);
    painter.fillPath(white, Qt::white);
    // The header band behind the tabs, rounded at its top corners only.
    QPainterPath header;
    // The band runs from the shadow margin down to y 56, 46 pixels tall. The plain rect starting 4
    // pixels lower squares off its bottom corners, and the winding fill keeps the overlap filled.
    header.addRoundedRect(QRectF(panel.left(), kShadowMargin, panel.width(), kHeaderBottom - kShadowMargin), 4, 4);
    header.addRect(QRectF(panel.left(), kShadowMargin + 4, panel.width(), kHeaderBottom - kShadowMargin - 4));
    header.setFillRule(Qt::WindingFill);
    painter.fillPath(header, QColor(247, 247, 247));
}
